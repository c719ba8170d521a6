/*
 * Gives a report window its style and order boxes and, on request, read-only boxes for the ordered
 * and cut quantities. The controls are children of the window, while this object holds the
 * OrderChoice that works on the two boxes. When the choice reports a changed order, orderChanged
 * reads the order through OrderReports and refills the quantities.
 */
#include "reports/orderpanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "capture/orderchoice.h"
#include "domain/orders.h"
#include "reports/orderreports.h"
#include "shell/appstate.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/formlayout.h"
#include "shell/guarded.h"
#include "shell/routines.h"

namespace quillon {

namespace {

// A label and its box on one row; returns where the next pair starts.
int placePair(QLabel* label, QWidget* box, int x, int y) {
    // The label must have its final size first, since the box is placed from its right edge. With
    // x = 10, a label 40 wide ends at 49, the box starts at 53 and, if 110 wide, ends at 162; 170
    // is returned.
    label->adjustSize();
    label->move(x, y + 3);
    box->move(label->geometry().right() + 4, y);
    return box->geometry().right() + 8;
}

}  // namespace

OrderPanel::OrderPanel(QWidget* window, const WindowContext& context, bool quantities)
    : QObject(window), context_(context) {
    KHL = kit::named<QLabel>(window, "KHL", QStringLiteral("款  号"));
    KH = new QComboBox(window);
    KH->setObjectName(QStringLiteral("KH"));
    KH->setEditable(true);
    KH->setFixedWidth(ScaleSize(110));
    DDHL = kit::named<QLabel>(window, "DDHL", QStringLiteral("订单号"));
    DDH = new QComboBox(window);
    DDH->setObjectName(QStringLiteral("DDH"));
    DDH->setEditable(true);
    DDH->setFixedWidth(ScaleSize(150));
    // Without quantities these four pointers stay null, which the methods below test before using
    // them.
    if (quantities) {
        DDSL = kit::named<QLabel>(window, "DDSL", QStringLiteral("订单数"));
        DDS = kit::named<QLineEdit>(window, "DDS", QString());
        SCSL = kit::named<QLabel>(window, "SCSL", QStringLiteral("实裁数"));
        SCS = kit::named<QLineEdit>(window, "SCS", QString());
        for (QLineEdit* e : {DDS, SCS}) {
            e->setReadOnly(true);
            e->setFixedWidth(ScaleSize(70));
        }
    }
    choice_ = new OrderChoice(KH, DDH, context_, true, this);
    choice_->onOrderChanged = [this] { orderChanged(); };
}

void OrderPanel::fill() {
    choice_->fill();
}

QString OrderPanel::order() const {
    return OrderPart(DDH->currentText()).trimmed();
}

QString OrderPanel::style() const {
    return KH->currentText().trimmed();
}

QString OrderPanel::ordered() const {
    return DDS ? DDS->text() : QString();
}

QString OrderPanel::cut() const {
    return SCS ? SCS->text() : QString();
}

void OrderPanel::orderChanged() {
    if (!DDS)
        return;
    // Clearing comes first, so an empty style, an unknown order or a failed query leaves no
    // figures of the previous order behind.
    DDS->clear();
    SCS->clear();
    if (style().isEmpty())
        return;
    kit::guarded(
        [this] {
            // The rate unit has no effect here, because order() works out no amounts.
            const auto facts = OrderReports(context_.db(), RateUnit::Piece).order(order());
            if (!facts)
                return;
            DDS->setText(facts->ordered ? ZeroToEmpty(QString::number(*facts->ordered))
                                        : QString());
            SCS->setText(ZeroToEmpty(facts->cut.toString()));
        },
        context_.ui());
}

int OrderPanel::placeOrderRow(int x, int y) {
    return placePair(DDHL, DDH, placePair(KHL, KH, x, y), y);
}

int OrderPanel::placeQuantities(int x, int y) {
    if (!DDS)
        return x;
    return placePair(SCSL, SCS, placePair(DDSL, DDS, x, y), y);
}

}  // namespace quillon
