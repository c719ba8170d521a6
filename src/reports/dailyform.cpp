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
