/*
 * Sets up an order ready for ticket printing and reads back what a printing leaves in the
 * database. The constructor replaces the styles with one of its own, creates the order through
 * createOrder() and adds its lays through addLay(), which needs the order to exist. After that,
 * printedLays() shows which lays are marked as printed and ticketLogRows() how many log entries
 * were written.
 */
#pragma once

#include "orders/lays.h"
#include "orders/ordersfixture.h"
#include "orders/orderstore.h"
#include "shell/routines.h"

namespace quillon::test {

// A style K1 with four normal processes (a blank slot among them), one whole-lay and one
// embroidery process, and order D1 (head 1001) with lay 1 of bundles 1-4 and lay 2 of 5-7.
class TicketsDesk : public OrdersDesk {
public:
    explicit TicketsDesk(TempDatabase& tdb) : OrdersDesk(tdb) {
        // Without this the base desk's style rows would stand beside the six inserted below and
        // change the list of processes.
        conn().exec(QStringLiteral("DELETE FROM STYLE"));
        struct P {
            int gx, number;
            const char* name;
            const char* rate;
            const char* kind;
        };
        // The place in the sequence and the process number differ in each row (1 and 10, 5 and
        // 90), so a mix-up of the two shows in a test. Rates are bound as text, which keeps them
        // out of floating point.
        const P processes[] = {
            {1, 10, "上领", "0.3500", ""},      {2, 20, "上袖", "0", ""},
            {3, 30, "", "0", "留空工序"},       {4, 40, "钉扣", "1.2", ""},
            {5, 90, "整床", "0", "整床单张菲"}, {6, 95, "绣花", "0.5", "印绣花片"}};
        for (const P& p : processes)
            conn().exec(QStringLiteral("INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, "
                                       "JiaGe1, JiaGe2, JiaGe3, DYLX) VALUES ('K1', ?, ?, ?, ?, 0, "
                                       "0, ?)"),
                        {p.gx, p.number, QString::fromUtf8(p.name), QString::fromUtf8(p.rate),
                         QString::fromUtf8(p.kind)});
        createOrder(QStringLiteral("D1"));
        addLay(QStringLiteral("D1"), 1, 4, 1);
        // Lay 1 holds bundles 1 to 4, so lay 2 must start at 5; addLay() takes the start as given
        // and does not look for an overlap.
        addLay(QStringLiteral("D1"), 2, 3, 5);
    }

    // A new order; the head comes from the counter, which `lastHead` sets first when given.
    void createOrder(const QString& number, qint64 lastHead = 0,
                     const QString& style = QStringLiteral("K1")) {
        // The counter holds the last head issued: setting 1999 gives the new order 2000. With 0
        // the counter runs on from where it stands.
        if (lastHead > 0)
            conn().exec(QStringLiteral("UPDATE CONF SET TiaoMaHead = ?"), {lastHead});
        OrderFields f;
        f.number = number;
        f.style = style;
        f.customer = QStringLiteral("客户甲");
        OrderStore(conn()).create(f, {}, author());
    }
    // A lay of `count` bundles of 10 pieces down one cutting-sheet column.
    void addLay(const QString& order, int lay, int count, int start) {
        Lay l;
        l.order = order;
        l.style = QStringLiteral("K1");
        l.date = QDate(2026, 12, 17);
        l.lay = lay;
        l.startBundle = start;
        // Lay 1 gets the total number 101, so a test can tell it from the lay number.
        l.totalLay = QString::number(100 + lay);
        for (int i = 0; i < count; ++i)
            l.bundles << LayBundle{QStringLiteral("红"), QStringLiteral("M"), 10, 2, 2 + i, {}};
        LaySaveOptions o;
        o.layNumbering = u'2';  // the typed total lay number
        o.workingDate = l.date;
        o.user = QStringLiteral("Admin");
        o.billName = QStringLiteral("新增裁单");
        o.modeString = QStringLiteral("XZCD");
        SaveNewLay(conn(), l, o, author());
    }
    static LogAuthor author() { return {QStringLiteral("Admin"), QStringLiteral("pc")}; }

    // Lay numbers joined in rising order, such as "1,2"; the text is empty when no lay of the
    // order is printed.
    QString printedLays(const QString& order = QStringLiteral("D1")) {
        const db::Rows rows = conn().query(QStringLiteral("SELECT ChuangHao FROM FCut WHERE "
                                                          "DingDanHao = ? AND Printed = 1 "
                                                          "ORDER BY ChuangHao"),
                                           {order});
        QStringList out;
        for (int r = 0; r < rows.size(); ++r)
            out << rows.text(r, "ChuangHao");
        return out.join(QLatin1Char(','));
    }
    qint64 ticketLogRows() {
        return count(QStringLiteral("SELECT COUNT(*) FROM CaZuLog WHERE BillName = '打印菲票'"));
    }
};

}  // namespace quillon::test
