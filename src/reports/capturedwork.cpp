#include "reports/capturedwork.h"

#include <limits>

#include "platform/db/connection.h"
#include "platform/db/tablenames.h"
#include "reports/stylerates.h"

namespace quillon {

namespace {

const QString kChosen = QStringLiteral("QRPT_CHOSEN");
const QString kPeriod = QStringLiteral("QRPT_PERIOD");

// Makes a temporary table of the connection the first time and empties it.
void emptyWorkTable(db::Connection& conn, const QString& table, const QString& columns) {
    conn.exec(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS %1 (%2)").arg(table, columns));
    conn.exec(QStringLiteral("DELETE FROM %1").arg(table));
}

// What makes rows one line.
struct GroupKey {
    int employee;  // the worker's place among the run's workers
    int order;     // position among the orders; -1 when orders of a style fall together
    int style;     // the style's number among the styles of the orders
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
    emptyWorkTable(conn, kChosen, QStringLiteral("GongHao VARCHAR(10)"));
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

namespace {

// A row's worker as the fold keeps it: a number for the group key, the employee read once.
struct Person {
    QString name, job, department;
    bool inDepartment = false;
};
struct Worker {
    QString number;
    const Person* person = nullptr;
};

// What a run reads of one order.
struct OrderRead {
    const PeriodOrder* order = nullptr;
    bool timeWork = false;
    int style = 0;  // the style's number among the styles of the orders
    StylePrices::Style* prices = nullptr;
    NewestSizeRatios::Style* ratios = nullptr;
};

}  // namespace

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

    // The period comes from a table rather than as bound values: a statement without them
    // streams its rows (see db::Connection::queryInParts).
    if (!whole) {
        emptyWorkTable(conn_, kPeriod, QStringLiteral("KSRQ DATE, JSRQ DATE"));
        conn_.exec(QStringLiteral("INSERT INTO %1 (KSRQ, JSRQ) VALUES (?, ?)").arg(kPeriod),
                   {q.start, q.end});
    }

    // The chosen employees with their department, read once rather than with every row.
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

    // The prices and size ratios of every style, read before the rows: the connection is busy
    // with the rows while they come. Time work is priced from the time-work style, as the wage
    // sheet does, and has no ratios.
    QList<OrderRead> reads(orders.size());
    NewestSizeRatios ratios;
    {
        QStringList priced, sized;
        QHash<QString, int> styleNumbers;
        for (int o = 0; o < orders.size(); ++o) {
            OrderRead& r = reads[o];
            r.order = &orders[o];
            r.timeWork = orders[o].number == timeWorkOrder();
            auto number = styleNumbers.constFind(orders[o].style);
            if (number == styleNumbers.cend())
                number = styleNumbers.insert(orders[o].style, int(styleNumbers.size()));
            r.style = *number;
            priced << (r.timeWork ? timeWorkOrder() : orders[o].style);
            if (!r.timeWork)
                sized << orders[o].style;
        }
        try {
            styles_.load(priced);
            ratios.load(conn_, sized);
        } catch (const Error&) {
            // Names the order whose style fails on its own.
            for (int o = 0; o < orders.size(); ++o)
                try {
                    styles_.of(priced[o]);
                    if (!reads[o].timeWork)
                        NewestSizeRatios().load(conn_, {orders[o].style});
                } catch (const Error& e) {
                    throw CapturedWorkError(capturedWorkFailure(orders[o].number, e.message()));
                }
            throw;
        }
        for (OrderRead& r : reads) {
            r.prices = &styles_.of(r.timeWork ? timeWorkOrder() : r.order->style);
            r.ratios = r.timeWork ? nullptr : &ratios.of(r.order->style);
        }
    }

    const QString day = q.byDay ? QStringLiteral(", A.RiQi") : QString();
    QString where = whole ? QString()
                          : QStringLiteral(
                                "A.RiQi BETWEEN (SELECT KSRQ FROM %1) AND "
                                "(SELECT JSRQ FROM %1) AND ")
                                .arg(kPeriod);
    where += workSql(QStringLiteral("A")) + QStringLiteral(" AND ");
    where += q.reworkOnly ? QStringLiteral("A.GongXu < 0") : QStringLiteral("A.GongXu <> 0");
    if (q.skipHolidays && !q.allWorkers)
        where += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM HideDate H WHERE H.RiQi = A.RiQi)");
    const QString chosenJoin =
        q.allWorkers ? QString()
                     : QStringLiteral("JOIN %1 S ON S.GongHao = A.GongHao ").arg(kChosen);
    const QString span =
        q.withSpan ? QStringLiteral(", MIN(A.RiQi) AS D1, MAX(A.RiQi) AS D2") : QString();
    // One order's grouped rows, with its position among the orders. A row's ratio is looked
    // up by its bundle's size; sizes of one ratio fall together in the fold.
    const auto orderSql = [&](int o) {
        const PeriodOrder& order = orders[o];
        // Piece amounts do not depend on the worker: without workers the rows group coarser.
        const bool perWorker = q.byEmployee || reads[o].timeWork;
        const QString worker = perWorker ? QStringLiteral("A.GongHao") : QStringLiteral("''");
        const QString groupWorker = perWorker ? QStringLiteral("A.GongHao, ") : QString();
        QString sql =
            QStringLiteral(
                "SELECT %9 AS P, %7 AS GongHao, A.GongXu, A.JiaGeFlag, A.ShuLiang, B.ChiMa%3, "
                "COUNT(*) AS N%6 FROM %1 A %4"
                "LEFT JOIN %2 B ON B.ZhaHao = A.ZhaHao AND A.ZhaHao > 0 AND A.ZhaHao < 90000 "
                "WHERE %5 GROUP BY %8A.GongXu, A.JiaGeFlag, A.ShuLiang, B.ChiMa%3")
                .arg(db::ticketTable(order.head), db::bundleTable(order.head), day, chosenJoin,
                     where, span, worker, groupWorker)
                .arg(o);
        // The workers of each process come in the same statement, marked by level -1.
        if (q.withSpan)
            sql += QStringLiteral(
                       " UNION ALL SELECT %5, A.GongHao, ABS(A.GongXu), -1, NULL, NULL%3, 0, "
                       "NULL, NULL FROM %1 A %2WHERE %4 GROUP BY A.GongHao, ABS(A.GongXu)")
                       .arg(db::ticketTable(order.head), chosenJoin,
                            q.byDay ? QStringLiteral(", NULL") : QString(), where)
                       .arg(o);
        return sql;
    };

    QHash<GroupKey, int> index;  // position in out.lines
    index.reserve(1024);
    QHash<QString, int> workerNumbers;  // a row's worker (trimmed) → its place in workers
    QList<Worker> workers;
    const auto workerOf = [&](const QVariant& value) {
        const QString number = value.toString().trimmed();
        auto at = workerNumbers.constFind(number);
        if (at == workerNumbers.cend()) {
            const auto person = people.constFind(number);
            workers.append({number, person == people.cend() ? nullptr : &*person});
            at = workerNumbers.insert(number, int(workers.size()) - 1);
        }
        return *at;
    };
    // Folds a part of the rows into lines, each group of rows priced once.
    int current = -1;
    const auto fold = [&](const db::Rows& rows) {
        const int cOrder = rows.column(QStringLiteral("P"));
        const int cEmp = rows.column(QStringLiteral("GongHao"));
        const int cProcess = rows.column(QStringLiteral("GongXu"));
        const int cLevel = rows.column(QStringLiteral("JiaGeFlag"));
        const int cQuantity = rows.column(QStringLiteral("ShuLiang"));
        const int cSize = rows.column(QStringLiteral("ChiMa"));
        const int cCount = rows.column(QStringLiteral("N"));
        const int cDay = q.byDay ? rows.column(QStringLiteral("RiQi")) : -1;
        const int cFirst = q.withSpan ? rows.column(QStringLiteral("D1")) : -1;
        const int cLast = q.withSpan ? rows.column(QStringLiteral("D2")) : -1;
        const int blank = workerOf(QString());
        for (int r = 0; r < rows.size(); ++r) {
            const int o = rows.value(r, cOrder).toInt();
            if (o < 0 || o >= reads.size())
                throw db::DbError(QStringLiteral("入菲统计读到了不存在的订单"));
            if (o != current && progress)
                progress(o, int(orders.size()));
            current = o;
            const OrderRead& read = reads[o];
            const PeriodOrder& order = *read.order;
            try {
                const int workerNo = workerOf(rows.value(r, cEmp));
                const Worker& worker = workers[workerNo];
                // Rows of numbers without an employee, or of one without a department, count
                // only where the report keeps them.
                if (!q.allWorkers && !q.keepUnknownEmployees &&
                    (!worker.person || !worker.person->inDepartment))
                    continue;
                CapturedWork w;
                w.process = rows.value(r, cProcess).toInt();
                if (q.withSpan && rows.value(r, cLevel).toInt() == -1) {
                    out.workers[order.number][w.process].insert(worker.number);
                    continue;
                }
                StylePrices::Style& style = *read.prices;
                const ProcessRate* p = style.process(w.process);
                if (!p && !q.keepUnpriced)
                    continue;  // a process the style does not list has no price
                w.priceLevel = rows.value(r, cLevel).toInt();
                w.quantity = Decimal::fromVariant(rows.value(r, cQuantity));
                if (read.ratios) {
                    const QVariant size = rows.value(r, cSize);
                    if (!size.isNull())
                        w.ratio = read.ratios->ratio(std::abs(w.process), size.toString());
                }
                const QDate workDay = q.byDay ? dayOf(rows.value(r, cDay)) : QDate();
                constexpr qint64 kNoRatio = std::numeric_limits<qint64>::min();
                const GroupKey key{q.byEmployee || read.timeWork ? workerNo : blank,
                                   q.byOrder ? o : -1,
                                   read.style,
                                   workDay.isValid() ? workDay.toJulianDay() : 0,
                                   w.process,
                                   w.priceLevel,
                                   w.ratio ? w.ratio->units() : kNoRatio,
                                   read.timeWork};
                auto at = index.constFind(key);
                if (at == index.cend()) {
                    CapturedLine line;
                    line.employee = workers[key.employee].number;
                    if (worker.person) {
                        line.name = worker.person->name;
                        line.job = worker.person->job;
                        line.department = worker.person->department;
                    }
                    line.order = q.byOrder ? order.number : QString();
                    line.style = order.style;
                    line.day = workDay;
                    line.process = w.process;
                    line.processName = style.names.value(std::abs(w.process));
                    line.level = w.priceLevel;
                    line.ratio = w.ratio;
                    line.floatPercent = p ? p->floatPercent : Decimal();
                    line.timeWork = read.timeWork;
                    CapturedWork one = w;
                    if (read.timeWork)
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
                if (!read.timeWork)
                    if (const auto split = style.split(w, q.unit)) {
                        line.amount += split->total() * Decimal::fromInt(n);
                        line.base += split->base * Decimal::fromInt(n);
                    }
            } catch (const Error& e) {
                throw CapturedWorkError(capturedWorkFailure(order.number, e.message()));
            }
        }
    };
    // A few dozen orders per statement on a server: a round trip and a plan per order cost
    // more than their rows, and the rows of one statement are folded while the server sends
    // them. SQLite has no round trips and keeps each order's grouping until its statement
    // ends: a few orders per statement.
    const int perRead = conn_.engine() == db::Engine::Sqlite ? 8 : 50;
    for (int first = 0; first < orders.size(); first += perRead) {
        const int last = std::min(int(orders.size()), first + perRead);
        if (progress)
            progress(first, int(orders.size()));
        QStringList parts;
        for (int o = first; o < last; ++o)
            parts << orderSql(o);
        try {
            conn_.queryInParts(parts.join(QStringLiteral(" UNION ALL ")), {}, fold);
        } catch (const CapturedWorkError&) {
            throw;
        } catch (const Error& e) {
            // Names the order that fails on its own.
            for (int o = first; o < last; ++o)
                try {
                    conn_.query(orderSql(o));
                } catch (const Error& one) {
                    throw CapturedWorkError(capturedWorkFailure(orders[o].number, one.message()));
                }
            throw;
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
