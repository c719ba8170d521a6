/*
 * Asks for the old password and the new one twice, and hands all three to ChangeOwnPassword, which
 * decides whether the change is made. QDClick does no checking of its own: it runs the call
 * through an ActionRunner and closes the window only when the result says done.
 */
#include "admin/tfxgmm.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "admin/ownpassword.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

TFxgmm::TFxgmm(const WindowContext& context)
    : QuillonForm(QStringLiteral("修改密码"), context.owner), context_(context) {
    kit::setUp(this, "Fxgmm", QStringLiteral("修改密码"));
    const auto masked = [this](const char* name) {
        QLineEdit* e = kit::edit(this, name, 40);
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    JMM = masked("JMM");
    XMM = masked("XMM");
    QRMM = masked("QRMM");
    QD = kit::button<TXPButton>(this, "QD", QStringLiteral("确认(D)"), this, &TFxgmm::QDClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {QD, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(75), ScaleSize(30));
    }
    colourButtonsOnHover({QD, TC});
    auto* fields = new QGridLayout;
    kit::FormGrid(fields)
        .row(QStringLiteral("旧 密 码"), {JMM})
        .row(QStringLiteral("新 密 码"), {XMM})
        .row(QStringLiteral("确认密码"), {QRMM});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(kit::buttonBar({QD, TC}));
    kit::shortcut(this, "Ctrl+D", [this] { QD->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    resize(ScaleSize(300), ScaleSize(170));
}

// There are two ways to fail. No result means the action did not complete, and the method just
// returns; a result that is not done carries a message, which is shown here. Both keep the window
// open with the typed text in place, so the user can correct it.
void TFxgmm::QDClick() {
    const LogAuthor author = LogAuthor::of(context_.state());
    const QString old = JMM->text(), typed = XMM->text(), again = QRMM->text();
    const std::optional<PasswordChange> r = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return ChangeOwnPassword(conn, author, old, typed, again);
        });
    if (!r)
        return;
    if (!r->done) {
        kit::prompt(r->message, context_.ui());
        return;
    }
    accept();
}

}  // namespace quillon
