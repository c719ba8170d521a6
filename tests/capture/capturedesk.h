/*
 * Sets up a small database in which captures can run: the constructor gives the style its
 * processes, adds a department and workers, creates the order and then cuts its first lay. The lay
 * comes last because cutLay() numbers lays and bundles from what the tables already hold. Tests
 * then build scans with request() and code(), plant rows with addRow() and read sums back with
 * stored(). The head is taken as 1001 throughout, in the table names as well as in the ticket
 * codes.
 */
#pragma once

#include <QDate>

#include "capture/capturecore.h"
#include "domain/orderrows.h"
#include "domain/ticketcode.h"
#include "orders/lays.h"
#include "orders/ordersfixture.h"
#include "orders/orderstore.h"
#include "shell/routines.h"

namespace quillon::test {

// An order D1 (head 1001) of style K1 with one lay of ten bundles of ten pieces, and three
// workers. K1's processes: 1 平车, 2 锁眼, 3 unnamed, 4 整烫 (整床单张菲), 5 包装 limited by
// what process 1 captured.
class CaptureDesk : public OrdersDesk {
public:
    static inline const QDate kDay{2026, 12, 17};

    explicit CaptureDesk(TempDatabase& tdb, int bundles = 10, int pieces = 10) : OrdersDesk(tdb) {
        db::Connection& c = conn();
        // Process 1 is updated, not inserted, because the base desk already brings a K1 row; 2 to
        // 5 are added below.
        c.exec(
            QStringLiteral("UPDATE STYLE SET GongXuMing = '平车', JiaGe1 = 0.5, JiaGe2 = 0.6 "
                           "WHERE KuanHao = 'K1'"));
        const QList<QVariantList> processes = {
            {2, QStringLiteral("锁眼"), QVariant(), 0},
            {3, QVariant(), QVariant(), 0},
            {4, QStringLiteral("整烫"), QStringLiteral("整床单张菲"), 0},
            {5, QStringLiteral("包装"), QVariant(), 1}};
        for (const QVariantList& p : processes)
            c.exec(QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, JiaGe1, "
                                  "DYLX, QuotaGX) VALUES ('K1', ?, ?, ?, 0.25, ?, ?)"),
                   {p[0], p[0], p[1], p[2], p[3]});
        c.exec(
            QStringLiteral("INSERT INTO Department (DEPT_NO, DEPT_NAME, HEAD_DEPT, LOCATION) "
                           "VALUES (1, '车缝一组', 0, 0)"));
        for (const auto& [no, name] :
             QList<std::pair<QString, QString>>{{"E1", "张三"}, {"E2", "李四"}, {"E3", "张五"}})
            c.exec(
                QStringLiteral("INSERT INTO employee (dept_no, emp_no, emp_name) VALUES (1, ?, ?)"),
                {no, name});
        OrderFields f;
        f.number = QStringLiteral("D1");
        f.style = QStringLiteral("K1");
        OrderStore(c).create(f, {}, author());
        cutLay(QStringLiteral("D1"), bundles, pieces);
    }

    static LogAuthor author() { return {QStringLiteral("Admin"), QStringLiteral("pc")}; }

    // One more lay of `bundles` bundles of `pieces` pieces, numbered on from the last.
    void cutLay(const QString& order, int bundles, int pieces) {
        const qint64 lay =
            count(QStringLiteral("SELECT COUNT(*) FROM FCut WHERE DingDanHao = ?"), {order}) + 1;
        Lay l;
        l.order = order;
        l.style = QStringLiteral("K1");
        l.date = kDay;
        l.lay = int(lay);
        // An empty table gives 0, so the first lay starts at bundle 1; after twelve bundles the
        // next starts at 13. The table name is fixed, so the order must be the one with head 1001.
        l.startBundle =
            int(count(QStringLiteral("SELECT COALESCE(MAX(ZhaHao), 0) FROM C1001"))) + 1;
        l.totalLay = QString::number(lay);
        for (int i = 0; i < bundles; ++i)
            l.bundles << LayBundle{QStringLiteral("红"), QStringLiteral("M"), pieces, 2, 2 + i, {}};
        LaySaveOptions o;
        o.workingDate = kDay;
        o.user = QStringLiteral("Admin");
        o.billName = QStringLiteral("新增裁单");
        o.modeString = QStringLiteral("XZCD");
        SaveNewLay(conn(), l, o, author());
    }

    // Worker and name match a row of the employee table. The name must be filled, as a capture
    // with an empty one is refused with 工号无效.
    static CaptureRequest request(const QString& worker = QStringLiteral("E1"),
                                  const QString& name = QStringLiteral("张三")) {
        CaptureRequest r;
        r.worker = worker;
        r.workerName = name;
        r.date = kDay;
        r.today = kDay;
        r.user = QStringLiteral("Admin");
        return r;
    }
    static QString code(int process, int bundle) {
        return composeTicketCode(1001, process, bundle);
    }
    // A row written straight into T1001: another desktop's capture, a limit or void row.
    void addRow(const QString& worker, int process, const QVariant& bundle, int pieces,
                qint64 tiaoMa = 0) {
        // A given TiaoMa wins, and a row without a bundle gets 1. Otherwise it is the number a
        // scan would store: process 1, bundle 2 gives (1 + 500) × 100000 + 2 = 50100002, so the
        // row counts against that very ticket.
        TicketRows(conn(), QStringLiteral("1001"))
            .insert(QStringLiteral("(TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang, JiaGeFlag, RiQi) "
                                   "VALUES (?, ?, ?, ?, ?, 1, ?)"),
                    {tiaoMa ? tiaoMa
                            : (bundle.isNull() ? 1 : (process + 500) * 100000 + bundle.toInt()),
                     worker, bundle, process, pieces, kDay});
    }
    // Pieces stored for a process (and bundle, when given) over all rows with pieces.
    qint64 stored(int process, int bundle = 0) {
        // Bundle 0 means no filter. A whole lay's rows are found under 90000 + lay, and the sum is
        // 0 when no row matches.
        const QString sql = QStringLiteral(
            "SELECT COALESCE(SUM(ShuLiang), 0) FROM T1001 WHERE GongXu = ? AND ShuLiang > 0");
        const QVariant v =
            bundle ? conn().scalar(sql + QStringLiteral(" AND ZhaHao = ?"), {process, bundle})
                   : conn().scalar(sql, {process});
        return Decimal::fromVariant(v).truncated();
    }
};

}  // namespace quillon::test
