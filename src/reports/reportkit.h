#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

#include "shell/formkit.h"
#include "shell/guarded.h"

class QDateEdit;
class QLabel;
class QWidget;

namespace quillon {

namespace db {
struct LayoutRow;
}
struct WindowContext;

namespace reportkit {

// The pieces the report windows build alike.

// The report's title, bold and six points above the window's font.
QLabel* heading(QWidget* parent, const QString& title);
// KSRQ and JSRQ, set to the month of the working day (of today without one).
std::pair<QDateEdit*, QDateEdit*> monthRange(QWidget* parent, const WindowContext& context);
// The range as the layout keeps it: both dates, or none.
void restoreRange(const db::LayoutRow& row, QDateEdit* start, QDateEdit* end);
void storeRange(db::LayoutRow& row, const QDateEdit* start, const QDateEdit* end);
// The print variables of the range: 开始日期, 结束日期 and 日期范围; invalid for any other name.
QVariant rangeVariable(const QString& name, const QDateEdit* start, const QDateEdit* end);
// Places 开始日期 and 结束日期 with their pickers from x on the row at y; returns where the
// next control starts.
int placeRange(QLabel* startLabel, QDateEdit* start, QLabel* endLabel, QDateEdit* end, int x,
               int y);

// An editable combo box with its object name (the style and order boxes).
QComboBox* editableBox(QWidget* parent, const char* name);

// The look-ups' layout: the title, one line of fields (combo boxes stretch), the grid, and the
// buttons at the bottom right. Every button of the line and the bottom gets the design size
// and its hover colours.
void layOutLookup(QWidget* window, const QString& title, const QList<QWidget*>& line, QWidget* grid,
                  const QList<QWidget*>& bottom);

// The refresh of a look-up of one order: "无效订单号" when the style box is empty or `read`
// (on the window's runner) finds no order for the order box's text (nullopt); a failure of
// `read` is shown. Either way nothing comes back.
template <typename Read>
auto readChosenOrder(const QComboBox* style, const QComboBox* order, const WindowContext& context,
                     Read read) -> std::invoke_result_t<Read, db::Connection&, QString> {
    if (style->currentText().trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("无效订单号"), context.ui());
        return std::nullopt;
    }
    const QString entry = order->currentText();
    auto found = ActionRunner(context).result(
        {.transaction = false},
        [&](db::Connection& conn, ActionControl&) { return read(conn, entry); });
    if (!found)
        return std::nullopt;
    if (!*found)
        kit::prompt(QStringLiteral("无效订单号"), context.ui());
    return std::move(*found);
}

}  // namespace reportkit

}  // namespace quillon
