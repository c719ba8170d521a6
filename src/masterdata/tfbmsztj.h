#pragma once

#include <QDialog>
#include <optional>

#include "shell/windowcontext.h"

class QLabel;

namespace quillon {

class TLineEdit;
class TXPButton;

// The name dialog of the departments window: adds a department beside or below the selected
// one, or renames it. Its title is also its caption and the window name of its log row.
class TFbmsztj : public QDialog {
    Q_OBJECT
public:
    enum class Action { AddBeside, AddBelow, Rename };
    static QString titleOf(Action action);

    // selected: the DEPT_NO of the selected department, nullopt for the root; name: its text,
    // the name a rename starts from.
    TFbmsztj(const WindowContext& context, Action action, std::optional<int> selected,
             const QString& name, QWidget* parent = nullptr);

    // Saves and closes; a refused name or a database error is shown and the dialog stays.
    void QDClick();

    QLabel* BT = nullptr;
    QLabel* BML = nullptr;
    TLineEdit* BM = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    WindowContext context_;
    Action action_;
    std::optional<int> selected_;
};

}  // namespace quillon
