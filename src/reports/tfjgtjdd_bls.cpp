/*
 * Condenses captured piece work to one row per order and employee, adding up count, quantity and
 * amount. tableOf() sorts the lines, folds neighbouring ones into a row and then has the table add
 * subtotals and a total. Printing uses the code of TFjgrbb, while the rows are offered to the
 * layout through the variables set up in windowSpec(). resizeEvent() replaces the base placement
 * with fixed offsets, and the export offers a standard or a plain workbook.
 */
#include "reports/tfjgtjdd_bls.h"

#include <QDateEdit>
#include <QLabel>
#include <QTableView>

#include "reports/dailyform.h"
#include "reports/dailylines.h"
#include "reports/tfjgrbb.h"
#include "shell/controls.h"
#include "shell/exportbook.h"

namespace quillon {

namespace {

using namespace dailyform;

using Sum = ReportColumn::Sum;

// The positions have to match the four columns that windowSpec() appends to workerColumns(); the
// row variables and tableOf() both index by them.
enum Col { cCount = cFirstOwn, cQuantity, cPrice, cAmount };

ReportForm::Spec windowSpec() {
    ReportForm::Spec s;
    s.owner = QStringLiteral("TFjgtjdd_bls");
    s.title = QStringLiteral("件工统计订单_Balsam");
    s.chooserCode = QStringLiteral("JGDDTJ_BLS");
    // Shares its print code with TFjgrbb, so a change of that constant affects this window too.
    s.printCode = TFjgrbb::kPrintCode;
    s.columns = workerColumns() +
                QList<ReportColumn>{column(u"扎数", Qt::AlignRight, Sum::Money, Sum::Money),
                                    column(u"数量"), column(u"单价"), column(u"金额")};
    s.widths = {40, 50, 60, 50, 60, 90, 90, 60, 70, 60, 90};
    s.markRework = false;
    s.exportCaption = QStringLiteral("件工日报表_导出到Excel");
    s.exportTitle = QStringLiteral("件工日报表");
    s.exportFile = QStringLiteral("件工日报表_导出到Excel");
    s.rowVariables = workerVariables();
    s.rowVariables.insert(QHash<QString, int>{{QStringLiteral("扎数"), cCount},
                                              {QStringLiteral("数量"), cQuantity},
                                              {QStringLiteral("单价"), cPrice},
                                              {QStringLiteral("金额"), cAmount}});
    return s;
}

}  // namespace

TFjgtjdd_bls::TFjgtjdd_bls(const WindowContext& context) : ReportForm(context, windowSpec()) {
    // The older layout keeps its title small above the date row.
    QFont title = font();
    title.setBold(true);
    BT->setFont(title);
}

// The request goes out as the base class built it.
void TFjgtjdd_bls::prepare(CapturedWorkRequest&) {}

ReportTable TFjgtjdd_bls::tableOf(QList<CapturedLine> lines) {
    // The grouping below compares neighbours only, so Order and Employee have to come before the
    // finer keys; otherwise one employee's work on an order would be scattered over several rows.
    sortLines(lines, {LineKey::Department, LineKey::Order, LineKey::Employee, LineKey::Process,
                      LineKey::Level, LineKey::Ratio});
    ReportTable t(spec_.columns);
    for (int i = 0; i < lines.size();) {
        const CapturedLine& first = lines[i];
        qint64 count = 0;
        Decimal quantity, amount;
        int j = i;
        for (; j < lines.size() && lines[j].employee == first.employee &&
               lines[j].order == first.order;
             ++j) {
            count += lines[j].count;
            quantity += lines[j].quantity;
            amount += lines[j].amount;
        }
        ReportRow row = workerRow(first, t.columnCount());
        row.cells[cCount] = numberCell(Decimal::fromInt(count));
        row.cells[cQuantity] = numberCell(quantity);
        // Takes the price of the group's first line; a group can span several processes, and the
        // column is hidden below.
        row.cells[cPrice] = numberCell(first.unitPrice);
        // Rounded once, after adding: 1.004 and 1.004 give 2.008 and so 2.01, where rounding each
        // line first would give 2.00.
        row.cells[cAmount] = numberCell(amount.rounded(2));
        t.addLine(std::move(row));
        i = j;
    }
    t.addSubtotals();
    t.addTotal();
    StringGrid1->setColumnHidden(cPrice, true);
    return t;
}

void TFjgtjdd_bls::resizeEvent(QResizeEvent* event) {
    // The older layout: fixed offsets, no bottom panel.
    ReportForm::resizeEvent(event);
    // The base class has already placed the controls, so its call has to stay ahead of these
    // moves, which override it.
    const int w = width();
    const int h = height();
    // Each control is placed from the one before it, so the order of these four moves matters: a
    // field moved earlier would use its neighbour's old position.
    KSRQL->move(8, 23);
    KSRQ->move(KSRQL->geometry().right() + 2, KSRQL->y() - 3);
    JSRQL->move(KSRQ->geometry().right() + 4, KSRQL->y());
    JSRQ->move(JSRQL->geometry().right() + 2, KSRQ->y());
    BT->move(KSRQL->x(), 2);
    // The grid gives up 120 of the height but keeps at least 40: a window 600 high leaves it 480,
    // one 140 high leaves it 40 and not 20.
    StringGrid1->setGeometry(KSRQL->x() - 4, KSRQL->geometry().bottom() + 8, w - 22,
                             std::max(40, h - 120));
    // Measured from the bottom edge, so at a height of 600 the panel starts at 535 and is 40 high.
    DownPanel->setGeometry(0, h - 65, w, 40);
    XZZY->move(StringGrid1->x(), 0);
    DY->move(w - 162, 0);
    TC->move(DY->geometry().right() + 2, 0);
}

void TFjgtjdd_bls::exportExcel(const QString&) {
    // Both branches export this copy, and both callbacks hold it by reference, so it has to
    // outlive the ExportWorkbook() call.
    const ReportTable copy = model->table();
    const bool standard =
        context_.ui().showPrompt(PromptKind::Question, QStringLiteral("是否标准格式导出到Excel"));
    if (standard) {
        ExportWorkbook(
            spec_.exportFile,
            [this, &copy](xlsx::WorkbookWriter& book) {
                book.setTitle(spec_.exportCaption);
                fillStandard(book, copy, true);
            },
            context_.ui());
        return;
    }
    // The plain variant sets no book title, unlike the standard one above.
    ExportWorkbook(
        spec_.exportFile,
        [this, &copy](xlsx::WorkbookWriter& book) { fillPlain(book, copy, false); }, context_.ui(),
        false);
}

}  // namespace quillon
