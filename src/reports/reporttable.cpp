#include "reports/reporttable.h"

namespace quillon {

QString moneyText(Decimal amount) {
    QString digits = amount.toString(2);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = digits.size();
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

ReportRow& ReportTable::addLine(ReportRow row) {
    row.kind = RowKind::Line;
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
            if (counts && row.cells.value(c).value)
                sum += *row.cells[c].value;
        }
        out.cells[c] = {sumText(sum, how), sum};
    }
    return out;
}

void ReportTable::addSubtotals() {
    QList<ReportRow> out;
    out.reserve(rows_.size() * 2);
    int first = 0;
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

void ReportTable::addTotal() {
    bool subtotals = false;
    for (const ReportRow& r : rows_)
        subtotals = subtotals || r.kind == RowKind::Subtotal;
    rows_.append(sumRow(RowKind::Total, 0, rowCount() - 1, subtotals));
}

ReportTable ReportTable::withoutSubtotals() const {
    ReportTable out(columns_);
    out.lines_ = lines_;
    for (const ReportRow& r : rows_)
        if (r.kind != RowKind::Subtotal)
            out.rows_.append(r);
    return out;
}

int ReportTable::bodyRows() const {
    int n = 0;
    for (const ReportRow& r : rows_)
        n += r.kind != RowKind::Total;
    return n;
}

}  // namespace quillon
