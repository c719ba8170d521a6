/*
 * Shows one order's pieces per process and employee, with a column per day. refresh() returns a
 * closure that reads the table, and printCounts() and printValue() then expose the printed copy
 * cell by cell. The two print methods share one convention: ColorI walks the rows and ChiMaI walks
 * the columns after the first four, so a change to the leading columns has to reach both.
 */
#include "reports/tfddscqk.h"

#include <QComboBox>

#include "shell/controls.h"

namespace quillon {

namespace {

ReportWindow::Spec windowSpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFddscqk");
    s.title = QStringLiteral("订单生产情况");
    s.printCode = QString::fromLatin1(TFddscqk::kPrintCode);
    s.columns = OrderReports::byDateColumns();
    s.trailing = {{QStringLiteral("合计"), Qt::AlignRight}};
    s.widths = {50, 100, 60, 70};
    s.exportCaption = QStringLiteral("职员生产情况_导出到Excel");
    s.exportTitle = QStringLiteral("职员生产情况");
    s.exportEveryColumn = true;
    s.exportShift = 1;
    s.editable = true;
    return s;
}

}  // namespace

TFddscqk::TFddscqk(const WindowContext& context) : OrderReportWindow(context, windowSpec(), true) {}

OrderReportWindow::Refresh TFddscqk::refresh() {
    const QString order = panel->order();
    // An empty style is taken as an unknown order: the message comes back as a report of its own
    // and nothing is queried.
    if (panel->style().isEmpty())
        return [order](OrderReports&) {
            return OrderReport{QStringLiteral("无效订单号：") + order, {}};
        };
    return [order](OrderReports& reports) {
        return reports.byDate(order, {QStringLiteral("订单号不存在")});
    };
}

int TFddscqk::placeTop(int) {
    const int y = BT->geometry().bottom() + 6;
    const int x = panel->placeQuantities(panel->placeOrderRow(12, y), y);
    ShuaXin->move(x, y);
    return ShuaXin->geometry().bottom() + 6;
}

report::DataSets TFddscqk::printCounts(const ReportTable& printing) const {
    report::DataSets data;
    data.setCount(QStringLiteral("ColorI"), printing.rowCount());
    // With 10 columns ChiMaI counts 6, and printValue() adds the 4 back, so ChiMaI 0 is column 4.
    data.setCount(QStringLiteral("ChiMaI"), printing.columnCount() - 4);
    return data;
}

QVariant TFddscqk::printValue(const QString& name, const report::Records& at) {
    const int r = at.current(QStringLiteral("ColorI"));
    const int c = at.current(QStringLiteral("ChiMaI")) + 4;
    const auto is = [&name](const char16_t* n) {
        return name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0;
    };
    // The position in this list is used as the column number, so the order has to match the
    // table's first four columns.
    const QStringList fixed{QStringLiteral("工序号"), QStringLiteral("工序名称"),
                            QStringLiteral("工号"), QStringLiteral("姓名")};
    for (int i = 0; i < fixed.size(); ++i)
        if (name.compare(fixed[i], Qt::CaseInsensitive) == 0)
            return printing_.text(r, i);
    if (is(u"日期"))
        return printing_.columns().value(c).header;
    if (is(u"数量"))
        return printing_.text(r, c);
    return OrderReportWindow::printValue(name, at);
}

}  // namespace quillon
