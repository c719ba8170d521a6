/*
 * Sets up the piece work report for rework alone. The window title, columns and export names are
 * passed to PieceWorkForm once, in the constructor; prepare() then narrows each request and
 * sortKeys() orders the lines it brings.
 */
#include "reports/tffgrbb.h"

#include "reports/dailyform.h"
#include "reports/dailylines.h"

namespace quillon {

namespace {

using namespace dailyform;

ReportForm::Spec windowSpec() {
    ReportForm::Spec s;
    s.owner = QStringLiteral("TFfgrbb");
    s.title = QStringLiteral("返工日报表");
    s.chooserCode = QStringLiteral("FGRBB");
    s.printCode = TFfgrbb::kPrintCode;
    s.markRework = false;  // every process shows positive
    s.exportCaption = QStringLiteral("返工日报表_导出到Excel");
    s.exportTitle = QStringLiteral("返工日报表");
    s.exportFile = QStringLiteral("返工日报表_导出到Excel");
    return s;
}

QList<PieceWorkForm::Column> ownColumns() {
    // The indexes below are positions in this list: 0 is ReworkProcess, 4 Level, 6 Price and 7
    // Amount. A field inserted before one of them shifts the index, and the setting would land on
    // the wrong column.
    QList<PieceWorkForm::Column> own = PieceWorkForm::columnsOf(
        {WorkField::ReworkProcess, WorkField::ProcessName, WorkField::Count, WorkField::Quantity,
         WorkField::Level, WorkField::Float, WorkField::Price, WorkField::Amount});
    // As this report always showed them: 工序号 and 工价项 right, 金额 left, 元/件 summed.
    own[0].column.align = Qt::AlignRight;
    own[4].column.align = Qt::AlignRight;
    own[6].column.subtotal = ReportColumn::Sum::Number;
    own[7].column.align = Qt::AlignLeft;
    return own;
}

}  // namespace

TFfgrbb::TFfgrbb(const WindowContext& context)
    : PieceWorkForm(context, windowSpec(), ownColumns()) {}

void TFfgrbb::prepare(CapturedWorkRequest& q) {
    q.reworkOnly = true;
}

// Employee comes first so that one person's lines stand together.
QList<LineKey> TFfgrbb::sortKeys() const {
    return {LineKey::Employee, LineKey::Order, LineKey::Process, LineKey::Level, LineKey::Ratio};
}

}  // namespace quillon
