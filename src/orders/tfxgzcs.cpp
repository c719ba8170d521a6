/*
 * Lets a user correct the piece count of one bundle through three dependent choices: the order
 * fills the lay list, a lay fills the bundle list, and a bundle shows its stored count. Each step
 * first clears what hangs below it, so a stale count cannot stay beside a new choice. Confirming
 * checks the count, asks the user, then writes through ActionRunner.
 */
#include "orders/tfxgzcs.h"

#include <QComboBox>
#include <QLineEdit>

#include "orders/laycorrections.h"
#include "orders/orderlists.h"
#include "platform/db/dberror.h"
#include "shell/actionrunner.h"
#include "shell/formkit.h"
#include "shell/routines.h"

namespace quillon {

TFxgzcs::TFxgzcs(const WindowContext& context)
    : LayForm(QStringLiteral("修改扎裁数"), "Fxgzcs", context) {
    CC = new QComboBox(this);
    CC->setObjectName(QStringLiteral("CC"));
    ZH = new QComboBox(this);
    ZH->setObjectName(QStringLiteral("ZH"));
    CS = kit::edit(this, "CS");
    placeFields(CC, {{QStringLiteral("扎    号"), ZH}, {QStringLiteral("裁    数"), CS}});
    // clear(), addItem() and setCurrentIndex() emit currentTextChanged as well, so both handlers
    // stay quiet while fillingLays_ is up. Otherwise rebuilding a list would start a query for
    // each step.
    connect(CC, &QComboBox::currentTextChanged, this, [this] {
        if (!fillingLays_)
            layChosen();
    });
    connect(ZH, &QComboBox::currentTextChanged, this, [this] {
        if (!fillingLays_)
            bundleChosen();
    });
    resize(ScaleSize(360), ScaleSize(300));
}

void TFxgzcs::fillOrder(const std::optional<orderlists::OrderRef>& ref) {
    fillingLays_ = true;
    CC->clear();
    ZH->clear();
    fillingLays_ = false;
    ZCC->clear();
    CS->clear();
    if (!ref)
        return;
    const QString number = order();
    fillingLays_ = true;
    for (int lay : LayCorrections(context_.db()).lays(number))
        CC->addItem(QString::number(lay));
    // An empty combo box selects the first item added to it. Going back to -1 makes the user pick
    // a lay, and the flag is still up, so layChosen() does not run.
    CC->setCurrentIndex(-1);
    fillingLays_ = false;
}

void TFxgzcs::layChosen() {
    try {
        fillingLays_ = true;
        ZH->clear();
        CS->clear();
        ZCC->clear();
        LayCorrections lc(context_.db());
        if (!CC->currentText().isEmpty()) {
            const int lay = CC->currentText().toInt();
            for (qint64 b : lc.bundles(order(), lay))
                ZH->addItem(QString::number(b));
            ZH->setCurrentIndex(-1);
            ZCC->setText(lc.globalLay(order(), lay));
        }
        fillingLays_ = false;
    } catch (const Error& e) {
        // The flag has to come down on this path too, or a failed read would leave both lists deaf
        // to later choices.
        fillingLays_ = false;
        prompt(failureShown(e, {}));
    }
}

void TFxgzcs::bundleChosen() {
    try {
        // With no bundle chosen the count is blanked without a query.
        CS->setText(ZH->currentText().isEmpty()
                        ? QString()
                        : LayCorrections(context_.db())
                              .bundleCount(order(), CC->currentText().toInt(),
                                           ZH->currentText().toLongLong()));
    } catch (const Error& e) {
        prompt(failureShown(e, {}));
    }
}

void TFxgzcs::QDClick() {
    if (CC->currentText().isEmpty())
        return prompt(QStringLiteral("床次无效"));
    if (ZH->currentText().isEmpty())
        return prompt(QStringLiteral("扎号无效"));
    const QString count = CS->text().trimmed();
    try {
        LayCorrections::countOf(count);  // refused before the question
    } catch (const Error& e) {
        return prompt(failureShown(e, {}));
    }
    if (!kit::confirm(
            QStringLiteral("您确定要把[裁床数]和[已入菲数]修改为") + count + QStringLiteral("吗?"),
            context_.ui()))
        return;
    const bool saved = ActionRunner(context_).run(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false},
        [&](db::Connection& conn, ActionControl&) {
            LayCorrections(conn).changeBundleCount(
                order(), KH->currentText(), CC->currentText().toInt(),
                ZH->currentText().toLongLong(), count, LogAuthor::of(context_.state()));
        });
    // After a failed save the dialog stays open with its choices and the typed count.
    if (saved)
        accept();
}

}  // namespace quillon
