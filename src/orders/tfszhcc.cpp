/*
 * Deletes the last lay of the chosen order. fillOrder writes that lay's number into CC, and
 * QDClick reads it back from there, checks it, asks, and deletes it. The window closes on success
 * or when the question is declined, and stays open when the check or the deletion does not
 * succeed.
 */
#include "orders/tfszhcc.h"

#include <QComboBox>
#include <QLineEdit>

#include "orders/laycorrections.h"
#include "orders/orderlists.h"
#include "platform/db/dberror.h"
#include "shell/actionrunner.h"
#include "shell/formkit.h"
#include "shell/routines.h"

namespace quillon {

TFszhcc::TFszhcc(const WindowContext& context)
    : LayForm(QStringLiteral("删最后床次"), "Fszhcc", context) {
    CC = kit::edit(this, "CC");
    CC->setReadOnly(true);
    placeFields(CC);
    resize(ScaleSize(360), ScaleSize(240));
}

void TFszhcc::fillOrder(const std::optional<orderlists::OrderRef>& ref) {
    // Cleared before the early return, so a previous order's lay cannot stay in CC for QDClick to
    // pick up.
    CC->clear();
    ZCC->clear();
    if (!ref)
        return;
    const QString number = order();
    LayCorrections lc(context_.db());
    const int lay = lc.lastLay(number);
    // Zero or less leaves CC blank, which QDClick rejects.
    if (lay > 0) {
        CC->setText(QString::number(lay));
        ZCC->setText(lc.globalLay(number, lay));
    }
}

void TFszhcc::QDClick() {
    if (KH->currentText().trimmed().isEmpty())
        return prompt(QStringLiteral("订单号【%1】无效").arg(DDH->currentText()));
    if (CC->text().isEmpty())
        return prompt(QStringLiteral("床次无效"));
    const int lay = CC->text().toInt();
    const ActionRunner runner(context_);
    const ActionOptions options{.failureText = QStringLiteral("保存不成功"), .transaction = false};
    const std::optional<bool> deletable =
        runner.result(options, [&](db::Connection& conn, ActionControl&) {
            return LayCorrections(conn).checkDeleteLastLay(order(), lay);
        });
    // No result and a result of false both end here, before the question is asked.
    if (!deletable || !*deletable)
        return;
    // Declined, the window closes all the same.
    if (!kit::confirm(QStringLiteral("真的要删除此裁单？"), context_.ui()))
        return reject();
    if (runner.run(options, [&](db::Connection& conn, ActionControl&) {
            LayCorrections(conn).deleteLastLay(order(), KH->currentText(), lay,
                                               LogAuthor::of(context_.state()));
        }))
        accept();
}

}  // namespace quillon
