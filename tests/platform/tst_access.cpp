/*
 * Checks the reading of Access tables through an outside reader program, and the splitting of CSV
 * text into rows. A real sample file is read where mdb-export is installed, broken files are
 * written to a temporary folder, and small shell scripts take the reader's place through the
 * QUILLON_MDB_EXPORT variable. That variable belongs to the whole process, so the test that sets
 * it also removes it on leaving.
 */
#include <QtTest>

#include "platform/access/accesstable.h"
#include "support/dbfixture.h"
#include "support/testregistry.h"

using namespace quillon;
using access::AccessResult;

namespace {

QString fruit() {
    return test::sourceDir() + QStringLiteral("/tests/data/access/fruit.mdb");
}

// A file of `bytes` in `dir`.
QString fileOf(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    // The returned path is good only while `dir` lives, since QTemporaryDir deletes its folder.
    // The QFile is closed, and so flushed, when the function returns.
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// A stand-in reader program: a shell script.
QString reader(const QTemporaryDir& dir, const QByteArray& body) {
    const QString path = fileOf(dir, QStringLiteral("reader.sh"), "#!/bin/sh\n" + body + "\n");
    // The system starts the script only with the execute bit, and the shell must be able to read
    // it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
}

}  // namespace

class AccessTest : public QObject {
    Q_OBJECT
private slots:
    void realFile() {
        if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty())
            QSKIP("mdb-export is not installed (scripts/install-deps installs it)");
        const AccessResult r = access::readAccessTable(fruit(), QStringLiteral("Fruit"));
        QVERIFY2(r.ok(), qPrintable(r.detail));
        QCOMPARE(r.table.rows.size(), 37);
        QCOMPARE(r.table.rows[0][r.table.column(QStringLiteral("fruit"))], QStringLiteral("Apple"));
        QCOMPARE(r.table.rows[0][r.table.column(QStringLiteral("Sugar"))], QStringLiteral("12"));
        QVERIFY(r.table.column(QStringLiteral("Vit A")) >= 0);
        QCOMPARE(access::readAccessTable(fruit(), QStringLiteral("Muffin/Bread")).table.rows.size(),
                 13);
        // This file has no ScanInfo: a missing table has a status of its own, apart from an
        // unreadable file.
        QCOMPARE(access::readAccessTable(fruit(), QStringLiteral("ScanInfo")).status,
                 AccessResult::NoTable);
    }

    void badFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::newRow("plain text")
            << QByteArray("ScanInfo,cBarcode\n") << int(AccessResult::NotAccess);
        QTest::newRow("empty") << QByteArray() << int(AccessResult::NotAccess);
        QFile f(fruit());
        f.open(QIODevice::ReadOnly);
        QTest::newRow("truncated") << f.read(4096) << -1;  // a message, whatever the reader says
    }
    void badFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QTemporaryDir dir;
        const AccessResult r =
            access::readAccessTable(fileOf(dir, QStringLiteral("x.mdb"), bytes), "ScanInfo");
        QVERIFY(!r.ok());
        // Rows with -1 ask only that the read fails, not with which status.
        if (status >= 0)
            QCOMPARE(int(r.status), status);
    }

    void boundedReader_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("timeoutMs");
        // Only the time limit can end this in time: the bound below is 1500 + 8500 ms, 10 s
        // against 30 s of sleep.
        QTest::newRow("hangs") << QByteArray("sleep 30") << "timed out" << 1500;
        // Time enough for 64 MB through the pipe on a busy machine: the size ends it first.
        QTest::newRow("endless") << QByteArray("yes aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")
                                 << "too large" << 20000;
        // An empty script makes the test name a program that does not exist. The empty detail is
        // contained in every text, so only the status counts here.
        QTest::newRow("missing") << QByteArray() << "" << 1500;
        QTest::newRow("fails") << QByteArray("echo broken >&2; exit 3") << "broken" << 1500;
    }
    void boundedReader() {
        QFETCH(QByteArray, script);
        QFETCH(QString, detail);
        QFETCH(int, timeoutMs);
        QTemporaryDir dir;
        const QString program =
            script.isEmpty() ? dir.filePath(QStringLiteral("absent")) : reader(dir, script);
        qputenv("QUILLON_MDB_EXPORT", program.toUtf8());
        // Runs also when a failed check returns early; otherwise the next test would read through
        // this script.
        const auto restore = qScopeGuard([] { qunsetenv("QUILLON_MDB_EXPORT"); });
        QElapsedTimer clock;
        clock.start();
        const AccessResult r =
            access::readAccessTable(fruit(), QStringLiteral("ScanInfo"), timeoutMs);
        QCOMPARE(int(r.status), int(AccessResult::ReaderFailed));
        QVERIFY2(r.detail.contains(detail), qPrintable(r.detail));
        QVERIFY(clock.elapsed() < timeoutMs + 8500);
    }

    void csv() {
        const QList<QStringList> rows = access::parseCsv(
            QStringLiteral("a,b\r\n\"x,1\",\"say \"\"hi\"\"\"\n\"two\nlines\",\n"));
        // CRLF and LF both end a row, and the last line break opens no fourth one. A break inside
        // quotes belongs to the field, and the comma before the last break leaves an empty second
        // field.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1], (QStringList{"x,1", "say \"hi\""}));
        QCOMPARE(rows[2], (QStringList{"two\nlines", ""}));
    }
};

QUILLON_TEST(AccessTest);

#include "tst_access.moc"
