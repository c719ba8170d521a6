/*
 * Checks how a ticket's digits are composed, parsed and, in the legacy form, decoded with an
 * order's process count. A standard code is the order's head, three digits holding 500 plus the
 * process, then five digits of bundle: head 1001, process 1, bundle 1 give 1001 501 00001. A
 * whole-lay ticket uses the same five digits for 90000 plus the lay. Refusals are compared as
 * message text through one helper. The last test reads codes through a database, where the order
 * is looked up before a legacy code can be decoded.
 */
#include <QtTest>

#include "domain/ticketcode.h"
#include "support/dbfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// These texts are compared whole, so a message reworded in the domain code has to be reworded here
// too.
const QString kNoOrder = QStringLiteral("条码订单号无效");
const QString kLength = QStringLiteral("条码应为12到16位数字");
const QString kDigits = QStringLiteral("条码只能由数字组成");

// One text covers a count that is NULL, zero or negative; it names the order, so the order must be
// known before this refusal can be made.
QString noCount(const QString& order) {
    return QStringLiteral("订单【%1】未设工序数,不能识别旧条码").arg(order);
}

// Runs f and gives the text it was refused with, or an empty string when it went through, so one
// column can describe both outcomes. Only TicketCodeError is caught; another exception leaves the
// helper and fails the test.
template <typename F>
QString refusal(F&& f) {
    try {
        f();
    } catch (const TicketCodeError& e) {
        return e.message();
    }
    // A null QString compares equal to "", which is what the rows write for "accepted".
    return {};
}

}  // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class TicketCodeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Both directions at once: every code composed reads back as the numbers it was made of.
    void compose_data() {
        // Column types must match what the rows stream and what QFETCH asks for, hence the
        // qint64(...) around the heads: a plain 1001 would be an int.
        QTest::addColumn<qint64>("head");
        QTest::addColumn<int>("process");
        QTest::addColumn<int>("bundle");  // 90000 + lay for a whole-lay ticket
        QTest::addColumn<QString>("expected");
        QTest::newRow("smallest") << qint64(1001) << 1 << 1 << "100150100001";
        // Process 7 becomes 507 and bundle 25 is padded to 00025. 1000 is the lowest head that
        // composes; 999 is refused further down.
        QTest::newRow("first head") << qint64(1000) << 7 << 25 << "100050700025";
        // Process and bundle at their upper limits: 499 fills the three digits as 999, and an
        // eight-digit head brings the text to 16 characters, the longest that parsing takes.
        QTest::newRow("largest") << qint64(19999999) << 499 << 89999 << "1999999999989999";
        QTest::newRow("eight-digit head above the issue limit")
            << qint64(99999999) << 12 << 300 << "9999999951200300";
        // Lay 1 is written as 90001 in the bundle's place, which is why real bundle numbers stop
        // at 89999.
        QTest::newRow("lay 1") << qint64(1001) << 1 << 90001 << "100150190001";
        // The last lay fills the field: 90000 + 9999 = 99999.
        QTest::newRow("lay 9999") << qint64(19999999) << 499 << 99999 << "1999999999999999";
        QTest::newRow("lay 3") << qint64(1234) << 7 << 90003 << "123450790003";
    }
    void compose() {
        QFETCH(qint64, head);
        QFETCH(int, process);
        QFETCH(int, bundle);
        QFETCH(QString, expected);
        // The row does not name its form; it follows from the bundle. The whole-lay composer takes
        // the bare lay, so 90003 is passed as 3, while parsing gives 90003 back in bundle and 3
        // from lay().
        const bool wholeLay = bundle > kMaxTicketBundle;
        const QString text = wholeLay ? composeWholeLayCode(head, process, bundle - 90000)
                                      : composeTicketCode(head, process, bundle);
        QCOMPARE(text, expected);

        const TicketCode code = parseTicketCode(text);
        QCOMPARE(code.normalized(), text);
        QCOMPARE(code.head, head);
        QCOMPARE(code.process, process);
        QCOMPARE(code.bundle, bundle);
        QCOMPARE(code.wholeLay, wholeLay);
        // A bundle ticket has no lay and answers 0, a number that is never composed as a lay.
        QCOMPARE(code.lay(), wholeLay ? bundle - 90000 : 0);
        QVERIFY(!code.legacy);
        QCOMPARE(code.headText() + code.suffix(), text);
        // tiaoMa is the eight-digit suffix as a number, 50700025 for process 7 and bundle 25. At
        // most 99999999, it fits an int.
        QCOMPARE(code.tiaoMa, code.suffix().toInt());
        // The suffix composer knows only bundle tickets and would refuse 90001 as out of range.
        if (!wholeLay)
            QCOMPARE(composeBundleSuffix(process, bundle), code.suffix());
    }

    // Each row gives both forms the same head and process; "" where the form accepts.
    void composeRefused_data() {
        QTest::addColumn<qint64>("head");
        QTest::addColumn<int>("process");
        QTest::addColumn<int>("bundle");
        QTest::addColumn<int>("lay");
        QTest::addColumn<QString>("onBundle");
        QTest::addColumn<QString>("onLay");
        const QString process = QStringLiteral("工序号【%1】超出1到499,不能生成条码");
        const QString bundle = QStringLiteral("扎号【%1】超出1到89999,不能生成条码");
        const QString lay = QStringLiteral("床号【%1】超出1到9999,不能生成条码");
        const QString head = QStringLiteral("订单条码【%1】不是有效的条码头,不能生成条码");
        // The qint64 parameter turns the plain integer literals below into the type the head
        // column requires.
        auto row = [](const char* name, qint64 h, int p, int b, int l, const QString& onBundle,
                      const QString& onLay) {
            QTest::newRow(name) << h << p << b << l << onBundle << onLay;
        };
        // Process 0 would be written as 500 and process 500 as 1000, which needs a fourth digit;
        // the field holds 501 to 999.
        row("process 0", 1001, 0, 1, 1, process.arg(0), process.arg(0));
        row("process 500", 1001, 500, 1, 1, process.arg(500), process.arg(500));
        row("bundle 0", 1001, 1, 0, 1, bundle.arg(0), "");
        // 90000 is the first value past the bundles, where the whole-lay numbers begin.
        row("bundle 90000", 1001, 1, 90000, 1, bundle.arg(90000), "");
        row("lay 0", 1001, 1, 1, 0, "", lay.arg(0));
        // 90000 + 10000 = 100000 would no longer fit in five digits.
        row("lay 10000", 1001, 1, 1, 10000, "", lay.arg(10000));
        row("head 0", 0, 1, 1, 1, head.arg(0), head.arg(0));
        // Three digits of head and eight of suffix make 11 characters, one short of what parsing
        // accepts.
        row("head 999", 999, 1, 1, 1, head.arg(999), head.arg(999));
        row("head negative", -1001, 1, 1, 1, head.arg(-1001), head.arg(-1001));
        // Nine digits of head and eight of suffix make 17 characters, one more than parsing
        // accepts.
        row("head of 9 digits", 100000000, 1, 1, 1, head.arg(100000000), head.arg(100000000));
    }
    void composeRefused() {
        QFETCH(qint64, head);
        QFETCH(int, process);
        QFETCH(int, bundle);
        QFETCH(int, lay);
        QFETCH(QString, onBundle);
        QFETCH(QString, onLay);
        // The composed text is dropped on purpose: only whether and how the call refuses is
        // compared here.
        QCOMPARE(refusal([&] { composeTicketCode(head, process, bundle); }), onBundle);
        QCOMPARE(refusal([&] { composeWholeLayCode(head, process, lay); }), onLay);
        // The suffix alone knows no head.
        if (!onBundle.startsWith(QStringLiteral("订单条码")))
            QCOMPARE(refusal([&] { composeBundleSuffix(process, bundle); }), onBundle);
    }

    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("head");
        QTest::addColumn<int>("process");
        QTest::addColumn<int>("bundle");
        QTest::addColumn<int>("tiaoMa");
        QTest::addColumn<bool>("wholeLay");
        QTest::newRow("bundle ticket")
            << "123450700025" << qint64(1234) << 7 << 25 << 50700025 << false;
        QTest::newRow("whole lay")
            << "123450790003" << qint64(1234) << 7 << 90003 << 50790003 << true;
        // The fields are counted from the right: the last eight digits are the suffix and whatever
        // stands before them is the head, so 01234 reads as 1234.
        QTest::newRow("leading zero")
            << "0123450700025" << qint64(1234) << 7 << 25 << 50700025 << false;
        QTest::newRow("blanks around")
            << " \t123450700025 " << qint64(1234) << 7 << 25 << 50700025 << false;
        QTest::newRow("16 digits exact")
            << "1999999999989999" << qint64(19999999) << 499 << 89999 << 99989999 << false;
        // Only ever reached by typing: the capture refuses lay 0 and takes bundle 90000 by number.
        QTest::newRow("bundle 90000 reads as lay 0")
            << "100150190000" << qint64(1001) << 1 << 90000 << 50190000 << true;
        // A process field below 501 is never composed; the process look-up refuses it.
        QTest::newRow("process field 000")
            << "100100000025" << qint64(1001) << -500 << 25 << 25 << false;
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(qint64, head);
        QFETCH(int, process);
        QFETCH(int, bundle);
        QFETCH(int, tiaoMa);
        QFETCH(bool, wholeLay);
        const TicketCode code = parseTicketCode(text);
        QCOMPARE(code.head, head);
        QCOMPARE(code.process, process);
        QCOMPARE(code.bundle, bundle);
        QCOMPARE(code.tiaoMa, tiaoMa);
        QCOMPARE(code.wholeLay, wholeLay);
        // Only 100 in the process field marks the legacy codes in this test; 000 is just as far
        // below 501 but still parses as standard.
        QVERIFY(!code.legacy);
        // The normalized text has neither blanks nor leading zeros: 0123450700025 becomes
        // 123450700025.
        QCOMPARE(code.normalized(), QString::number(text.trimmed().toLongLong()));
    }

    void parseRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "   " << kLength;
        QTest::newRow("11 characters, an employee number") << "12345070002" << kLength;
        QTest::newRow("17 characters") << "12345070002512345" << kLength;
        // 13 characters as typed but 11 after trimming, so the length is measured without the
        // blanks around the code.
        QTest::newRow("11 digits padded with blanks") << " 12345070002 " << kLength;
        QTest::newRow("letter") << "1234507000a5" << kDigits;
        // The sign brings the text to 12 characters, so its length is fine and the sign itself
        // must be refused; toLongLong would accept it.
        QTest::newRow("sign") << "+23450700025" << kDigits;
        QTest::newRow("minus") << "-23450700025" << kDigits;
        QTest::newRow("blank inside") << "1234 0700025" << kDigits;
        // QChar::isDigit is true for these characters, so the check has to be for ASCII 0 to 9.
        QTest::newRow("full-width digits") << "１２３４５０７０００２５" << kDigits;
        QTest::newRow("head 0") << "000050700025" << kNoOrder;
        QTest::newRow("16 characters, head 0") << "0000000050700025" << kNoOrder;
        // The head field 0999 has four digits but the value 999; it is the value that has to reach
        // 1000.
        QTest::newRow("head 999 after leading zero") << "099950100001" << kNoOrder;
    }
    void parseRefused() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(refusal([&] { parseTicketCode(text); }), message);
    }

    // A legacy suffix is 100 and a five-digit number n that holds process and bundle together: the
    // process is (n - 1) % count + 1 and the bundle (n - 1) / count, rounded down.
    void legacy_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<int>("process");
        QTest::addColumn<int>("bundle");
        QTest::addColumn<QString>("message");
        QTest::newRow("307 = 25 x 12 + 7") << "123410000307" << QVariant(12) << 7 << 25 << "";
        // 300 is 25 x 12 with nothing over, but there is no process 0: 299 / 12 gives bundle 24,
        // and the remainder 11 plus 1 gives process 12.
        QTest::newRow("exact multiple") << "123410000300" << QVariant(12) << 12 << 24 << "";
        QTest::newRow("count 1") << "123410000300" << QVariant(1) << 1 << 299 << "";
        // A count that arrives as text must divide like the number 12.
        QTest::newRow("count as stored text") << "123410000307" << QVariant("12") << 7 << 25 << "";
        // The fifth character from the end is a 9, but a legacy code is never a whole lay.
        QTest::newRow("nine in the bundle place")
            << "123410090003" << QVariant(12) << 3 << 7500 << "";
        QTest::newRow("count NULL") << "123410000307" << QVariant() << 0 << 0 << noCount("A001");
        // Zero needs its own refusal, as dividing by it is undefined.
        QTest::newRow("count 0") << "123410000307" << QVariant(0) << 0 << 0 << noCount("A001");
        QTest::newRow("count negative")
            << "123410000307" << QVariant(-12) << 0 << 0 << noCount("A001");
    }
    void legacy() {
        QFETCH(QString, text);
        QFETCH(QVariant, count);
        QFETCH(int, process);
        QFETCH(int, bundle);
        QFETCH(QString, message);
        // Not const, because decodeLegacy writes process and bundle into it. After a refusal both
        // are still 0, which the last three rows expect.
        TicketCode code = parseTicketCode(text);
        QVERIFY(code.legacy);
        QCOMPARE(code.tiaoMa, text.right(8).toInt());
        QCOMPARE(refusal([&] { decodeLegacy(code, QStringLiteral("A001"), count); }), message);
        QCOMPARE(code.process, process);
        QCOMPARE(code.bundle, bundle);
        QVERIFY(!code.wholeLay);
    }

    // The order is found by the head of the scan, and a legacy code divides by that order's
    // process count.
    void read_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("process");
        QTest::addColumn<int>("bundle");
        QTest::addColumn<QString>("message");
        // The engine column comes last, so each row below streams only the six values before it.
        test::addEngineColumn();
        test::newEngineRows("standard") << "0123450700025"
                                        << "A001"
                                        << "K-1" << 7 << 25 << "";
        test::newEngineRows("legacy") << "123410000300"
                                      << "A001"
                                      << "K-1" << 12 << 24 << "";
        // A standard code carries its own process and bundle, so an order without a count is no
        // obstacle.
        test::newEngineRows("standard, count NULL") << "123550700025"
                                                    << "B002"
                                                    << "K-2" << 7 << 25 << "";
        test::newEngineRows("no order") << "130050700025"
                                        << ""
                                        << "" << 0 << 0 << kNoOrder;
        // Head 1235 finds B002, and only then does its missing count stop the decoding; the
        // message therefore names the order.
        test::newEngineRows("legacy, count NULL") << "123510000307"
                                                  << ""
                                                  << "" << 0 << 0 << noCount("B002");
        test::newEngineRows("legacy, count 0") << "123610000307"
                                               << ""
                                               << "" << 0 << 0 << noCount("C003");
    }
    void read() {
        QFETCH(QString, text);
        QFETCH(QString, order);
        QFETCH(QString, style);
        QFETCH(int, process);
        QFETCH(int, bundle);
        QFETCH(QString, message);
        QUILLON_TEMP_DB(db);
        auto& conn = db.conn();
        // GongXuLiang may be NULL, so a count never set and a count of 0 can both be stored and
        // tested.
        conn.exec(
            QStringLiteral("CREATE TABLE DINGDAN (DingDanHao VARCHAR(20) PRIMARY KEY, "
                           "KuanHao VARCHAR(40), TiaoMaHead INTEGER NOT NULL, "
                           "GongXuLiang INTEGER)"));
        // The blank after K-1 is deliberate: the style is expected back without it.
        conn.exec(
            QStringLiteral("INSERT INTO DINGDAN VALUES ('A001', 'K-1 ', 1234, 12), "
                           "('B002', 'K-2', 1235, NULL), ('C003', 'K-3', 1236, 0)"));
        ScannedTicket ticket;
        QCOMPARE(refusal([&] { ticket = readTicketCode(conn, text); }), message);
        // After a refusal the ticket was never assigned, so there is nothing more to compare.
        if (!message.isEmpty())
            return;
        QCOMPARE(ticket.order.order, order);
        QCOMPARE(ticket.order.style, style);
        QCOMPARE(ticket.code.process, process);
        QCOMPARE(ticket.code.bundle, bundle);
    }
};

QUILLON_TEST(TicketCodeTest);

#include "tst_ticketcode.moc"
