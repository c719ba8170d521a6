/*
 * Turns the captured tickets of orders into report tables: one order's work by employee and day,
 * by process and day or by employee and process, and the cost of several orders by order or by
 * process. The three single-order reports first call order, which finds the order and checks its
 * ticket head, then sum that order's ticket table in SQL and arrange the result through maps. The
 * cost reports take priced lines from CapturedWorkQuery instead. Where a single order is unknown
 * or has no work, the report carries a message; an invalid ticket head throws CapturedWorkError.
 */
#include "reports/orderreports.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <limits>
#include <map>

#include "domain/orders.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "reports/capturedwork.h"
#include "reports/dailylines.h"
#include "reports/stylerates.h"
#include "shell/routines.h"

namespace quillon {

namespace {

using Sum = ReportColumn::Sum;
constexpr auto kRight = Qt::AlignRight;

// Every employee number once, current or departed: a number in both lists must not count
// its work twice.
const QString kPeople = QStringLiteral(
    "(SELECT emp_no, MAX(emp_name) AS emp_name, MAX(dept_no) AS dept_no FROM ALLEmployee "
    "GROUP BY emp_no)");

// Both values go in with one arg call, so a percent sign followed by a digit inside the order
// number is not taken for a placeholder.
QString orderFailure(const QString& order, const QString& why) {
    return QStringLiteral("订单【%1】的入菲信息无法统计：%2").arg(order, why);
}

// A rate or percentage as the grid shows it: empty when NULL or 0.
QString plainOrEmpty(const QVariant& value) {
    // NULL is tested before the conversion, so a missing price never reaches Decimal.
    return value.isNull() ? QString() : FloatOrEmpty(Decimal::fromVariant(value));
}

// The text may be empty while the cell still carries its value, zero included.
ReportCell emptyOrNumber(Decimal value) {
    return {FloatOrEmpty(value), value};
}

// Σ rate × pieces, times a twelfth per dozen, worked out exactly and rounded once.
class PriceSum {
public:
    // The product of the two unit counts is kept in 128 bits without dividing, so no line is
    // rounded on its own.
    void add(Rate rate, Decimal pieces) {
        sum_ += static_cast<__int128>(rate.units()) * pieces.units();
    }
    // Divides the exact sum once. A rate of 0.05 for 3 pieces is 50000 × 30000 = 1500000000;
    // divided by 1000000 that gives 1500 units, or 0.15. Per dozen the divisor is 12000000, which
    // gives 125 units, or 0.0125.
    Decimal value(RateUnit unit) const {
        // rate units × piece units carry 10 decimals; the result keeps 4.
        __int128 den = static_cast<__int128>(Rate::kFactor);
        if (unit == RateUnit::Dozen)
            den *= 12;
        // Integer division cuts towards zero, so the rounding works on the magnitude and the sign
        // is put back at the end; 2.5 units become 3 and -2.5 become -3.
        const __int128 num = sum_ < 0 ? -sum_ : sum_;
        __int128 q = (num * 2 + den) / (den * 2);  // half away from zero
        // The check must come before the cast below, which would otherwise cut a larger result
        // down to 64 bits unnoticed.
        if (q > std::numeric_limits<std::int64_t>::max())
            throw DecimalOverflow();
        const auto units = static_cast<std::int64_t>(q);
        return Decimal::fromUnits(sum_ < 0 ? -units : units);
    }

private:
    __int128 sum_ = 0;
};

}  // namespace

// Strict ordering for std::sort: numbers starting with an underscore follow the others, and within
// each group plain string order holds. "Z9" thus comes before "_A1", although a plain comparison
// of a mixed pair could put it elsewhere.
bool internalLast(const QString& a, const QString& b) {
    const bool ia = a.startsWith(QLatin1Char('_'));
    const bool ib = b.startsWith(QLatin1Char('_'));
    return ia != ib ? ib : a < b;
}

// Returns nullopt only when the order has no row in DINGDAN. An order that exists but has an
// invalid head, or whose cut total can't be read, throws with the order's number in the message.
std::optional<OrderFacts> OrderReports::order(const QString& number) {
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT KuanHao, TiaoMaHead, dingdanshu FROM DINGDAN WHERE DingDanHao = ?"),
        {number.trimmed()});
    if (rows.isEmpty())
        return std::nullopt;
    OrderFacts o;
    o.number = number.trimmed();
    o.style = rows.text(0, QStringLiteral("KuanHao")).trimmed();
    o.head = rows.text(0, QStringLiteral("TiaoMaHead")).trimmed();
    const QVariant ordered = rows.value(0, QStringLiteral("dingdanshu"));
    // A NULL quantity leaves the optional unset, so callers can tell it from an ordered quantity
    // of 0.
    if (!ordered.isNull())
        o.ordered = rows.integer(0, QStringLiteral("dingdanshu"));
    // This check must stay ahead of any use of the head: it goes into SQL text and table names,
    // where it can't be bound as a parameter.
    if (!db::isValidOrderHead(o.head))
        throw CapturedWorkError(
            orderFailure(o.number, QStringLiteral("条码头【%1】无效").arg(o.head)));
    try {
        o.cut = Decimal::fromVariant(
            conn_.scalar(QStringLiteral("SELECT ") + CutTotalSql(conn_, o.head)));
    } catch (const Error& e) {
        throw CapturedWorkError(orderFailure(o.number, e.message()));
    }
    return o;
}

QList<ReportColumn> OrderReports::byDateColumns() {
    return {column(u"工序号"), column(u"工序名称"), column(u"工号"), column(u"姓名")};
}

// Lists one line per process and employee with a column for each day that has work. The headings
// depend on the data, so the rows are read once, gathered by key, and the table is built only when
// all the days are known.
OrderReport OrderReports::byDate(const QString& number, const ByDateOptions& options) {
    OrderReport out;
    // A table with headings but no day columns is set first, so the early returns below still give
    // the caller something to show.
    out.table = ReportTable(byDateColumns() + QList<ReportColumn>{column(u"合计", kRight)});
    const std::optional<OrderFacts> o = order(number);
    if (!o) {
        out.message = options.noOrder;
        return out;
    }
    db::Rows rows;
    try {
        // Tickets are summed before names are joined. The joins are LEFT so that a row without a
        // known employee or process still comes back and can contribute its day; the style is the
        // only bound value.
        rows = conn_.query(
            QStringLiteral("SELECT G.RiQi, G.GongXu, G.GongHao, G.Q, E.emp_name AS EN, "
                           "S.GongXuMing AS GN, E.emp_no AS KE, S.GongXuHao AS KS FROM "
                           "(SELECT A.RiQi, A.GongXu, A.GongHao, SUM(A.ShuLiang) AS Q FROM %1 A "
                           "WHERE %2 GROUP BY A.RiQi, A.GongXu, A.GongHao) G "
                           "LEFT JOIN %3 E ON E.emp_no = G.GongHao "
                           "LEFT JOIN STYLE S ON S.KuanHao = ? AND S.GongXuHao = G.GongXu")
                .arg(db::ticketTable(o->head), workSql(QStringLiteral("A")), kPeople),
            {o->style});
    } catch (const Error& e) {
        throw CapturedWorkError(orderFailure(o->number, e.message()));
    }
    // Columns and cells from the same rows: every day of work, rework's included.
    QSet<QDate> daySet;
    // Orders the lines by process as a number, then by employee number as text, so process 9 comes
    // before process 10. The map's order is the order of the rows in the table.
    struct Key {
        int process;
        QString employee;
        bool operator<(const Key& k) const {
            return process != k.process ? process < k.process : employee < k.employee;
        }
    };
    struct Line {
        QString processName, name;
        QMap<QDate, Decimal> days;
    };
    std::map<Key, Line> lines;
    for (int r = 0; r < rows.size(); ++r) {
        const QDate day = rows.date(r, QStringLiteral("RiQi"));
        // The day is noted before the row may be skipped, so a day holding only rework still gets
        // its column, with empty cells.
        daySet.insert(day);
        if (rows.value(r, QStringLiteral("KE")).isNull() ||
            rows.value(r, QStringLiteral("KS")).isNull())
            continue;  // rework, a process the style lacks, a number without an employee
        Line& line = lines[Key{int(rows.integer(r, QStringLiteral("GongXu"))),
                               rows.text(r, QStringLiteral("GongHao")).trimmed()}];
        line.processName = rows.text(r, QStringLiteral("GN")).trimmed();
        line.name = rows.text(r, QStringLiteral("EN")).trimmed();
        // Adds instead of assigning, because employee numbers that differ only in outer spaces
        // share one key after trimming.
        line.days[day] += rows.decimal(r, QStringLiteral("Q"));
    }
    // Tests the days and not the lines: when every row was skipped, the report has its day columns
    // but no lines, and no message.
    if (daySet.isEmpty()) {
        out.message = options.noRows;
        return out;
    }
    // A QSet has no order, so the days are sorted before they become columns.
    QList<QDate> days(daySet.begin(), daySet.end());
    std::sort(days.begin(), days.end());
    QList<ReportColumn> columns = byDateColumns();
    for (const QDate& d : days)
        columns << ReportColumn{d.toString(options.dateFormat), kRight};
    columns << column(u"合计", kRight);
    out.table = ReportTable(columns);
    for (const auto& [key, line] : lines) {
        ReportRow row;
        row.employeeKey = key.employee;
        row.cells = {textCell(QString::number(key.process)), textCell(line.processName),
                     textCell(key.employee), textCell(line.name)};
        Decimal total;
        for (const QDate& d : days) {
            const auto at = line.days.constFind(d);
            // A day without work stays an empty cell, while a recorded sum is shown as a number;
            // both cases leave the cell count equal to the column count.
            row.cells << (at == line.days.cend() ? ReportCell{} : numberCell(*at));
            if (at != line.days.cend())
                total += *at;
        }
        row.cells << numberCell(total);
        out.table.addRow(std::move(row));
    }
    return out;
}

// Lists one row per day and one column per process, with rework counted in: ABS folds process -5
// into process 5. It works in two passes, since a process's column number is known only after all
// rows are read.
OrderReport OrderReports::byProcess(const QString& number) {
    OrderReport out;
    out.table = ReportTable({column(u"日期\\工序号")});
    const std::optional<OrderFacts> o = order(number);
    if (!o) {
        out.message = QStringLiteral("订单号不存在");
        return out;
    }
    db::Rows rows;
    StyleProcesses style;
    try {
        rows = conn_.query(QStringLiteral("SELECT A.RiQi, ABS(A.GongXu) AS P, SUM(A.ShuLiang) AS Q "
                                          "FROM %1 A WHERE %2 GROUP BY A.RiQi, ABS(A.GongXu)")
                               .arg(db::ticketTable(o->head), workSql(QStringLiteral("A"))));
        style = readStyleProcesses(conn_, o->style);
    } catch (const Error& e) {
        throw CapturedWorkError(orderFailure(o->number, e.message()));
    }
    if (rows.isEmpty()) {
        out.message = QStringLiteral("此订单没有入菲");
        return out;
    }
    QMap<int, int> processes;  // process → column
    QMap<QDate, QHash<int, Decimal>> days;
    for (int r = 0; r < rows.size(); ++r) {
        const int p = int(rows.integer(r, QStringLiteral("P")));
        // The 0 is a placeholder; the real column number is set once the map holds every process
        // in ascending order.
        processes.insert(p, 0);
        days[rows.date(r, QStringLiteral("RiQi"))][p] += rows.decimal(r, QStringLiteral("Q"));
    }
    QList<ReportColumn> columns{column(u"日期\\工序号")};
    for (auto it = processes.begin(); it != processes.end(); ++it) {
        // The current column count is the index of the column about to be added. With processes 3,
        // 5 and 12 they get columns 1, 2 and 3, after the date in column 0.
        it.value() = int(columns.size());
        columns << ReportColumn{
            QStringLiteral("%1/%2").arg(it.key()).arg(style.names.value(it.key())), kRight,
            Sum::None, Sum::Number};
    }
    out.table = ReportTable(columns);
    for (auto d = days.cbegin(); d != days.cend(); ++d) {
        ReportRow row;
        // Sizing the row first lets cells be filled by index and leaves processes without work on
        // that day empty.
        row.cells.resize(columns.size());
        row.cells[0] = textCell(d.key().toString(QStringLiteral("yyyy-MM-dd")));
        for (auto p = d->cbegin(); p != d->cend(); ++p)
            row.cells[processes.value(p.key())] = numberCell(p.value());
        out.table.addRow(std::move(row));
    }
    out.table.addTotal();
    return out;
}

QList<ReportColumn> OrderReports::completionColumns() {
    return {column(u"工号"), column(u"姓名"), column(u"工序号")};
}

// Lists one row per employee and one column per process of the style, with the pieces handed in
// between the two dates, both included. Below the people stand the cut quantity, the finished
// pieces and what remains. The tickets come from the order, but the process columns come from the
// style passed in.
OrderReport OrderReports::completion(const QString& number, const QString& style,
                                     const QDate& start, const QDate& end) {
    OrderReport out;
    const QList<ReportColumn> empty =
        completionColumns() + QList<ReportColumn>{column(u"合计", kRight), column(u"金额", kRight)};
    out.table = ReportTable(empty);
    // An empty style is answered before the database is asked, with the order number as it was
    // typed.
    if (style.trimmed().isEmpty()) {
        out.message = QStringLiteral("无效订单号：") + number;
        return out;
    }
    const std::optional<OrderFacts> o = order(number);
    if (!o) {
        out.message = QStringLiteral("订单号不存在");
        return out;
    }
    db::Rows rows, processes;
    try {
        // These are inner joins, unlike in byDate: work counts only for an employee number found
        // in the employee list and whose department exists. Binding order is start, then end.
        rows = conn_.query(
            QStringLiteral("SELECT G.GongHao, G.GongXu, G.Q, E.emp_name AS EN, D.DEPT_NAME AS DN "
                           "FROM (SELECT A.GongHao, A.GongXu, SUM(A.ShuLiang) AS Q FROM %1 A "
                           "WHERE A.RiQi BETWEEN ? AND ? AND %2 GROUP BY A.GongHao, A.GongXu) G "
                           "JOIN %3 E ON E.emp_no = G.GongHao "
                           "JOIN Department D ON D.DEPT_NO = E.dept_no")
                .arg(db::ticketTable(o->head), workSql(QStringLiteral("A")), kPeople),
            {start, end});
        processes = conn_.query(QStringLiteral("SELECT GongXuHao, GongXuMing, JiaGe1 FROM STYLE "
                                               "WHERE KuanHao = ? ORDER BY GX, GongXuHao"),
                                {style.trimmed()});
    } catch (const Error& e) {
        throw CapturedWorkError(orderFailure(o->number, e.message()));
    }
    struct Person {
        QString number, name, department;
        QHash<int, Decimal> pieces;
    };
    QHash<QString, Person> people;
    for (int r = 0; r < rows.size(); ++r) {
        const QString emp = rows.text(r, QStringLiteral("GongHao")).trimmed();
        Person& p = people[emp];
        p.number = emp;
        p.name = rows.text(r, QStringLiteral("EN")).trimmed();
        p.department = rows.text(r, QStringLiteral("DN")).trimmed();
        // Pieces are kept under the signed process number, so rework, which has a negative one,
        // stays apart from normal work.
        p.pieces[int(rows.integer(r, QStringLiteral("GongXu")))] +=
            rows.decimal(r, QStringLiteral("Q"));
    }
    if (people.isEmpty()) {
        out.message = QStringLiteral("没有入菲数");
        return out;
    }
    QList<Person> list = people.values();
    // Department name comes first, employee number second; the hash gives no order of its own.
    std::sort(list.begin(), list.end(), [](const Person& a, const Person& b) {
        return a.department != b.department ? a.department < b.department : a.number < b.number;
    });

    struct Process {
        int number;
        // Unset when the style has no price, which keeps the process out of the amounts but not
        // out of the piece totals.
        std::optional<Rate> price;
    };
    QList<Process> procs;
    QList<ReportColumn> columns = completionColumns();
    ReportRow priceRow;
    priceRow.kind = RowKind::Header;
    // The third column serves two purposes: it holds this label in the price row and the
    // department in the employees' rows.
    priceRow.cells = {{}, {}, textCell(QStringLiteral("部门/工价"))};
    PriceSum priceTotal;
    for (int r = 0; r < processes.size(); ++r) {
        Process p{int(processes.integer(r, QStringLiteral("GongXuHao"))), std::nullopt};
        const QVariant price = processes.value(r, QStringLiteral("JiaGe1"));
        if (!price.isNull())
            p.price = Rate::fromVariant(price);
        procs << p;
        // Four GBK bytes are two Chinese characters or four ASCII ones, so process 12 named 上袖子 is
        // headed 12上袖.
        columns << ReportColumn{
            QString::number(p.number) +
                gbk::leftBytes(processes.text(r, QStringLiteral("GongXuMing")).trimmed(), 4),
            kRight};
        priceRow.cells << textCell(plainOrEmpty(price));
        // Adding one piece of each process makes this the plain sum of the prices. It is read per
        // piece below, so the twelfth never applies to it.
        if (p.price)
            priceTotal.add(*p.price, Decimal::fromInt(1));
    }
    columns << column(u"合计", kRight) << column(u"金额", kRight);
    priceRow.cells << textCell(FloatOrEmpty(priceTotal.value(RateUnit::Piece)));
    out.table = ReportTable(columns);
    out.table.addRow(priceRow);

    // A row's cells, its total and its amount at JiaGe1.
    const auto fill = [&](ReportRow& row, const QList<std::optional<Decimal>>& cells,
                          bool emptyZero) {
        // Expects one entry per process, in the order of procs. An unset entry gives an empty cell
        // and counts nowhere. With 100 pieces at 0.05 and 40 pieces without a price, the total is
        // 140 and the amount 5, or 0.4167 when the unit is the dozen.
        Decimal total;
        PriceSum amount;
        for (int i = 0; i < procs.size(); ++i) {
            const std::optional<Decimal>& v = cells[i];
            row.cells << (v ? (emptyZero ? emptyOrNumber(*v) : numberCell(*v)) : ReportCell{});
            if (!v)
                continue;
            total += *v;
            if (procs[i].price)
                amount.add(*procs[i].price, *v);
        }
        row.cells << emptyOrNumber(total) << emptyOrNumber(amount.value(unit_));
    };
    // One running sum per process, starting at zero. The loop over the people must finish before
    // the bottom rows read it.
    QList<Decimal> done(procs.size());
    for (const Person& p : list) {
        ReportRow row;
        row.employeeKey = p.number;
        row.cells = {textCell(p.number), textCell(p.name), textCell(p.department)};
        QList<std::optional<Decimal>> cells;
        for (int i = 0; i < procs.size(); ++i) {
            // Only the style's processes are looked up. Rework and processes the style lacks thus
            // count in no cell or total, and an employee with nothing else still gets a row, with
            // an empty total.
            const auto at = p.pieces.constFind(procs[i].number);
            cells << (at == p.pieces.cend() ? std::nullopt : std::optional<Decimal>(*at));
            if (at != p.pieces.cend())
                done[i] += *at;
        }
        fill(row, cells, false);
        out.table.addRow(std::move(row));
    }
    // The cut counts whole pieces.
    const Decimal cut = Decimal::fromInt(o->cut.units() / Decimal::kFactor);
    const bool internal = o->number.startsWith(QLatin1Char('_'));
    // Builds one closing row by asking value for each process in turn. It goes through fill like
    // the employees' rows, but with zeros shown empty.
    const auto bottom = [&](const char16_t* label, const auto& value) {
        ReportRow row;
        row.kind = RowKind::Total;
        row.cells = {textCell(QString::fromUtf16(label)), {}, {}};
        QList<std::optional<Decimal>> cells;
        for (int i = 0; i < procs.size(); ++i)
            cells << value(i);
        fill(row, cells, true);
        out.table.addRow(std::move(row));
    };
    // The cut stands under every process, so its total is the cut times the number of processes:
    // 120 cut with 3 processes gives 360.
    bottom(u"实裁数", [&](int) { return std::optional<Decimal>(cut); });
    bottom(u"完成数", [&](int i) { return std::optional<Decimal>(done[i]); });
    // With 120 cut and 100 done, 20 remain; more done than cut gives a negative number. Internal
    // orders, marked by the leading underscore, have no remainder, and their row stays empty.
    bottom(u"未成数",
           [&](int i) { return internal ? std::nullopt : std::optional<Decimal>(cut - done[i]); });
    return out;
}

QList<ReportColumn> OrderReports::orderCostColumns() {
    return {column(u"行号"),
            column(u"订单号"),
            column(u"款号"),
            column(u"整单数量", kRight, Sum::None, Sum::Number),
            column(u"整单金额", kRight, Sum::None, Sum::Number),
            column(u"返工数量", kRight, Sum::None, Sum::Number),
            column(u"返工金额", kRight, Sum::None, Sum::Number),
            column(u"浮动金额", kRight, Sum::None, Sum::Number),
            column(u"合计金额", kRight, Sum::None, Sum::Number),
            column(u"是否完成", Qt::AlignCenter)};
}

// Adds the priced lines of the date range up to one row per order, normal work and rework apart.
// Finished orders are marked from a second query.
OrderReport OrderReports::orderCost(const QDate& start, const QDate& end,
                                    const Progress& progress) {
    OrderReport out;
    out.table = ReportTable(orderCostColumns());
    CapturedWorkRequest q;
    q.start = start;
    q.end = end;
    q.allWorkers = true;
    q.keepUnpriced = true;
    q.byEmployee = false;
    q.unit = unit_;
    const WorkLines work = CapturedWorkQuery(conn_).run(q, progress);
    // This is asked about orders, not lines: a range with orders but no work goes on and gives a
    // table without order rows.
    if (work.noOrders) {
        out.message = QStringLiteral("该日期范围没有入菲信息#1");
        return out;
    }
    struct Cost {
        QString style;
        Decimal pieces, base, reworkPieces, reworkBase, floatAmount;
    };
    QMap<QString, Cost> costs;
    // The sign of the process number decides the side: above zero is normal work, the rest is
    // rework. What an amount holds beyond its base is the floating part, for both kinds together.
    // A line with base 10 and amount 11.5 adds 1.5 to it.
    for (const CapturedLine& l : work.lines) {
        Cost& c = costs[l.order];
        c.style = l.style;
        (l.process > 0 ? c.pieces : c.reworkPieces) += l.quantity;
        (l.process > 0 ? c.base : c.reworkBase) += l.base;
        c.floatAmount += l.amount - l.base;
    }
    QStringList numbers = costs.keys();
    // The map's keys are in plain string order, so they are sorted again to put internal orders
    // last.
    std::sort(numbers.begin(), numbers.end(), internalLast);
    QSet<QString> finished;
    // An order's period meets the range when it starts no later than the end and ends no earlier
    // than the start, hence end is bound first.
    const db::Rows done = conn_.query(
        QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE KaiShiRiQi <= ? AND JieShuRiQi >= ? "
                       "AND WanCheng = 1"),
        {end, start});
    for (int r = 0; r < done.size(); ++r)
        finished.insert(done.text(r, QStringLiteral("DingDanHao")).trimmed());
    for (const QString& n : numbers) {
        const Cost& c = costs[n];
        ReportRow row;
        // The 行号 cell is left empty here. The 合计金额 cell adds both bases and the floating part,
        // which comes back to the sum of the lines' amounts.
        row.cells = {{},
                     textCell(n),
                     textCell(c.style),
                     emptyOrNumber(c.pieces),
                     emptyOrNumber(c.base),
                     emptyOrNumber(c.reworkPieces),
                     emptyOrNumber(c.reworkBase),
                     emptyOrNumber(c.floatAmount),
                     emptyOrNumber(c.base + c.reworkBase + c.floatAmount),
                     textCell(finished.contains(n) ? QStringLiteral("√") : QString())};
        out.table.addLine(std::move(row));
    }
    out.table.addTotal();
    return out;
}

QList<ReportColumn> OrderReports::processCostColumns() {
    return {column(u"行号"),
            column(u"订单号"),
            column(u"款号"),
            column(u"工序号", kRight),
            column(u"工价一", kRight),
            column(u"工价二", kRight),
            column(u"工价三", kRight),
            column(u"浮动比例", kRight),
            column(u"返工价比", kRight),
            column(u"人数", kRight, Sum::Number),
            column(u"生产天数", kRight, Sum::Number),
            column(u"入菲数量", kRight, Sum::Number),
            column(u"返工数量", kRight, Sum::Number),
            column(u"金额", kRight, Sum::Money)};
}

// Lists every process of each ticked order's style, worked on or not, with its prices and ratios
// and, where there is work, people, span, quantities and amount. Captured processes the style
// lacks get no line.
OrderReport OrderReports::processCost(const QStringList& orders, const Progress& progress) {
    OrderReport out;
    out.table = ReportTable(processCostColumns());
    // Returning here keeps a request with an empty order list from ever reaching the query.
    if (orders.isEmpty())
        return out;
    CapturedWorkRequest q;
    q.orders = orders;
    q.allWorkers = true;
    q.byEmployee = false;
    // The first and last dates read from each line below depend on this request.
    q.withSpan = true;
    q.unit = unit_;
    const WorkLines work = CapturedWorkQuery(conn_).run(q, progress);
    struct Process {
        QSet<QString> people;
        QDate first, last;
        Decimal pieces, rework, amount;
        // Tells whether first and last hold dates yet. An unset QDate compares below every valid
        // date, so without the flag the first day would never be taken over.
        bool any = false;
    };
    QHash<QString, QHash<int, Process>> byOrder;
    QHash<QString, QString> styles;
    for (const CapturedLine& l : work.lines) {
        // Normal work and rework meet in one entry, so -5 and 5 share their span and amount, while
        // the pieces stay apart below.
        Process& p = byOrder[l.order][std::abs(l.process)];
        if (!p.any || l.first < p.first)
            p.first = l.first;
        if (!p.any || l.last > p.last)
            p.last = l.last;
        p.any = true;
        (l.process > 0 ? p.pieces : p.rework) += l.quantity;
        p.amount += l.amount;
    }
    // Testing with contains first matters, because operator[] would add an empty entry for an
    // order or process without lines, and that entry would then be shown as work.
    for (auto o = work.workers.cbegin(); o != work.workers.cend(); ++o)
        for (auto p = o->cbegin(); p != o->cend(); ++p)
            if (byOrder.contains(o.key()) && byOrder[o.key()].contains(p.key()))
                byOrder[o.key()][p.key()].people = p.value();
    // The ticked orders in their list's order, each with its style's processes.
    QHash<QString, db::Rows> styleRows;
    for (const PeriodOrder& o : ordersNamed(conn_, orders))
        styles.insert(o.number, o.style);
    for (const QString& raw : orders) {
        const QString number = raw.trimmed();
        // A number that ordersNamed didn't return has no style to list and is passed over without
        // a message.
        if (!styles.contains(number))
            continue;
        const QString style = styles.value(number);
        // Orders of the same style share one query through this cache.
        if (!styleRows.contains(style))
            styleRows.insert(style,
                             conn_.query(QStringLiteral("SELECT GongXuHao, JiaGe1, JiaGe2, JiaGe3, "
                                                        "FuDongBiLi, FanGongBiLi FROM STYLE "
                                                        "WHERE KuanHao = ? ORDER BY GX, GongXuHao"),
                                         {style}));
        // The reference holds only until the next insert into the hash, which comes no earlier
        // than the next order.
        const db::Rows& s = styleRows[style];
        // This work hides the query result of the same name above. An order without captured lines
        // gets an empty map here, so its processes are listed with prices alone.
        const QHash<int, Process>& work = byOrder[number];
        for (int r = 0; r < s.size(); ++r) {
            const int no = int(s.integer(r, QStringLiteral("GongXuHao")));
            ReportRow row;
            // All lines of one order carry the same key and are added one after another, before
            // the subtotals are made.
            row.blockKey = number;
            row.cells = {{},
                         textCell(number),
                         textCell(style),
                         textCell(QString::number(no)),
                         textCell(plainOrEmpty(s.value(r, QStringLiteral("JiaGe1")))),
                         textCell(plainOrEmpty(s.value(r, QStringLiteral("JiaGe2")))),
                         textCell(plainOrEmpty(s.value(r, QStringLiteral("JiaGe3")))),
                         textCell(plainOrEmpty(s.value(r, QStringLiteral("FuDongBiLi")))),
                         textCell(plainOrEmpty(s.value(r, QStringLiteral("FanGongBiLi"))))};
            const auto at = work.constFind(no);
            if (at != work.cend()) {
                // The span is the difference between the first and last day, not a count of days
                // worked: work on the 3rd and the 8th gives 5, and a single day gives 0.
                row.cells << numberCell(Decimal::fromInt(at->people.size()))
                          << numberCell(Decimal::fromInt(at->first.daysTo(at->last)))
                          << (at->pieces.isZero() ? ReportCell{} : numberCell(at->pieces))
                          << (at->rework.isZero() ? ReportCell{} : numberCell(at->rework))
                          << numberCell(at->amount);
            }
            out.table.addLine(std::move(row));
        }
    }
    out.table.addSubtotals();
    return out;
}

}  // namespace quillon
