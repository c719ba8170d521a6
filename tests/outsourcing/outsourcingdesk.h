/*
 * Sets up a small factory in a test database so that outsourcing tests start from known styles,
 * units and orders. The constructor stores the processes and partner units. After that order()
 * saves an order with its lays through OrderStore and SaveNewLay, while lay() and booking() only
 * build values that a test passes on itself. records() reads stored records back as one line of
 * text for comparison. The helpers that touch stored data share the connection of the OrdersDesk
 * base, so later calls see what earlier ones saved.
 */
#pragma once

#include <QDate>
#include <QString>

#include "orders/lays.h"
#include "orders/ordersfixture.h"
#include "orders/orderstore.h"
#include "outsourcing/records.h"
#include "shell/routines.h"

namespace quillon::test {

// The floor of a factory that sends bundles out: style K1 with processes 5 (rates 6.00 and
// 7.50 at levels one and two) and 7 (6.00, float +10), two partner units, and orders with
// their W tables cut into lays as the cutting sheets save them.
class OutsourcingDesk : public OrdersDesk {
public:
    explicit OutsourcingDesk(TempDatabase& tdb) : OrdersDesk(tdb) {
        state().CompanyName = QStringLiteral("Marsalo针织");
        process(5, QStringLiteral("6.00"), QStringLiteral("7.50"), QStringLiteral("0"));
        process(7, QStringLiteral("6.00"), QVariant(), QStringLiteral("10"));
        unit(QStringLiteral("00001"), QStringLiteral("甲厂"));
        unit(QStringLiteral("00002"), QStringLiteral("乙厂"));
    }

    void process(int no, const QVariant& rate1, const QVariant& rate2, const QVariant& floatPct) {
        conn().exec(QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, JiaGe1, "
                                   "JiaGe2, FuDongBiLi) VALUES ('K1', ?, ?, ?, ?, ?, ?)"),
                    {no, no, QStringLiteral("工序%1").arg(no), rate1, rate2, floatPct});
    }
    void unit(const QString& code, const QString& name, const QString& dw0 = {}) {
        // An empty dw0 is replaced by the code, so 00001 lands in both FLCode and DW0. Pass dw0
        // for a unit whose two codes differ.
        conn().exec(QStringLiteral("INSERT INTO Btype (FLCode, FLGroup, YN, PaiLie, DW0, DW1) "
                                   "VALUES (?, '00000', 0, 1, ?, ?)"),
                    {code, dw0.isEmpty() ? code : dw0, name});
    }
    // An order of K1 with W<head> and lays of the given bundle counts; bundle n holds 10 + n
    // pieces. Returns the head.
    QString order(const QString& number, const QList<int>& lays = {10}) {
        OrderFields f;
        f.number = number;
        f.style = QStringLiteral("K1");
        OrderSaveOptions o;
        o.withOutsourcing = true;
        OrderStore(conn()).create(f, o, author());
        int start = 1;
        for (int i = 0; i < lays.size(); ++i) {
            Lay l = lay(number, lays[i], start);
            // lay() leaves both lay numbers unset, so they are filled in here, counting from 1.
            l.lay = i + 1;
            l.totalLay = QString::number(i + 1);
            SaveNewLay(conn(), l, layOptions(), author());
            // Bundle numbers run on through the lays: {3, 3} gives bundles 1 to 3, then 4 to 6.
            // Starting again at 1 would give two bundles of an order the same number.
            start += lays[i];
        }
        return head(number);
    }
    // Builds a lay without saving it, so a test can also describe a changed version of a stored
    // lay. With start 4, the second bundle is number 5 and gets 10 + 4 + 1 = 15 pieces.
    Lay lay(const QString& number, int bundles, int start) const {
        Lay l;
        l.order = number;
        l.style = QStringLiteral("K1");
        l.date = QDate(2026, 12, 17);
        l.startBundle = start;
        for (int i = 0; i < bundles; ++i)
            l.bundles << LayBundle{
                QStringLiteral("红"), QStringLiteral("M"), 10 + start + i, 2, 2 + i, {}};
        return l;
    }
    static LaySaveOptions layOptions() {
        LaySaveOptions o;
        o.workingDate = QDate(2026, 12, 17);
        o.user = QStringLiteral("Admin");
        o.billName = QStringLiteral("新增裁单");
        o.modeString = QStringLiteral("XZCD");
        return o;
    }
    static LogAuthor author() { return {QStringLiteral("Admin"), QStringLiteral("pc")}; }
    void setFlag(int position, char value) {
        // The flag stays in the shared state, so set it before running the code that depends on
        // it.
        ApplyFlagPositions(state().ConfiguredFlags, {{position, QChar::fromLatin1(value)}});
    }
    QString head(const QString& number) {
        return conn()
            .scalar(QStringLiteral("SELECT TiaoMaHead FROM DINGDAN WHERE DingDanHao = ?"), {number})
            .toString();
    }
    static BundleBooking booking(Direction d, const QString& order, const QString& process,
                                 const QString& unit = QStringLiteral("00001"), int level = 1) {
        BundleBooking b;
        b.direction = d;
        b.order = order;
        b.process = process;
        b.unit = unit;
        b.priceLevel = level;
        b.date = QDate(2026, 12, 17);
        b.batch = QStringLiteral("20261217 09:00:00");
        b.user = QStringLiteral("Admin");
        return b;
    }
    // "WF:3 SH:3" of the records of W<head>, by direction and bundle.
    QString records(const QString& head) {
        // Descending order puts WF before SH. A bundle with several records is listed once for
        // each, and an empty table gives an empty string.
        const db::Rows rows = conn().query(
            QStringLiteral("SELECT BiaoZhi, ZhaHao FROM W%1 ORDER BY BiaoZhi DESC, ZhaHao")
                .arg(head));
        QStringList out;
        for (int r = 0; r < rows.size(); ++r)
            out << rows.text(r, "BiaoZhi") + QLatin1Char(':') + rows.text(r, "ZhaHao");
        return out.join(u' ');
    }
};

}  // namespace quillon::test
