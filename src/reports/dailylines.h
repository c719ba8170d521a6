#pragma once

#include <QList>
#include <functional>

#include "reports/capturedwork.h"
#include "reports/reporttable.h"

namespace quillon {

// The orders of the lines of the daily reports: the keys compared one after another.
enum class LineKey { Department, Employee, Order, Style, Day, Process, Level, Ratio };
void sortLines(QList<CapturedLine>& lines, const QList<LineKey>& keys);

// Cells shared by the daily reports.
ReportCell numberCell(Decimal value);
ReportCell moneyCell(Decimal value);
ReportCell textCell(const QString& text);
// "+10%", "-20%", empty for 0.
QString floatText(Decimal percent);

// A column of a daily report.
ReportColumn column(const char16_t* header, Qt::Alignment align = Qt::AlignLeft,
                    ReportColumn::Sum subtotal = ReportColumn::Sum::None,
                    ReportColumn::Sum total = ReportColumn::Sum::None);

}  // namespace quillon
