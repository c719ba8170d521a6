#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "shell/windowcontext.h"

class QLineEdit;
class QRadioButton;
class QSplitter;
class QTableWidget;
class QWidget;

namespace quillon {

class TXPButton;

namespace db {
class Connection;
}

// One order of a tick list.
struct TickOrder {
    QString number;
    QString style;
    QString head;
};

struct TickOrders {
    QList<TickOrder> orders;  // by number, internal orders ("_…") after the others
    int current = -1;         // the row of the order with the largest head, when listed
};

// Which orders a tick list leaves out by their style.
enum class StyleNeed {
    None,
    Processes,  // only orders whose style has processes
    Header,     // only orders whose style has its KuanHao row
};

// The orders a tick list offers: all of them, or those ordered within `days` of `around`,
// less those `need` leaves out.
TickOrders readTickOrders(db::Connection& conn, const std::optional<QDate>& around, int days,
                          StyleNeed need);

// The left side of the windows that report on ticked orders: 列出最近订单 / 列出所有订单,
// the search box, 多 选 and the list with a tick box per order, beside the window's grid in a
// splitter.
class OrderTickList : public QObject {
    Q_OBJECT
public:
    struct Options {
        int days = 30;  // around the working day for 列出最近订单
        StyleNeed need = StyleNeed::None;
        // What the list's hidden column keeps of each order.
        enum class Hidden { Head, Style } hidden = Hidden::Head;
    };
    OrderTickList(QWidget* window, QWidget* grid, const WindowContext& context, Options options);

    // Fills the list by the chosen radio button.
    void fill();
    QStringList ticked() const;
    // The hidden values of the ticked orders, in the list's order.
    QStringList tickedHidden() const;
    // Makes the first order beginning with the text (ignoring case) the current row.
    void search(const QString& text);
    void toggleAll();
    // The list choice and splitter position as the layout keeps them (A31, A0).
    bool recent() const;
    void setRecent(bool recent);
    int splitterPosition() const;
    void setSplitterPosition(int x);

    QRadioButton* ZJDD = nullptr;
    QRadioButton* SYDD = nullptr;
    QLineEdit* Edit1 = nullptr;
    TXPButton* DX = nullptr;
    QTableWidget* DDH_SELECT = nullptr;
    QSplitter* Left_Panel = nullptr;
    QWidget* left = nullptr;

private:
    WindowContext context_;
    Options options_;
};

}  // namespace quillon
