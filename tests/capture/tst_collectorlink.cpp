/*
 * Checks the background file transfer between the PC and a collector: a worker runs attempts
 * through a link until one succeeds, they are used up, or the transfer object is destroyed. A
 * scripted link that touches no files decides the results and counts the calls, which covers
 * retrying, stopping and the independence of two transfers. A folder used as the device then
 * carries real bytes both ways, and the last test calls the copy routine directly. The script has
 * to be in place before start(), since the worker reads it without a lock.
 */
#include <QtTest>

#include <chrono>
#include <thread>

#include "capture/collectorlink.h"
#include "support/testregistry.h"

using namespace quillon;
using Direction = CollectorLink::Direction;

namespace {

// A link whose attempts answer from a script; `hang` makes an attempt last until stopped.
class ScriptedLink : public CollectorLink {
public:
    QList<bool> answers;  // one per attempt; false when they run out
    bool hang = false;
    std::atomic<int> attempts{0};
    std::atomic<int> disconnects{0};

    bool connect() override { return true; }
    bool disconnect() override {
        ++disconnects;
        return true;
    }
    bool fileExists(const QString&) override { return true; }
    bool deleteFile(const QString&) override { return true; }
    bool transferOnce(Direction, const QString&, const QString&, std::atomic<int>& progress,
                      const std::atomic<bool>& stop) override {
        // The old value of the counter picks the answer, so the first attempt reads answers[0];
        // past the end of the list the attempt fails.
        const int n = attempts++;
        // Stop is polled every 5 ms. Since hang stays true, a stopped attempt still returns false,
        // with progress at 50.
        while (hang && !stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool ok = !hang && n < answers.size() && answers[n];
        progress = ok ? 100 : 50;
        return ok;
    }
};

// Returns void because the macro leaves with a plain return. On a timeout it leaves just this
// helper, and the caller goes on to its own checks.
void waitIdle(const CollectorTransfer& t) {
    QTRY_VERIFY_WITH_TIMEOUT(!t.busy(), 5000);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // The marker tells a file that cannot be opened from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

class TestCollectorLink : public QObject {
    Q_OBJECT
private slots:
    void attempts_data() {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("made");
        QTest::addColumn<bool>("succeeded");
        QTest::newRow("first attempt") << QList<bool>{true} << 1 << true;
        QTest::newRow("third attempt") << QList<bool>{false, false, true} << 3 << true;
        // An empty script fails each time, so the limit of 3 attempts passed below ends it.
        QTest::newRow("attempts used up") << QList<bool>{} << 3 << false;
    }
    void attempts() {
        QFETCH(QList<bool>, answers);
        QFETCH(int, made);
        QFETCH(bool, succeeded);
        ScriptedLink link;
        link.answers = answers;
        CollectorTransfer t(link, 3, 10);
        QVERIFY(t.start(Direction::Upload, "a", "b"));
        waitIdle(t);
        QCOMPARE(link.attempts.load(), made);
        QCOMPARE(t.succeeded(), succeeded);
    }

    void closingStopsTheWorker() {
        ScriptedLink link;
        link.hang = true;
        QElapsedTimer clock;
        clock.start();
        {
            CollectorTransfer t(link, 3, 1000);
            QVERIFY(t.start(Direction::Download, "Data.TXT", "x"));
            // Waits until the worker is inside the attempt; if the transfer were destroyed
            // earlier, the count might still be 0.
            QTRY_COMPARE(link.attempts.load(), 1);
            QVERIFY(t.busy());
            QVERIFY(!t.start(Direction::Download, "Data.TXT", "x"));  // one at a time
        }
        // The transfer has left its scope by now, so the elapsed time includes the stopping of the
        // worker.
        QVERIFY(clock.elapsed() < 3000);
        QCOMPARE(link.attempts.load(), 1);  // no retry after the stop
        QCOMPARE(link.disconnects.load(), 1);
    }

    void ownersApart() {
        ScriptedLink a, b;
        a.answers = {true};
        CollectorTransfer ta(a, 3, 10), tb(b, 3, 10);
        QVERIFY(ta.start(Direction::Upload, "x", "y"));
        QVERIFY(tb.start(Direction::Upload, "x", "y"));
        waitIdle(ta);
        waitIdle(tb);
        QVERIFY(ta.succeeded());
        QVERIFY(!tb.succeeded());
        QCOMPARE(ta.progress(), 100);
        QCOMPARE((QList<int>{a.attempts, b.attempts}), (QList<int>{1, 3}));
    }

    void folderLink() {
        QTemporaryDir device, pc;
        FolderCollectorLink link(device.path());
        QVERIFY(!FolderCollectorLink(device.filePath("gone")).connect());
        QVERIFY(link.connect());
        // i * 7 runs through all 256 byte values, zero and line-end bytes included, so a copy that
        // treated the data as text would show.
        QByteArray bytes(300 * 1024, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        QFile up(pc.filePath("ZhaHao.TXT"));
        QVERIFY(up.open(QIODevice::WriteOnly));
        up.write(bytes);
        // Closing flushes the buffered bytes before the worker opens the file by name.
        up.close();
        CollectorTransfer t(link, 3, 10);
        QVERIFY(t.start(Direction::Upload, up.fileName(), "ZhaHao.TXT"));
        waitIdle(t);
        QVERIFY(t.succeeded());
        QCOMPARE(readAll(device.filePath("ZhaHao.TXT")), bytes);
        // The device writes its own case; the name is found all the same.
        QVERIFY(QFile::rename(device.filePath("ZhaHao.TXT"), device.filePath("DATA.txt")));
        QVERIFY(link.fileExists("Data.TXT"));
        QVERIFY(t.start(Direction::Download, "Data.TXT", pc.filePath("Data.TXT")));
        waitIdle(t);
        QVERIFY(t.succeeded());
        QCOMPARE(readAll(pc.filePath("Data.TXT")), bytes);
        QVERIFY(link.deleteFile("data.TXT"));
        QVERIFY(!link.fileExists("Data.TXT"));
        // Hidden files are listed too, so a leftover temporary copy would fail here.
        QCOMPARE(QDir(device.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void stoppedCopyLeavesNothing() {
        QTemporaryDir dir;
        QFile src(dir.filePath("big"));
        QVERIFY(src.open(QIODevice::WriteOnly));
        src.write(QByteArray(1024 * 1024, 'x'));
        src.close();
        std::atomic<int> progress{0};
        std::atomic<bool> stop{true};
        QVERIFY(!CopyFileSafely(src.fileName(), dir.filePath("out"), progress, stop));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big"});
        // A source that cannot be read: nothing written either.
        stop = false;
        // With stop cleared, the missing source is the only cause of failure left.
        QVERIFY(!CopyFileSafely(dir.filePath("none"), dir.filePath("out"), progress, stop));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big"});
    }
};

QUILLON_TEST(TestCollectorLink);

#include "tst_collectorlink.moc"
