/*
 * Builds and reads the plain rows behind a report grid. Lines are added first, then addSubtotals,
 * then addTotal, since each step sums rows already there. A row either holds its cells or points
 * at a line of the shared source; cell and valueAt hide the difference, so sums, sorting and
 * display need not know it. Sums run over exact values, and only the finished sum is turned into
 * text.
 */
#include "reports/reporttable.h"

#include <algorithm>
#include <tuple>

namespace quillon {

QString moneyText(Decimal amount) {
    QString digits = amount.toString(2);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = digits.size();
    // The sign is off by now, or -123 would become "-,123". For 1234567.50 the point is at 7:
    // commas go in at 4 and then at 1, giving 1,234,567.50. Working leftwards keeps the smaller
    // positions valid.
    for (qsizetype i = point - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString ReportTable::sumText(Decimal sum, ReportColumn::Sum how) {
    switch (how) {
        case ReportColumn::Sum::Money:
            return moneyText(sum);
        case ReportColumn::Sum::Number:
            return sum.toString();
        case ReportColumn::Sum::None:
            break;
    }
    return {};
}

ReportCell ReportTable::cell(int r, int c) const {
    if (r < 0 || r >= rowCount())
        return {};
    const ReportRow& row = rows_[r];
    if (row.source < 0 || !source_ || c < 0 || c >= columnCount())
        return row.cells.value(c);
    if (c == 0)
        return {QString::number(row.number), std::nullopt};
    return source_->cell(row.source, c);
}

// Unlike cell, this does not check r; sumRow passes only rows that exist.
std::optional<Decimal> ReportTable::valueAt(int r, int c) const {
    const ReportRow& row = rows_[r];
    if (row.source < 0 || !source_ || c <= 0 || c >= columnCount())
        return row.cells.value(c).value;
    return source_->value(row.source, c);
}

void ReportTable::setCell(int r, int c, ReportCell cell) {
    if (r < 0 || r >= rowCount() || c < 0)
        return;
    // A source line is read through cell for every column before source is set to -1; after that
    // the source is no longer asked, and the other cells would be lost.
    if (rows_[r].source >= 0) {
        QList<ReportCell> held;
        held.reserve(columns_.size());
        for (int k = 0; k < columnCount(); ++k)
            held.append(this->cell(r, k));
        rows_[r].cells = std::move(held);
        rows_[r].source = -1;
    }
    ReportRow& row = rows_[r];
    while (row.cells.size() <= c)
        row.cells.append(ReportCell{});
    row.cells[c] = std::move(cell);
}

// The returned reference holds only until the next row is added, since the list may move its rows.
ReportRow& ReportTable::addLine(ReportRow row) {
    row.kind = RowKind::Line;
    if (row.source >= 0) {
        row.number = ++lines_;
        rows_.append(std::move(row));
        return rows_.last();
    }
    while (row.cells.size() < columns_.size())
        row.cells.append(ReportCell{});
    if (!row.cells.isEmpty())
        row.cells[0] = {QString::number(++lines_), std::nullopt};
    rows_.append(std::move(row));
    return rows_.last();
}

ReportRow& ReportTable::addRow(ReportRow row) {
    while (row.cells.size() < columns_.size())
        row.cells.append(ReportCell{});
    rows_.append(std::move(row));
    return rows_.last();
}

ReportRow ReportTable::sumRow(RowKind kind, int first, int last, bool subtotals) const {
    ReportRow out;
    out.kind = kind;
    out.cells.resize(columns_.size());
    if (!out.cells.isEmpty())
        out.cells[0].text = QStringLiteral("合计");
    for (int c = 1; c < columnCount(); ++c) {
        const ReportColumn::Sum how =
            kind == RowKind::Subtotal ? columns_[c].subtotal : columns_[c].total;
        if (how == ReportColumn::Sum::None)
            continue;
        Decimal sum;
        for (int r = first; r <= last; ++r) {
            const ReportRow& row = rows_[r];
            const bool counts =
                subtotals ? row.kind == RowKind::Subtotal : row.kind == RowKind::Line;
            if (counts)
                if (const std::optional<Decimal> v = valueAt(r, c))
                    sum += *v;
        }
        // The exact sum stays beside its text, because addTotal adds up the subtotal rows through
        // valueAt. With subtotals present, a column marked for the total therefore needs a
        // subtotal mark too.
        out.cells[c] = {sumText(sum, how), sum};
    }
    return out;
}

void ReportTable::addSubtotals() {
    QList<ReportRow> out;
    out.reserve(rows_.size() * 2);
    int first = 0;
    // Only neighbours form a block: keys A, A, B, A give three subtotals, over rows 0-1, 2 and 3.
    // The result goes into a second list, as sumRow reads rows_ by the old positions.
    for (int r = 0; r < rowCount(); ++r) {
        const bool last = r + 1 == rowCount() || rows_[r + 1].kind != RowKind::Line ||
                          rows_[r + 1].blockKey != rows_[r].blockKey;
        std::optional<ReportRow> sub;
        if (rows_[r].kind == RowKind::Line && last) {
            sub = sumRow(RowKind::Subtotal, first, r, false);
            sub->employeeKey = rows_[r].employeeKey;
            sub->blockKey = rows_[r].blockKey;
        }
        out.append(rows_[r]);
        if (sub)
            out.append(std::move(*sub));
        if (last)
            first = r + 1;
    }
    rows_ = std::move(out);
}

void ReportTable::sortLines(int column, bool ascending) {
    // A cell's sort key: empty, a number, or a text.
    const auto key = [this, column](int r) {
        const ReportCell c = cell(r, column);
        if (c.text.trimmed().isEmpty())
            return std::tuple(0, Decimal(), QString());
        if (c.value)
            return std::tuple(1, *c.value, QString());
        bool ok = false;
        const Decimal d = Decimal::parse(QString(c.text).remove(QLatin1Char(',')).trimmed(), &ok);
        return ok ? std::tuple(1, d, QString()) : std::tuple(2, Decimal(), c.text);
    };
    QList<int> at;
    for (int r = 0; r < rowCount(); ++r)
        if (rows_[r].kind == RowKind::Line)
            at << r;
    QList<int> order = at;
    // Descending swaps the operands instead of reversing the result, so equal lines keep their
    // order both ways.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return ascending ? key(a) < key(b) : key(b) < key(a); });
    QList<ReportRow> lines;
    lines.reserve(order.size());
    for (int r : order)
        lines << rows_[r];
    // Lines return only to places that held lines: with lines at 0, 1 and 3, the row at 2 stays. A
    // line brings its 行号 along.
    for (int i = 0; i < at.size(); ++i)
        rows_[at[i]] = std::move(lines[i]);
}

void ReportTable::addTotal() {
    bool subtotals = false;
    for (const ReportRow& r : rows_)
        subtotals = subtotals || r.kind == RowKind::Subtotal;
    // An empty table gives last = -1, so nothing is summed.
    rows_.append(sumRow(RowKind::Total, 0, rowCount() - 1, subtotals));
}

ReportTable ReportTable::withoutSubtotals() const {
    ReportTable out(columns_);
    out.lines_ = lines_;
    out.source_ = source_;
    for (const ReportRow& r : rows_)
        if (r.kind != RowKind::Subtotal)
            out.rows_.append(r);
    return out;
}

// A print reads rows 0 to n - 1 by position, so the total row has to be the last one.
int ReportTable::bodyRows() const {
    int n = 0;
    for (const ReportRow& r : rows_)
        n += r.kind != RowKind::Total;
    return n;
}

}  // namespace quillon
