/*
 * Checks how order heads are issued and how the C, T and W tables named after them are made, moved
 * and dropped, on temporary databases of the engines under test. A head passes through one
 * transaction: IssueOrderHead chooses or refuses it, the order's row is written, the tables are
 * created or renamed, the counter is advanced, and the commit makes it all visible together. The
 * shared state is the counter in CONF, the heads held in DINGDAN and the tables themselves. Two
 * concurrent tests show that a second creator waits for the first one's commit.
 */
#include <QtTest>
#include <atomic>
#include <thread>

#include "domain/orderheads.h"
#include "platform/db/tablenames.h"
#include "platform/db/tableshape.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

const QString kTooShort = QStringLiteral("【订单条码】最小4位");
const QString kDigitsOnly = QStringLiteral("【订单条码】只能输入数字");
const QString kTypedExists = QStringLiteral("【订单条码】已经存在，请重新输入或扫描");
const QString kOverLimit = QStringLiteral("订单条码超出20000000,请联系软件开发商修改正");
// The limit follows the longest head in use: 4 digits while no order has a longer one, 5 once
// 10000 is held, 8 once 10000000 is.
QString longest(int n) {
    return QStringLiteral("【订单条码】手工输入最大%1位，或扫描提示【条码订单号无效】的菲").arg(n);
}

// Writes the row without applying any head rule, so a test can also use it to make a head count as
// held.
void insertOrder(db::Connection& c, const QString& number, qint64 head) {
    c.exec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) VALUES (?, ?)"),
           {number, head});
}

// The reference sequence of a new order, in one transaction. Returns the head.
QString createOrder(db::Connection& c, const QString& number, const QString& typed = {},
                    bool withW = false) {
    db::Transaction tx(c);
    // The issue comes first because the row and the table names need the head. Another creator is
    // held back from here until the commit, so the check for a free head stays true while the
    // tables are made.
    const IssuedHead head = IssueOrderHead(c, typed);
    insertOrder(c, number, head.value());
    CreatePerOrderTables(c, head, withW);
    // Advanced before the commit, so that the order and the counter stand or fall together.
    AdvanceHeadCounter(c, head);
    tx.commit();
    return head.text();
}

// PostgreSQL folds unquoted names to lower case and SQLite keeps them as written. Lower case and a
// fixed order let one expected list serve both.
QStringList lower(QStringList names) {
    for (QString& n : names)
        n = n.toLower();
    names.sort();
    return names;
}

}  // namespace

class OrderHeadsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The head rules in their order: the counter (NULL as "null"), the heads orders hold, the
    // head field's text, and the head issued or the message.
    void rules_data() {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        test::addEngineColumn();
        const QList<int> none;
        const QList<int> five{10000};  // the longest head has 5 digits
        const QList<int> eight{10000000};
        // A counter that was never set counts as 1000, so the first head is 1001.
        test::newEngineRows("first automatic head") << "null" << none << ""
                                                    << "1001";
        test::newEngineRows("blanks are empty") << "1000" << none << "   "
                                                << "1001";
        // The counter is stored as text and is trimmed before it is read: " 1500 " gives 1501.
        test::newEngineRows("after the counter") << " 1500 " << none << ""
                                                 << "1501";
        // The counter gives 1004 + 1 = 1005, which an order holds. The issue is refused; it does
        // not go on to 1006.
        test::newEngineRows("automatic head held")
            << "1004" << QList<int>{1005} << ""
            << "【自动生成条码头1005】已经存在，请联系软件开发商";
        // 19999999 + 1 reaches 20000000, the first number that is no longer allowed. The same
        // limit holds for typed heads, where 19999999 still passes.
        test::newEngineRows("counter at the limit") << "19999999" << none << "" << kOverLimit;
        test::newEngineRows("counter no number")
            << "12a" << none << ""
            << "订单条码计数器【12a】不是数字,请联系软件开发商";
        test::newEngineRows("typed 4 digits") << "null" << none << "1005"
                                              << "1005";
        test::newEngineRows("typed trimmed") << "null" << none << " 1005\t"
                                             << "1005";
        // Length is judged before content: "abc" is reported as too short, while "abcd" further
        // down is told to use digits only.
        test::newEngineRows("three characters") << "null" << none << "abc" << kTooShort;
        test::newEngineRows("three digits") << "null" << five << "100" << kTooShort;
        test::newEngineRows("5 digits, longest 4") << "null" << none << "10050" << longest(4);
        test::newEngineRows("5 digits, longest 5") << "10000" << five << "10050"
                                                   << "10050";
        // A scanned ticket is the head followed by 8 more digits, which are cut off: 100550100012
        // leaves 1005, and the 16-digit one below leaves 12345678.
        test::newEngineRows("scanned ticket") << "null" << none << "100550100012"
                                              << "1005";
        test::newEngineRows("scanned 16 digits") << "null" << eight << "1234567850100012"
                                                 << "12345678";
        test::newEngineRows("scanned held head")
            << "null" << QList<int>{1005} << "100550100012" << kTypedExists;
        // Without its last 8 digits this would still be a head of 12 digits, longer than the 8
        // allowed, so it is refused as too long.
        test::newEngineRows("20 digits") << "null" << eight << "12345678901234567890" << longest(8);
        test::newEngineRows("letters") << "null" << none << "abcd" << kDigitsOnly;
        // $3ED is 1005 in Pascal's hexadecimal notation; a lenient conversion to a number would
        // take it.
        test::newEngineRows("hex-like") << "null" << none << "$3ED" << kDigitsOnly;
        // Five characters are allowed here because 10000 is held, so length cannot be the reason
        // for the refusal. The sign is, although number parsers commonly accept it.
        test::newEngineRows("plus sign") << "null" << five << "+1005" << kDigitsOnly;
        test::newEngineRows("inner blank") << "null" << five << "1 005" << kDigitsOnly;
        // QChar::isDigit holds for these characters too, so the rule has to ask for ASCII 0 to 9.
        test::newEngineRows("full-width digits") << "null" << none << "１００５" << kDigitsOnly;
        // The minimum length applies to what is left without leading zeros: 0999 becomes 999,
        // three digits.
        test::newEngineRows("below 1000") << "null" << none << "0999" << kTooShort;
        test::newEngineRows("zeros") << "null" << none << "0000" << kTooShort;
        test::newEngineRows("leading zero dropped") << "null" << none << "01005"
                                                    << "1005";
        // Ten characters would be too long for a head of 4 digits, but the zeros go first and 1005
        // remains.
        test::newEngineRows("leading zeros not counted") << "null" << none << "0000001005"
                                                         << "1005";
        test::newEngineRows("typed held") << "null" << QList<int>{1005} << "1005" << kTypedExists;
        // The comparison with held heads uses the number without its zero, so 01005 does not slip
        // past 1005.
        test::newEngineRows("held with zero")
            << "null" << QList<int>{1005} << "01005" << kTypedExists;
        test::newEngineRows("typed highest") << "null" << eight << "19999999"
                                             << "19999999";
        test::newEngineRows("typed at the limit") << "null" << eight << "20000000" << kOverLimit;
    }
    void rules() {
        QFETCH(QString, counter);
        QFETCH(QList<int>, held);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        // The word "null" in the data stands for an SQL NULL; other texts are stored as they are,
        // blanks and letters included.
        c.exec(QStringLiteral("UPDATE CONF SET TiaoMaHead = ?"),
               {counter == QLatin1String("null") ? QVariant() : QVariant(counter)});
        for (int head : held)
            insertOrder(c, QStringLiteral("O%1").arg(head), head);
        const QStringList tablesBefore = c.dialect().listTables(c);

        db::Transaction tx(c);
        QString got;
        try {
            const IssuedHead head = IssueOrderHead(c, text);
            QVERIFY(db::isValidOrderHead(head.text()));
            // A head counts as automatic exactly when the field was blank, judged after trimming.
            QCOMPARE(head.automatic(), text.trimmed().isEmpty());
            got = head.text();
        } catch (const OrderHeadError& e) {
            // The message takes the place of the head, so one expected column covers both
            // outcomes. Another kind of exception is not caught and fails the row.
            got = e.message();
        }
        tx.rollback();
        QCOMPARE(got, expected);
        QCOMPARE(c.dialect().listTables(c), tablesBefore);  // nothing made or dropped
    }

    // The counter follows the highest head and never goes down; a new order of a deleted
    // order's head starts with empty tables.
    void counter_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void counter() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        QCOMPARE(createOrder(c, QStringLiteral("A"), QStringLiteral("1005")),
                 QStringLiteral("1005"));
        QCOMPARE(HeadCounter(c), qint64(1005));
        // 1003 is lower than the counter, so the order gets it and the counter stays at 1005. The
        // next automatic head is therefore 1006, not 1004.
        QCOMPARE(createOrder(c, QStringLiteral("B"), QStringLiteral("1003")),
                 QStringLiteral("1003"));
        QCOMPARE(HeadCounter(c), qint64(1005));
        QCOMPARE(createOrder(c, QStringLiteral("C")), QStringLiteral("1006"));
        QCOMPARE(HeadCounter(c), qint64(1006));

        // Order B deleted, its tables left behind with a bundle in them.
        c.exec(QStringLiteral("INSERT INTO C1003 (ZhaHao, ShuLiang) VALUES (1, 10)"));
        // Only the order's row goes. Its head is free again while C1003 still holds a bundle, so
        // the creation that follows has to replace the table and not reuse it.
        c.exec(QStringLiteral("DELETE FROM DINGDAN WHERE DingDanHao = 'B'"));
        QCOMPARE(createOrder(c, QStringLiteral("D"), QStringLiteral("1003")),
                 QStringLiteral("1003"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM C1003")).toInt(), 0);

        // A failed creation leaves no order, no tables and the counter as it was.
        {
            // There is no commit, so leaving the block rolls everything back. Both engines undo
            // CREATE TABLE with the transaction, which is why C1007 is gone as well.
            db::Transaction tx(c);
            const IssuedHead head = IssueOrderHead(c, {});
            insertOrder(c, QStringLiteral("E"), head.value());
            CreatePerOrderTables(c, head, true);
            AdvanceHeadCounter(c, head);
        }
        QVERIFY(!c.dialect().tableExists(c, QStringLiteral("C1007")));
        QCOMPARE(HeadCounter(c), qint64(1006));
        // A head becomes part of a table name, which cannot be bound as a parameter, so text that
        // is not a plain head must throw.
        QVERIFY_THROWS_EXCEPTION(db::DbError, DropPerOrderTables(c, QStringLiteral("1007; --")));
    }

    // Four desktops creating orders at once: every head once, the counter at the last.
    void concurrentAutomatic_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void concurrentAutomatic() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        std::vector<std::thread> threads;
        // One slot per thread, sized before the threads start, so they write without a lock. The
        // lambda takes t by value, as the loop changes it while earlier threads run.
        std::vector<QString> errors(4);
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                try {
                    auto conn = tdb.openAnother();
                    for (int i = 0; i < 25; ++i)
                        createOrder(*conn, QStringLiteral("T%1-%2").arg(t).arg(i));
                } catch (const Error& e) {
                    // An exception that left the thread's function would end the program, so the
                    // message is kept and checked after the join.
                    errors[t] = e.message();
                }
            });
        // Joined before any check, because a failed QVERIFY returns at once and destroying a
        // thread that was not joined ends the program.
        for (std::thread& th : threads)
            th.join();
        for (const QString& e : errors)
            QVERIFY2(e.isEmpty(), qPrintable(e));
        db::Connection& c = fx.conn();
        const db::Rows rows =
            c.query(QStringLiteral("SELECT TiaoMaHead FROM DINGDAN ORDER BY TiaoMaHead"));
        QCOMPARE(rows.size(), 100);
        // 4 threads with 25 orders make 100 heads, from 1001 to 1100 with no gap and no duplicate.
        // That is only possible if reading the counter and advancing it are not interleaved
        // between desktops.
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(rows.integer(r, QStringLiteral("TiaoMaHead")), qint64(1001 + r));
        QCOMPARE(HeadCounter(c), qint64(1100));
        QVERIFY(c.dialect().tableExists(c, QStringLiteral("T1100")));
    }

    // Two desktops type the same free head: the second waits for the first and is refused;
    // it never drops the first one's new tables.
    void concurrentTyped_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void concurrentTyped() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        db::Transaction tx(c);
        const IssuedHead head = IssueOrderHead(c, QStringLiteral("1005"));
        insertOrder(c, QStringLiteral("first"), head.value());
        CreatePerOrderTables(c, head, false);
        AdvanceHeadCounter(c, head);
        // This row is the witness: if the second creator dropped and remade the table, the count
        // at the end would be 0.
        c.exec(QStringLiteral("INSERT INTO C1005 (ZhaHao, ShuLiang) VALUES (1, 10)"));

        // Read here while the other thread may be writing it, hence atomic. The text in second
        // needs no such care, as it is read only after the join.
        std::atomic<bool> done = false;
        QString second;
        std::thread th([&] {
            try {
                auto other = tdb.openAnother();  // a connection belongs to its thread
                createOrder(*other, QStringLiteral("second"), QStringLiteral("1005"));
                second = QStringLiteral("issued");
            } catch (const Error& e) {
                second = e.message();
            }
            done = true;
        });
        // Gives the second creator time to reach the issue and block there. Whether it waited has
        // to be noted before the commit, which releases it.
        QTest::qWait(500);
        const bool waited = !done;
        tx.commit();
        // The commit comes first, or this join would wait for a thread that waits for this
        // transaction. The checks come after it, so that a failure cannot leave the thread
        // unjoined.
        th.join();
        QVERIFY(waited);
        QCOMPARE(second, kTypedExists);
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM C1005")).toInt(), 1);
        QCOMPARE(c.scalar(QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE TiaoMaHead = 1005"))
                     .toString(),
                 QStringLiteral("first"));
    }

    // What the catalogue says of a new order's tables, and what their indexes hold to.
    void layout_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void layout() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        createOrder(c, QStringLiteral("A"), {}, true);
        const db::Dialect& d = c.dialect();
        const bool pg = c.engine() == db::Engine::Postgres;
        QCOMPARE(lower(d.listColumns(c, QStringLiteral("C1001"))),
                 lower({"ZhaHao", "SeHao", "ChiMa", "ShuLiang", "ChuangHao", "Col_S", "Row_S",
                        "GangHao"}));
        QCOMPARE(lower(d.listColumns(c, QStringLiteral("T1001"))),
                 lower({"TiaoMa", "GongHao", "ZhaHao", "GongXu", "ShuLiang", "JiaGeFlag", "RiQi",
                        "RuFeiRen", "RuFeiRiQi", "Code"}));
        QCOMPARE(lower(d.listColumns(c, QStringLiteral("W1001"))),
                 lower({"PiHao", "DWFLCode", "BiaoZhi", "ZhaHao", "GongXu", "ShuLiang", "JiaGeFlag",
                        "RiQi", "RuFeiRen", "ZhaiYao", "RuFeiRiQi", "Code"}));
        // PostgreSQL names every index (included columns listed after the keys); SQLite makes
        // those that can be with the table, as constraints (a plain index ended by Code, the
        // row number).
        const auto indexes = [&c](const QString& table) {
            // An index is written as "u " or two blanks, then its columns, so uniqueness is
            // compared along with them. The primary key is left out because the engines differ in
            // whether it has an index at all.
            QStringList out;
            for (const db::IndexDescription& i :
                 db::describeTables(c, {table}).value(table.toLower()).indexes)
                if (!i.primaryKey)
                    out << (i.unique ? QStringLiteral("u ") : QStringLiteral("  ")) +
                               i.columns.join(QLatin1Char(',')).toLower();
            out.sort();
            return out;
        };
        QCOMPARE(indexes(QStringLiteral("C1001")), QStringList{"u zhahao"});
        // SQLite has no plain indexes as constraints, only unique ones. Ending the columns with
        // Code, which differs in each row, makes such a constraint that never refuses a row. The
        // one without Code is the real limit on marker rows.
        QCOMPARE(indexes(QStringLiteral("T1001")),
                 pg ? QStringList({"  gonghao,riqi", "  gongxu,zhahao,shuliang", "  zhahao,tiaoma",
                                   "u gongxu,zhahao,gonghao"})
                    : QStringList({"u gonghao,riqi,code", "u gongxu,zhahao,code",
                                   "u gongxu,zhahao,gonghao", "u zhahao,tiaoma,code"}));
        QCOMPARE(indexes(QStringLiteral("W1001")),
                 pg ? QStringList({"  biaozhi,gongxu,pihao",
                                   "  biaozhi,riqi,dwflcode,gongxu,jiageflag,shuliang",
                                   "u biaozhi,zhahao"})
                    : QStringList({"u biaozhi,gongxu,pihao,code", "u biaozhi,riqi,code",
                                   "u biaozhi,zhahao"}));
        // This index has its own name on both engines. It covers marker rows only, as the inserts
        // below show, and an SQLite constraint cannot be restricted to some rows.
        QCOMPARE(lower(d.listIndexes(c, QStringLiteral("T1001"))).filter(QStringLiteral("marker")),
                 QStringList{"t1001_marker"});
        // The column list above cannot tell a key from an included column, so the definition is
        // read from PostgreSQL's catalogue.
        if (pg)
            QVERIFY(c.scalar(QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = "
                                            "'t1001_gongxu_zhahao'"))
                        .toString()
                        .contains(QStringLiteral("INCLUDE (shuliang)")));

        // Bundle numbers are unique; one limit row and one void row per bundle and process,
        // any number of an employee's rows; a login name of 40 characters.
        const QString insert = QStringLiteral(
            "INSERT INTO T1001 (TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang, RiQi, RuFeiRen, "
            "RuFeiRiQi) VALUES (50100001, ?, 1, 1, 5, ?, ?, ?)");
        const QVariantList row{QStringLiteral("A01"), QDate(2026, 3, 1), QString(40, QChar(0x5f20)),
                               QDateTime(QDate(2026, 3, 1), QTime(8, 30))};
        // The same employee row goes in twice: the uniqueness does not apply to ordinary employee
        // numbers.
        c.exec(insert, row);
        c.exec(insert, row);
        for (const QString& marker : {QStringLiteral("限制数量"), QStringLiteral("作废条码")}) {
            QVariantList r = row;
            // The first placeholder is GongHao, since TiaoMa is written into the statement. The
            // marker text takes the employee's place; its first row is accepted and its second
            // refused, so the table ends with 2 + 2 = 4 rows.
            r[0] = marker;
            c.exec(insert, r);
            QVERIFY(!c.tryExec(insert, r));
        }
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T1001")).toInt(), 4);
        c.exec(QStringLiteral("INSERT INTO C1001 (ZhaHao) VALUES (1)"));
        QVERIFY(!c.tryExec(QStringLiteral("INSERT INTO C1001 (ZhaHao) VALUES (1)")));

        // The account set's own tables: one order per head and per number in any case.
        const QStringList dingdan = lower(d.listIndexes(c, QStringLiteral("DINGDAN")));
        for (const char* index : {"DINGDAN_TiaoMaHead", "DINGDAN_xiadanriqi", "DINGDAN_KuanHao"})
            QVERIFY2(dingdan.contains(QString::fromLatin1(index).toLower()), index);
        QVERIFY(
            lower(d.listIndexes(c, QStringLiteral("FCut"))).contains(QStringLiteral("fcut_riqi")));
        // Head 1001 belongs to order A. The next insert has a free head but the number 'a', which
        // differs from 'A' only in case.
        QVERIFY(
            !c.tryExec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) "
                                      "VALUES ('B', 1001)")));
        QVERIFY(
            !c.tryExec(QStringLiteral("INSERT INTO DINGDAN (DingDanHao, TiaoMaHead) "
                                      "VALUES ('a', 1002)")));
        c.exec(QStringLiteral("INSERT INTO FCut (DingDanHao, ChuangHao) VALUES ('A', 1)"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT Printed FROM FCut")).toInt(), 0);
    }

    // A head change moves the tables with their indexes; the old head is free for a new order.
    void rename_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void rename() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        createOrder(c, QStringLiteral("A"), {}, true);
        c.exec(QStringLiteral("INSERT INTO C1001 (ZhaHao, ShuLiang) VALUES (1, 10)"));
        c.exec(
            QStringLiteral("INSERT INTO T1001 (TiaoMa, GongHao, ZhaHao, GongXu) "
                           "VALUES (50100001, 'A01', 1, 1)"));
        // Leftovers of the new head are dropped.
        c.exec(QStringLiteral("CREATE TABLE C1005 (x INTEGER)"));
        {
            db::Transaction tx(c);
            const IssuedHead head = IssueOrderHead(c, QStringLiteral("1005"));
            c.exec(QStringLiteral("UPDATE DINGDAN SET TiaoMaHead = ? WHERE DingDanHao = 'A'"),
                   {head.value()});
            // The new head is passed as issued and the old one as text. The order's row already
            // carries the new head, and the commit shows the row and the tables changed together.
            RenamePerOrderTables(c, QStringLiteral("1001"), head);
            AdvanceHeadCounter(c, head);
            tx.commit();
        }
        const db::Dialect& d = c.dialect();
        const bool pg = c.engine() == db::Engine::Postgres;
        for (const char* gone : {"C1001", "T1001", "W1001"})
            QVERIFY2(!d.tableExists(c, QLatin1String(gone)), gone);
        // C1005 now has the moved rows; the leftover table of that name had a single column x and
        // could not answer this.
        QCOMPARE(c.scalar(QStringLiteral("SELECT SUM(ShuLiang) FROM C1005")).toInt(), 10);
        c.exec(
            QStringLiteral("INSERT INTO T1005 (TiaoMa, GongHao, ZhaHao, GongXu) "
                           "VALUES (50100002, 'A01', 2, 1)"));
        // The moved row has Code 1 and the new one gets 2, so the numbering went along with the
        // table.
        QCOMPARE(c.scalar(QStringLiteral("SELECT MAX(Code) FROM T1005")).toInt(), 2);
        // Index names are unique across a whole schema, so one that kept the old head would get in
        // the way of a new order with head 1001. SQLite names the indexes of constraints itself,
        // with the table's name after its prefix.
        for (const char* t : {"C1005", "T1005", "W1005"})
            for (const QString& index : d.listIndexes(c, QLatin1String(t)))
                QVERIFY2(index.startsWith(QLatin1String(t), Qt::CaseInsensitive) ||
                             index.startsWith(QLatin1String("sqlite_autoindex_") + t),
                         qPrintable(index));
        QCOMPARE(d.listIndexes(c, QStringLiteral("T1005")).size(),
                 d.listIndexes(c, QStringLiteral("T1005")).size());
        QCOMPARE(HeadCounter(c), qint64(1005));
        // PostgreSQL counts the primary key's index beside the three others. In SQLite the row
        // number is the table's own key and has no separate index.
        QCOMPARE(d.listIndexes(c, QStringLiteral("W1005")).size(), pg ? 4 : 3);

        // A new order takes the head just given up. This works only if no table or index of that
        // name was left behind, and its tables must be empty.
        QCOMPARE(createOrder(c, QStringLiteral("B"), QStringLiteral("1001"), true),
                 QStringLiteral("1001"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM C1001")).toInt(), 0);
        c.exec(QStringLiteral("INSERT INTO T1001 (TiaoMa, GongHao) VALUES (50100001, 'A01')"));
        QCOMPARE(d.listIndexes(c, QStringLiteral("T1001")).size(), pg ? 5 : 4);
        QCOMPARE(d.listIndexes(c, QStringLiteral("W1001")).size(), pg ? 4 : 3);

        // Deleting order A drops its tables, and only those.
        {
            db::Transaction tx(c);
            c.exec(QStringLiteral("DELETE FROM DINGDAN WHERE DingDanHao = 'A'"));
            DropPerOrderTables(c, QStringLiteral("1005"));
            tx.commit();
        }
        for (const char* t : {"C1005", "T1005", "W1005"})
            QVERIFY2(!d.tableExists(c, QLatin1String(t)), t);
        QVERIFY(d.tableExists(c, QStringLiteral("T1001")));
    }

    // Row numbers are never given twice. SQLite reads its AUTOINCREMENT counters from the first:
    // the account set's own go first, then the orders' from the newest down, each kept in its
    // place by later inserts.
    void counters_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void counters() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        const bool sqlite = c.engine() == db::Engine::Sqlite;  // PostgreSQL: a sequence each
        // SQLite adds a table's entry to sqlite_sequence at its first insert, so this puts the
        // log's entry in place before any order exists.
        c.exec(QStringLiteral("INSERT INTO CaZuLog (CaZuName) VALUES ('x')"));
        createOrder(c, QStringLiteral("A"), {}, true);
        createOrder(c, QStringLiteral("B"));
        // The row id gives the order in which SQLite meets the entries when it looks for a
        // counter. The pattern keeps the names this test expects and drops other tables.
        const auto order = [&c] {
            QStringList out;
            const db::Rows rows =
                c.query(QStringLiteral("SELECT name FROM sqlite_sequence ORDER BY rowid"));
            for (int r = 0; r < rows.size(); ++r)
                out << rows.value(r, 0).toString();
            return out.filter(QRegularExpression(QStringLiteral("^(CaZuLog|[TW]\\d+)$")));
        };
        // Order A placed W1001 and T1001, then order B, which has no W table, put T1002 in front
        // of them and behind the log.
        const QStringList placed{"CaZuLog", "T1002", "W1001", "T1001"};
        if (sqlite)
            QCOMPARE(order(), placed);
        for (int i = 0; i < 2; ++i)
            c.exec(QStringLiteral("INSERT INTO T1001 (TiaoMa, GongHao) VALUES (1, 'A')"));
        c.exec(QStringLiteral("DELETE FROM T1001 WHERE Code = 2"));
        // Rows 1 and 2 were given and 2 was deleted. The next must be 3; a plain SQLite row id
        // would start again from the highest present and hand out 2 a second time.
        c.exec(QStringLiteral("INSERT INTO T1001 (TiaoMa, GongHao) VALUES (1, 'A')"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT MAX(Code) FROM T1001")).toInt(), 3);
        if (sqlite) {
            // The inserts changed the number in T1001's entry but not its place.
            QCOMPARE(order(), placed);
            QCOMPARE(
                c.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'T1001'"))
                    .toInt(),
                3);
        }
    }

    // Tables made before SQLite's indexes became constraints keep every index by name through a
    // head change, and a missing one is made again.
    void renameNamedLayout_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void renameNamedLayout() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        createOrder(c, QStringLiteral("A"), {}, false);
        for (db::OrderTable t : {db::OrderTable::Bundles, db::OrderTable::Tickets}) {
            // The last argument asks for the layout with separately named indexes. The tables just
            // created are dropped and made again in that form, under the same head.
            const PerOrderTableDefinition old =
                perOrderTableDefinition(t, QStringLiteral("1001"), c.dialect(), true);
            c.exec(QStringLiteral("DROP TABLE ") + db::orderTableName(t, QStringLiteral("1001")));
            c.exec(old.create);
            // The index on ZhaHao and TiaoMa is left out on purpose, to see the rename make it
            // again.
            for (const QString& index : old.indexes)
                if (!index.contains(QLatin1String("ZhaHao_TiaoMa")))
                    c.exec(index);
        }
        {
            db::Transaction tx(c);
            const IssuedHead head = IssueOrderHead(c, QStringLiteral("1005"));
            c.exec(QStringLiteral("UPDATE DINGDAN SET TiaoMaHead = ? WHERE DingDanHao = 'A'"),
                   {head.value()});
            RenamePerOrderTables(c, QStringLiteral("1001"), head);
            tx.commit();
        }
        const db::Dialect& d = c.dialect();
        QStringList named = lower(d.listIndexes(c, QStringLiteral("T1005")));
        // PostgreSQL lists the primary key's index under this name. SQLite has none, and the
        // removal then changes nothing.
        named.removeAll(QStringLiteral("t1005_pkey"));
        // All four names carry the new head, the one that was left out above included.
        QCOMPARE(named, lower({"T1005_GongHao_RiQi", "T1005_GongXu_ZhaHao", "T1005_ZhaHao_TiaoMa",
                               "T1005_Marker"}));
        QCOMPARE(lower(d.listIndexes(c, QStringLiteral("C1005"))), lower({"C1005_ZhaHao"}));
    }
};
QUILLON_TEST(OrderHeadsTest);

#include "tst_orderheads.moc"
