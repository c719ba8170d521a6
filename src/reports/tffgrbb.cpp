#include "reports/tffgrbb.h"

#include "reports/dailyform.h"
#include "reports/dailylines.h"

namespace quillon {

namespace {

using namespace dailyform;

using Sum = ReportColumn::Sum;
constexpr Qt::Alignment kRight = Qt::AlignRight;

enum Col { cProcess = cFirstOwn, cProcessName, cCount, cQuantity, cLevel, cFloat, cPrice, cAmount };

ReportForm::Spec windowSpec() {
    ReportForm::Spec s;
    s.owner = QStringLiteral("TFfgrbb");
    s.title = QStringLiteral("返工日报表");
    s.chooserCode = QStringLiteral("FGRBB");
    s.printCode = TFfgrbb::kPrintCode;
    s.columns = workerColumns() +
                QList<ReportColumn>{column(u"工序号", kRight),
                                    column(u"工序名称"),
                                    column(u"扎数", kRight, Sum::Number, Sum::Number),
                                    column(u"数量", kRight, Sum::Number, Sum::Number),
                                    column(u"工价项", kRight),
                                    column(u"浮动", kRight),
                                    column(u"元/件", kRight, Sum::Number),
                                    column(u"金额", Qt::AlignLeft, Sum::Money, Sum::Money)};
    s.widths = {40, 50, 60, 50, 60, 80, 80, 50, 80, 45, 60, 45, 50, 60, 80};
    s.levelColumn = cLevel;
    s.priceColumn = cPrice;
    s.markRework = false;  // every process shows positive
    s.exportCaption = QStringLiteral("返工日报表_导出到Excel");
    s.exportTitle = QStringLiteral("返工日报表");
    s.exportFile = QStringLiteral("返工日报表_导出到Excel");
    s.rowVariables = workerVariables();
    s.rowVariables.insert(QHash<QString, int>{{QStringLiteral("工序号"), cProcess},
                                              {QStringLiteral("工序名称"), cProcessName},
                                              {QStringLiteral("扎数"), cCount},
                                              {QStringLiteral("数量"), cQuantity},
                                              {QStringLiteral("工价项"), cLevel},
                                              {QStringLiteral("浮动"), cFloat},
                                              {QStringLiteral("单价"), cPrice},
                                              {QStringLiteral("金额"), cAmount},
                                              {QStringLiteral("浮动比例"), cLevel}});
    return s;
}

}  // namespace

TFfgrbb::TFfgrbb(const WindowContext& context) : ReportForm(context, windowSpec()) {}

void TFfgrbb::prepare(CapturedWorkRequest& q) {
    q.reworkOnly = true;
}

ReportTable TFfgrbb::tableOf(QList<CapturedLine> lines) {
    sortLines(lines, {LineKey::Employee, LineKey::Order, LineKey::Process, LineKey::Level,
                      LineKey::Ratio});
    ReportTable t(spec_.columns);
    for (const CapturedLine& l : lines) {
        ReportRow row = workerRow(l, t.columnCount());
        row.cells[cProcess] = textCell(QString::number(std::abs(l.process)));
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
    t.addTotal();
    return t;
}

}  // namespace quillon
