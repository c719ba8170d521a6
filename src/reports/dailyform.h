#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "reports/capturedwork.h"
#include "reports/reporttable.h"

namespace quillon::dailyform {

// The columns every daily report by worker opens with; a report's own columns follow.
enum WorkerColumn { cNo, cEmp, cName, cJob, cDept, cOrder, cStyle, cFirstOwn };

// 行号 … 款号.
QList<ReportColumn> workerColumns();
// The print variables of those columns.
QHash<QString, int> workerVariables();
// 日期, 工序号, 工序名称, 扎数, 数量, 工价项, 浮动, 元/件, 金额: the work columns of a report
// by day and process.
QList<ReportColumn> dayWorkColumns();
// Their print variables, the first (日期) at column `first`; 单价 names the 元/件 column.
QHash<QString, int> dayWorkVariables(int first);
// A row of `columnCount` cells for `line`, kept in its employee's block, the worker columns
// filled.
ReportRow workerRow(const CapturedLine& line, int columnCount);

}  // namespace quillon::dailyform
