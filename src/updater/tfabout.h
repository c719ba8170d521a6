#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "shell/windowcontext.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace quillon {

class AboutPackages;

// "软件版本信息": what the program is and where it runs, and the two downloads: a new updater
// (更新最新版), which then replaces the program, and the remote-help tool (发出远程帮助).
class TFabout : public QDialog {
    Q_OBJECT
public:
    explicit TFabout(const WindowContext& context, QWidget* parent = nullptr);
    ~TFabout() override;

    // Starts a program with an argument list (tests replace it).
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    // Ends the program through its main window's normal shutdown.
    std::function<void()> closeMainWindow;

public Q_SLOTS:
    void updateProgram();  // GX
    void remoteHelp();     // YQ

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setBusy(bool busy);
    void showProgress(qint64 received, qint64 total);

    WindowContext context_;
    std::unique_ptr<AboutPackages> packages_;
    bool busy_ = false;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QLabel* Platform;
    QLabel* DataKind;
    QLabel* Edition;
    QLabel* Label_site;
    QPushButton* YQ;
    QPushButton* GX;
};

// The platform the program runs on, as the window shows it.
QString runningPlatform();

}  // namespace quillon
