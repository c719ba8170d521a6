#pragma once

#include <optional>

#include "masterdata/stylestore.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace quillon {

class TXPButton;

// "款号分款": before a changed style of several orders is saved, the user ticks the orders
// that follow the change and names the copy that keeps the old processes for the others. The
// dialog only checks and hands back its choice; the editor's save applies it in the save's own
// transaction, so a failed save leaves every order where it was.
class TFkhfk : public QuillonForm {
    Q_OBJECT
public:
    explicit TFkhfk(const WindowContext& context, QWidget* parent = nullptr);

    // Rebuilds the dialog for `style` and shows it modally. The plan when it ended with OK
    // (every order ticked: a plan that moves none), nullopt after "退出(Q)".
    std::optional<SplitPlan> choose(const QString& style);
    // Fills the dialog for `style` without showing it.
    void fill(db::Connection& conn, const QString& style);
    // What is ticked and named now.
    SplitPlan plan() const;
    void QDClick();

    QLineEdit* KH = nullptr;
    QLineEdit* JKKH = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;

private:
    WindowContext context_;
};

}  // namespace quillon
