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

enum Col {
    cDay = cFirstOwn,
    cProcess,
    cProcessName,
    cCount,
    cQuantity,
    cLevel,
    cFloat,
    cPrice,
    cAmount
};

ReportForm::Spec windowSpec() {
    ReportForm::Spec s;
    s.owner = QStringLiteral("TFjgrbbi");
    s.title = QStringLiteral("件工日报表二");
    s.chooserCode = QStringLiteral("JGRBBI");
    s.printCode = TFjgrbbi::kPrintCode;
    s.columns = workerColumns() + dayWorkColumns();
    s.widths = {40, 50, 60, 50, 60, 80, 80, 80, 50, 80, 45, 60, 45, 50, 60, 80};
    s.levelColumn = cLevel;
    s.priceColumn = cPrice;
    s.exportCaption = QStringLiteral("件工日报表二_导出到Excel");
    s.exportTitle = QStringLiteral("件工日报表I");
    s.exportFile = QStringLiteral("件工日报表I_导出到Excel");
    s.rowVariables = workerVariables();
    s.rowVariables.insert(dayWorkVariables(cDay));
    s.rowVariables.insert(QStringLiteral("浮动比例"), cLevel);
    return s;
}

}  // namespace

TFjgrbbi::TFjgrbbi(const WindowContext& context) : ReportForm(context, windowSpec()) {
    ExcelGZB_ZP = kit::button<TXPButton>(this, "ExcelGZB_ZP", QStringLiteral("Excel工作表"), this,
                                         &TFjgrbbi::ExcelGZB_ZPClick);
    addPanelButton(ExcelGZB_ZP);
    ExcelGZB_ZP->setVisible(
        companyMatches(context_.state().CompanyName, QStringLiteral("Zephor制衣厂"), 40));
}

void TFjgrbbi::prepare(CapturedWorkRequest& q) {
    q.byDay = true;
}

ReportTable TFjgrbbi::tableOf(QList<CapturedLine> lines) {
    sortLines(lines, {LineKey::Department, LineKey::Employee, LineKey::Day, LineKey::Order,
                      LineKey::Process, LineKey::Level, LineKey::Ratio});
    ReportTable t(spec_.columns);
    for (const CapturedLine& l : lines) {
        ReportRow row = workerRow(l, t.columnCount());
        row.rework = l.process < 0;
        row.cells[cDay] = textCell(l.day.toString(QStringLiteral("yyyy-MM-dd")));
        row.cells[cProcess] = textCell(QString::number(l.process));
        row.cells[cProcessName] = textCell(l.processName);
        row.cells[cCount] = numberCell(Decimal::fromInt(l.count));
        row.cells[cQuantity] = numberCell(l.quantity);
        row.cells[cLevel] = textCell(QString::number(l.level));
        row.cells[cFloat] = textCell(floatText(l.floatPercent));
        row.cells[cPrice] = numberCell(l.unitPrice);
        row.cells[cAmount] = moneyCell(l.amount);
        t.addLine(std::move(row));
    }
    t.addSubtotals();
    // Ravelle reads whose subtotal it is on the row itself.
    if (companyMatches(context_.state().CompanyName, QStringLiteral("Ravelle"), 40))
        for (int r = 1; r < t.rowCount(); ++r)
            if (t.row(r).kind == RowKind::Subtotal)
                for (int c = cEmp; c <= cDept; ++c)
                    t.row(r).cells[c] = t.row(r - 1).cells[c];
    t.addTotal();
    return t;
}

void TFjgrbbi::fillPerEmployee(xlsx::WorkbookWriter& book, const ReportTable& table) {
    static const QStringList headers{
        QStringLiteral("行号"),     QStringLiteral("工号"), QStringLiteral("姓名"),
        QStringLiteral("职务"),     QStringLiteral("部门"), QStringLiteral("订单号"),
        QStringLiteral("款号"),     QStringLiteral("日期"), QStringLiteral("工序号"),
        QStringLiteral("工序名称"), QStringLiteral("扎数"), QStringLiteral("数量"),
        QStringLiteral("工价项"),   QStringLiteral("浮动"), QStringLiteral("单价"),
        QStringLiteral("金额")};
    QSet<QString> used;
    int first = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
        if (table.row(r).kind != RowKind::Subtotal)
            continue;
        // A sheet per employee: blank names take the number, a repeated one gets "-" number.
        const ReportRow& line = table.row(std::max(first, r - 1));
        const QString number = line.text(cEmp);
        QString name = line.text(cName).trimmed();
        if (name.isEmpty())
            name = number;
        if (used.contains(name.toLower()))
            name += QLatin1Char('-') + number;
        used.insert(name.toLower());
        xlsx::Sheet& sheet = book.addSheet(name);
        for (int c = 0; c < headers.size(); ++c)
            sheet.text(0, c, headers[c]);
        int out = 1;
        for (int k = first; k <= r; ++k, ++out)
            for (int c = 0; c < table.columnCount(); ++c)
                sheet.text(out, c,
                           k == r && (c == cEmp || c == cName) ? QString() : table.text(k, c));
        first = r + 1;
    }
}

void TFjgrbbi::ExcelGZB_ZPClick() {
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
