/*
 * Lays out a wage sheet as a grid of text, keeps its sums up to date and turns it back into lines
 * to store. buildWageTable places the employee rows, a subtotal row after each department run and
 * the grand total last, with the sums still blank; RecalcWageSheet fills them and
 * RefreshWageGridTotals updates them for one cell. Row sums come first, then subtotals, then the
 * total row, because each step reads cells the one before has written.
 */
#include "reports/wagegrid.h"

#include "platform/core/gbk.h"

namespace quillon {

namespace {

const QString kTotal = QStringLiteral("合计");

QStringList emptyRow() {
    QStringList r;
    for (int c = 0; c < wagecol::Count; ++c)
        r << QString();
    return r;
}

QStringList summaryRow() {
    QStringList r = emptyRow();
    r[wagecol::RowNo] = kTotal;
    return r;
}

// Not rounded, unlike wageAmountText, so a stored amount with more than two decimals is not cut by
// being shown and saved again.
QString storedAmountText(const Decimal& d) {
    return d.isZero() ? QString() : d.toString();
}

// Running total over columns [first, last], rounded to two decimals after each addend.
Decimal runningTotal(const QStringList& row, int first, int last) {
    // Rounding at each step is not the same as rounding once: three addends of 0.004 stay at 0
    // here, while their sum 0.012 would give 0.01.
    Decimal total;
    for (int c = first; c <= last; ++c)
        total = (total + wageCellAmount(row[c])).rounded(2);
    return total;
}

// Relies on the column order: everything from Piece up to Gross is added, everything from Minus0
// up to Deduct is subtracted.
void rowTotals(QStringList& row) {
    const Decimal gross = runningTotal(row, wagecol::Piece, wagecol::Gross - 1);
    row[wagecol::Gross] = wageAmountText(gross);
    const Decimal deduct = runningTotal(row, wagecol::Minus0, wagecol::Deduct - 1);
    row[wagecol::Deduct] = wageAmountText(deduct);
    row[wagecol::Net] = wageAmountText(gross - deduct);
}

// Rows of 100 and 50, a subtotal, 30 and a subtotal get 150 and 30, the sum restarting after each
// subtotal. The last row is left to totalRow.
void subtotals(WageTable& t, int column) {
    Decimal sum;
    for (int r = 0; r + 1 < t.size(); ++r) {
        if (t.isSummary(r)) {
            t.rows[r][column] = wageAmountText(sum);
            sum = Decimal();
        } else {
            sum += wageCellAmount(t.rows[r][column]);
        }
    }
}

// Adds up the subtotal rows only; taking the employee rows as well would count each amount twice.
void totalRow(WageTable& t) {
    const int last = t.size() - 1;
    t.rows[last][wagecol::RowNo] = kTotal;
    for (int c = wagecol::Piece; c <= wagecol::Net; ++c) {
        Decimal sum;
        for (int r = 0; r < last; ++r)
            if (t.isSummary(r))
                sum += wageCellAmount(t.rows[r][c]);
        t.rows[last][c] = wageAmountText(sum);
    }
}

}  // namespace

QStringList wageHeaders() {
    QStringList h{QStringLiteral("行号"),    QStringLiteral("工号"), QStringLiteral("姓名"),
                  QStringLiteral("职务"),    QStringLiteral("部门"), QStringLiteral("件工工资"),
                  QStringLiteral("时工工资")};
    for (int i = 0; i < 10; ++i)
        h << QStringLiteral("增加%1").arg(i);
    h << QStringLiteral("应发合计");
    for (int i = 0; i < 10; ++i)
        h << QStringLiteral("扣除%1").arg(i);
    h << QStringLiteral("应扣合计") << QStringLiteral("实发工资") << QStringLiteral("已领")
      << QStringLiteral("备注");
    return h;
}

QString wageAmountText(const Decimal& amount) {
    const Decimal r = amount.rounded(2);
    return r.isZero() ? QString() : r.toString();
}

// Blank or unreadable text counts as zero, so the sums still work with such a cell. Unreadable
// amounts are refused in wageLinesToSave.
Decimal wageCellAmount(const QString& text) {
    bool ok = false;
    const Decimal d = Decimal::parse(text.trimmed(), &ok);
    return ok ? d : Decimal();
}

WageTable buildWageTable(const QList<WageLine>& lines) {
    WageTable t;
    int number = 0;
    for (const WageLine& l : lines) {
        QStringList row = emptyRow();
        row[wagecol::RowNo] = QString::number(++number);
        row[wagecol::GongHao] = l.gongHao;
        row[wagecol::Name] = l.name;
        row[wagecol::Job] = l.job;
        row[wagecol::Dept] = l.dept;
        // Amounts 0 to 11 fill the columns from Piece on, 12 to 21 those from Minus0 on; the Gross
        // column lies between. wageLinesToSave reverses this mapping.
        for (int i = 0; i < 12; ++i)
            row[wagecol::Piece + i] = storedAmountText(l.amounts[std::size_t(i)]);
        for (int i = 0; i < 10; ++i)
            row[wagecol::Minus0 + i] = storedAmountText(l.amounts[std::size_t(12 + i)]);
        row[wagecol::Paid] = l.paid ? paidMark() : QString();
        row[wagecol::Remarks] = l.remarks;
        // A subtotal row closes each run of one department.
        if (!t.rows.isEmpty() && t.depts.last() != l.dept) {
            t.rows << summaryRow();
            t.depts << t.depts.last();
        }
        t.rows << row;
        t.depts << l.dept;
    }
    // A sheet without lines gets one blank row and no subtotal above the total row.
    if (t.rows.isEmpty()) {
        t.rows << emptyRow();
        t.depts << QString();
    } else {
        t.rows << summaryRow();
        t.depts << t.depts.last();
    }
    t.rows << summaryRow();
    t.depts << QString();
    return t;
}

void RecalcWageSheet(WageTable& t) {
    // Subtotal rows pass through here too, but subtotals then overwrites their cells.
    for (int r = 0; r + 1 < t.size(); ++r)
        rowTotals(t.rows[r]);
    for (int c = wagecol::Piece; c <= wagecol::Net; ++c)
        subtotals(t, c);
    totalRow(t);
}

void RefreshWageGridTotals(WageTable& t, int row, int column) {
    if (row >= 0 && row + 1 < t.size())
        rowTotals(t.rows[row]);
    // An edited amount affects its own column and the three sums of its row, so these four are
    // enough.
    if (column >= wagecol::Time && column <= wagecol::Net)
        for (int c : {column, int(wagecol::Gross), int(wagecol::Deduct), int(wagecol::Net)})
            subtotals(t, c);
    totalRow(t);
}

QList<WageLine> wageLinesToSave(const WageTable& t, const QStringList& headers, QString* refusal) {
    QList<WageLine> lines;
    // An empty list can also mean a sheet without employees, so the caller has to look at refusal,
    // which is cleared here of any earlier message.
    refusal->clear();
    for (int r = 0; r < t.size(); ++r) {
        if (t.isSummary(r) || !t.isEmployee(r))
            continue;
        const QStringList& row = t.rows[r];
        const QString where =
            QStringLiteral("第%1行(工号%2)").arg(row[wagecol::RowNo], row[wagecol::GongHao]);
        WageLine l;
        l.gongHao = row[wagecol::GongHao].trimmed();
        for (int i = 0; i < 22; ++i) {
            const int c = i < 12 ? wagecol::Piece + i : wagecol::Minus0 + (i - 12);
            const QString text = row[c].trimmed();
            // A blank cell leaves the amount as WageLine initialises it and is not refused.
            if (text.isEmpty())
                continue;
            bool ok = false;
            const Decimal d = Decimal::parse(text, &ok);
            // NUMERIC(18,4) holds 14 whole digits.
            if (!ok || d >= Decimal::fromInt(100000000000000) ||
                d <= Decimal::fromInt(-100000000000000)) {
                *refusal =
                    where +
                    QStringLiteral("【%1】的金额“%2”无效，未保存").arg(headers.value(c), text);
                return {};
            }
            l.amounts[std::size_t(i)] = d;
        }
        l.paid = !row[wagecol::Paid].trimmed().isEmpty();
        l.remarks = row[wagecol::Remarks].trimmed();
        // Counts GBK bytes, not characters: 20 Chinese characters already fill the 40.
        if (gbk::byteLength(l.remarks) > 40) {
            *refusal = where + QStringLiteral("【%1】不能超过40个字节，未保存")
                                   .arg(headers.value(wagecol::Remarks));
            return {};
        }
        lines << l;
    }
    return lines;
}

}  // namespace quillon
