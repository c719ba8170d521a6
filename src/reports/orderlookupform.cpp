/*
 * Builds the controls shared by windows that look up one order, and leaves the look-up and the
 * export to the derived class. The constructor makes the two boxes and ties an OrderChoice to
 * them; the derived window calls addButtons for the rest. DYClick then hands the window itself to
 * the print dialog.
 */
#include "reports/orderlookupform.h"

#include <QComboBox>
#include <QLabel>
#include <QShowEvent>

#include "capture/orderchoice.h"
#include "printing/tfprint.h"
#include "reports/reportkit.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

OrderLookupForm::OrderLookupForm(const WindowContext& context, const Design& design)
    : QuillonForm(design.title, context.owner),
      context_(context),
      owner_(design.owner),
      printCode_(design.printCode) {
    kit::setUp(this, design.name, design.title);
    DDHL = kit::named<QLabel>(this, "DDHL", design.orderCaption);
    DDH = reportkit::editableBox(this, "DDH");
    KHL = kit::named<QLabel>(this, "KHL", design.styleCaption);
    KH = reportkit::editableBox(this, "KH");
    ShuaXin = kit::button<TXPButton>(this, "ShuaXin", QStringLiteral("刷 新"), this,
                                     [this] { ShuaXinClick(); });
    orders_ = new OrderChoice(KH, DDH, context_, false, this);
    orders_->newestListed = true;
}

// DY, TC and BitBtn10 stay null until this has run.
void OrderLookupForm::addButtons() {
    DY = kit::button<TXPButton>(this, "DY", QStringLiteral("打印(P)"), this,
                                &OrderLookupForm::DYClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    BitBtn10 = kit::button<TXPButton>(this, "BitBtn10", QStringLiteral("导  出"), this,
                                      [this] { BitBtn10Click(); });
    BitBtn10->hide();
    kit::shortcut(this, "Ctrl+P", &OrderLookupForm::DYClick);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
}

void OrderLookupForm::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and must not list the orders again.
    if (!e->spontaneous() && choosesOrder())
        orders_->fill();
}

void OrderLookupForm::DYClick() {
    context_.state().BillMode = printCode_;
    TFPrint dialog(this, printCode_, this);
    dialog.exec();
}

// The print code is not used: whatever the code, the same export runs.
void OrderLookupForm::exportExcel(const QString&) {
    BitBtn10Click();
}

}  // namespace quillon
