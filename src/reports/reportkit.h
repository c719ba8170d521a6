#pragma once

#include <QString>
#include <QVariant>
#include <utility>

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

}  // namespace reportkit

}  // namespace quillon
