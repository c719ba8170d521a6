#pragma once

#include <QFile>

#include "capture/capturedesk.h"
#include "capture/legacycapture.h"
#include "platform/db/sqlscript.h"
#include "support/dbfixture.h"

namespace quillon::test {

// The capture desk's order D1 as the older layout keeps it: head 1001 in tiaomahead, tables
// CD1 and TD1 (made by the tests' script), eight processes of K1 whose sequence numbers run
// backwards (process p has GX 9 − p), and bundles 1-3 of 20 pieces (红, M) and 4 of none.
class LegacyDesk : public CaptureDesk {
public:
    explicit LegacyDesk(TempDatabase& tdb, bool priceLevel = true) : CaptureDesk(tdb) {
        db::Connection& c = conn();
        makeTables(QStringLiteral("D1"), 1001);
        if (!priceLevel)
            c.exec(QStringLiteral("ALTER TABLE TD1 DROP COLUMN jiageflag"));
        c.exec(QStringLiteral("DELETE FROM STYLE WHERE KuanHao = 'K1'"));
        for (int p = 1; p <= 8; ++p)
            c.exec(QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, "
                                  "JiaGe1) VALUES ('K1', ?, ?, ?, 0.5)"),
                   {9 - p, p, p == 7 ? QVariant() : QVariant(QStringLiteral("工序%1").arg(p))});
        c.exec(QStringLiteral("UPDATE DINGDAN SET GongXuLiang = 8 WHERE DingDanHao = 'D1'"));
        for (int b = 1; b <= 4; ++b)
            c.exec(QStringLiteral("INSERT INTO CD1 (zhahao, shuliang, sehao, chima, chuanghao) "
                                  "VALUES (?, ?, '红', 'M', 1)"),
                   {b, b == 4 ? 0 : 20});
    }
    void makeTables(const QString& order, qint64 head) {
        QFile f(sourceDir() + QStringLiteral("/tests/capture/legacytables.sql"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        db::runSqlScript(conn(),
                         QString::fromUtf8(f.readAll()).replace(QStringLiteral("{ORDER}"), order));
        conn().exec(QStringLiteral("INSERT INTO tiaomahead (tiaoma, dingdanhao) VALUES (?, ?)"),
                    {head, order});
    }
    // A ticket of D1 by the old code: N = bundle × 8 + process.
    static QString code(int n) { return QStringLiteral("10011%1").arg(n, 7, 10, QLatin1Char('0')); }
    // A capture written straight into TD1 under the ticket key of N.
    void addRow(const QString& worker, int n, int gx, int pieces) {
        conn().exec(QStringLiteral("INSERT INTO TD1 (tiaoma, gonghao, zhahao, gongxu, shuliang, "
                                   "riqi, rufeiren) VALUES (?, ?, ?, ?, ?, ?, 'Admin')"),
                    {10000000 + n, worker, (n - 1) / 8, gx, pieces, kDay});
    }
    qint64 sum(const QString& where = QStringLiteral("1 = 1"), const db::Params& p = {}) {
        return count(QStringLiteral("SELECT COALESCE(SUM(shuliang), 0) FROM TD1 WHERE ") + where,
                     p);
    }
    static LegacyRequest legacyRequest(const QString& worker = QStringLiteral("E1")) {
        LegacyRequest r;
        r.worker = worker;
        r.date = kDay;
        r.workingDate = kDay;
        r.today = kDay;
        r.user = QStringLiteral("Admin");
        return r;
    }
};

}  // namespace quillon::test
