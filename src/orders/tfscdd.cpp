/*
 * Deletes one chosen order after asking for confirmation. Choosing a style refills the order box
 * and blanks the lay boxes, which fillOrder sets for an order. QDClick works from the order text
 * in the box at that moment.
 */
#include "orders/tfscdd.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "orders/orderapproval.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/formkit.h"
#include "shell/routines.h"

namespace quillon {

TFscdd::TFscdd(const WindowContext& context)
    : LayForm(QStringLiteral("删除订单"), "Fscdd", context,
              LayFormLists{.withInternal = true, .withLays = false}) {
    CC = kit::edit(this, "CC");
    CC->setReadOnly(true);
    placeFields(CC);
    resize(ScaleSize(360), ScaleSize(240));
}

void TFscdd::fillOrder(const std::optional<orderlists::OrderRef>& ref) {
    // Without a ref the lookup runs on an empty number, so both boxes are still overwritten.
    const auto lays = OrderDeletion(context_.db()).lays(ref ? ref->number : QString());
    CC->setText(lays.first);
    ZCC->setText(lays.second);
}

void TFscdd::styleChosen() {
    try {
        // Raised only during the refill; the catch lowers it too, so an Error cannot leave it set.
        filling_ = true;
        DDH->clear();
        DDH->addItems(orderlists::ordersOfStyle(context_.db(), KH->currentText()));
        // Three orders select index 2; an empty list gives -1, which means no selection.
        DDH->setCurrentIndex(DDH->count() - 1);
        filling_ = false;
        CC->clear();
        ZCC->clear();
    } catch (const Error& e) {
        filling_ = false;
        prompt(failureShown(e, {}));
    }
}

void TFscdd::QDClick() {
    const QString order = DDH->currentText().trimmed();
    try {
        OrderDeletion deletion(context_.db());
        const DeletionCheck check = deletion.check(order);
        const QString first = check.firstQuestion();
        // Declining here returns without a rebuild, while declining the second question skips only
        // the removal.
        if (!first.isEmpty() && !kit::confirm(first, context_.ui()))
            return;
        if (kit::confirm(QStringLiteral("确认要删除吗？"), context_.ui()))
            deletion.remove(check.order, KH->currentText(), LogAuthor::of(context_.state()));
    } catch (const Error& e) {
        prompt(failureShown(e, {}));
    }
    rebuild();
}

}  // namespace quillon
