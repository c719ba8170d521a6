/*
 * Asks for a department name and carries out one of three actions with it: add beside, add below
 * or rename. The action is fixed at construction and picks the title, whether the old name is
 * filled in, and the Departments call made on confirming. The dialog closes itself only when that
 * call succeeds or finds nothing to change; otherwise it stays open with the typed text.
 */
#include "masterdata/tfbmsztj.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "masterdata/departments.h"
#include "platform/db/connection.h"
#include "shell/actionrunner.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/formlayout.h"
#include "shell/routines.h"

namespace quillon {

// Rename leaves the switch and takes the final return, so every path yields a title. The text also
// serves as window title and is handed to Departments with the log author, so changing it here
// changes those too.
QString TFbmsztj::titleOf(Action action) {
    switch (action) {
        case Action::AddBeside:
            return QStringLiteral("添加同级部门");
        case Action::AddBelow:
            return QStringLiteral("添加下级部门");
        case Action::Rename:
            break;
    }
    return QStringLiteral("修改部门");
}

TFbmsztj::TFbmsztj(const WindowContext& context, Action action, std::optional<int> selected,
                   const QString& name, QWidget* parent)
    : QDialog(parent), context_(context), action_(action), selected_(selected) {
    setObjectName(QStringLiteral("Fbmsztj"));
    BT = kit::named<QLabel>(this, "BT", titleOf(action));
    QFont title = BT->font();
    title.setPointSize(title.pointSize() + 4);
    title.setBold(true);
    BT->setFont(title);
    BT->setAlignment(Qt::AlignCenter);
    BML = kit::named<QLabel>(this, "BML", QStringLiteral("部门名称"));
    BM = new TLineEdit(this);
    BM->setObjectName(QStringLiteral("BM"));
    // Only a rename starts from the current name. When adding, the name passed in belongs to the
    // selected tree item, so the field stays empty.
    if (action == Action::Rename)
        BM->setText(name);
    BML->setBuddy(BM);
    QD = kit::button<TXPButton>(this, "QD", QStringLiteral("确认(D)"), this, &TFbmsztj::QDClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {QD, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(75), ScaleSize(30));
    }
    colourButtonsOnHover({QD, TC});
    QD->setDefault(true);  // Enter in the name confirms
    // Goes through click() so that the key takes the same path as the button.
    kit::shortcut(this, "Ctrl+D", [this] { QD->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(BML);
    nameRow->addWidget(BM, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(QD);
    buttons->addSpacing(1);
    buttons->addWidget(TC);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(ScaleSize(16), ScaleSize(10), ScaleSize(16), ScaleSize(10));
    layout->addWidget(BT);
    layout->addSpacing(ScaleSize(10));
    layout->addLayout(nameRow);
    layout->addSpacing(ScaleSize(10));
    layout->addLayout(buttons);
    resize(ScaleSize(320), ScaleSize(160));
}

void TFbmsztj::showEvent(QShowEvent* e) {
    // Taken from the label at show time, so the two titles agree even if BT was changed after
    // construction.
    setWindowTitle(BT->text());
    QDialog::showEvent(e);
    // Placed after the base class has handled the show, so typing can start in the name field at
    // once.
    BM->setFocus();
}

void TFbmsztj::QDClick() {
    // Passed on exactly as typed; this dialog does no trimming or checking of its own, and a
    // refusal comes back as a result message.
    const QString name = BM->text();
    const std::optional<DepartmentResult> done = ActionRunner(context_).result(
        {.transaction = false},  // the change and its log row commit together in Departments
        [&](db::Connection& conn, ActionControl&) {
            Departments departments(conn, LogAuthor::of(context_.state()), BT->text());
            switch (action_) {
                case Action::AddBeside:
                    return departments.addBeside(selected_, name);
                case Action::AddBelow:
                    return departments.addBelow(selected_, name);
                case Action::Rename:
                    // Rename shares the return below the switch, which gives the lambda a result
                    // on every path.
                    break;
            }
            return departments.rename(selected_, name);
        });
    // No result means the action did not complete. The dialog stays open, so the user can try
    // again without retyping.
    if (!done)
        return;
    const DepartmentResult& r = *done;
    // Confirming a rename without editing the name is no error: Unchanged closes the dialog like a
    // success, with no message.
    if (r.done() || r.outcome == DepartmentOutcome::Unchanged) {
        accept();
        return;
    }
    kit::prompt(r.message, context_.ui());
    BM->setFocus();
}

}  // namespace quillon
