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
// A row of `columnCount` cells for `line`, kept in its employee's block, the worker columns
// filled.
ReportRow workerRow(const CapturedLine& line, int columnCount);

}  // namespace quillon::dailyform
