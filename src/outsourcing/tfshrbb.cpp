/*
 * Builds the daily report of goods received from partner units. The window specification fixes the
 * columns first, and the unit captions come from the cached unit fields. The unit chooser hands
 * over the codes and starts the run; fetch() then reads the receipts for those codes and the
 * period and turns each line into a row at the positions of Col. Column order in the
 * specification, the widths and Col must therefore agree.
 */
#include "outsourcing/tfshrbb.h"

#include <QDateEdit>

#include "masterdata/tfdwxxsl.h"
#include "outsourcing/listcolumns.h"
#include "outsourcing/receipts.h"
#include "reports/dailyform.h"
#include "reports/dailylines.h"
#include "shell/appstate.h"
#include "shell/flags.h"

namespace quillon {

namespace {

constexpr Qt::Alignment kCentre = Qt::AlignHCenter;

// Column 0 is the row number and columns 1 to 10 hold the ten unit fields, so the order starts at
// 11 and the amount ends at 21.
enum Col {
    cUnit0 = 1,
    cOrder = 11,
    cStyle,
    cDay,
    cProcess,
    cProcessName,
    cBundles,
    cPieces,
    cLevel,
    cFloat,
    cPrice,
    cAmount
};

ReportForm::Spec windowSpec(const WindowContext& context) {
    ReportForm::Spec s;
    s.owner = QStringLiteral("TFshrbb");
    s.title = QStringLiteral("收货日报表");
    s.printCode = TFshrbb::kPrintCode;
    s.columns << column(u"行号", kCentre);
    for (const QString& caption : UnitColumns::fromCache(context.state().LeiMingRow2).captions)
        s.columns << ReportColumn{caption};
    s.columns << column(u"订单号") << column(u"款号");
    s.columns << dailyform::dayWorkColumns();
    // One width for each of the 22 columns: the row number, ten unit fields, order and style, then
    // the nine day-work columns from cDay to cAmount. A column added above needs a width here and
    // a place in Col.
    s.widths = {40, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                70, 70, 80, 45, 80, 45, 60, 45, 45, 50, 70};
    s.levelColumn = cLevel;
    s.priceColumn = cPrice;
    s.markRework = false;
    // Starts at 1, so 单位1 reads column 2 and 单位9 column 10. 单位0 is left out because printValue
    // answers it.
    for (int i = 1; i < 10; ++i)
        s.rowVariables.insert(QStringLiteral("单位%1").arg(i), cUnit0 + i);
    s.rowVariables.insert(QStringLiteral("订单号"), cOrder);
    s.rowVariables.insert(QStringLiteral("款号"), cStyle);
    s.rowVariables.insert(dailyform::dayWorkVariables(cDay));
    s.rowVariables.insert(QStringLiteral("浮动比例"), cFloat);
    return s;
}

}  // namespace

TFshrbb::TFshrbb(const WindowContext& context) : ReportForm(context, windowSpec(context)) {
    formLayout().setKey(spec_.title + QStringLiteral("_Marsalo"));
    showUnitCodeAndName(StringGrid1, formLayout().columnMenu(), cUnit0);
}

void TFshrbb::XZZYClick() {
    ShowUnitChooser(context_, QStringLiteral("SHRBB"), *this);
}

void TFshrbb::fillUnitList(const QStringList& codes) {
    // Each choice replaces the former one, so units do not pile up between runs.
    units_.clear();
    for (const QString& code : codes)
        units_ << code.trimmed();
}

void TFshrbb::runUnitReport() {
    run();
}

ReportForm::Fetched TFshrbb::fetch(const Progress& progress) {
    const Period p = period();
    ReceiptRequest q{p.start, p.end, units_, p.skipHolidays, p.unit};
    const Receipts got = readReceipts(context_.db(), q, progress);
    Fetched out;
    // Carried over before the early return, so an empty result still tells whether there were no
    // orders.
    out.noOrders = got.noOrders;
    if (got.lines.isEmpty())
        return out;
    ReportTable t(spec_.columns);
    for (const ReceiptLine& l : got.lines) {
        ReportRow row;
        // The unit's first field serves as the row's employee key, which is what printValue later
        // asks for under 工号. The block key is the unit itself.
        row.employeeKey = l.unitFields[0];
        row.blockKey = l.unit;
        row.cells.resize(t.columnCount());
        for (int i = 0; i < 10; ++i)
            row.cells[cUnit0 + i] = textCell(l.unitFields[size_t(i)]);
        row.cells[cOrder] = textCell(l.order);
        row.cells[cStyle] = textCell(l.style);
        row.cells[cDay] = textCell(l.day.toString(QStringLiteral("yyyy-MM-dd")));
        row.cells[cProcess] = textCell(QString::number(l.process));
        row.cells[cProcessName] = textCell(l.processName);
        row.cells[cBundles] = numberCell(Decimal::fromInt(l.bundles));
        row.cells[cPieces] = numberCell(l.pieces);
        row.cells[cLevel] = textCell(QString::number(l.level));
        row.cells[cFloat] = textCell(floatText(l.floatPercent));
        // A line without a unit price shows the default Decimal, while its amount is taken from
        // the receipt and not worked out here.
        row.cells[cPrice] = numberCell(l.unitPrice.value_or(Decimal()));
        row.cells[cAmount] = moneyCell(l.amount);
        t.addLine(std::move(row));
    }
    t.addSubtotals();
    t.addTotal();
    out.table = std::move(t);
    return out;
}

QVariant TFshrbb::printValue(const QString& name, const report::Records& at) {
    // The unit's first field is the hidden key, on a subtotal row that of the row above.
    if (name.compare(QStringLiteral("单位0"), Qt::CaseInsensitive) == 0)
        return ReportForm::printValue(QStringLiteral("工号"), at);
    return ReportForm::printValue(name, at);
}

}  // namespace quillon
