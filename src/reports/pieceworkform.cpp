/*
 * Turns captured lines into a table with subtotals and a total, after deriving the column
 * positions from the report's own fields. The rows and the cell source both refer to a line by its
 * index, so the lines are sorted first and keep their order from then on.
 */
#include "reports/pieceworkform.h"

#include "reports/dailyform.h"

namespace quillon {

namespace {

using namespace dailyform;

ReportForm::Spec withColumns(ReportForm::Spec s, const QList<PieceWorkForm::Column>& own) {
    s.columns = workerColumns();
    s.widths = {40, 50, 60, 50, 60, 80, 80};
    s.rowVariables = workerVariables();
    for (const PieceWorkForm::Column& c : own) {
        // The size before appending is the new column's index, so own columns count on from the
        // worker columns and the price, level and variable positions follow.
        const int at = int(s.columns.size());
        if (c.field == WorkField::Level)
            s.levelColumn = at;
        if (c.field == WorkField::Price)
            s.priceColumn = at;
        s.rowVariables.insert(c.variable, at);
        s.columns << c.column;
        s.widths << c.width;
    }
    if (s.levelColumn > 0)
        s.rowVariables.insert(QStringLiteral("浮动比例"), s.levelColumn);
    return s;
}

}  // namespace

QList<PieceWorkForm::Column> PieceWorkForm::columnsOf(std::initializer_list<Field> fields) {
    QList<Column> out;
    for (Field f : fields)
        out << workColumn(f);
    return out;
}

PieceWorkForm::PieceWorkForm(const WindowContext& context, Spec spec, const QList<Column>& own)
    : ReportForm(context, withColumns(std::move(spec), own)) {
    for (const Column& c : own)
        fields_ << c.field;
}

ReportForm::Fetched PieceWorkForm::fetch(const Progress& progress) {
    // The base calls tableOf only when there are lines; without this, an empty run would leave the
    // previous run's lines in lines().
    lines_.clear();
    return ReportForm::fetch(progress);
}

ReportTable PieceWorkForm::tableOf(QList<CapturedLine> lines) {
    sortLines(lines, sortKeys());
    ReportTable t(spec_.columns);
    t.setSource(workLineSource(lines, fields_, laysOf(lines)));
    for (int i = 0; i < lines.size(); ++i) {
        const CapturedLine& l = lines[i];
        ReportRow row;
        row.employeeKey = l.employee;
        row.blockKey = blockOf(l);
        // A negative process number marks rework.
        row.rework = l.process < 0;
        row.source = i;
        t.addLine(std::move(row));
    }
    t.addSubtotals();
    beforeTotal(t);
    t.addTotal();
    // Stored last, so lines() is still empty while beforeTotal runs.
    lines_ = std::move(lines);
    return t;
}

}  // namespace quillon
