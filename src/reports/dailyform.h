#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

#include "reports/capturedwork.h"
#include "reports/reporttable.h"

namespace quillon::dailyform {

// The columns every daily report by worker opens with; a report's own columns follow.
enum WorkerColumn { cNo, cEmp, cName, cJob, cDept, cOrder, cStyle, cFirstOwn };

// 行号 … 款号.
QList<ReportColumn> workerColumns();
// The print variables of those columns.
QHash<QString, int> workerVariables();
// What a work column shows of its captured line.
enum class WorkField {
    Lays,           // 总床号: the order's latest lays
    Day,            // 日期
    Process,        // 工序号, negative for rework
    ReworkProcess,  // 工序号 shown positive
    ProcessName,    // 工序名称
    Count,          // 扎数
    Quantity,       // 数量
    Level,          // 工价项
    Float,          // 浮动
    Ratio,          // 尺码比例
    Price,          // 元/件 (or 元/打)
    Amount          // 金额
};
// A work column: its field, as the daily reports head, sum and size it, and its print variable.
struct WorkColumn {
    WorkField field;
    ReportColumn column;
    int width = 60;
    QString variable;
};
WorkColumn workColumn(WorkField field);
// The cells of `lines` in a table of the worker columns followed by columns of `fields`, built
// when read; `lays` is the Lays text per order.
std::shared_ptr<const ReportLineSource> workLineSource(QList<CapturedLine> lines,
                                                       QList<WorkField> fields,
                                                       QHash<QString, QString> lays = {});

// 日期, 工序号, 工序名称, 扎数, 数量, 工价项, 浮动, 元/件, 金额: the work columns of a report
// by day and process.
QList<ReportColumn> dayWorkColumns();
// Their print variables, the first (日期) at column `first`; 单价 names the 元/件 column.
QHash<QString, int> dayWorkVariables(int first);
// A row of `columnCount` cells for `line`, kept in its employee's block, the worker columns
// filled.
ReportRow workerRow(const CapturedLine& line, int columnCount);

}  // namespace quillon::dailyform
