#include "reports/dailyform.h"

#include "reports/dailylines.h"

namespace quillon::dailyform {

QList<ReportColumn> workerColumns() {
    return {column(u"行号", Qt::AlignHCenter),
            column(u"工号"),
            column(u"姓名"),
            column(u"职务"),
            column(u"部门"),
            column(u"订单号"),
            column(u"款号")};
}

QHash<QString, int> workerVariables() {
    return {{QStringLiteral("姓名"), cName},
            {QStringLiteral("职务"), cJob},
            {QStringLiteral("部门"), cDept},
            {QStringLiteral("订单号"), cOrder},
            {QStringLiteral("款号"), cStyle}};
}

QList<ReportColumn> dayWorkColumns() {
    using Sum = ReportColumn::Sum;
    return {column(u"日期"),
            column(u"工序号", Qt::AlignHCenter),
            column(u"工序名称"),
            column(u"扎数", Qt::AlignRight, Sum::Number, Sum::Number),
            column(u"数量", Qt::AlignRight, Sum::Number, Sum::Number),
            column(u"工价项", Qt::AlignHCenter),
            column(u"浮动", Qt::AlignRight),
            column(u"元/件", Qt::AlignRight),
            column(u"金额", Qt::AlignRight, Sum::Money, Sum::Money)};
}

QHash<QString, int> dayWorkVariables(int first) {
    QHash<QString, int> out;
    int c = first;
    for (const char16_t* name :
         {u"日期", u"工序号", u"工序名称", u"扎数", u"数量", u"工价项", u"浮动", u"单价", u"金额"})
        out.insert(QString::fromUtf16(name), c++);
    return out;
}

ReportRow workerRow(const CapturedLine& line, int columnCount) {
    ReportRow row;
    row.employeeKey = line.employee;
    row.blockKey = line.employee;
    row.cells.resize(columnCount);
    row.cells[cEmp] = textCell(line.employee);
    row.cells[cName] = textCell(line.name);
    row.cells[cJob] = textCell(line.job);
    row.cells[cDept] = textCell(line.department);
    row.cells[cOrder] = textCell(line.order);
    row.cells[cStyle] = textCell(line.style);
    return row;
}

}  // namespace quillon::dailyform
