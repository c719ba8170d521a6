/*
 * Turns ReportWindow into a bill list bounded by two dates. The constructor completes the spec
 * before the base class receives it, then creates the labels and the two date editors; placement,
 * stored layout and printing work on those same editors through reportkit. For printing,
 * printCounts announces the rows under the dataset name from which printValue later reads the
 * position, so both must use kRows.
 */
#include "outsourcing/billlist.h"

#include <QDateEdit>
#include <QLabel>
#include <QTableView>

#include "reports/reportkit.h"
#include "shell/formkit.h"

namespace quillon {

namespace {
const QString kRows = QStringLiteral("frUserDataset1");
}  // namespace

BillListWindow::BillListWindow(const WindowContext& context, Spec spec, const QString& layoutKey)
    : ReportWindow(context, [&spec] {
          // Column 0 gets no row variable. The loop runs inside the initializer because the base
          // is constructed before this body.
          for (int c = 1; c < spec.columns.size(); ++c)
              spec.rowVariables.insert(spec.columns[c].header, c);
          return std::move(spec);
      }()) {
    formLayout().setKey(layoutKey);
    KSRQL = kit::named<QLabel>(this, "KSRQL", QStringLiteral("开始日期"));
    JSRQL = kit::named<QLabel>(this, "JSRQL", QStringLiteral("结束日期"));
    std::tie(KSRQ, JSRQ) = reportkit::monthRange(this, context_);
}

const ReportRow* BillListWindow::currentLine() const {
    const int r = StringGrid1->currentIndex().row();
    const ReportTable& t = model->table();
    if (r < 0 || r >= t.rowCount() || t.row(r).kind != RowKind::Line)
        return nullptr;
    return &t.row(r);
}

report::DataSets BillListWindow::printCounts(const ReportTable& printing) const {
    report::DataSets data;
    data.setCount(kRows, printing.rowCount());
    return data;
}

QVariant BillListWindow::printValue(const QString& name, const report::Records& at) {
    if (const QVariant range = reportkit::rangeVariable(name, KSRQ, JSRQ); range.isValid())
        return range;
    report::Records rows;
    // Hands the position in frUserDataset1 to the base under the name RowDataset.
    rows.set(QStringLiteral("RowDataset"), at.current(kRows));
    return ReportWindow::printValue(name, rows);
}

int BillListWindow::placeTop(int) {
    const int y = BT->geometry().bottom() + 6;
    reportkit::placeRange(KSRQL, KSRQ, JSRQL, JSRQ, periodLeft_, y);
    return JSRQ->geometry().bottom() + 8;
}

void BillListWindow::restoreValues(const db::LayoutRow& row) {
    reportkit::restoreRange(row, KSRQ, JSRQ);
}

void BillListWindow::storeValues(db::LayoutRow& row) {
    reportkit::storeRange(row, KSRQ, JSRQ);
}

}  // namespace quillon
