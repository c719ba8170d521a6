/*
 * Configures the piece work report split by day and adds a workbook with one sheet per employee.
 * The subtotal rows are what the workbook depends on: each one closes a block, and
 * fillPerEmployee() cuts the displayed table at them. prepare() asks for the split by day, and
 * sortKeys() keeps a person's days together so that the blocks come out whole.
 */
#include "reports/tfjgrbbi.h"

#include <QSet>

#include "platform/xlsx/workbookwriter.h"
#include "reports/dailyform.h"
#include "reports/dailylines.h"
#include "shell/appstate.h"
#include "shell/commands.h"
#include "shell/controls.h"
#include "shell/exportbook.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

using namespace dailyform;

ReportForm::Spec windowSpec() {
    ReportForm::Spec s;
    s.owner = QStringLiteral("TFjgrbbi");
    s.title = QStringLiteral("件工日报表二");
    s.chooserCode = QStringLiteral("JGRBBI");
    s.printCode = TFjgrbbi::kPrintCode;
    s.exportCaption = QStringLiteral("件工日报表二_导出到Excel");
    s.exportTitle = QStringLiteral("件工日报表I");
    s.exportFile = QStringLiteral("件工日报表I_导出到Excel");
    return s;
}

QList<PieceWorkForm::Column> ownColumns() {
    return PieceWorkForm::columnsOf({WorkField::Day, WorkField::Process, WorkField::ProcessName,
                                     WorkField::Count, WorkField::Quantity, WorkField::Level,
                                     WorkField::Float, WorkField::Price, WorkField::Amount});
}

}  // namespace

TFjgrbbi::TFjgrbbi(const WindowContext& context)
    : PieceWorkForm(context, windowSpec(), ownColumns()) {
    ExcelGZB_ZP = kit::button<TXPButton>(this, "ExcelGZB_ZP", QStringLiteral("Excel工作表"), this,
                                         &TFjgrbbi::ExcelGZB_ZPClick);
    addPanelButton(ExcelGZB_ZP);
    // The button is created for everyone, so the member is valid in each installation, and only
    // its visibility depends on the company name.
    ExcelGZB_ZP->setVisible(
        companyMatches(context_.state().CompanyName, QStringLiteral("Zephor制衣厂"), 40));
}

void TFjgrbbi::prepare(CapturedWorkRequest& q) {
    q.byDay = true;
}

// Day stands before Order, so an employee's lines read as a calendar, with the orders of one day
// grouped beneath it.
QList<LineKey> TFjgrbbi::sortKeys() const {
    return {LineKey::Department, LineKey::Employee, LineKey::Day,  LineKey::Order,
            LineKey::Process,    LineKey::Level,    LineKey::Ratio};
}

// Each subtotal takes the cells from cEmp to cDept from the row directly above, the last line of
// its block. The loop starts at 1 because row 0 has no row above it.
void TFjgrbbi::beforeTotal(ReportTable& t) {
    // Ravelle reads whose subtotal it is on the row itself.
    if (companyMatches(context_.state().CompanyName, QStringLiteral("Ravelle"), 40))
        for (int r = 1; r < t.rowCount(); ++r)
            if (t.row(r).kind == RowKind::Subtotal)
                for (int c = cEmp; c <= cDept; ++c)
                    t.setCell(r, c, t.cell(r - 1, c));
}

// Rows after the last subtotal, such as a grand total, belong to no block and reach no sheet. A
// table without subtotals adds no sheet at all.
void TFjgrbbi::fillPerEmployee(xlsx::WorkbookWriter& book, const ReportTable& table) {
    // Cells are written by column index, so these headers have to follow the column order of the
    // table.
    static const QStringList headers{
        QStringLiteral("行号"),     QStringLiteral("工号"), QStringLiteral("姓名"),
        QStringLiteral("职务"),     QStringLiteral("部门"), QStringLiteral("订单号"),
        QStringLiteral("款号"),     QStringLiteral("日期"), QStringLiteral("工序号"),
        QStringLiteral("工序名称"), QStringLiteral("扎数"), QStringLiteral("数量"),
        QStringLiteral("工价项"),   QStringLiteral("浮动"), QStringLiteral("单价"),
        QStringLiteral("金额")};
    // Names are kept in lower case because Excel treats sheet names that differ only in case as
    // the same.
    QSet<QString> used;
    int first = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
        if (table.row(r).kind != RowKind::Subtotal)
            continue;
        // A sheet per employee: blank names take the number, a repeated one gets "-" number.
        const int line = std::max(first, r - 1);
        // Name and number come from a detail line, because the subtotal row may have those cells
        // blank.
        const QString number = table.text(line, cEmp);
        QString name = table.text(line, cName).trimmed();
        if (name.isEmpty())
            name = number;
        // A second "Li" with number 12 becomes "Li-12", and the check ignores case.
        if (used.contains(name.toLower()))
            name += QLatin1Char('-') + number;
        used.insert(name.toLower());
        xlsx::Sheet& sheet = book.addSheet(name);
        for (int c = 0; c < headers.size(); ++c)
            sheet.text(0, c, headers[c]);
        int out = 1;
        // The range includes the subtotal itself. With the first subtotal in table row 3, rows 0
        // to 3 go to sheet rows 1 to 4 below the headers, and the next block starts at row 4. The
        // subtotal's employee number and name are written blank.
        for (int k = first; k <= r; ++k, ++out)
            for (int c = 0; c < table.columnCount(); ++c)
                sheet.text(out, c,
                           k == r && (c == cEmp || c == cName) ? QString() : table.text(k, c));
        first = r + 1;
    }
}

void TFjgrbbi::ExcelGZB_ZPClick() {
    // The export works on a copy taken at the click, which the callback reaches by reference.
    const ReportTable copy = model->table();
    ExportWorkbook(
        QStringLiteral("件工日报表_导出份到Excel"),
        [&copy](xlsx::WorkbookWriter& book) {
            book.setTitle(QStringLiteral("件工日报表_导出份到Excel"));
            fillPerEmployee(book, copy);
        },
        context_.ui());
}

}  // namespace quillon
