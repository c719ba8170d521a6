/*
 * Keeps a style box and an order box in step, refilling one from the database when the other
 * changes. styleFirst() picks the direction: the chosen style brings its orders, or the chosen
 * order brings its style. During a refill filling_ is set, so the boxes' own change signals are
 * ignored; fill() and styleChanged() then call orderChanged() themselves, which tells the window.
 */
#include "capture/orderchoice.h"

#include <QComboBox>

#include "domain/orders.h"
#include "orders/orderlists.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

OrderChoice::OrderChoice(QComboBox* style, QComboBox* order, const WindowContext& context,
                         bool withInternal, QObject* parent)
    : QObject(parent), kh_(style), ddh_(order), context_(context), withInternal_(withInternal) {
    connect(ddh_, &QComboBox::currentTextChanged, this, [this] {
        if (!filling_)
            orderChanged();
    });
    connect(kh_, &QComboBox::currentTextChanged, this, [this] {
        if (!filling_)
            styleChanged();
    });
}

QString OrderChoice::entry(const QString& order) const {
    return ShowOrderLays(context_.state().ConfiguredFlags) ? OrderWithLays(context_.db(), order)
                                                           : order;
}

bool OrderChoice::styleFirst() const {
    return !orderFirst && StyleFirst(context_.state().ConfiguredFlags);
}

void OrderChoice::read(const std::function<void(db::Connection&)>& step) {
    ActionRunner(context_).run({.transaction = false},
                               [&](db::Connection& conn, ActionControl&) { step(conn); });
    // A step that failed midway has left filling_ set; without this reset the boxes would ignore
    // later choices.
    filling_ = false;
}

void OrderChoice::fill() {
    read([this](db::Connection& conn) {
        const bool styleFirst = this->styleFirst();
        filling_ = true;
        kh_->clear();
        ddh_->clear();
        kh_->setEnabled(styleFirst);
        kh_->setStyleSheet(styleFirst ? QString()
                                      : QStringLiteral("QComboBox { background: #C0DCC0; }"));
        if (styleFirst) {
            const auto latest = orderlists::latestOrder(conn, false);
            kh_->addItems(orderlists::styles(conn, withInternal_));
            kh_->setCurrentText(latest ? latest->style : QString());
            for (const QString& o : orderlists::ordersOfStyle(conn, kh_->currentText()))
                ddh_->addItem(entry(o));
            // An entry may carry lays besides the number, so OrderPart cuts the number out before
            // the comparison.
            for (int i = 0; i < ddh_->count(); ++i)
                if (latest && OrderPart(ddh_->itemText(i)).trimmed() == latest->number)
                    ddh_->setCurrentIndex(i);
        } else {
            // The newest of all orders, internal ones included, unless only the listed count.
            const auto latest = orderlists::latestOrder(conn, newestListed ? withInternal_ : true);
            ddh_->addItems(orderlists::orders(conn, withInternal_));
            ddh_->setCurrentText(latest ? latest->number : QString());
        }
        filling_ = false;
        orderChanged();
    });
}

void OrderChoice::orderChanged() {
    // When the style comes first it is already chosen, so only the other direction looks it up. An
    // order that is not found leaves an empty style.
    if (!styleFirst())
        read([this](db::Connection& conn) {
            const auto ref = orderlists::findOrder(conn, OrderPart(ddh_->currentText()));
            filling_ = true;
            kh_->clear();
            kh_->addItem(ref ? ref->style : QString());
        });
    if (onOrderChanged)
        onOrderChanged();
}

void OrderChoice::styleChanged() {
    read([this](db::Connection& conn) {
        filling_ = true;
        ddh_->clear();
        if (!kh_->currentText().trimmed().isEmpty())
            for (const QString& o : orderlists::ordersOfStyle(conn, kh_->currentText()))
                ddh_->addItem(entry(o));
        // Selects the last order listed. With no orders the index is -1, which leaves nothing
        // selected.
        ddh_->setCurrentIndex(ddh_->count() - 1);
        filling_ = false;
    });
    orderChanged();
}

}  // namespace quillon
