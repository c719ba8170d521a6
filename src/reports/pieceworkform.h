#pragma once

#include <QHash>
#include <QList>
#include <QStringList>

#include "reports/dailyform.h"
#include "reports/dailylines.h"
#include "reports/reportform.h"

namespace quillon {

// The base of the piece-work daily reports: the worker columns (行号 … 款号), then columns
// each showing a field of the line. A run's table keeps the sorted captured lines and builds a
// line's cells when the grid shows it or a print or an export reads it; only the subtotal and
// total rows hold theirs. A month of a whole floor opens without a cell per line up front.
class PieceWorkForm : public ReportForm {
    Q_OBJECT
public:
    using Column = dailyform::WorkColumn;
    using Field = dailyform::WorkField;
    // The columns of `fields` as dailyform::workColumn gives them.
    static QList<Column> columnsOf(std::initializer_list<Field> fields);

    // `spec` without columns, widths, price and level columns and row variables: they follow
    // from `own`, the columns after the worker columns.
    PieceWorkForm(const WindowContext& context, Spec spec, const QList<Column>& own);

protected:
    Fetched fetch(const Progress& progress) override;
    ReportTable tableOf(QList<CapturedLine> lines) override;

    // The order of the lines.
    virtual QList<LineKey> sortKeys() const = 0;
    // What keeps lines in one block of the subtotals: their employee unless a report says.
    virtual QString blockOf(const CapturedLine& line) const { return line.employee; }
    // The text of the Lays field per order, read for the sorted lines.
    virtual QHash<QString, QString> laysOf(const QList<CapturedLine>& lines) {
        Q_UNUSED(lines);
        return {};
    }
    // Changes the table after its subtotals, before its total.
    virtual void beforeTotal(ReportTable& table) { Q_UNUSED(table); }
    // The sorted lines of the last run; empty before a run and after one without lines.
    const QList<CapturedLine>& lines() const { return lines_; }

private:
    QList<Field> fields_;
    QList<CapturedLine> lines_;
};

}  // namespace quillon
