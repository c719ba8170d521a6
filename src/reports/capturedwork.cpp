#include "reports/capturedwork.h"

#include <limits>

#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "reports/stylerates.h"

namespace quillon {

namespace {

const QString kChosen = QStringLiteral("QRPT_CHOSEN");

// What makes rows one line.
struct GroupKey {
    QString employee;
    int order;  // position among the orders; -1 when orders of a style fall together
    int style;  // the style's number among the styles of the orders
    qint64 day;
    int process;
    int level;
    qint64 ratio;
    bool timeWork;
    bool operator==(const GroupKey&) const = default;
    friend size_t qHash(const GroupKey& k, size_t seed = 0) {
        return qHashMulti(seed, k.employee, k.order, k.style, k.day, k.process, k.level, k.ratio,
                          k.timeWork);
    }
};

// A date as either engine gives it back: a date, or its text.
QDate dayOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

}  // namespace

QString capturedWorkFailure(const QString& order, const QString& why) {
    return QStringLiteral("订单【%1】的入菲信息无法统计：%2").arg(order, why);
}

QList<PeriodOrder> readableOrders(db::Connection& conn, const QDate& start, const QDate& end) {
    const QList<PeriodOrder> orders =
        start <= end ? ordersMeetingPeriod(conn, start, end) : QList<PeriodOrder>();
    for (const PeriodOrder& o : orders)
        if (!o.problem.isEmpty())
            throw CapturedWorkError(capturedWorkFailure(o.number, o.problem));
    return orders;
}

QString fillChosenEmployees(db::Connection& conn, const QStringList& employees) {
    conn.exec(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS %1 (GongHao VARCHAR(10))")
                  .arg(kChosen));
    conn.exec(QStringLiteral("DELETE FROM %1").arg(kChosen));
    constexpr int kBatch = 100;
    for (int first = 0; first < employees.size(); first += kBatch) {
        const QStringList part = employees.mid(first, kBatch);
        QStringList marks;
        db::Params params;
        for (const QString& e : part) {
            marks << QStringLiteral("(?)");
            params << e.trimmed();
        }
        conn.exec(QStringLiteral("INSERT INTO %1 (GongHao) VALUES %2")
                      .arg(kChosen, marks.join(QLatin1Char(','))),
                  params);
    }
    return kChosen;
}

WorkLines CapturedWorkQuery::run(const CapturedWorkRequest& q, const Progress& progress) {
    WorkLines out;
    styles_.clear();
    const bool whole = q.orders.has_value();
    QList<PeriodOrder> orders;
    if (whole)
        orders = ordersNamed(conn_, *q.orders);
    else if (q.start <= q.end)
        orders = ordersMeetingPeriod(conn_, q.start, q.end);
    if (orders.isEmpty()) {
        out.noOrders = true;
        return out;
    }
    for (const PeriodOrder& o : orders)
        if (!o.problem.isEmpty())
            throw CapturedWorkError(capturedWorkFailure(o.number, o.problem));

    // The chosen employees with their department, read once rather than with every row.
    struct Person {
        QString name, job, department;
        bool inDepartment = false;
    };
    QHash<QString, Person> people;
    if (!q.allWorkers) {
        fillChosenEmployees(conn_, q.employees);
        const db::Rows staff = conn_.query(
            QStringLiteral("SELECT E.emp_no, E.emp_name, E.Job, D.DEPT_NO, D.DEPT_NAME FROM "
                           "employee E JOIN %1 S ON S.GongHao = E.emp_no "
                           "LEFT JOIN Department D ON D.DEPT_NO = E.dept_no")
                .arg(kChosen));
        for (int r = 0; r < staff.size(); ++r)
            people.insert(staff.text(r, QStringLiteral("emp_no")).trimmed(),
                          {staff.text(r, QStringLiteral("emp_name")).trimmed(),
                           staff.text(r, QStringLiteral("Job")).trimmed(),
                           staff.text(r, QStringLiteral("DEPT_NAME")).trimmed(),
                           !staff.value(r, QStringLiteral("DEPT_NO")).isNull()});
    }
    const QString day = q.byDay ? QStringLiteral(", A.RiQi") : QString();
    QString where = whole ? QString() : QStringLiteral("A.RiQi BETWEEN ? AND ? AND ");
    where += workSql(QStringLiteral("A")) + QStringLiteral(" AND ");
    where += q.reworkOnly ? QStringLiteral("A.GongXu < 0") : QStringLiteral("A.GongXu <> 0");
    if (q.skipHolidays && !q.allWorkers)
        where += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM HideDate H WHERE H.RiQi = A.RiQi)");
    const QString chosenJoin =
        q.allWorkers ? QString()
                     : QStringLiteral("JOIN %1 S ON S.GongHao = A.GongHao ").arg(kChosen);

    const QString span =
        q.withSpan ? QStringLiteral(", MIN(A.RiQi) AS D1, MAX(A.RiQi) AS D2") : QString();

    QHash<GroupKey, int> index;  // position in out.lines
    index.reserve(1024);
    QHash<QString, int> styleNumbers;
    for (const PeriodOrder& order : orders)
        if (!styleNumbers.contains(order.style))
            styleNumbers.insert(order.style, int(styleNumbers.size()));
    for (int o = 0; o < orders.size(); ++o) {
        if (progress)
            progress(o, int(orders.size()));
        const PeriodOrder& order = orders[o];
        const bool timeWork = order.number == timeWorkOrder();
        // Piece amounts do not depend on the worker: without workers the rows group coarser.
        const bool perWorker = q.byEmployee || timeWork;
        const QString worker = perWorker ? QStringLiteral("A.GongHao") : QStringLiteral("''");
        const QString groupWorker = perWorker ? QStringLiteral("A.GongHao, ") : QString();
        const QString sql =
            QStringLiteral(
                "SELECT %7 AS GongHao, A.GongXu, A.JiaGeFlag, A.ShuLiang, R.ChiMaBL%3, COUNT(*) AS "
                "N%6 "
                "FROM %1 A %4"
                "LEFT JOIN %2 B ON B.ZhaHao = A.ZhaHao AND A.ZhaHao > 0 AND A.ZhaHao < 90000 "
                "LEFT JOIN ChiMaPrice R ON R.KuanHao = ? AND R.GongXu = ABS(A.GongXu) "
                "AND R.ChiMa = B.ChiMa AND %9 WHERE %5 "
                "GROUP BY %8A.GongXu, A.JiaGeFlag, A.ShuLiang, R.ChiMaBL%3")
                .arg(db::ticketTable(order.head), db::bundleTable(order.head), day, chosenJoin,
                     where, span, worker, groupWorker)
                .arg(newestSizeRatio(conn_, QStringLiteral("R")));
        // The workers of each process come in the same statement, marked by level -1.
        const QString workers =
            q.withSpan ? QStringLiteral(
                             " UNION ALL SELECT A.GongHao, ABS(A.GongXu), -1, NULL, NULL%3, "
                             "0, NULL, NULL FROM %1 A %2WHERE %4 "
                             "GROUP BY A.GongHao, ABS(A.GongXu)")
                             .arg(db::ticketTable(order.head), chosenJoin,
                                  q.byDay ? QStringLiteral(", NULL") : QString(), where)
                       : QString();
        try {
            db::Params params{order.style};
            if (!whole)
                params << q.start << q.end;
            if (q.withSpan && !whole)
                params << q.start << q.end;
            const db::Rows rows = conn_.query(sql + workers, params);
            // Time work is priced from the time-work style, as the wage sheet does.
            StylePrices::Style& style = styles_.of(timeWork ? timeWorkOrder() : order.style);
            const int cEmp = rows.column(QStringLiteral("GongHao"));
            const int cProcess = rows.column(QStringLiteral("GongXu"));
            const int cLevel = rows.column(QStringLiteral("JiaGeFlag"));
            const int cQuantity = rows.column(QStringLiteral("ShuLiang"));
            const int cRatio = rows.column(QStringLiteral("ChiMaBL"));
            const int cCount = rows.column(QStringLiteral("N"));
            const int cFirst = q.withSpan ? rows.column(QStringLiteral("D1")) : -1;
            const int cLast = q.withSpan ? rows.column(QStringLiteral("D2")) : -1;
            for (int r = 0; r < rows.size(); ++r) {
                const QString emp = rows.value(r, cEmp).toString().trimmed();
                const auto person = people.constFind(emp);
                // Rows of numbers without an employee, or of one without a department, count
                // only where the report keeps them.
                if (!q.allWorkers && !q.keepUnknownEmployees &&
                    (person == people.cend() || !person->inDepartment))
                    continue;
                CapturedWork w;
                w.process = rows.value(r, cProcess).toInt();
                if (q.withSpan && rows.value(r, cLevel).toInt() == -1) {
                    out.workers[order.number][w.process].insert(emp);
                    continue;
                }
                const ProcessRate* p = style.process(w.process);
                if (!p && !q.keepUnpriced)
                    continue;  // a process the style does not list has no price
                w.priceLevel = rows.value(r, cLevel).toInt();
                w.quantity = Decimal::fromVariant(rows.value(r, cQuantity));
                const QVariant ratio = rows.value(r, cRatio);
                if (!ratio.isNull() && !timeWork)
                    w.ratio = Decimal::fromVariant(ratio);
                const QDate workDay = q.byDay ? rows.date(r, QStringLiteral("RiQi")) : QDate();
                constexpr qint64 kNoRatio = std::numeric_limits<qint64>::min();
                const GroupKey key{q.byEmployee || timeWork ? emp : QString(),
                                   q.byOrder ? o : -1,
                                   styleNumbers.value(order.style),
                                   workDay.isValid() ? workDay.toJulianDay() : 0,
                                   w.process,
                                   w.priceLevel,
                                   w.ratio ? w.ratio->units() : kNoRatio,
                                   timeWork};
                auto at = index.constFind(key);
                if (at == index.cend()) {
                    CapturedLine line;
                    line.employee = key.employee;
                    if (person != people.cend()) {
                        line.name = person->name;
                        line.job = person->job;
                        line.department = person->department;
                    }
                    line.order = q.byOrder ? order.number : QString();
                    line.style = order.style;
                    line.day = workDay;
                    line.process = w.process;
                    line.processName = style.names.value(std::abs(w.process));
                    line.level = w.priceLevel;
                    line.ratio = w.ratio;
                    line.floatPercent = p ? p->floatPercent : Decimal();
                    line.timeWork = timeWork;
                    CapturedWork one = w;
                    if (timeWork)
                        one.process = std::abs(w.process);  // time work has no rework surcharge
                    const std::optional<Decimal> price = style.unitPrice(one);
                    line.priced = price.has_value();
                    line.unitPrice = price.value_or(Decimal());
                    out.lines.append(std::move(line));
                    at = index.insert(key, int(out.lines.size()) - 1);
                }
                CapturedLine& line = out.lines[*at];
                const qint64 n = rows.value(r, cCount).toLongLong();
                line.count += n;
                line.quantity += w.quantity * Decimal::fromInt(n);
                if (q.withSpan) {
                    const QDate first = dayOf(rows.value(r, cFirst));
                    const QDate last = dayOf(rows.value(r, cLast));
                    if (!line.first.isValid() || first < line.first)
                        line.first = first;
                    if (!line.last.isValid() || last > line.last)
                        line.last = last;
                }
                if (!timeWork)
                    if (const auto split = style.split(w, q.unit)) {
                        line.amount += split->total() * Decimal::fromInt(n);
                        line.base += split->base * Decimal::fromInt(n);
                    }
            }
        } catch (const Error& e) {
            throw CapturedWorkError(capturedWorkFailure(order.number, e.message()));
        }
    }
    // Hours are priced once per line, as the wage sheet prices them once per month.
    try {
        for (CapturedLine& line : out.lines) {
            if (!line.timeWork)
                continue;
            const StylePrices::Style& style = styles_.of(timeWorkOrder());
            const auto split = timeSplit(style.process(line.process), line.level, line.quantity);
            line.amount = split ? split->total() : Decimal();
            line.base = split ? split->base : Decimal();
        }
    } catch (const Error& e) {
        throw CapturedWorkError(capturedWorkFailure(timeWorkOrder(), e.message()));
    }
    if (progress)
        progress(int(orders.size()), int(orders.size()));
    return out;
}

}  // namespace quillon
