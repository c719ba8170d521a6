#include "reports/capturedwork.h"

#include "platform/db/connection.h"
#include "platform/db/tablenames.h"

namespace quillon {

namespace {

const QString kChosen = QStringLiteral("QRPT_CHOSEN");

std::optional<Rate> rateOrNull(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    return Rate::fromVariant(v);
}

QString orderFailure(const QString& order, const QString& why) {
    return QStringLiteral("订单【%1】的入菲信息无法统计：%2").arg(order, why);
}

}  // namespace

const CapturedWorkQuery::Style& CapturedWorkQuery::styleOf(const QString& style) {
    auto it = styles_.constFind(style);
    if (it != styles_.cend())
        return *it;
    Style s;
    const db::Rows rows = conn_.query(
        QStringLiteral("SELECT GongXuHao, GongXuMing, JiaGe1, JiaGe2, JiaGe3, FuDongBiLi, "
                       "FanGongBiLi FROM STYLE WHERE KuanHao = ?"),
        {style});
    for (int r = 0; r < rows.size(); ++r) {
        ProcessRate p;
        p.levels = {rateOrNull(rows.value(r, QStringLiteral("JiaGe1"))),
                    rateOrNull(rows.value(r, QStringLiteral("JiaGe2"))),
                    rateOrNull(rows.value(r, QStringLiteral("JiaGe3")))};
        p.floatPercent = rows.decimal(r, QStringLiteral("FuDongBiLi"));
        p.reworkPercent = rows.decimal(r, QStringLiteral("FanGongBiLi"));
        const int no = int(rows.integer(r, QStringLiteral("GongXuHao")));
        s.rates.insert(no, p);
        s.names.insert(no, rows.text(r, QStringLiteral("GongXuMing")).trimmed());
    }
    return *styles_.insert(style, s);
}

void CapturedWorkQuery::fillChosen(const QStringList& employees) {
    conn_.exec(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS %1 (GongHao VARCHAR(10))")
                   .arg(kChosen));
    conn_.exec(QStringLiteral("DELETE FROM %1").arg(kChosen));
    constexpr int kBatch = 100;
    for (int first = 0; first < employees.size(); first += kBatch) {
        const QStringList part = employees.mid(first, kBatch);
        QStringList marks;
        db::Params params;
        for (const QString& e : part) {
            marks << QStringLiteral("(?)");
            params << e.trimmed();
        }
        conn_.exec(QStringLiteral("INSERT INTO %1 (GongHao) VALUES %2")
                       .arg(kChosen, marks.join(QLatin1Char(','))),
                   params);
    }
}

WorkLines CapturedWorkQuery::run(const CapturedWorkRequest& q, const Progress& progress) {
    WorkLines out;
    styles_.clear();
    const QList<PeriodOrder> orders =
        q.start <= q.end ? ordersMeetingPeriod(conn_, q.start, q.end) : QList<PeriodOrder>();
    if (orders.isEmpty()) {
        out.noOrders = true;
        return out;
    }
    for (const PeriodOrder& o : orders)
        if (!o.problem.isEmpty())
            throw CapturedWorkError(orderFailure(o.number, o.problem));
    fillChosen(q.employees);

    const QString join =
        q.keepUnknownEmployees ? QStringLiteral("LEFT JOIN") : QStringLiteral("JOIN");
    const QString day = q.byDay ? QStringLiteral(", A.RiQi") : QString();
    QString where = QStringLiteral("A.RiQi BETWEEN ? AND ? AND A.JiaGeFlag IN (1, 2, 3) AND ");
    where += q.reworkOnly ? QStringLiteral("A.GongXu < 0") : QStringLiteral("A.GongXu <> 0");
    if (q.skipHolidays)
        where += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM HideDate H WHERE H.RiQi = A.RiQi)");

    QHash<QString, int> index;  // line key → position in out.lines
    for (int o = 0; o < orders.size(); ++o) {
        if (progress)
            progress(o, int(orders.size()));
        const PeriodOrder& order = orders[o];
        const QString sql =
            QStringLiteral(
                "SELECT A.GongHao, E.emp_name AS EMP_NAME, E.Job AS JOB, D.DEPT_NAME, A.GongXu, "
                "A.JiaGeFlag, A.ShuLiang, R.ChiMaBL%3, COUNT(*) AS N FROM %1 A "
                "JOIN %4 S ON S.GongHao = A.GongHao "
                "%5 employee E ON E.emp_no = A.GongHao "
                "%5 Department D ON D.DEPT_NO = E.dept_no "
                "LEFT JOIN %2 B ON B.ZhaHao = A.ZhaHao AND A.ZhaHao > 0 AND A.ZhaHao < 90000 "
                "LEFT JOIN ChiMaPrice R ON R.KuanHao = ? AND R.GongXu = ABS(A.GongXu) "
                "AND R.ChiMa = B.ChiMa WHERE %6 "
                "GROUP BY A.GongHao, E.emp_name, E.Job, D.DEPT_NAME, A.GongXu, A.JiaGeFlag, "
                "A.ShuLiang, R.ChiMaBL%3")
                .arg(db::ticketTable(order.head), db::bundleTable(order.head), day, kChosen, join,
                     where);
        try {
            const db::Rows rows = conn_.query(sql, {order.style, q.start, q.end});
            const bool timeWork = order.number == timeWorkOrder();
            // Time work is priced from the time-work style, as the wage sheet does.
            const Style& style = styleOf(timeWork ? timeWorkOrder() : order.style);
            const int cEmp = rows.column(QStringLiteral("GongHao"));
            const int cProcess = rows.column(QStringLiteral("GongXu"));
            const int cLevel = rows.column(QStringLiteral("JiaGeFlag"));
            const int cQuantity = rows.column(QStringLiteral("ShuLiang"));
            const int cRatio = rows.column(QStringLiteral("ChiMaBL"));
            const int cCount = rows.column(QStringLiteral("N"));
            for (int r = 0; r < rows.size(); ++r) {
                CapturedWork w;
                w.process = rows.value(r, cProcess).toInt();
                const auto p = style.rates.constFind(std::abs(w.process));
                if (p == style.rates.cend())
                    continue;  // a process the style does not list has no price
                w.priceLevel = rows.value(r, cLevel).toInt();
                w.quantity = Decimal::fromVariant(rows.value(r, cQuantity));
                const QVariant ratio = rows.value(r, cRatio);
                if (!ratio.isNull() && !timeWork)
                    w.ratio = Decimal::fromVariant(ratio);
                const QDate workDay = q.byDay ? rows.date(r, QStringLiteral("RiQi")) : QDate();
                const QString emp = rows.value(r, cEmp).toString().trimmed();
                const QString lineOrder = q.byOrder ? order.number : QString();
                const QChar sep(0x1f);
                const QString key = emp + sep + lineOrder + sep + order.style + sep +
                                    workDay.toString(Qt::ISODate) + sep +
                                    QString::number(w.process) + sep +
                                    QString::number(w.priceLevel) + sep +
                                    (w.ratio ? w.ratio->toString() : QStringLiteral("-")) + sep +
                                    QChar(timeWork ? u'T' : u'P');
                auto at = index.constFind(key);
                if (at == index.cend()) {
                    CapturedLine line;
                    line.employee = emp;
                    line.name = rows.text(r, QStringLiteral("EMP_NAME")).trimmed();
                    line.job = rows.text(r, QStringLiteral("JOB")).trimmed();
                    line.department = rows.text(r, QStringLiteral("DEPT_NAME")).trimmed();
                    line.order = lineOrder;
                    line.style = order.style;
                    line.day = workDay;
                    line.process = w.process;
                    line.processName = style.names.value(std::abs(w.process));
                    line.level = w.priceLevel;
                    line.ratio = w.ratio;
                    line.floatPercent = p->floatPercent;
                    line.timeWork = timeWork;
                    CapturedWork one = w;
                    if (timeWork)
                        one.process = std::abs(w.process);  // time work has no rework surcharge
                    const std::optional<Decimal> price = unitPrice(&*p, one);
                    line.priced = price.has_value();
                    line.unitPrice = price.value_or(Decimal());
                    out.lines.append(line);
                    at = index.insert(key, int(out.lines.size()) - 1);
                }
                CapturedLine& line = out.lines[*at];
                const qint64 n = rows.value(r, cCount).toLongLong();
                line.count += n;
                line.quantity += w.quantity * Decimal::fromInt(n);
                if (!timeWork)
                    if (const auto amount = pieceAmount(&*p, w, q.unit))
                        line.amount += *amount * Decimal::fromInt(n);
            }
        } catch (const Error& e) {
            throw CapturedWorkError(orderFailure(order.number, e.message()));
        }
    }
    // Hours are priced once per line, as the wage sheet prices them once per month.
    try {
        for (CapturedLine& line : out.lines) {
            if (!line.timeWork)
                continue;
            const StyleRates& rates = styleOf(timeWorkOrder()).rates;
            const auto p = rates.constFind(std::abs(line.process));
            line.amount = timeAmount(p == rates.cend() ? nullptr : &*p, line.level, line.quantity)
                              .value_or(Decimal());
        }
    } catch (const Error& e) {
        throw CapturedWorkError(orderFailure(timeWorkOrder(), e.message()));
    }
    if (progress)
        progress(int(orders.size()), int(orders.size()));
    return out;
}

}  // namespace quillon
