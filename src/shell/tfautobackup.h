#pragma once

#include <QDialog>

#include "shell/windowcontext.h"

class QLabel;
class QTimer;

namespace quillon {

class WindowRegistry;

// "自动备份": backs the open account set up without asking, at shut-down when one is due and
// before the schema upgrade's oldest step; closes itself shortly after.
class TFautobackup : public QDialog {
    Q_OBJECT
public:
    explicit TFautobackup(const WindowContext& context);

    // The whole backup, as the timer runs it once after the window is shown.
    void run();

    QLabel* Label1 = nullptr;
    QTimer* BF = nullptr;
    // How long the outcome stays on screen before the window closes.
    int closeDelayMs = 2000;
    // Why the last run made no backup; empty once one is made.
    QString failure = QStringLiteral("备份没有完成");

protected:
    void showEvent(QShowEvent* e) override;

private:
    WindowContext context_;
};

// Registers TFautobackup, so that the shut-down and the upgrade open it by name.
void registerAutoBackupWindow(WindowRegistry& registry);

}  // namespace quillon
