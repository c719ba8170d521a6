/*
 * Drives three capture windows against a scratch database, feeding them the files that a phone, a
 * file-based collector and a database-based collector leave behind. The tests prepare such input,
 * click the window's buttons, then compare labels, recorded messages and the opened result texts
 * with the rows in the database. Each test also runs the capture again to show that the same scans
 * are not stored twice. While a Desk lives, the scratch folder is the program folder, so backups
 * and settings land there and go away with the database.
 */
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "capture/tfcjqrf.h"
#include "capture/tfcjqrfi.h"
#include "capture/tfznsjrf.h"
#include "capturedesk.h"
#include "platform/core/apppaths.h"
#include "shell/connectini.h"
#include "shell/controls.h"
#include "support/testregistry.h"

using namespace quillon;
using test::CaptureDesk;

namespace {

// Does nothing unless QUILLON_SCREENSHOT_DIR is set, so a normal run neither shows the window here
// nor writes a picture. A failed save marks the test as failed but returns from this helper alone;
// the calling test runs on.
void screenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w.show();
    QVERIFY(w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Builds one line of the phone's file: 22 filler digits, the date and a blank, then worker and
// code parted by a comma, ended by CR LF. Worker and code go in unchecked, so a test can pass an
// unknown worker or a code such as "abc".
QByteArray phoneLine(const QString& worker, const QString& code) {
    return ("0123456789012345678901"
            "2026-12-17 " +
            worker + ',' + code)
               .toUtf8() +
           "\r\n";
}

// WriteOnly truncates, so writing to the same path again replaces the content; databaseCollector
// uses this to change what the reader prints. The file is closed when the helper returns and can
// then be read by the window.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty string, so a missing result text shows up as a
// failed text comparison in the test.
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A desk whose windows keep their files in the database's scratch folder.
struct Desk {
    test::TempDatabase& tdb;
    CaptureDesk desk;
    explicit Desk(test::TempDatabase& t) : tdb(t), desk(t) {
        paths::setProgramDir(tdb.dir());
        // The lambda holds this object's address, so a Desk must stay where it was made while its
        // context is in use, and the database must outlive it.
        desk.context.openSecondConnection = [this] { return tdb.openAnother(); };
    }
    // The program folder is a process-wide setting; clearing it keeps the next test from working
    // in a folder that belongs to this one.
    ~Desk() { paths::setProgramDir({}); }
};

}  // namespace

class TestOfflineWindows : public QObject {
    Q_OBJECT
private slots:
    void phone_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void phone();
    void fileCollector_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void fileCollector();
    void databaseCollector_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void databaseCollector();
};

void TestOfflineWindows::phone() {
    QUILLON_TEMP_DB(tdb);
    Desk d(tdb);
    QTemporaryDir scans;
    // Four lines with two good ones: process 1 and process 2 of bundle 1 by worker E1. The third
    // has the unknown worker E9, the fourth a code that is no ticket. That gives the totals
    // checked below: 2 stored, 2 not stored, 0 imported before.
    write(scans.filePath("scan.txt"), "[data]\r\n" + phoneLine("E1", CaptureDesk::code(1, 1)) +
                                          phoneLine("E1", CaptureDesk::code(2, 1)) +
                                          phoneLine("E9", CaptureDesk::code(1, 2)) +
                                          phoneLine("E1", "abc"));
    {
        TFznsjrf w(d.desk.context);
        w.Edit1->setText(scans.path());
        w.CJRFClick();
        QCOMPARE(w.Label2->text(), QStringLiteral("已成功入菲2条"));
        screenshot(w, "智能手机入菲");
        // The first window is accepted and then destroyed at the end of this block, so the folder
        // shown by the second window must come from what was saved.
        w.done(QDialog::Accepted);
    }
    QCOMPARE(d.desk.ui.openedFiles.size(), 1);
    const QString warning = readText(d.desk.ui.openedFiles[0]);
    QVERIFY2(warning.contains(CaptureDesk::code(1, 2) + QStringLiteral("工号[E9] 无效")),
             qPrintable(warning));
    QVERIFY(warning.contains(QStringLiteral("abc条码订单号无效")));
    QVERIFY(warning.endsWith(QStringLiteral("入菲：2条  未入菲：2条  已导入过：0条\r\n")));
    // The scan file has left the phone's folder for the backup folder, which is why the second
    // opening has nothing to read.
    QVERIFY(!QFile::exists(scans.filePath("scan.txt")));
    QVERIFY(QFile::exists(paths::inHome("BackUp_RF/scan.txt")));
    // The folder is remembered; a second opening finds nothing new.
    TFznsjrf again(d.desk.context);
    again.show();
    QCOMPARE(again.Edit1->text(), scans.path());
    again.CJRFClick();
    QCOMPARE(again.Label2->text(), QStringLiteral("没有可入菲的数据"));
    // Two log rows after both runs: the second click added none.
    QCOMPARE(d.desk.count("SELECT COUNT(*) FROM CaZuLog WHERE BillName = '智能手机入菲'"),
             qint64(2));
}

void TestOfflineWindows::fileCollector() {
    QUILLON_TEMP_DB(tdb);
    Desk d(tdb);
    QTemporaryDir device;
    d.desk.ui.fileAnswers << device.path();  // the collector's folder, asked once
    TFcjqrfi w(d.desk.context);
    w.SYDD->click();
    QCOMPARE(w.DDH_SELECT->rowCount(), 1);
    w.DXClick();
    w.GXZLClick();
    // The label returns to this text when the update has finished. The test polls for it while
    // events keep running, for at most ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(w.TSL->text(), QStringLiteral("显示信息"), 10000);
    QCOMPARE(d.desk.ui.lastMessage().section(": ", 1), QStringLiteral("更新资料成功"));
    for (const char* name : {"Employee.TXT", "GongXuMing.TXT", "ZhaHao.TXT"})
        QVERIFY2(QFile::exists(device.filePath(name)), name);
    QCOMPARE(QFileInfo(device.filePath("ZhaHao.TXT")).size(), qint64(20 + 4000 + 2));
    QCOMPARE(IniFile(paths::connectIniPath()).value("ZIZ", "CollectorFolder"), device.path());

    // The collector scanned: a ticket, the same ticket at a typed process, and a bad quantity.
    auto line = [](const QString& code, const char* process, const char* quantity) {
        // Fixed columns padded with blanks on the right: code 20, worker 10, process 4, quantity
        // 4, date 10, together 48 characters before CR LF. An empty process or quantity thus still
        // takes its four places.
        return QStringLiteral("%1%2%3%4%5\r\n")
            .arg(code, -20)
            .arg(QStringLiteral("E1"), -10)
            .arg(QLatin1String(process), -4)
            .arg(QLatin1String(quantity), -4)
            .arg(QStringLiteral("2026-12-17"))
            .toLatin1();
    };
    // The closing empty line must not count as a scan: the label below reports 3, not 4.
    write(device.filePath("DATA.TXT"), line(CaptureDesk::code(1, 1), "", "") +
                                           line(CaptureDesk::code(1, 1), "2", "") +
                                           line(CaptureDesk::code(1, 2), "", "abc") + "\r\n");
    w.CJRFClick();
    QTRY_VERIFY_WITH_TIMEOUT(!d.desk.ui.openedFiles.isEmpty(), 10000);
    QCOMPARE(w.TSL->text(), QStringLiteral("共采集条码：3条"));
    QVERIFY(!QFile::exists(device.filePath("DATA.TXT")));  // cleared after it was kept
    QVERIFY(QFile::exists(paths::inHome("BackUp_RF/Data.TXT")));
    // The first line stores process 1 of bundle 1 in full, 10 pieces. The second has the same
    // code, but its typed process 2 takes the place of the one in the code, so it is no duplicate.
    QCOMPARE(d.desk.stored(1), qint64(10));
    QCOMPARE(d.desk.stored(2), qint64(10));
    QVERIFY(readText(d.desk.ui.openedFiles.last())
                .startsWith(QStringLiteral("条码：") + CaptureDesk::code(1, 2) +
                            QStringLiteral("采集数量无效: abc")));
    screenshot(w, "采集器入菲I");

    // Nothing on the collector: the last file again captures nothing twice.
    d.desk.ui.promptAnswers << true;
    // DATA.TXT is gone by now, and the answer queued above accepts reading the kept file again.
    // Its 3 lines count as imported before, including the one refused for its quantity.
    w.CJRFClick();
    QTRY_COMPARE_WITH_TIMEOUT(d.desk.ui.openedFiles.size(), 2, 10000);
    QVERIFY(readText(d.desk.ui.openedFiles.last()).endsWith(QStringLiteral("已导入过：3条\r\n")));
}

void TestOfflineWindows::databaseCollector() {
    QUILLON_TEMP_DB(tdb);
    Desk d(tdb);
    // A stand-in reader: the scan table as the collector's software writes it.
    QTemporaryDir dir;
    const QString csv = dir.filePath("scan.csv");
    // The first row holds a worker, and the scans after it belong to that worker. Amount 0 with an
    // empty batch means the ticket's own process and full quantity; batch "2" with amount 5 means
    // process 2 and 5 pieces.
    write(csv, "ID,cBarcode,cBatch,nAmount,dtReceive\n1,\"E1\",,0,2026-12-17 08:00:00\n2,\"" +
                   CaptureDesk::code(1, 1).toLatin1() + "\",,0,2026-12-17 08:01:00\n3,\"" +
                   CaptureDesk::code(1, 2).toLatin1() + "\",\"2\",5,2026-12-17 08:02:00\n");
    const QString reader = dir.filePath("reader.sh");
    // The script ignores its arguments and prints the CSV as it is at that moment, so rewriting
    // the CSV changes what the next click reads.
    write(reader, "#!/bin/sh\ncat '" + csv.toUtf8() + "'\n");
    QFile::setPermissions(reader, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("QUILLON_MDB_EXPORT", reader.toUtf8());
    // Unsets the variable even when a failed comparison returns early, so that later tests do not
    // run this script.
    const auto restore = qScopeGuard([] { qunsetenv("QUILLON_MDB_EXPORT"); });

    TFcjqrf w(d.desk.context);
    w.show();
    QVERIFY(w.Edit1->isVisible());  // no path yet
    // A real Access file is needed although the rows come from the script: the window also judges
    // the file itself, as the last step shows.
    QFile::copy(test::sourceDir() + "/tests/data/access/fruit.mdb", dir.filePath("scan.mdb"));
    w.Edit1->setText(dir.filePath("scan.mdb"));
    w.BCClick();
    QVERIFY(!w.Edit1->isVisible());
    QVERIFY(w.CJRF->isVisible());
    w.CJRFClick();
    QCOMPARE(w.XSXXL->text(), QStringLiteral("共采集_职员：1 条码：2"));
    QCOMPARE(d.desk.stored(1), qint64(10));
    // A typed quantity is stored without a bundle number, unlike the full ticket of the first
    // scan.
    QCOMPARE(d.desk.count("SELECT COUNT(*) FROM T1001 WHERE GongXu = 2 AND ZhaHao IS NULL AND "
                          "ShuLiang = 5"),
             qint64(1));
    screenshot(w, "采集器入菲");
    w.CJRFClick();  // nothing new
    // Only the two scans count as imported before; the worker row is not part of the total.
    QVERIFY(readText(d.desk.ui.openedFiles.last()).endsWith(QStringLiteral("已导入过：2条\r\n")));
    QCOMPARE(d.desk.stored(1), qint64(10));

    // A scan table without one of its columns: said, nothing read.
    write(csv, "ID,cBarcode,nAmount,dtReceive\n1,\"E1\",0,2026-12-17 08:00:00\n");
    w.CJRFClick();
    QCOMPARE(d.desk.ui.lastMessage().section(": ", 1), QStringLiteral("盘点机数据缺少列：cBatch"));

    // A file that is no Access database: the message, and the entry again.
    write(dir.filePath("scan.mdb"), "not a database");
    w.CJRFClick();
    QCOMPARE(d.desk.ui.lastMessage().section(": ", 1),
             QStringLiteral("盘点机数据地址错误，请从新输入支持盘点机型号：STK OBM-747"));
    QVERIFY(w.Edit1->isVisible());
}

QUILLON_TEST(TestOfflineWindows);

#include "tst_offlinewindows.moc"
