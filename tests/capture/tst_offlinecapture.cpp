/*
 * Checks the import of work tickets from phone text files, collector lines and database scan rows,
 * mostly by running it against a temporary database built by CaptureDesk. Lines are parsed or
 * built by hand, passed to an OfflineCapture on the desk's connection, and judged by the returned
 * counts and warnings together with the rows left in T1001, ImportLedger and CaZuLog. The database
 * tests repeat per engine through a data column. Beyond single lines, they repeat a file, import
 * it from two threads at once and kill a process midway, each time expecting a ticket to be stored
 * once. The rest covers line parsing, line keys and the fixed-width files written for the
 * collector.
 */
#include <QtTest>

#include <QThread>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include "capture/batchimport.h"
#include "capture/collectorfiles.h"
#include "capture/offlinecapture.h"
#include "capturedesk.h"
#include "platform/core/apppaths.h"
#include "platform/core/gbk.h"
#include "support/testregistry.h"

using namespace quillon;
using test::CaptureDesk;

namespace {

// Stands in the GongHao column of a T1001 row to mark its ticket as voided; the "voided ticket"
// row below inserts it with a quantity of 0.
const QString kVoidRow = QString::fromUtf16(kVoidWorker);

// Today is the desk's fixed day, not the clock's, so results do not change with the date the tests
// run on.
OfflineSettings settings() {
    OfflineSettings s;
    s.user = QStringLiteral("Admin");
    s.today = CaptureDesk::kDay;
    s.author = CaptureDesk::author();
    return s;
}

// A phone scan line: 22 characters of the phone's own, the date, one more, worker,code.
QByteArray phoneLine(const QString& worker, const QString& code,
                     const QString& date = QStringLiteral("2026-12-17")) {
    // The parser works by position: the date fills offsets 22 to 31, a space follows at 32, and
    // the worker starts at 33 and runs to the comma. A date of another length would shift the
    // worker.
    return (QStringLiteral("0123456789012345678901") + date + QLatin1Char(' ') + worker +
            QLatin1Char(',') + code)
        .toUtf8();
}

// The header line yields no parsed line, so it never shows up in the counts: a file of three
// tickets counts three.
QByteArray phoneFile(const QList<QByteArray>& lines) {
    QByteArray out = "[data]\r\n";
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

// Every line gets a key of its own: the table rows below run one line each.
LedgerLine ledger(const QString& key) {
    return {textLineKey(QStringLiteral("test"), {}, key.toUtf8()), QStringLiteral("t.txt"), 1};
}

// COALESCE turns the null sum of a worker without rows into 0, so a refused line can be compared
// with 0 like any other number.
qint64 piecesOf(CaptureDesk& desk, const QString& worker) {
    return Decimal::fromVariant(
               desk.conn().scalar(
                   QStringLiteral("SELECT COALESCE(SUM(ShuLiang), 0) FROM T1001 WHERE GongHao = ?"),
                   {worker}))
        .truncated();
}

}  // namespace

// Qt Test calls a slot's _data function first and then the slot once per row it made. Tests that
// need no columns of their own take plain engine rows; the others name their cases through
// newEngineRows, which repeats a case per engine. parsing() has no data function and opens no
// database.
class TestOfflineCapture : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void ledgerCountsEachLineOnce_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void ledgerCountsEachLineOnce();
    void twoDesktopsOneFile_data() {
        QTest::addColumn<bool>("scanner");  // the other desktop scans the tickets one by one
        test::addEngineColumn();
        // QTest fills a row in column order, so the test's own columns are declared before the
        // engine column and their values are streamed first.
        test::newEngineRows("two imports") << false;
        test::newEngineRows("an import and a scanner") << true;
    }
    void twoDesktopsOneFile();
    void phoneFolder_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void phoneFolder();
    void scanRows_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void scanRows();
    void killedMidRun_data();
    void killedMidRun();
    void parsing();
    void collectorFiles_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void collectorFiles();
};

// One row is one line fed to a fresh database. An empty warning means the line must be captured;
// otherwise it must be refused with exactly that text. The collector variant words its warnings
// differently from the phone, hence the paired rows for the same refusal.
void TestOfflineCapture::lines_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("setup");  // a statement run first, or empty
    QTest::addColumn<QString>("worker");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("process");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("warning");  // "%1" stands for the code
    QTest::addColumn<int>("stored");       // pieces E1 holds afterwards
    QTest::addColumn<QString>("where");    // a condition the stored row meets
    test::addEngineColumn();
    const int phone = int(OfflineVariant::Phone), obm = int(OfflineVariant::Obm747),
              nsl = int(OfflineVariant::Nsl853);
    // The arguments of code() are process and bundle. c199 asks for bundle 99 and c91 for process
    // 9, neither of which exists; c41 belongs to a process that is captured only by whole lay, and
    // c51 to one whose limit leaves no pieces.
    const QString c11 = CaptureDesk::code(1, 1), c199 = CaptureDesk::code(1, 99),
                  c91 = CaptureDesk::code(9, 1), c41 = CaptureDesk::code(4, 1),
                  c51 = CaptureDesk::code(5, 1), lay = composeWholeLayCode(1001, 2, 1);
    const QString day = QStringLiteral("2026-12-17");
    // The values must be streamed in the order the columns were added above. Leaving out the last
    // argument skips the check on the stored row.
    auto row = [&](const char* name, int variant, const QString& setup, const QString& worker,
                   const QString& code, const QString& date, const QString& process,
                   const QString& quantity, const QString& warning, int stored,
                   const QString& where = {}) {
        test::newEngineRows(QString::fromUtf8(name))
            << variant << setup << worker << code << date << process << quantity << warning
            << stored << where;
    };
    // Another worker already holds 5 of the 10 pieces of process 1, bundle 1, which leaves 5 for
    // the line under test.
    const QString e2Has1 = QStringLiteral(
        "INSERT INTO T1001 (TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang, JiaGeFlag, RiQi) VALUES "
        "(50100001, 'E2', 1, 1, 5, 1, '2026-12-17')");
    // With no typed quantity a line takes all that its bundle has left, here the full 10 pieces.
    row("phone captures", phone, {}, "E1", c11, day, {}, {}, {}, 10, "ZhaHao = 1 AND GongXu = 1");
    row("leading zeros dropped", phone, {}, "E1", "000" + c11, "2026/12/17", {}, {}, {}, 10);
    row("phone unknown worker", phone, {}, "E9", c11, day, {}, {}, "%1工号[E9] 无效", 0);
    row("collector unknown worker", nsl, {}, "E9", c11, day, {}, {}, "条码：%1的工号：E9无效", 0);
    row("phone short code", phone, {}, "E1", "12345678901", day, {}, {},
        "12345678901条码订单号无效", 0);
    row("collector letters", nsl, {}, "E1", "1001abc", day, {}, {}, "条码：1001abc的订单号无效", 0);
    row("17 digits", obm, {}, "E1", "12345678901234567", day, {}, {},
        "12345678901234567条码订单号无效", 0);
    row("bad date", phone, {}, "E1", c11, "2026-13-45", {}, {}, "%1日期无效: 2026-13-45", 0);
    row("no bundle", phone, {}, "E1", c199, day, {}, {}, "%1查无扎号: 99", 0);
    row("no process", nsl, {}, "E1", c91, day, {}, {}, "条码：%1查无工序号: 9", 0);
    // The statement has no WHERE, so every order in the database becomes approved before the line
    // is tried.
    row("approved", phone, "UPDATE DINGDAN SET WanCheng = 1", "E1", c11, day, {}, {},
        "%1该订单已核定,不能进行入菲操作", 0);
    // The voided row holds 0 pieces, so the bundle is still untouched by count; the refusal comes
    // from the worker value alone.
    row("voided ticket", phone,
        "INSERT INTO T1001 (TiaoMa, GongHao, ZhaHao, GongXu, ShuLiang, JiaGeFlag, RiQi) VALUES "
        "(50100001, '" +
            kVoidRow + "', 1, 1, 0, 1, '2026-12-17')",
        "E1", c11, day, {}, {}, "%1此条码已作废，不能入菲，只可以用[扎号入菲]或[数量入菲]", 0);
    row("whole-lay process by bundle", phone, {}, "E1", c41, day, {}, {},
        "%1此工序类型为【整床单张菲】，不能分扎入菲", 0);
    // A whole-lay ticket stores 100 pieces in one row, as many as ten bundles of 10, under a
    // bundle number of its own.
    row("whole-lay ticket", phone, {}, "E1", lay, day, {}, {}, {}, 100, "ZhaHao = 90001");
    // The limit is 0, so even the first capture goes over it: total 0, captured 0, left 0.
    row("over the limit", phone, {}, "E1", c51, day, {}, {},
        "%1爆数，限额工序【1】总数：0 已经入数：0 剩余数：0", 0);
    row("over the limit, collector", nsl, {}, "E1", c51, day, {}, {},
        "爆数，限额工序【1】条码：%1总数：0 已经入数：0 剩余数：0", 0);
    // Raises the other worker's share from 5 to 10. Nothing is left, so the refusal names who
    // holds the ticket instead of storing a row of 0 pieces.
    QString e2Has10 = e2Has1;
    e2Has10.replace(QStringLiteral(", 5, 1,"), QStringLiteral(", 10, 1,"));
    row("already captured", phone, e2Has10, "E1", c11, day, {}, {},
        "%1已经入菲,工号:E2,订单号:D1,款号:K1,工序号:1,扎号:1,数量:10,日期:2026-12-17", 0);
    row("the rest only", phone, e2Has1, "E1", c11, day, {}, {}, {}, 5);
    row("typed quantity within the rest", nsl, e2Has1, "E1", c11, day, {}, "5", {}, 5);
    // 10 in the bundle less 5 taken leaves 5; a typed 6 is over by 1. The line is refused whole,
    // not cut down to 5.
    row("typed quantity over the rest", nsl, e2Has1, "E1", c11, day, {}, "6",
        "条码：%1订单号：D1款号：K1工序号：1扎号：1数量：5采集数量：6超数: 1", 0);
    row("typed quantity not a number", nsl, {}, "E1", c11, day, {}, "abc",
        "条码：%1采集数量无效: abc", 0);
    row("typed zero", nsl, {}, "E1", c11, day, {}, "0", "条码：%1采集数量无效: 0", 0);
    // The typed process wins over the one in the code: the code says process 1, yet the row is
    // stored under process 2 and its TiaoMa changes from 50100001 to 50200001 to match.
    row("typed process: its own suffix", nsl, {}, "E1", c11, day, "2", {}, {}, 10,
        "ZhaHao = 1 AND GongXu = 2 AND TiaoMa = 50200001");
    row("typed process unknown", nsl, {}, "E1", c11, day, "500", {}, "条码：%1查无工序号: 500", 0);
    // A process and a quantity typed together make a quantity row: it belongs to no bundle, so
    // ZhaHao is null and TiaoMa is 1. A quantity typed without a process, as in the rows above,
    // stays with the bundle.
    row("typed process and quantity", nsl, {}, "E1", c11, day, "2", "7", {}, 7,
        "ZhaHao IS NULL AND GongXu = 2 AND TiaoMa = 1");
    // A typed quantity of 1 is not one piece: the line falls back to the bundle path and stores
    // all 10.
    row("one means the bundle", obm, {}, "E1", c11, day, "2", "1", {}, 10,
        "ZhaHao = 1 AND GongXu = 2");
    // The quantity path skips the bundle, so this row makes sure it still tests the order's
    // approval.
    row("quantity row tests approval", obm, "UPDATE DINGDAN SET WanCheng = 1", "E1", c11, day, "2",
        "7", "%1该订单已核定,不能进行入菲操作", 0);
}

// The setup statement runs before the capture object exists, so the line meets the prepared state
// from the start.
void TestOfflineCapture::lines() {
    QFETCH(int, variant);
    QFETCH(QString, setup);
    QFETCH(QString, worker);
    QFETCH(QString, code);
    QFETCH(QString, date);
    QFETCH(QString, process);
    QFETCH(QString, quantity);
    QFETCH(QString, warning);
    QFETCH(int, stored);
    QFETCH(QString, where);
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    if (!setup.isEmpty())
        desk.conn().exec(setup);
    OfflineCapture capture(desk.conn(), OfflineVariant(variant), settings());
    const OfflineResult r =
        capture.capture({worker, code, date, process, quantity}, ledger(QTest::currentDataTag()));
    // The collector variant quotes the code as it was given. The others quote it as a number,
    // without leading zeros, unless it has more than 16 characters.
    const QString shown = variant == int(OfflineVariant::Nsl853) || code.size() > 16
                              ? code
                              : QString::number(code.toLongLong());
    // Joining the list makes a second, unexpected warning fail the comparison too. arg() is called
    // only when the text has a marker, since Qt complains at run time about a missing one.
    QCOMPARE(r.warnings.join('\n'), warning.contains("%1") ? warning.arg(shown) : warning);
    QCOMPARE(int(r.kind),
             int(warning.isEmpty() ? OfflineResult::Captured : OfflineResult::Refused));
    QCOMPARE(piecesOf(desk, QStringLiteral("E1")), qint64(stored));
    if (!where.isEmpty())
        QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001 WHERE GongHao = 'E1' AND " + where),
                 qint64(1));
    // Captured or refused, the line is in the ledger once; only the phone logs its captures.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM ImportLedger WHERE Outcome = ?",
                        {warning.isEmpty() ? 1 : 2}),
             qint64(1));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM CaZuLog WHERE BillName = '智能手机入菲'"),
             qint64(variant == int(OfflineVariant::Phone) && warning.isEmpty() ? 1 : 0));
}

// The ledger remembers refused lines as well as captured ones, so neither kind is tried again when
// the same file comes back.
void TestOfflineCapture::ledgerCountsEachLineOnce() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    OfflineCapture capture(desk.conn(), OfflineVariant::Phone, settings());
    const QList<QByteArray> lines = {phoneLine("E1", CaptureDesk::code(1, 1)),
                                     phoneLine("E9", CaptureDesk::code(1, 2)),
                                     phoneLine("E2", CaptureDesk::code(2, 2))};
    // The lists below read captured, refused, already.
    auto run = [&](const QByteArray& bytes) {
        QStringList warnings;
        const BatchCounts c = CaptureTextSource(capture, OfflineVariant::Phone, "a.txt", bytes,
                                                parsePhoneLine, warnings);
        return QList<int>{c.captured, c.refused, c.already};
    };
    // The worker E9 is unknown, so its line is the one refused.
    QCOMPARE(run(phoneFile(lines)), (QList<int>{2, 1, 0}));
    QCOMPARE(run(phoneFile(lines)), (QList<int>{0, 0, 3}));
    // Grown at its end: only the new line is read as new.
    QCOMPARE(run(phoneFile(lines + QList<QByteArray>{phoneLine("E1", CaptureDesk::code(1, 3))})),
             (QList<int>{1, 0, 3}));
    // Two rows from the first run and one from the grown file. The ledger has one entry more, for
    // the refused line.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), qint64(3));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM ImportLedger"), qint64(4));

    // A failure after the row was inserted (the log row cannot be written) takes back the row
    // and the claim together: the next run captures the line.
    desk.conn().exec("ALTER TABLE CaZuLog RENAME TO CaZuLogAway");
    const QByteArray more = phoneFile({phoneLine("E1", CaptureDesk::code(1, 4))});
    QStringList warnings;
    const BatchCounts failed =
        CaptureTextSource(capture, OfflineVariant::Phone, "b.txt", more, parsePhoneLine, warnings);
    // A failed save is reported apart from a refusal: a refused line is settled in the ledger,
    // while this one must stay open for another try.
    QVERIFY(failed.saveFailed);
    QCOMPARE(warnings, QStringList{CaptureDesk::code(1, 4) + QStringLiteral("保存不成功")});
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), qint64(3));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM ImportLedger"), qint64(4));
    desk.conn().exec("ALTER TABLE CaZuLogAway RENAME TO CaZuLog");
    // Captured, not already: no claim was left behind by the failed run.
    QCOMPARE(run(more), (QList<int>{1, 0, 0}));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), qint64(4));
}

// Two threads race for the same 20 tickets, 2 processes by 10 bundles of 10 pieces, so 200 pieces
// in all whichever thread wins each one.
void TestOfflineCapture::twoDesktopsOneFile() {
    QFETCH(bool, scanner);
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    QList<QByteArray> lines;
    QStringList codes;
    for (int b = 1; b <= 10; ++b)
        for (int p : {1, 2}) {
            lines << phoneLine("E1", CaptureDesk::code(p, b));
            codes << CaptureDesk::code(p, b);
        }
    const QByteArray file = phoneFile(lines);
    // Both threads add to these. The checks wait until after the joins, because a QCOMPARE inside
    // a lambda would only return from the lambda.
    std::atomic<int> captured{0}, errors{0};
    // Each thread opens its own connection instead of sharing the desk's. The error is caught here
    // because an exception that leaves a thread's function ends the whole process.
    auto importer = [&] {
        try {
            auto conn = tdb.openAnother();
            OfflineCapture capture(*conn, OfflineVariant::Phone, settings());
            QStringList warnings;
            const BatchCounts c = CaptureTextSource(capture, OfflineVariant::Phone, "a.txt", file,
                                                    parsePhoneLine, warnings);
            captured += c.captured;
            errors += c.saveFailed ? 1 : 0;
        } catch (const Error&) {
            ++errors;
        }
    };
    // Scans as E2 through CaptureCore, not through the import. A ticket the importer took first is
    // neither a capture nor an error here; only a failed save counts as one.
    auto scanning = [&] {
        try {
            auto conn = tdb.openAnother();
            CaptureCore core(*conn);
            for (const QString& code : codes) {
                const CaptureOutcome o = core.scan(code, CaptureDesk::request("E2", "李四"));
                captured += o.kind == CaptureOutcome::Stored ? 1 : 0;
                errors += o.kind == CaptureOutcome::SaveFailed ? 1 : 0;
            }
        } catch (const Error&) {
            ++errors;
        }
    };
    // The two lambdas have different types, so the conditional needs both wrapped in the same
    // std::function.
    std::thread a(importer),
        b(scanner ? std::function<void()>(scanning) : std::function<void()>(importer));
    a.join();
    b.join();
    QCOMPARE(errors.load(), 0);
    // Every ticket once, for its whole bundle, whoever got it.
    QCOMPARE(captured.load(), 20);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), qint64(20));
    // Looks for a bundle credited beyond its 10 pieces in one process, which would mean both
    // threads were paid for the same ticket.
    QCOMPARE(desk.count("SELECT COUNT(*) FROM (SELECT GongXu, ZhaHao FROM T1001 GROUP BY GongXu, "
                        "ZhaHao HAVING SUM(ShuLiang) > 10) x"),
             qint64(0));
    QCOMPARE(piecesOf(desk, "E1") + piecesOf(desk, "E2"), qint64(200));
}

// Follows files through a folder run: which are read, which move to the archive, and which stay
// where they were.
void TestOfflineCapture::phoneFolder() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    QTemporaryDir home, scans;
    paths::setProgramDir(home.path());
    // The program folder is shared by the whole process. The guard resets it even when a failing
    // check returns early, so later tests do not see the temporary folder.
    const auto restore = qScopeGuard([] { paths::setProgramDir({}); });
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(scans.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The names try the file filter: upper case and a .txt inside a longer name are read, .csv is
    // not. The link ends in .txt but leads to the .csv, so following it would add a third capture.
    const QByteArray a = phoneFile({phoneLine("E1", CaptureDesk::code(1, 1))});
    write("A.TXT", a);
    write("b.txt.bak", phoneFile({phoneLine("E1", CaptureDesk::code(1, 2))}));
    write("c.csv", phoneFile({phoneLine("E1", CaptureDesk::code(1, 3))}));
    write("only-header.txt", "[data]\r\n");
    QVERIFY(QFile::link(scans.filePath("c.csv"), scans.filePath("link.txt")));
    QFile big(scans.filePath("big.txt"));  // sparse: over the size a run reads
    // One byte over the limit is the smallest size that must be turned away.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(kMaxImportBytes + 1));
    big.close();
    const QDateTime now(CaptureDesk::kDay, QTime(9, 30));
    PhoneRun run = RunPhoneFolder(desk.conn(), scans.path(), settings(), now);
    QCOMPARE(run.files, 4);
    QCOMPARE(run.counts.captured, 2);
    QCOMPARE(run.warnings, QStringList{QStringLiteral("文件过大，未入菲：big.txt")});
    // The oversized file stays in place with its warning, and the skipped ones are not touched.
    // The file holding only a header is archived although it gave no captures.
    QCOMPARE(QDir(scans.path()).entryList(QDir::Files | QDir::System, QDir::Name),
             (QStringList{"big.txt", "c.csv", "link.txt"}));
    const QString archive = importArchiveFolder();
    QCOMPARE(QDir(archive).entryList(QDir::Files, QDir::Name),
             (QStringList{"A.TXT", "b.txt.bak", "only-header.txt"}));

    // The same file again: archived under a stamped name, nothing captured twice.
    QVERIFY(QFile::remove(scans.filePath("big.txt")));
    write("A.TXT", a);
    run = RunPhoneFolder(desk.conn(), scans.path(), settings(), now);
    QCOMPARE(run.counts.captured, 0);
    QCOMPARE(run.counts.already, 1);
    // The archive already has an A.TXT, so the run's time, 2026-12-17 09:30:00, goes in before the
    // extension as -20261217-093000 and the earlier copy is not overwritten.
    QVERIFY(QFile::exists(archive + "/A-20261217-093000.TXT"));
    QFile kept(archive + "/A.TXT");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), a);

    // The report ends with the count of lines imported before, here 1, in UTF-8 with a CRLF.
    const QString warning = WriteWarningFile(run.warnings, run.counts, now);
    QFile w(warning);
    QVERIFY(w.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(w.readAll()).endsWith(QStringLiteral("已导入过：1条\r\n")));
}

// Scan rows carry no worker of their own. A row holding a worker number sets the worker for the
// tickets after it, so the order of the rows matters.
void TestOfflineCapture::scanRows() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    OfflineCapture capture(desk.conn(), OfflineVariant::Obm747, settings());
    const QString when = QStringLiteral("2026-12-17 08:00:00");
    auto ticket = [&](int p, int b, const QString& batch = {}, const QString& amount = {}) {
        return ScanRow{CaptureDesk::code(p, b), batch, amount, when};
    };
    // Five tickets and three worker rows. The first ticket has no worker yet, and the one after E9
    // is refused under E9 instead of falling back to E1. The last two are equal, and each is
    // stored with 6 pieces.
    const QList<ScanRow> rows = {
        ticket(1, 1),  // before any worker
        {"E1", {}, {}, when},   ticket(1, 2),
        {"E9", {}, {}, when},   ticket(1, 3),  // not credited to E1
        {"E2", {}, {}, when},   ticket(2, 4, "2", "6"),
        ticket(2, 4, "2", "6"),  // an equal row is a scan of its own
    };
    QStringList warnings;
    BatchCounts c = RunScanRows(capture, rows, warnings);
    QCOMPARE(warnings, (QStringList{CaptureDesk::code(1, 1) + QStringLiteral("工号[] 无效"),
                                    QStringLiteral("工号[E9] 无效"),
                                    CaptureDesk::code(1, 3) + QStringLiteral("工号[E9] 无效")}));
    // Worker rows are in none of the counts: 3 captured and 2 refused are the five tickets.
    QCOMPARE((QList<int>{c.captured, c.refused, c.already}), (QList<int>{3, 2, 0}));
    QCOMPARE(piecesOf(desk, "E1"), qint64(10));
    // Twice 6 makes 12, more than the 10 of a bundle: rows with a batch and an amount are not held
    // to what the bundle has left.
    QCOMPARE(piecesOf(desk, "E2"), qint64(12));
    // The file is only read: a second run finds every row in the ledger.
    warnings.clear();
    c = RunScanRows(capture, rows, warnings);
    QCOMPARE((QList<int>{c.captured, c.refused, c.already}), (QList<int>{0, 0, 5}));
    // Tickets found in the ledger do not repeat their warnings, but the worker rows are checked
    // again, so E9 is reported once more.
    QCOMPARE(warnings, QStringList{QStringLiteral("工号[E9] 无效")});
}

void TestOfflineCapture::killedMidRun_data() {
    QTest::addColumn<bool>("rows");  // the database collector's rows, else a phone file
    test::addEngineColumn();
    test::newEngineRows("phone file") << false;
    test::newEngineRows("scan rows") << true;
}

// A desktop killed in the middle of a run: the next run captures the rest, each line once.
void TestOfflineCapture::killedMidRun() {
    QFETCH(bool, rows);
    QUILLON_TEMP_DB(tdb);
    // With 100 bundles and two processes there are 200 tickets, enough for the kill to land while
    // work is still left.
    CaptureDesk desk(tdb, 100);
    QList<QByteArray> lines;
    // The scan rows need a leading worker row, which takes no ledger entry; both forms therefore
    // end with 200.
    QList<ScanRow> scans{{"E1", {}, {}, "2026-12-17 08:00:00"}};
    for (int b = 1; b <= 100; ++b)
        for (int p : {1, 2}) {
            lines << phoneLine("E1", CaptureDesk::code(p, b));
            scans << ScanRow{CaptureDesk::code(p, b), {}, {}, "2026-12-17 08:00:00"};
        }
    const QByteArray file = phoneFile(lines);
    // The child and the later run both go through this with the same input, so their lines have
    // the same ledger keys.
    auto runOnce = [&](db::Connection& conn) {
        if (rows) {
            OfflineCapture capture(conn, OfflineVariant::Obm747, settings());
            QStringList warnings;
            return RunScanRows(capture, scans, warnings);
        }
        OfflineCapture capture(conn, OfflineVariant::Phone, settings());
        QStringList warnings;
        return CaptureTextSource(capture, OfflineVariant::Phone, "a.txt", file, parsePhoneLine,
                                 warnings);
    };
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    // The child opens its own connection, as one inherited through fork would be shared with the
    // parent. _exit skips destructors and exit handlers, so the child cannot clean up the database
    // the parent still uses.
    if (pid == 0) {
        auto conn = tdb.openAnother();
        runOnce(*conn);
        ::_exit(0);
    }
    // Killed once some lines are in, wherever it is.
    QElapsedTimer clock;
    clock.start();
    // Waits for 30 stored rows, but 20 seconds at most, so a stuck child fails the checks below
    // instead of hanging the test.
    while (desk.count("SELECT COUNT(*) FROM T1001") < 30 && clock.elapsed() < 20000)
        QThread::msleep(5);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // If the child had finished by itself nothing would have been interrupted; this and the upper
    // bound of 200 below make sure the kill came midway.
    QVERIFY(WIFSIGNALED(status));
    const qint64 before = desk.count("SELECT COUNT(*) FROM T1001");
    QVERIFY(before >= 30 && before < 200);
    auto conn = tdb.openAnother();
    const BatchCounts c = runOnce(*conn);
    QCOMPARE(c.captured + c.already, 200);
    // With 30 rows before the kill, 170 must be captured now and 30 found in the ledger. A claim
    // saved without its row would count as already and leave this number short; a row saved
    // without its claim would be tried again.
    QCOMPARE(qint64(c.captured), 200 - before);
    QCOMPARE(desk.count("SELECT COUNT(*) FROM T1001"), qint64(200));
    QCOMPARE(desk.count("SELECT COUNT(*) FROM ImportLedger"), qint64(200));
    if (engine == QLatin1String("sqlite"))
        QCOMPARE(desk.conn().scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
}

// A header or blank line gives no result at all, while a line too short to split is returned as
// unreadable with its text as the code, so it can still be reported.
void TestOfflineCapture::parsing() {
    const std::optional<OfflineLine> p = parsePhoneLine(QString::fromUtf8(phoneLine("E1", "123")));
    QVERIFY(p);
    QCOMPARE((QStringList{p->worker, p->code, p->date}), (QStringList{"E1", "123", "2026-12-17"}));
    QVERIFY(!parsePhoneLine("[data]"));
    QVERIFY(!parsePhoneLine("   "));
    QCOMPARE(parsePhoneLine("short")->code, QStringLiteral("short"));
    QVERIFY(parsePhoneLine("short")->unreadable);
    // Long enough to reach the worker's position but without a comma, so no worker can be told
    // apart.
    QCOMPARE(parsePhoneLine(QString(40, 'x'))->worker, QString());
    // A collector line has fixed columns of 20, 10, 4, 4 and 10 characters. The negative widths
    // pad on the right, and the parser must strip that padding again.
    const std::optional<OfflineLine> n =
        parseCollectorLine(QStringLiteral("%1%2%3%4%5")
                               .arg(QStringLiteral("100150100001"), -20)
                               .arg(QStringLiteral("E1"), -10)
                               .arg(QStringLiteral("2"), -4)
                               .arg(QStringLiteral("7"), -4)
                               .arg(QStringLiteral("2026-12-17"), -10));
    QVERIFY(n);
    QCOMPARE((QStringList{n->code, n->worker, n->process, n->quantity, n->date}),
             (QStringList{"100150100001", "E1", "2", "7", "2026-12-17"}));
    QVERIFY(!parseCollectorLine(""));
    // Keys: a line's key depends on the lines before it, not on what follows.
    const QByteArray two = "x\r\ny\r\n", three = "x\ny\nz";
    const QList<SourceLine> a = splitSourceLines("phone", two),
                            b = splitSourceLines("phone", three);
    // The break at the end of a file starts no empty line, and a last line without a break still
    // counts. The second keys match although one text uses CRLF and the other LF, so line ends are
    // not part of a key.
    QCOMPARE(a.size(), 2);
    QCOMPARE(b.size(), 3);
    QCOMPARE(a[1].key, b[1].key);
    QVERIFY(a[0].key != a[1].key);
    QCOMPARE(a[0].key.size(), 64);
}

void TestOfflineCapture::collectorFiles() {
    QUILLON_TEMP_DB(tdb);
    CaptureDesk desk(tdb);
    db::Connection& c = desk.conn();
    // A name cut inside a double-byte character keeps the whole characters before it.
    c.exec("UPDATE employee SET emp_name = 'a张三四五六' WHERE emp_no = 'E3'");
    const QByteArray employees = EmployeeFileBytes(c);
    const QList<QByteArray> lines = employees.split('\n');
    // Three employees, plus the empty piece that split leaves after the last line break.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QByteArray("E1") + QByteArray(18, ' ') + gbk::encode("张三") +
                           QByteArray(6, ' ') + "\r");
    // Widths count GBK bytes, not characters. The number takes 20 and the name up to 10; this name
    // needs 11, and the cut at 10 would split its last character, so it stops at 9 without a
    // filling space. gbkField below does fill: 8 bytes and a space make 9.
    QCOMPARE(lines[2], QByteArray("E3") + QByteArray(18, ' ') + gbk::encode("a张三四五") + "\r");
    QCOMPARE(gbkField("张三四五六", 9), gbk::encode("张三四五") + ' ');

    // Brings the style to 151 processes, one more than a record has room for.
    for (int p = 6; p <= 151; ++p)
        c.exec(
            "INSERT INTO STYLE (KuanHao, GX, GongXuHao, GongXuMing, JiaGe1) VALUES ('K1', ?, "
            "?, ?, 1)",
            {p, p, QStringLiteral("工序%1").arg(p)});
    // The style exists only long enough to create the order; deleting it leaves an order that must
    // still get a record.
    desk.addStyle(QStringLiteral("K9"));
    OrderFields f;
    f.number = QStringLiteral("D2");
    f.style = QStringLiteral("K9");
    OrderStore(c).create(f, {}, CaptureDesk::author());
    c.exec("DELETE FROM STYLE WHERE KuanHao = 'K9'");  // no processes, no bundles
    const QList<CollectorOrder> orders = CollectorOrders(c);
    QCOMPARE(orders.size(), 2);
    const QByteArray processes = ProcessFileBytes(c, orders);
    // Per order: 20 bytes of head number, 150 names of 10 bytes, and a CRLF, 1522 together. The
    // second record therefore starts at 1522 and its names at 1542.
    QCOMPARE(processes.size(), 2 * (20 + 1500 + 2));
    QVERIFY(processes.startsWith(
        QByteArray(QByteArray("1001") + QByteArray(16, ' ') + gbkField("平车", 10))));
    // Slot 149, counted from 0, is the last one, at offset 1510.
    QCOMPARE(processes.mid(20 + 149 * 10, 10), gbkField("工序150", 10));  // the 151st is left out
    const QByteArray d2 = processes.mid(1522, 20);
    QCOMPARE(d2.trimmed(), QByteArray::number(orders[1].head));
    QCOMPARE(processes.mid(1542, 1500), QByteArray(1500, ' '));
    const QByteArray bundles = BundleFileBytes(c, orders);
    // Bundle records have the same frame with 4000 bytes of quantities, 4 bytes each. Ten bundles
    // fill the first 40, so the slots from there on are blank.
    QCOMPARE(bundles.size(), 2 * (20 + 4000 + 2));
    QCOMPARE(bundles.mid(20, 12), QByteArray("10  10  10  "));
    QCOMPARE(bundles.mid(20 + 40, 8), QByteArray(8, ' '));

    c.exec("DELETE FROM employee");
    // Without employees the file is empty, not a single blank line.
    QCOMPARE(EmployeeFileBytes(c), QByteArray());
}

// The class has Q_OBJECT in a .cpp file, so the moc output must be included below, after the class
// is defined.
QUILLON_TEST(TestOfflineCapture);

#include "tst_offlinecapture.moc"
