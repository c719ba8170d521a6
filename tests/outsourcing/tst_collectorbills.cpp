/*
 * Checks the way between the hand-held collector and the outsourcing bills: unit names go out as
 * units.txt, and scanned bundles come back as data.txt and turn into bills. The first tests call
 * the file writer and the importer directly and compare bills, bundle marks and warnings as short
 * strings built by BillsDesk. The later ones run the whole exchange and its window against a
 * folder that plays the device, where ScriptedLink makes connections or transfers fail on demand.
 * Marks on the bundles and totals on the bills have to agree throughout, including when a bill
 * fails or another form saves at the same time.
 */
#include <QtTest>

#include <thread>

#include "capture/collectorfiles.h"
#include "capture/collectorlink.h"
#include "outsourcing/bills.h"
#include "outsourcing/collectorbills.h"
#include "outsourcing/collectorexchange.h"
#include "outsourcing/tfllwf_dw_zp.h"
#include "outsourcingdesk.h"
#include "platform/core/apppaths.h"
#include "platform/core/gbk.h"
#include "shell/controls.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// At 13 characters of two bytes each this is longer than the 20 bytes the collector keeps for a
// name, so the unit can be found again only by the cut form.
const QString kLong = QStringLiteral("长江外发加工厂第一分厂东区");  // 26 bytes

// A data.txt line from "name|number|head|bundle"; the head "D1" or "D2" stands for that
// order's head, a name "@bad" for bytes that are no GBK, "" for a blank line.
QByteArray line(const QString& spec, const QHash<QString, QString>& heads) {
    if (spec.isEmpty())
        return "    \r\n";
    const QStringList f = spec.split(u'|');
    // Three invalid bytes and 17 blanks still fill the 20 bytes, so the later fields stay in place
    // and the encoding is the one thing wrong with the line.
    const QByteArray name =
        f[0] == u"@bad" ? QByteArray("\x80\xff\xfe") + QByteArray(17, ' ') : gbkField(f[0], 20);
    // A head that is not in the map is written as it stands, which lets the tests put in heads
    // such as "9999" or "12ab".
    return name + gbkField(f[1], 13) + gbkField(heads.value(f[2], f[2]), 6) + gbkField(f[3], 5) +
           "\r\n";
}

struct BillsDesk : test::OutsourcingDesk {
    QHash<QString, QString> heads;
    // Units 00001 and 00002 come from the base desk, so the long name takes the next code. Both
    // orders have bundles 1 to 5 with 10 + n pieces, from which the totals follow: bundles 1 and 2
    // give 11 + 12 = 23.
    explicit BillsDesk(test::TempDatabase& tdb) : OutsourcingDesk(tdb) {
        unit(QStringLiteral("00003"), kLong);
        heads[QStringLiteral("D1")] = order(QStringLiteral("D1"), {5});
        heads[QStringLiteral("D2")] = order(QStringLiteral("D2"), {5});
    }
    QByteArray file(const QStringList& specs) const {
        QByteArray out;
        for (const QString& s : specs)
            out += line(s, heads);
        return out;
    }
    // The operator given here is the one bills() looks for when it tells imported bills from those
    // of the form.
    CollectorImport import(const QStringList& specs) {
        return ImportCollectorBills(conn(), file(specs), QStringLiteral("Admin"));
    }
    // Heads are assigned when the orders are made, so the expected warnings write H1 and H2 for
    // them. "H12" therefore reads as the head of D1 followed by bundle 2.
    QString withHeads(QString text) const {
        return text.replace(QStringLiteral("H1"), heads[QStringLiteral("D1")])
            .replace(QStringLiteral("H2"), heads[QStringLiteral("D2")]);
    }
    // "order/counter/unit=total" of every bill, the bill form's with "*".
    QString bills() {
        // The rows are sorted by the full number but printed with its last four digits. Bills
        // 20261216-0001 and 20261217-0001 both appear as "0001", the earlier day first.
        const db::Rows rows = conn().query(
            QStringLiteral("SELECT DingDanHao, WF_Code, Unit, Total, ZhaiYao, CaoZuoYuan FROM "
                           "WF_Bill ORDER BY WF_Code, DingDanHao, Unit"));
        QStringList out;
        for (int r = 0; r < rows.size(); ++r)
            out << QStringLiteral("%1/%2/%3=%4%5")
                       .arg(rows.text(r, "DingDanHao"), rows.text(r, "WF_Code").right(4),
                            rows.text(r, "Unit"), rows.text(r, "Total"),
                            rows.text(r, "ZhaiYao") == kCollectorBillSummary &&
                                    rows.text(r, "CaoZuoYuan") == u"Admin"
                                ? QString()
                                : QStringLiteral("*"));
        return out.join(u' ');
    }
    // "n:counter" of the marked bundles of D1 and D2.
    QString marks() {
        QStringList out;
        for (const QString& o : {QStringLiteral("D1"), QStringLiteral("D2")}) {
            // The mark column may not exist yet in the bundle table of an order that was never
            // billed, and the query below would fail without it. The comparison with '' also
            // leaves out NULL marks.
            EnsureBillMarkColumn(conn(), heads[o]);
            const db::Rows rows = conn().query(
                QStringLiteral("SELECT ZhaHao, WF_Code FROM C%1 WHERE WF_Code <> '' ORDER BY "
                               "ZhaHao")
                    .arg(heads[o]));
            for (int r = 0; r < rows.size(); ++r)
                out << o + u':' + rows.text(r, "ZhaHao") + u':' + rows.text(r, "WF_Code").right(4);
        }
        return out.join(u' ');
    }
};

// A collector whose device is a folder, each attempt answering from a script.
class ScriptedLink : public FolderCollectorLink {
public:
    using FolderCollectorLink::FolderCollectorLink;
    bool reachable = true;
    bool transfers = true;
    // Counts attempts, not successes, so a test can prove that the device was not even asked to
    // delete.
    int deletes = 0;
    bool connect() override { return reachable && FolderCollectorLink::connect(); }
    bool deleteFile(const QString& name) override {
        ++deletes;
        return FolderCollectorLink::deleteFile(name);
    }
    bool transferOnce(Direction d, const QString& source, const QString& target,
                      std::atomic<int>& progress, const std::atomic<bool>& stop) override {
        return transfers && FolderCollectorLink::transferOnce(d, source, target, progress, stop);
    }
};

// The text "<missing>" keeps a file that cannot be opened apart from one that is empty.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

class CollectorBillsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unitsFile_data() {
        QTest::addColumn<QStringList>("names");  // of units 00003.. after 甲厂 and 乙厂
        QTest::addColumn<QStringList>("lines");  // after 甲厂 and 乙厂, blanks shown as "_"
        QTest::addColumn<QString>("refusal");
        test::addEngineColumn();
        test::newEngineRows("ten characters fill twenty bytes")
            << QStringList{"一二三四五六七八九十"} << QStringList{"一二三四五六七八九十"} << "";
        // Three letters and nine characters make 21 bytes. The last character would straddle byte
        // 20, so it is dropped whole and a blank fills the place, which keeps half a character out
        // of the file.
        test::newEngineRows("a character that does not fit leaves a blank")
            << QStringList{"ABC一二三四五六七八九"} << QStringList{"ABC一二三四五六七八_"} << "";
        // Names that are empty or blank get no line, so the file can hold fewer lines than there
        // are units.
        test::newEngineRows("21 bytes cut, an empty name left out")
            << QStringList{"ABCDEFGHIJKLMNOPQRSTU", "", "  "} << QStringList{"ABCDEFGHIJKLMNOPQRST"}
            << "";
        // Both names begin with the same ten characters, which fill the 20 bytes. The collector
        // could not tell them apart, so the file is refused as a whole and the message lists the
        // full names.
        test::newEngineRows("names alike in 20 bytes refused, named")
            << QStringList{"一二三四五六七八九十一厂", "一二三四五六七八九十二厂"} << QStringList{}
            << "以下外发厂名的前20个字节相同，采集器不能区分，请先修改名称："
               "一二三四五六七八九十一厂、一二三四五六七八九十二厂";
    }
    void unitsFile() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, lines);
        QFETCH(QString, refusal);
        QUILLON_TEMP_DB(tdb);
        test::OutsourcingDesk desk(tdb);
        int code = 3;
        for (const QString& n : names)
            desk.unit(QStringLiteral("%1").arg(code++, 5, 10, QChar(u'0')), n);
        try {
            const QByteArray bytes = CollectorUnitsFile(desk.conn());
            QByteArray expected;
            // The underscores stand for the trailing blanks, so 甲厂 with 4 bytes needs 16 of them.
            // The two units of the base desk come first in every file.
            for (const QString& l :
                 QStringList{"甲厂________________", "乙厂________________"} + lines)
                expected += gbk::encode(QString(l).replace(u'_', u' ')) + "\r\n";
            QCOMPARE(bytes, expected);
            // Reached only when no error was thrown, so a row that expects a refusal fails here at
            // the latest.
            QVERIFY(refusal.isEmpty());
        } catch (const Error& e) {
            QCOMPARE(e.message(), refusal);
        }
    }

    void refusedWhole_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // No unit, no units.txt; a data.txt over 50 MB is not read at all.
    void refusedWhole() {
        QUILLON_TEMP_DB(tdb);
        BillsDesk desk(tdb);
        QByteArray big = desk.file({"甲厂|20261217-0001|D1|1"});
        // The blanks bring the data to one byte over the limit. The line in front would import on
        // its own, so the empty list of bills shows that the size is checked before anything is
        // used.
        big += QByteArray(kMaxCollectorDataBytes - big.size() + 1, ' ');
        try {
            ImportCollectorBills(desk.conn(), big, "Admin");
            QFAIL("imported");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("data.txt超过50MB，不能读入"));
        }
        QCOMPARE(desk.bills(), QString());
        // With every unit gone there is nothing to write. An error is expected instead of an empty
        // file that could replace the names on the collector.
        desk.conn().exec(QStringLiteral("DELETE FROM Btype WHERE YN = 0"));
        try {
            CollectorUnitsFile(desk.conn());
            QFAIL("written");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("没有外发单位资料，不能更新"));
        }
    }

    void import_data() {
        QTest::addColumn<QStringList>("before");  // "import a;b", "manual ORDER NUMBER UNIT n,m"
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QString>("counts");  // lines/bills/refused
        QTest::addColumn<QString>("bills");
        QTest::addColumn<QString>("marks");
        test::addEngineColumn();
        // Each bad line fails at a later check than the one before it: unknown unit, unknown head,
        // missing bundle, bundle already on a bill. The good first line is still billed, so one
        // refusal does not stop the rest.
        test::newEngineRows("the checks in their order")
            << QStringList{"manual D1 20261216-0001 00001 3"}
            << QStringList{"甲厂|20261217-0001|D1|1", "丁厂|20261217-0001|D1|2",
                           "甲厂|20261217-0001|9999|2", "甲厂|20261217-0001|D1|99",
                           "甲厂|20261217-0001|D1|3"}
            << QStringList{"第2行：条码：H12的外发厂家无效", "第3行：条码：99992的找不到订单",
                           "第4行：订单：D1找不到扎号:99",
                           "第5行：订单：D1扎号:3已被开单，编号:20261216-0001"}
            << "5/1/4"
            << "D1/0001/00001=13* D1/0001/00001=11"
            << "D1:1:0001 D1:3:0001";
        // A line is refused for its form before any lookup: month 13, seven digits for the date, a
        // head with a leading zero or letters, bundle 0 or 90000. A blank line counts as read and
        // as refused too, hence 10 lines, 1 bill and 9 refused.
        test::newEngineRows("the format") << QStringList{}
                                          << QStringList{"",
                                                         "甲厂|20251345-0001|D1|1",
                                                         "甲厂|2025010-0001|D1|1",
                                                         "甲厂|20261217-0001|0999|1",
                                                         "甲厂|20261217-0001|12ab|1",
                                                         "甲厂|20261217-0001|D1|12a",
                                                         "甲厂|20261217-0001|D1|0",
                                                         "甲厂|20261217-0001|D1|90000",
                                                         "@bad|20261217-0001|D1|1",
                                                         "乙厂|20261217-0002|D1|2"}
                                          << QStringList{"第1行：空行",
                                                         "第2行：单据编号无效：20251345-0001",
                                                         "第3行：单据编号无效：2025010-0001",
                                                         "第4行：条码头无效：0999",
                                                         "第5行：条码头无效：12ab",
                                                         "第6行：扎号无效：12a",
                                                         "第7行：扎号无效：0",
                                                         "第8行：扎号无效：90000",
                                                         "第9行：含有不是GBK编码的字节"}
                                          << "10/1/9"
                                          << "D1/0002/00002=12"
                                          << "D1:2:0002";
        test::newEngineRows("a bundle twice in a bill counts once; under a second bill refused")
            << QStringList{}
            << QStringList{"甲厂|20261217-0001|D1|1", "甲厂|20261217-0001|D1|1",
                           "乙厂|20261217-0002|D1|1", "甲厂|20261217-0003|D1|1"}
            << QStringList{"第3行：订单：D1扎号:1已被开单，编号:20261217-0001",
                           "第4行：订单：D1扎号:1已被开单，编号:20261217-0001"}
            << "4/1/2"
            << "D1/0001/00001=11"
            << "D1:1:0001";
        // A bill is identified by order and number together. One number scanned for D1 and D2
        // gives two rows, 11 for the first and 11 + 12 = 23 for the second.
        test::newEngineRows("two orders under one number give two rows")
            << QStringList{}
            << QStringList{"甲厂|20261217-0001|D1|1", "甲厂|20261217-0001|D2|1",
                           "甲厂|20261217-0001|D2|2"}
            << QStringList{} << "3/2/0"
            << "D1/0001/00001=11 D2/0001/00001=23"
            << "D1:1:0001 D2:1:0001 D2:2:0001";
        // The bill made by the earlier import takes in bundle 2 and goes from 11 to 23. It counts
        // as one bill although no row is added.
        test::newEngineRows("an existing bill gets its total raised; a re-import only warns")
            << QStringList{"import 甲厂|20261217-0001|D1|1"}
            << QStringList{"甲厂|20261217-0001|D1|1", "甲厂|20261217-0001|D1|2"}
            << QStringList{"第1行：订单：D1扎号:1已被开单，编号:20261217-0001"} << "2/1/1"
            << "D1/0001/00001=23"
            << "D1:1:0001 D1:2:0001";
        test::newEngineRows("a re-import writes nothing")
            << QStringList{"import 甲厂|20261217-0001|D1|1;甲厂|20261217-0001|D2|2"}
            << QStringList{"甲厂|20261217-0001|D1|1", "甲厂|20261217-0001|D2|2"}
            << QStringList{"第1行：订单：D1扎号:1已被开单，编号:20261217-0001",
                           "第2行：订单：D2扎号:2已被开单，编号:20261217-0001"}
            << "2/0/2"
            << "D1/0001/00001=11 D2/0001/00001=12"
            << "D1:1:0001 D2:2:0001";
        // Number 0001 belongs to 乙厂 in D1, so 甲厂 is refused there. In D2 the number is still free
        // and the same line for that order goes through.
        test::newEngineRows("another unit's number in the order")
            << QStringList{"import 乙厂|20261217-0001|D1|1"}
            << QStringList{"甲厂|20261217-0001|D1|2", "甲厂|20261217-0001|D2|2"}
            << QStringList{"第1行：订单：D1单据编号:20261217-0001已被其他厂家使用"} << "2/1/1"
            << "D1/0001/00002=11 D2/0001/00001=12"
            << "D1:1:0001 D2:2:0001";
        // The unit is the same this time, yet the line is refused: an import adds to bills made by
        // an import and leaves those of the bill form as they are.
        test::newEngineRows("a manual bill's number in the order")
            << QStringList{"manual D1 20261217-0001 00001 1"}
            << QStringList{"甲厂|20261217-0001|D1|2"}
            << QStringList{"第1行：订单：D1单据编号:20261217-0001已被其他厂家使用"} << "1/0/1"
            << "D1/0001/00001=11*"
            << "D1:1:0001";
        // The scan carries the first 20 bytes of the name, so units have to be compared in their
        // cut form. Comparing full names would make this line an unknown unit.
        test::newEngineRows("a name over 20 bytes matched by its cut")
            << QStringList{} << QStringList{kLong + "|20261217-0001|D1|4"} << QStringList{}
            << "1/1/0"
            << "D1/0001/00003=14"
            << "D1:4:0001";
    }
    void import() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, warnings);
        QFETCH(QString, counts);
        QFETCH(QString, bills);
        QFETCH(QString, marks);
        QUILLON_TEMP_DB(tdb);
        BillsDesk desk(tdb);
        // An import step keeps everything after the first blank and splits it at semicolons, while
        // a manual step is split at blanks into order, number, unit and bundle list. The saved
        // bills carry another summary than imported ones, which gives them their "*".
        for (const QString& step : before) {
            const QStringList w = step.split(u' ');
            if (w[0] == u"import") {
                desk.import(step.section(u' ', 1).split(u';'));
                continue;
            }
            QList<int> bundles;
            for (const QString& n : w[4].split(u','))
                bundles << n.toInt();
            SaveNewBill(desk.conn(),
                        {w[1], w[2], QDate(2026, 12, 17), w[3], "摘要", "Admin", bundles});
        }
        const CollectorImport got = desk.import(lines);
        QStringList expected;
        for (const QString& w : warnings)
            expected << desk.withHeads(w);
        // The warnings are compared as a list, so their order by line number is part of what is
        // checked.
        QCOMPARE(got.warnings, expected);
        QCOMPARE(QStringLiteral("%1/%2/%3").arg(got.lines).arg(got.bills).arg(got.refused), counts);
        QCOMPARE(desk.bills(), bills);
        QCOMPARE(desk.marks(), marks);
    }

    void failingBill_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // The database refuses one bill's row: its marks roll back, the other bill stands.
    void failingBill() {
        QUILLON_TEMP_DB(tdb);
        BillsDesk desk(tdb);
        db::Connection& c = desk.conn();
        // SQLite can raise the error inside the trigger itself, PostgreSQL needs a function for
        // it. Both refuse just the row with number 0002.
        if (c.engine() == db::Engine::Sqlite) {
            c.exec(
                QStringLiteral("CREATE TRIGGER refuse_bill BEFORE INSERT ON WF_Bill WHEN "
                               "NEW.WF_Code = '20261217-0002' BEGIN SELECT RAISE(ABORT, "
                               "'refused'); END"));
        } else {
            c.exec(
                QStringLiteral("CREATE FUNCTION refuse_bill() RETURNS trigger LANGUAGE plpgsql "
                               "AS $f$ BEGIN IF NEW.WF_Code = '20261217-0002' THEN RAISE "
                               "EXCEPTION 'refused'; END IF; RETURN NEW; END $f$"));
            c.exec(
                QStringLiteral("CREATE TRIGGER refuse_bill BEFORE INSERT ON WF_Bill FOR EACH "
                               "ROW EXECUTE FUNCTION refuse_bill()"));
        }
        const CollectorImport got =
            desk.import({"甲厂|20261217-0002|D1|1", "甲厂|20261217-0002|D1|2",
                         "甲厂|20261217-0001|D1|3", "甲厂|20261217-0002|D1|99"});
        QCOMPARE(got.warnings.size(), 3);
        // Both lines of the failed bill get a warning of their own. The text after the colon comes
        // from the database and differs by engine, so the beginning is all that is compared.
        for (int i : {0, 1})
            QVERIFY2(got.warnings[i].startsWith(
                         QStringLiteral("第%1行：单据编号:20261217-0002保存不成功：").arg(i + 1)),
                     qPrintable(got.warnings[i]));
        // Refused before the bill was written, the missing bundle keeps its own reason.
        QCOMPARE(got.warnings[2], QStringLiteral("第4行：订单：D1找不到扎号:99"));
        QCOMPARE(desk.bills(), QStringLiteral("D1/0001/00001=13"));
        // Bundles 1 and 2 must be free again, or a later import would refuse them as billed by a
        // bill that does not exist.
        QCOMPARE(desk.marks(), QStringLiteral("D1:3:0001"));
    }

    void withBillForm_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // An import and a bill form save the same bundles at once: each bundle ends on one bill,
    // and every bill's total is the pieces of the bundles marked with its number.
    void withBillForm() {
        QUILLON_TEMP_DB(tdb);
        BillsDesk desk(tdb);
        desk.order(QStringLiteral("D3"), {40});
        desk.heads[QStringLiteral("D3")] = desk.head(QStringLiteral("D3"));
        QStringList specs;
        // The import claims all 40 bundles and the form the last three, so the two collide on 38,
        // 39 and 40.
        for (int n = 1; n <= 40; ++n)
            specs << QStringLiteral("甲厂|20261217-0500|D3|%1").arg(n);
        // The file is built before the threads start, so neither of them touches the desk or its
        // connection.
        const QByteArray file = desk.file(specs);
        QString saved;
        CollectorImport imported;
        {
            std::thread a([&] {
                auto conn = tdb.openAnother();
                imported = ImportCollectorBills(*conn, file, QStringLiteral("Admin"));
            });
            std::thread b([&] {
                auto conn = tdb.openAnother();
                // Losing the race is a valid result for the form: its error text lands in saved
                // and is judged after both joins.
                try {
                    SaveNewBill(*conn, {"D3",
                                        "20261217-0001",
                                        QDate(2026, 12, 17),
                                        "00002",
                                        "摘要",
                                        "Admin",
                                        {38, 39, 40}});
                    saved = QStringLiteral("saved");
                } catch (const Error& e) {
                    saved = e.message();
                }
            });
            a.join();
            b.join();
        }
        // The total of each bill is compared with the pieces of the bundles that carry its number,
        // summed afresh from the bundle table. A bundle taken over by the other bill without
        // lowering the first total would show up here.
        const db::Rows rows = desk.conn().query(
            QStringLiteral("SELECT b.WF_Code, b.Total, (SELECT COALESCE(SUM(ShuLiang), 0) FROM C%1 "
                           "c WHERE c.WF_Code = b.WF_Code) AS Marked FROM WF_Bill b")
                .arg(desk.heads[QStringLiteral("D3")]));
        qint64 marked = 0;
        for (int r = 0; r < rows.size(); ++r) {
            QCOMPARE(rows.integer(r, "Total"), rows.integer(r, "Marked"));
            marked += rows.integer(r, "Total");
        }
        // Bundles 1..40 hold 11..50 pieces: all of them went out, each once.
        QCOMPARE(marked, qint64((11 + 50) * 40 / 2));
        // If the form won its three bundles there are two bills and the import refused three
        // lines; otherwise the import has everything on a single bill.
        QCOMPARE(rows.size(), saved == u"saved" ? 2 : 1);
        QCOMPARE(imported.refused, saved == u"saved" ? 3 : 0);
    }

    void exchange_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void exchange();

    void window_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void window();
};

void CollectorBillsTest::exchange() {
    QUILLON_TEMP_DB(tdb);
    BillsDesk desk(tdb);
    paths::setProgramDir(tdb.dir());
    // The program folder is a global setting. The guard puts it back even when a failed check
    // returns early, so later tests do not write into a deleted folder.
    const auto restore = qScopeGuard([] { paths::setProgramDir({}); });
    desk.context.openSecondConnection = [&] { return tdb.openAnother(); };
    QTemporaryDir device;
    // The exchange takes ownership of the link through the unique_ptr below. The raw pointer stays
    // usable for flipping switches as long as x exists.
    auto* link = new ScriptedLink(device.path());
    CollectorBillExchange x(desk.context);
    x.useLink(std::unique_ptr<CollectorLink>(link), 2, 10);
    test::ScriptedUi& ui = desk.ui;
    const QString deviceData = device.filePath("data.txt");
    const QString localData = CollectorBillExchange::localFolder() + "/data.txt";
    // Transfers finish while the event loop runs, so the wait has to process events; it gives up
    // after five seconds.
    auto waitIdle = [&] { QTRY_VERIFY_WITH_TIMEOUT(!x.busy(), 5000); };

    // Units: a failed upload is no success and leaves nothing.
    link->transfers = false;
    x.sendUnits();
    // The call returns while the transfer is still going on, so its result can be judged only
    // after waitIdle().
    QVERIFY(x.busy());
    waitIdle();
    QCOMPARE(x.status(), QStringLiteral("上传units.txt失败"));
    // The recorded message starts with its icon name and a colon, which section() cuts off.
    QCOMPARE(ui.lastMessage().section(": ", 1), QStringLiteral("上传units.txt失败"));
    QVERIFY(!QFile::exists(device.filePath("units.txt")));
    link->transfers = true;
    x.sendUnits();
    waitIdle();
    QCOMPARE(ui.lastMessage().section(": ", 1), QStringLiteral("更新资料成功"));
    QCOMPARE(x.status(), QStringLiteral("显示信息"));
    // Three units, each with 20 bytes of name and CR LF, make 66 bytes. The local copy must be
    // gone after a successful upload.
    QCOMPARE(readFile(device.filePath("units.txt")).size(), 3 * 22);
    QVERIFY(!QFile::exists(CollectorBillExchange::localFolder() + "/units.txt"));

    // No data.txt on the device.
    x.collect();
    // The missing file is found before any transfer begins, so collect() is finished on return and
    // no waiting is needed.
    QVERIFY(!x.busy());
    QCOMPARE(x.status(), QStringLiteral("采集器端文件data.txt不存在，不能下载入菲数据"));

    // A failed download: nothing deleted, nothing imported.
    QFile f(deviceData);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // D1 has five bundles, so the scan of bundle 1 can be billed and that of bundle 9 cannot.
    // Every later import of these bytes therefore produces a warning file as well.
    const QByteArray scans = desk.file({"甲厂|20261217-0001|D1|1", "甲厂|20261217-0001|D1|9"});
    f.write(scans);
    f.close();
    link->transfers = false;
    x.collect();
    waitIdle();
    QCOMPARE(x.status(), QStringLiteral("下载data.txt失败"));
    QCOMPARE(link->deletes, 0);
    QVERIFY(QFile::exists(deviceData));
    QVERIFY(ui.openedFiles.isEmpty());
    QCOMPARE(desk.bills(), QString());

    // Downloaded but the archive cannot be written: the device keeps its copy, nothing imported.
    link->transfers = true;
    // A plain file takes the name of the archive folder, so the folder cannot be created. The
    // device must keep its data as long as no archived copy exists.
    QFile blocker(paths::inHome("BackUp_RF"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    x.collect();
    waitIdle();
    QVERIFY2(ui.lastMessage().contains(QStringLiteral("文件备份失败")),
             qPrintable(ui.lastMessage()));
    QCOMPARE(link->deletes, 0);
    QVERIFY(ui.openedFiles.isEmpty());
    QVERIFY(blocker.remove());

    // Downloaded and archived; the user keeps the device's copy: nothing deleted, imported.
    ui.promptAnswers << false;
    x.collect();
    waitIdle();
    QCOMPARE(link->deletes, 0);
    QVERIFY(QFile::exists(deviceData));
    QCOMPARE(readFile(paths::inHome("BackUp_RF/data.txt")), scans);
    QCOMPARE(desk.bills(), QStringLiteral("D1/0001/00001=11"));
    // The one entry in this list also proves that the failed attempts before opened no warning
    // file.
    QCOMPARE(ui.openedFiles, QStringList{CollectorBillExchange::localFolder() + "/Warning.TXT"});
    QCOMPARE(QString::fromUtf8(readFile(ui.openedFiles.last())),
             QStringLiteral(
                 "第2行：订单：D1找不到扎号:9\r\n共采集条码：2条  开单：1张  未入单：1条\r\n"));

    // Again with OK: archived beside the first, then deleted on the device.
    QSignalSpy imported(&x, &CollectorBillExchange::imported);
    x.collect();
    waitIdle();
    QCOMPARE(link->deletes, 1);
    QVERIFY(!QFile::exists(deviceData));
    QCOMPARE(x.status(), QStringLiteral("共采集条码：2条"));
    // The second archive must not overwrite the first, although both come from a file named
    // data.txt.
    QCOMPARE(QDir(paths::inHome("BackUp_RF")).entryList(QDir::Files).size(), 2);
    QCOMPARE(imported.size(), 1);
    // Bundle 1 was billed in the previous round, so this time its line is refused too. Collecting
    // the same scans again does no harm to the bill.
    QVERIFY(QString::fromUtf8(readFile(ui.openedFiles.last()))
                .startsWith(QStringLiteral("第1行：订单：D1扎号:1已被开单")));

    // Collector unreachable: the last data.txt is imported again on OK.
    link->reachable = false;
    ui.promptAnswers << true;
    x.collect();
    QCOMPARE(x.status(), QStringLiteral("共采集条码：2条"));
    QCOMPARE(ui.openedFiles.size(), 3);
    // The local file is left unchanged by the import, and the bill keeps its 11, since both scans
    // are refused again.
    QCOMPARE(readFile(localData), scans);
    QCOMPARE(desk.bills(), QStringLiteral("D1/0001/00001=11"));
}

// 浏览外发_单位 with the collector folder asked once: names sent, scans fetched into bills, the
// buttons held while a transfer runs, the list rebuilt.
void CollectorBillsTest::window() {
    QUILLON_TEMP_DB(tdb);
    BillsDesk desk(tdb);
    state().CompanyName = QStringLiteral("Zephor制衣厂");
    paths::setProgramDir(tdb.dir());
    const auto restore = qScopeGuard([] { paths::setProgramDir({}); });
    desk.context.openSecondConnection = [&] { return tdb.openAnother(); };
    QTemporaryDir device;
    // One folder answer is queued for the whole test, so the collector folder chosen for the first
    // transfer has to be remembered for the second.
    desk.ui.fileAnswers << device.path();
    TFllwf_dw_zp w(desk.context);
    // The range covers 17 December 2026, the day in the scanned numbers, so that the new bills
    // appear in the list.
    w.KSRQ->setDate(QDate(2026, 12, 1));
    w.JSRQ->setDate(QDate(2026, 12, 31));
    w.show();
    QCOMPARE(w.TSL->text(), QStringLiteral("显示信息"));
    QCOMPARE(w.Timer1->interval(), 200);
    w.GXWFCM->click();
    // The other button is locked as soon as the first is clicked, which keeps two transfers from
    // sharing the collector at the same time.
    QVERIFY(!w.CJSJ->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(w.TSL->text(), QStringLiteral("显示信息"), 5000);
    QVERIFY(w.CJSJ->isEnabled() && w.GXWFCM->isEnabled());
    QVERIFY(readFile(device.filePath("units.txt"))
                .startsWith(QByteArray(gbk::encode(QStringLiteral("甲厂")) + QByteArray(16, ' ') +
                                       "\r\n")));

    QFile f(device.filePath("data.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Two scans for 甲厂, a blank line, one good scan for 乙厂 and one of a missing bundle: enough to
    // fill two bills and the warning file.
    f.write(desk.file({"甲厂|20261217-0001|D1|1", "甲厂|20261217-0001|D1|2", "",
                       "乙厂|20261217-0002|D2|3", "乙厂|20261217-0002|D2|77"}));
    f.close();
    w.CJSJ->click();
    QVERIFY(!w.GXWFCM->isEnabled());
    // Opening the warning file comes late in the work, so waiting for it covers download, archive
    // and import together.
    QTRY_COMPARE_WITH_TIMEOUT(desk.ui.openedFiles.size(), 1, 5000);
    QVERIFY(!QFile::exists(device.filePath("data.txt")));
    QVERIFY(w.CJSJ->isEnabled());
    QStringList names;
    // Column 1 is the unit name and column 3 the pieces: 11 + 12 = 23 for 甲厂 and 13 for 乙厂. The
    // last row has no name and holds the sum, 36.
    for (int r = 0; r < w.model->table().rowCount(); ++r)
        names << w.model->table().text(r, 1) + u'=' + w.model->table().text(r, 3);
    QCOMPARE(names, (QStringList{"甲厂=23", "乙厂=13", "=36"}));
    test::screenshot(w, QStringLiteral("浏览外发_单位_采集"));
}

QUILLON_TEST(CollectorBillsTest);
#include "tst_collectorbills.moc"
