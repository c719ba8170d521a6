#pragma once

#include <QObject>
#include <functional>

#include "shell/windowcontext.h"

class QComboBox;

namespace quillon {

namespace db {
class Connection;
}

// The style and order boxes of the quantity, limit and deduction windows. By the order-first
// setting the style box is read-only and follows the order; else the orders follow the style.
// Internal orders and styles ("_…") come after the others when `withInternal`.
class OrderChoice : public QObject {
    Q_OBJECT
public:
    OrderChoice(QComboBox* style, QComboBox* order, const WindowContext& context, bool withInternal,
                QObject* parent);

    // Fills both boxes and selects the newest order.
    void fill();
    // Called after the order changed (also when the style brought other orders).
    std::function<void()> onOrderChanged;
    // Order first: select the newest of the listed orders rather than the newest of all.
    bool newestListed = false;
    // The order first whatever the style-first setting (windows that never choose a style).
    bool orderFirst = false;

private:
    bool styleFirst() const;
    void orderChanged();
    void styleChanged();
    QString entry(const QString& order) const;
    // A read of the lists through the window's runner (a failure is shown and logged).
    void read(const std::function<void(db::Connection&)>& step);

    QComboBox* kh_;
    QComboBox* ddh_;
    WindowContext context_;
    bool withInternal_;
    bool filling_ = false;
};

}  // namespace quillon
