// The data server as a child process on 127.0.0.1, reached as the desktops reach it.
#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QSslSocket>
#include <QTest>
#include <QThread>
#include <thread>

#include "dataserver/dataserver.h"
#include "dataserver/datasources.h"
#include "platform/core/instanceguard.h"
#include "platform/remote/remoteconnection.h"
#include "platform/remote/tls.h"
#include "support/remoteserverfixture.h"
#include "support/testregistry.h"

using namespace quillon;
using namespace quillon::remote;
using quillon::test::RemoteServerFixture;

namespace {

// Speaks the wire by hand, for what no RemoteConnection would send.
class RawClient {
public:
    // Opens the connection and, with `tls`, waits up to 5 s for the handshake. VerifyNone drops
    // the certificate check, so no pin is consulted here. Neither wait's result is looked at: a
    // connection that failed shows up later, when next() comes back with an empty map.
    explicit RawClient(int port, bool tls = true) {
        if (tls) {
            QSslConfiguration c = QSslConfiguration::defaultConfiguration();
            c.setPeerVerifyMode(QSslSocket::VerifyNone);
            socket_.setSslConfiguration(c);
            socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
            socket_.waitForEncrypted(5000);
        } else {
            socket_.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
            socket_.waitForConnected(5000);
        }
    }
    // The wait pushes the bytes out at once; no event loop runs between the calls of a test, so a
    // bare write() could sit in Qt's buffer.
    void sendBytes(const QByteArray& b) {
        socket_.write(b);
        socket_.waitForBytesWritten(2000);
    }
    // The caller picks the sequence number, and so can pick a wrong one. `type` and `seq` are
    // inserted last and replace entries of the same key in `body`.
    void send(MsgType type, qint64 seq, QCborMap body = {}) {
        body.insert(key::type, int(type));
        body.insert(key::seq, seq);
        sendBytes(encodeFrame(body));
    }
    // Sends only; the answer stays in the stream for next(). With the default `seq` of 1, the
    // message after it has to carry 2.
    void login(const QString& source, const QString& password, qint64 seq = 1) {
        QCborMap m;
        m.insert(QStringLiteral("source"), source);
        m.insert(QStringLiteral("password"), password);
        send(MsgType::Login, seq, m);
    }
    // The next message, or an empty map when the server closed or said nothing for `ms`.
    QCborMap next(int ms = 5000) {
        // The reader is asked before the socket, because one read may have brought several frames.
        // A closed socket ends the loop only when no bytes are left to read, so an error sent just
        // before the close is still returned. Each wait is at most 200 ms, so the limit `ms` can
        // be overrun by about that much.
        QElapsedTimer t;
        t.start();
        for (;;) {
            QCborMap m;
            QString error;
            if (reader_.next(&m, &error) == FrameReader::Status::Frame)
                return m;
            if (t.elapsed() > ms)
                return {};
            if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(200) &&
                socket_.state() != QAbstractSocket::ConnectedState)
                return {};
            reader_.feed(socket_.readAll());
        }
    }
    // Whatever arrives meanwhile is read and thrown away, so any answer a test wants must be taken
    // with next() first. The waitForReadyRead() call is also what lets the socket notice the close
    // without an event loop.
    bool closedWithin(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (socket_.state() != QAbstractSocket::ConnectedState)
                return true;
            socket_.waitForReadyRead(100);
            socket_.readAll();
        }
        return socket_.state() != QAbstractSocket::ConnectedState;
    }
    QSslSocket& socket() { return socket_; }

private:
    QSslSocket socket_;
    FrameReader reader_;
};

// An empty result stands for any message that is not an Error, which lets the tests use it as a
// check that a request was accepted.
QString errorText(const QCborMap& m) {
    return m.value(key::type).toInteger() == int(MsgType::Error)
               ? m.value(QStringLiteral("text")).toString()
               : QString();
}

// Runs `f` and turns a thrown Error into its message; an empty string means nothing was thrown.
// Exceptions of other types pass through and fail the test.
template <class F>
QString failure(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

}  // namespace

// Each test starts a fixture of its own, so none depends on what another left behind.
// RemoteConnection covers what a desktop can do; RawClient is used where the message order or the
// bytes must be wrong, or where a request must be left unanswered.
class TestRemoteServer : public QObject {
    Q_OBJECT
private slots:
    void valuesAsDirect();
    void transactionsAsDirect();
    void confinement();
    void protocolErrors_data();
    void protocolErrors();
    void logins();
    void lostServer();
    void pins();
    void oneNameTwice();
    void quitDuringTransaction();
    void updaterStopsServer();
};

// What the desktop reads through the server equals what a direct connection reads.
void TestRemoteServer::valuesAsDirect() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    auto remote = fx.open();
    // One column per type that has to cross the wire; K only gives the rows a fixed order for the
    // comparison.
    remote->exec(QStringLiteral(
        "CREATE TABLE V (K INT, B BIGINT, N4 NUMERIC(18,4), N6 NUMERIC(20,6), T VARCHAR(40), "
        "X TEXT, Y BYTEA, D DATE, TM TIME, TS TIMESTAMP, F DOUBLE PRECISION, BO BOOLEAN)"));
    // Row 0 leaves all columns but K NULL, so the NULL of each type is compared too.
    remote->exec(QStringLiteral("INSERT INTO V (K) VALUES (0)"));
    // Values at the edges: the largest BIGINT, numerics using all 18 and 20 digits (more than a
    // double holds), a character outside the 16-bit range, and bytes with zeros at both ends,
    // whose length 3 must be given explicitly. The null QString for T is stored as empty text, as
    // checked below.
    remote->exec(QStringLiteral("INSERT INTO V VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {1, std::numeric_limits<qint64>::max(), QStringLiteral("-99999999999999.9999"),
                  QStringLiteral("12345678901234.123456"), QString(), QStringLiteral("褙𠀀"),
                  QByteArray("\0a\0", 3), QDate(2026, 2, 28), QTime(23, 59, 58),
                  QDateTime(QDate(2026, 12, 31), QTime(8, 0, 1)), 0.5, true});
    remote->exec(QStringLiteral("INSERT INTO V (K, B) VALUES (2, ?)"),
                 {std::numeric_limits<qint64>::min()});
    const QString sql = QStringLiteral("SELECT * FROM V ORDER BY K");
    const db::Rows a = remote->query(sql);
    const db::Rows b = fx.direct()->query(sql);
    QCOMPARE(a.size(), 3);
    QCOMPARE(a.columns(), b.columns());
    for (int r = 0; r < a.size(); ++r)
        for (int c = 0; c < a.columns().size(); ++c) {
            // Type and null state are compared besides the value, because QVariant's == also finds
            // an int and a qint64 of the same number equal.
            const QVariant x = a.value(r, c), y = b.value(r, c);
            QVERIFY2(
                x.metaType() == y.metaType() && x.isNull() == y.isNull() && x == y,
                qPrintable(QStringLiteral("%1 row %2: %3 / %4 %5 %6")
                               .arg(a.columns().at(c))
                               .arg(r)
                               .arg(x.toString(), y.toString(), QString::fromLatin1(x.typeName()),
                                    QString::fromLatin1(y.typeName()))));
        }
    QCOMPARE(a.text(1, QStringLiteral("T")), QString());
    QVERIFY(!a.value(1, QStringLiteral("T")).isNull());  // empty text, not NULL
    // A large result comes in pieces.
    remote->exec(QStringLiteral("CREATE TABLE W (S TEXT)"));
    // 3000 rows of 1000 characters make about 3 MB of text; the count shows that no row is lost or
    // doubled where the pieces join.
    remote->exec(
        QStringLiteral("INSERT INTO W SELECT repeat('x', 1000) FROM generate_series(1, 3000)"));
    QCOMPARE(remote->query(QStringLiteral("SELECT S FROM W")).size(), 3000);
}

// Table L keeps the score: 1 row after the first commit, still 1 after the failed transaction that
// tried to add 2, 2 rows once 3 is stored, and still 2 after the dropped session's 4 is undone.
void TestRemoteServer::transactionsAsDirect() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    auto a = fx.open();
    auto b = fx.open();
    a->exec(QStringLiteral("CREATE TABLE L (N INT)"));
    // The second session's lock waits for the first one's commit.
    a->begin();
    a->lockKey(42);
    a->exec(QStringLiteral("INSERT INTO L VALUES (1)"));
    // -1 can't be a count, so it means that the thread has not got past the lock yet.
    std::atomic<qint64> seen{-1};
    // The thread opens a connection of its own, since its lockKey() blocks until the holder's
    // transaction ends.
    std::thread other([&] {
        auto c = fx.open();
        c->begin();
        c->lockKey(42);
        seen = c->scalar(QStringLiteral("SELECT COUNT(*) FROM L")).toLongLong();
        c->commit();
    });
    // Time for the thread to connect and reach the lock. Without it the -1 below could just mean
    // that the thread had not started its work.
    QThread::msleep(300);
    QCOMPARE(seen.load(), qint64(-1));
    // The commit must come before join(): the thread waits for this lock, so joining first would
    // never return. A count of 1 then shows that its read ran after the commit.
    a->commit();
    other.join();
    QCOMPARE(seen.load(), qint64(1));
    // A failed statement, then commit: an error and nothing stored.
    b->begin();
    b->exec(QStringLiteral("INSERT INTO L VALUES (2)"));
    // PostgreSQL marks the whole transaction as failed here and would answer a COMMIT with a
    // silent rollback. The next line requires commit() to report that as an error, so a caller
    // can't take row 2 for stored.
    QVERIFY(!failure([&] { b->exec(QStringLiteral("INSERT INTO Nowhere VALUES (1)")); }).isEmpty());
    QVERIFY(!failure([&] { b->commit(); }).isEmpty());
    // No rollback() comes before this read, so the failed commit must have taken the connection
    // out of its transaction.
    QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM L")).toInt(), 1);
    // A savepoint rolled back lets it through.
    {
        db::Transaction t(*b);
        b->exec(QStringLiteral("INSERT INTO L VALUES (3)"));
        // tryExec() answers false instead of throwing and undoes only its own statement, so row 3
        // is still there to commit.
        QVERIFY(!b->tryExec(QStringLiteral("INSERT INTO Nowhere VALUES (1)")));
        t.commit();
    }
    QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM L")).toInt(), 2);
    // A session dropped mid-transaction: rolled back, its lock free.
    auto dropped = fx.open();
    dropped->begin();
    dropped->lockKey(42);
    dropped->exec(QStringLiteral("INSERT INTO L VALUES (4)"));
    dropped->scalar(QStringLiteral("SELECT 1"));
    dropped.reset();
    b->begin();
    // Returns only when the dropped session's transaction is over, so the count after it needs no
    // waiting of its own.
    b->lockKey(42);
    QCOMPARE(b->scalar(QStringLiteral("SELECT COUNT(*) FROM L")).toInt(), 2);
    b->rollback();
}

// What a source password grants stays inside that source.
void TestRemoteServer::confinement() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    const QString other = fx.source() + QStringLiteral("乙");
    fx.createSource(other, QStringLiteral("pw2"));
    auto c = fx.open();
    // The target of the COPY below; its absence is checked after the loop.
    const QString stolen = QDir(fx.home()).filePath(QStringLiteral("stolen"));
    struct Case {
        QString sql;
        QString message;  // empty: any refusal of the engine
    };
    // Where a message is given, the server's own text is expected; the others only have to fail.
    // The first and last entries both hold two statements, one destructive and one harmless, and
    // must be refused alike.
    const QList<Case> cases = {
        {QStringLiteral("SELECT 1; DROP TABLE CONF"), dataserver::kOneStatementText},
        {QStringLiteral("COMMIT"), dataserver::kTransactionTextRefused},
        {QStringLiteral("SELECT set_config('role', '%1', false)").arg(fx.managingRole()), {}},
        {QStringLiteral("SELECT pg_read_file('postgresql.conf')"), {}},
        {QStringLiteral("COPY CONF TO '%1'").arg(stolen), {}},
        {QStringLiteral("DROP DATABASE \"%1\"").arg(other), {}},
        {QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = 'x'; SELECT 1"),
         dataserver::kOneStatementText},
    };
    for (const Case& k : cases) {
        // All cases run on the one session, so a refusal must neither close it nor leave it in a
        // transaction.
        const QString why = failure([&] { c->exec(k.sql); });
        QVERIFY2(!why.isEmpty(), qPrintable(k.sql));
        if (!k.message.isEmpty())
            QCOMPARE(why, k.message);
    }
    // The session goes on; CONF is there, no file was written, the other source is whole.
    QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM CONF")).toInt(), 1);
    QVERIFY(!QFile::exists(stolen));
    QCOMPARE(fx.direct(other)->scalar(QStringLiteral("SELECT COUNT(*) FROM CONF")).toInt(), 1);
    // The role cannot reach another source's database nor the register.
    auto role =
        fx.direct()->scalar(QStringLiteral("SELECT datdba::regrole::text FROM pg_database "
                                           "WHERE datname = current_database()"));
    // datdba is the owner of the source's database, and regrole turns its OID into a name. The
    // prefix shows that the owner is a role made for a source.
    QVERIFY(role.toString().startsWith(QStringLiteral("qsrc_")));
    // A statement left running when its desktop goes away is ended, with its lock.
    {
        // A RawClient, because a RemoteConnection would wait for the answer of a query that runs
        // for 600 seconds. The first next() takes the Hello, and the messages then count on from
        // the login's 1.
        RawClient sleeper(fx.port());
        sleeper.next();
        sleeper.login(fx.source(), fx.password());
        sleeper.send(MsgType::Begin, 2);
        QCborMap lock;
        lock.insert(QStringLiteral("key"), 7);
        sleeper.send(MsgType::LockKey, 3, lock);
        QCborMap sleep;
        sleep.insert(QStringLiteral("sql"), QStringLiteral("SELECT pg_sleep(600)"));
        sleeper.send(MsgType::Query, 4, sleep);
        // The answers to Login, Begin and LockKey. Once they are read the lock is held, and only
        // the sleeping query is still open.
        for (int i = 0; i < 3; ++i)
            QVERIFY(errorText(sleeper.next()).isEmpty());
        // Gives the query time to be running in the engine; abort() then drops the connection at
        // once, without a goodbye.
        QTest::qWait(300);
        sleeper.socket().abort();
    }
    c->begin();
    // The same key as the sleeper's. This would block for up to ten minutes if the server left the
    // abandoned query running.
    c->lockKey(7);
    c->rollback();
}

void TestRemoteServer::protocolErrors_data() {
    QTest::addColumn<QString>("what");
    // The names are matched as text in protocolErrors(). One without a branch there is treated as
    // "unknown type", so a new row needs a branch too.
    for (const char* w : {"statement before login", "second login", "sequence gap", "repeat",
                          "unknown type", "garbage", "plain tcp", "cut frame"})
        QTest::newRow(w) << QString::fromLatin1(w);
}

// Each ends the session; the server goes on serving the others.
void TestRemoteServer::protocolErrors() {
    QFETCH(QString, what);
    // The login limit has to stay below the 5 s that closedWithin() allows, because a client that
    // sends half a frame and then nothing gives the server little else to act on.
    RemoteServerFixture fx(QStringLiteral("LoginTimeoutSeconds=2"));
    QUILLON_NEED_SERVER(fx);
    const bool tls = what != QLatin1String("plain tcp");
    RawClient raw(fx.port(), tls);
    // Hello comes unasked, before the client has sent anything. Without TLS there is no such
    // greeting to read.
    if (tls)
        QCOMPARE(raw.next().value(key::type).toInteger(), int(MsgType::Hello));
    if (what == QLatin1String("statement before login")) {
        QCborMap m;
        m.insert(QStringLiteral("sql"), QStringLiteral("SELECT 1"));
        // The sequence number is the right one, so only the missing login is at fault.
        raw.send(MsgType::Query, 1, m);
        QCOMPARE(errorText(raw.next()), kProtocolErrorText);
    } else if (what == QLatin1String("plain tcp")) {
        raw.socket().write("SELECT 1\r\n");
    } else if (what == QLatin1String("garbage")) {
        // The length is given because the data begins with a zero byte; taken as a C string it
        // would be empty.
        raw.sendBytes(QByteArray("\x00\x00\x00\x05\x00\xff\xff\xff\xff", 9));
    } else if (what == QLatin1String("cut frame")) {
        // The frame without its last three bytes: the server is left waiting for a rest that never
        // comes.
        raw.sendBytes(encodeFrame(QCborMap{{key::type, 2}, {key::seq, 1}}).chopped(3));
    } else {
        raw.login(fx.source(), fx.password());
        QCOMPARE(raw.next().value(key::type).toInteger(), int(MsgType::LoginOk));
        // The login used 1, so 2 is due next. The second login and the unknown type carry 2 and
        // are wrong in kind only; the pings with 3 and 1 are valid messages with a wrong number.
        if (what == QLatin1String("second login"))
            raw.login(fx.source(), fx.password(), 2);
        else if (what == QLatin1String("sequence gap"))
            raw.send(MsgType::Ping, 3);
        else if (what == QLatin1String("repeat"))
            raw.send(MsgType::Ping, 1);
        else
            raw.send(MsgType(99), 2);
        QCOMPARE(errorText(raw.next()), kProtocolErrorText);
    }
    // For plain TCP, garbage and the cut frame this is the only check on the session itself: no
    // error text is required, just the close.
    QVERIFY(raw.closedWithin(5000));
    QCOMPARE(fx.open()->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

// The failures below are counted per client address, so the number and order of the attempts
// matter: one more failed login before the loop would bring the throttle in early.
void TestRemoteServer::logins() {
    RemoteServerFixture fx(QStringLiteral("MaxSessions=3"));
    QUILLON_NEED_SERVER(fx);
    // Wrong source or password: one message, and the password never reaches the log.
    db::ConnectParams p = fx.params(fx.source(), QStringLiteral("错的密码"));
    QCOMPARE(failure([&] { db::openConnection(p); }), dataserver::kBadLoginText);
    p = fx.params(QStringLiteral("没有这个源"));
    QCOMPARE(failure([&] { db::openConnection(p); }), dataserver::kBadLoginText);
    p = fx.params(fx.source(), QStringLiteral("错的密码"));
    // With the wrong password and the unknown source above, these three make five failures, so an
    // unknown source counts like a wrong password.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(failure([&] { db::openConnection(p); }), dataserver::kBadLoginText);
    // The sixth is refused even with the right password; another address is served.
    QCOMPARE(failure([&] { fx.open(); }), dataserver::kThrottledText);
    p = fx.params();
    p.bindAddress = QStringLiteral("127.0.0.2");
    auto elsewhere = db::openConnection(p);
    QCOMPARE(elsewhere->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    const QString log = fx.log();
    QVERIFY(log.contains(QStringLiteral("登录 ") + fx.source()));
    QVERIFY(log.contains(QStringLiteral("127.0.0.2")));
    // Both passwords are looked for, the wrong one and the right one.
    QVERIFY(!log.contains(QStringLiteral("错的密码")) && !log.contains(fx.password()));
    // Past the limit of sessions.
    auto second = db::openConnection(p);
    // With `elsewhere` and `second` this fills the three sessions, so the next login is refused
    // for lack of room. The failed logins before took up no place.
    auto third = db::openConnection(p);
    QCOMPARE(failure([&] { db::openConnection(p); }), dataserver::kFullText);
    third.reset();
    // The server needs a moment to notice the closed connection and free its place.
    QTest::qWait(300);
    QVERIFY(db::openConnection(p));
}

// The server killed inside a transaction, and between the engine's commit and the answer.
void TestRemoteServer::lostServer() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    // This one connection object is kept through both losses of the server; the reads after each
    // restart show that it connects again by itself.
    auto c = fx.open();
    c->exec(QStringLiteral("CREATE TABLE K (N INT)"));
    c->exec(QStringLiteral("INSERT INTO K VALUES (1)"));
    c->begin();
    c->exec(QStringLiteral("INSERT INTO K VALUES (2)"));
    fx.kill();
    // The first call after the kill reports the loss instead of reconnecting: row 2 is gone with
    // the transaction, and storing row 3 alone would split it.
    QVERIFY(failure([&] {
                c->exec(QStringLiteral("INSERT INTO K VALUES (3)"));
            }).startsWith(kLostText));
    QVERIFY(fx.start());
    // In the transaction every call fails until it is rolled back.
    QVERIFY(failure([&] { c->scalar(QStringLiteral("SELECT 1")); }).startsWith(kLostText));
    // Ends the transaction on the desktop's side, and only then may the connection be renewed. The
    // count is 1: row 1 was committed, 2 was rolled back and 3 was never run.
    c->rollback();
    QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM K")).toInt(), 1);
    // The answer of a commit lost: the row is there, the desktop is told it is unconfirmed.
    QFile(fx.home() + QStringLiteral("/die-after-commit")).open(QIODevice::WriteOnly);
    c->begin();
    c->exec(QStringLiteral("INSERT INTO K VALUES (5)"));
    // The ending tells the caller that the outcome is unknown. Simply repeating the work could
    // store it twice, as row 5 is in fact there.
    const QString why = failure([&] { c->commit(); });
    QVERIFY2(why.startsWith(kLostText) && why.endsWith(kUnconfirmedText), qPrintable(why));
    // Taken away before the restart, so the new server does not find it.
    QFile::remove(fx.home() + QStringLiteral("/die-after-commit"));
    fx.waitForExit(5000);
    QVERIFY(fx.start());
    // No rollback() this time: a commit that failed has already closed the transaction for the
    // desktop.
    QCOMPARE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM K WHERE N = 5")).toInt(), 1);
}

void TestRemoteServer::pins() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    const db::ConnectParams p = fx.params();
    // Made before the first connection, so the later look at pinned() must see a pin written by
    // someone else in the meantime.
    KnownServers known(p.knownServersFile);
    const QString key = RemoteConnection::pinKey(p);
    QVERIFY(known.pinned(key).isEmpty());
    {
        RemoteConnection first(p);  // first use: pinned
        QCOMPARE(first.serverFingerprint(), fx.fingerprint());
    }
    QCOMPARE(known.pinned(key), fx.fingerprint());
    // In QFileDevice's flags 0x0077 covers read, write and execute for group and others; none may
    // be set, so only the owner can read the pins.
    QCOMPARE(QFile::permissions(p.knownServersFile) & 0x0077, QFileDevice::Permissions());
    // Kept over a restart.
    const QString before = fx.fingerprint();
    QVERIFY(fx.start());
    QCOMPARE(fx.fingerprint(), before);
    QVERIFY(RemoteConnection(p).serverFingerprint() == before);
    // A new key: refused before the password leaves, so no login is logged.
    QFile::remove(fx.serverFolder() + QStringLiteral("/server.key"));
    // With key and certificate both gone the server makes a new pair at its start, which changes
    // the fingerprint.
    QFile::remove(fx.serverFolder() + QStringLiteral("/server.crt"));
    QVERIFY(fx.start());
    QVERIFY(fx.fingerprint() != before);
    // The trailing space matches the login entries as the log writes them. The count is taken
    // after the restart, so only the refused attempt lies between it and the second count.
    const int logins = int(fx.log().count(QStringLiteral("登录 ")));
    // Caught here rather than through failure(), because the two fingerprints are needed and not
    // just the message.
    try {
        RemoteConnection changed(p);
        QFAIL("a changed certificate was accepted");
    } catch (const CertificateChanged& e) {
        QCOMPARE(e.pinned(), before);
        QCOMPARE(e.offered(), fx.fingerprint());
    }
    QCOMPARE(int(fx.log().count(QStringLiteral("登录 "))), logins);
    // Trusted again once the user re-pins it.
    known.pin(key, fx.fingerprint());
    QCOMPARE(RemoteConnection(p).scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

void TestRemoteServer::oneNameTwice() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    const QString name = fx.source() + QStringLiteral("丙");
    QStringList outcomes;
    std::mutex m;
    // The mutex is taken only after createSource() has returned, so it guards the list without
    // putting the two creations in turn.
    auto make = [&] {
        const QString why = failure([&] { fx.createSource(name, QStringLiteral("pw")); });
        std::lock_guard g(m);
        outcomes << why;
    };
    std::thread a(make), b(make);
    a.join();
    b.join();
    // Either thread may win. After sorting, the winner's empty string always comes first.
    outcomes.sort();
    QCOMPARE(outcomes, (QStringList{QString(), dataserver::kSourceExistsText}));
    QCOMPARE(db::openConnection(fx.params(name, QStringLiteral("pw")))
                 ->scalar(QStringLiteral("SELECT COUNT(*) FROM CONF"))
                 .toInt(),
             1);
    // Removal is refused while a desktop is on the source; afterwards its password opens
    // nothing (the database stays, as a removed account set's does).
    dataserver::ServerSettings settings;
    QString error;
    // Works on the running server's own folder from this process, so the removal below must also
    // take effect for the server, as the refused login at the end shows.
    dataserver::ServerSettings::load(fx.serverFolder(), &settings, &error);
    dataserver::DataSources sources(settings);
    // The callback tells remove() whether the source is in use: true here makes it refuse and
    // leave the source listed, false below lets the removal through.
    QVERIFY(!failure([&] { sources.remove(name, [](const QString&) { return true; }); }).isEmpty());
    QVERIFY(sources.find(name));
    sources.remove(name, [](const QString&) { return false; });
    QVERIFY(!sources.find(name));
    QCOMPARE(failure([&] { db::openConnection(fx.params(name, QStringLiteral("pw"))); }),
             dataserver::kBadLoginText);
    // "MASTER" is never a source.
    QCOMPARE(failure([&] { fx.createSource(QStringLiteral("master"), QStringLiteral("pw")); }),
             dataserver::kSourceExistsText);
}

void TestRemoteServer::quitDuringTransaction() {
    RemoteServerFixture fx(QStringLiteral("QuitGraceSeconds=2"));
    QUILLON_NEED_SERVER(fx);
    auto c = fx.open();
    c->exec(QStringLiteral("CREATE TABLE Q (N INT)"));
    // A session outside any transaction, kept open to the end: it must not hold up the server's
    // exit.
    auto idle = fx.open();
    c->begin();
    c->exec(QStringLiteral("INSERT INTO Q VALUES (1)"));
    fx.terminate();
    QTest::qWait(500);
    // Logins are refused (the listening socket is closed), the open transaction goes on.
    QVERIFY(!failure([&] { fx.open(); }).isEmpty());
    // About half a second into the two seconds of grace, so the open transaction still accepts
    // work.
    c->exec(QStringLiteral("INSERT INTO Q VALUES (2)"));
    // The transaction is never committed in time, so the server leaves when the grace runs out;
    // both inserts are undone and the count after the restart is 0.
    QVERIFY(fx.waitForExit(10000));
    QVERIFY(failure([&] { c->commit(); }).startsWith(kLostText));
    QVERIFY(fx.start());
    QCOMPARE(fx.open()->scalar(QStringLiteral("SELECT COUNT(*) FROM Q")).toInt(), 0);
    QVERIFY(fx.log().contains(QStringLiteral("停止")));
}

// The updater asks the programs of its folder to quit: the server agrees, lets the open
// transaction run out its grace, rolls it back and ends.
void TestRemoteServer::updaterStopsServer() {
    RemoteServerFixture fx(QStringLiteral("QuitGraceSeconds=1"));
    QUILLON_NEED_SERVER(fx);
    auto c = fx.open();
    c->begin();
    // Left uncommitted on purpose: the last check reads CONF to see that the change was rolled
    // back.
    c->exec(QStringLiteral("UPDATE CONF SET Configured = 'x'"));
    {
        // The lock lasts until the end of this block. That is why start() fails inside it and
        // succeeds after it.
        UpdateLock lock(fx.programFolder());
        QVERIFY(lock.acquire());
        // An empty list means that no program declined to quit. lockPrograms() then waits, up to
        // 15 s, which leaves room for the server's second of grace.
        QCOMPARE(lock.requestQuit(), QStringList());
        QVERIFY(lock.lockPrograms(15000));
        QVERIFY(fx.waitForExit(5000));
        // While the update runs, the server does not start.
        QVERIFY(!fx.start());
    }
    QVERIFY(failure([&] { c->commit(); }).startsWith(kLostText));
    QVERIFY(fx.start());
    QVERIFY(fx.open()->scalar(QStringLiteral("SELECT Configured FROM CONF")).toString() !=
            QStringLiteral("x"));
}

QUILLON_TEST(TestRemoteServer);

#include "tst_remoteserver.moc"
