// The frame reader and the message decoder: what a server or a desktop reads from outside.
#include <zlib.h>

#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>

#include "dataserver/dataserver.h"
#include "platform/remote/wire.h"
#include "support/testregistry.h"

using namespace quillon;
using namespace quillon::remote;

namespace {

// A frame is a 4-byte big-endian length, a flag byte and the payload. The length counts the flag
// as well: a payload of 5 bytes gives length 6 and a frame of 10 bytes. Flag 0 is used here for
// plain payloads and 1 for deflated ones.
QByteArray frameOf(const QByteArray& payload, char flag = 0) {
    QByteArray f(5, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size() + 1), f.data());
    f[4] = flag;
    return f + payload;
}

// compressBound gives the worst case, compress2 then puts the true size in its place and the
// buffer is cut to it. Unlike qCompress, this puts no size before the zlib data.
QByteArray deflate(const QByteArray& data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 9);
    out.resize(qsizetype(size));
    return out;
}

QCborMap message(MsgType type, qint64 seq) {
    QCborMap m;
    m.insert(key::type, int(type));
    m.insert(key::seq, seq);
    return m;
}

// Seeds of the fuzz target: frames as the two ends write them.
void record(const QString& name, const QByteArray& frame) {
    // Without this variable the tests only test; with it, the frames they build are also written
    // to the folder, one file per name, replacing an earlier one.
    const QString dir = qEnvironmentVariable("QUILLON_RECORD_REMOTE_CORPUS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly))
        f.write(frame);
}

}  // namespace

class TestWire : public QObject {
    Q_OBJECT
private slots:
    void valuesRoundTrip();
    void fileFrames();
    void badFrames_data();
    void badFrames();
    void framesAcrossReads();
    void transactionControl_data();
    void transactionControl();
};

// Every value a direct connection gives comes back with its type, NULL kept with its type.
void TestWire::valuesRoundTrip() {
    // A QVariant made from a type alone is null yet keeps the type, while in Qt 6 one that holds
    // QString() is not null, so NULL text and empty text have to come back apart. The long decimal
    // stays text because a double cannot hold its 18 digits. The other hard cases are a character
    // outside the basic plane, a zero byte inside the bytes and both ends of the 64-bit range.
    const QVariantList values = {QVariant(QMetaType::fromType<qlonglong>()),
                                 QVariant(QMetaType::fromType<QString>()),
                                 QVariant(QMetaType::fromType<QDate>()),
                                 QVariant(QMetaType::fromType<QByteArray>()),
                                 QVariant(std::numeric_limits<qint64>::min()),
                                 QVariant(std::numeric_limits<qint64>::max()),
                                 QVariant(int(-7)),
                                 QVariant(QString()),
                                 QVariant(QStringLiteral("12345678901234.5678")),
                                 QVariant(QStringLiteral("褙𠀀")),
                                 QVariant(QByteArray("a\0b", 3)),
                                 QVariant(true),
                                 QVariant(2.5),
                                 QVariant(QDate(2026, 2, 28)),
                                 QVariant(QTime(23, 59, 58, 120)),
                                 QVariant(QDateTime(QDate(2026, 12, 31), QTime(8, 0, 1)))};
    QStringList columns;
    QList<QVariantList> data;
    for (int i = 0; i < values.size(); ++i)
        columns << QStringLiteral("c%1").arg(i);
    data << values;
    QVariantList second = values;
    // Columns 0 and 5 swap roles between the rows: one goes from NULL to a number, the other from
    // a number to NULL. A decoder that settled a column's type or nullness from the first row
    // would fail here.
    second[0] = QVariant(qlonglong(5));
    second[5] = QVariant(QMetaType::fromType<qlonglong>());
    data << second;
    QList<QCborMap> pieces;
    encodeRows(db::Rows(columns, data), [&](QCborMap& piece) { pieces << piece; });
    QCOMPARE(pieces.size(), 1);
    QCborMap m = pieces.first();
    // encodeRows leaves the type and the sequence to its caller. They are added before the
    // framing, since the reader refuses a message without a sequence.
    m.insert(key::type, int(MsgType::Rows));
    m.insert(key::seq, 3);
    const QByteArray frame = encodeFrame(m);
    record(QStringLiteral("rows"), frame);
    FrameReader reader;
    reader.feed(frame);
    QCborMap back;
    QString error;
    QCOMPARE(reader.next(&back, &error), FrameReader::Status::Frame);
    QStringList gotColumns;
    QList<QVariantList> got;
    QVERIFY2(appendRows(back, &gotColumns, &got, &error), qPrintable(error));
    QCOMPARE(gotColumns, columns);
    QCOMPARE(got.size(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < values.size(); ++c) {
            const QVariant& want = data.at(r).at(c);
            const QVariant& have = got.at(r).at(c);
            // Two NULLs are compared by type and nullness alone; only real values are compared for
            // equality.
            QVERIFY2(have.metaType() == want.metaType() && have.isNull() == want.isNull() &&
                         (want.isNull() || have == want),
                     qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(c)));
        }
    // A date or time that is not valid is a NULL of its type, as the direct connections store it.
    for (const QVariant& invalid : {QVariant(QDate()), QVariant(QTime()), QVariant(QDateTime())}) {
        QVariant v;
        QVERIFY(decodeParam(encodeParam(invalid), &v));
        QVERIFY(v.metaType() == invalid.metaType() && v.isNull());
    }
}

// A file's pieces are read back as written, the whole size with the first.
void TestWire::fileFrames() {
    const QByteArray data(kChunkBytes, 'q');
    FrameReader reader;
    // The declared total is three chunks although one chunk and an empty closing piece follow. The
    // reader hands over frames one by one and does not add the pieces up; that is left to whoever
    // collects them.
    reader.feed(encodeFileFrame(7, data, true, 3 * kChunkBytes));
    reader.feed(encodeFileFrame(7, QByteArrayView(), false));
    QCborMap m;
    QString error;
    QVERIFY2(reader.next(&m, &error) == FrameReader::Status::Frame, qPrintable(error));
    QCOMPARE(m.value(key::type).toInteger(), int(MsgType::FileData));
    QCOMPARE(m.value(key::seq).toInteger(), 7);
    QCOMPARE(m.value(QStringLiteral("data")).toByteArray(), data);
    QCOMPARE(m.value(QStringLiteral("size")).toInteger(), 3 * kChunkBytes);
    QVERIFY(m.value(QStringLiteral("more")).toBool());
    // The same map is passed again. That "size" is gone afterwards shows that next replaces the
    // map's contents and does not merge the new frame into the old one.
    QCOMPARE(reader.next(&m, &error), FrameReader::Status::Frame);
    QVERIFY(m.value(QStringLiteral("data")).toByteArray().isEmpty());
    QVERIFY(!m.value(QStringLiteral("more")).toBool() && !m.contains(QStringLiteral("size")));
}

void TestWire::badFrames_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("needMore");  // cut short: waits for the rest, reads nothing
    QByteArray over(5, 0);
    // Only the 5 header bytes are fed, so the reader has to refuse on the length alone and not
    // wait for the rest. As the length counts the flag byte, this announces a payload of
    // kMaxFrameBytes + 1.
    qToBigEndian(quint32(kMaxFrameBytes + 2), over.data());
    QTest::newRow("cut short") << encodeFrame(message(MsgType::Ping, 1)).chopped(2) << true;
    QTest::newRow("length over the cap") << over << false;
    // A run of one letter deflates to roughly a thousandth of its size, so the length in the
    // header looks harmless and the cap has to be kept while inflating.
    QTest::newRow("inflates past the cap")
        << frameOf(deflate(QByteArray(kMaxInflatedBytes + 1024, 'x')), 1) << false;
    // The first two bytes are a regular zlib header, so the failure comes from the data behind it.
    QTest::newRow("zlib garbage") << frameOf(QByteArray("\x78\x9cgarbage!"), 1) << false;
    // The payload is a good Ping; the flag is the one thing wrong with it.
    QTest::newRow("unknown flag") << frameOf(QCborValue(message(MsgType::Ping, 1)).toCbor(), 7)
                                  << false;
    QByteArray nested;
    for (int i = 0; i < 1000; ++i)
        nested += char(0x81);  // an array of one element, 1,000 deep
    // The innermost integer completes the arrays, so the CBOR is well formed however deep it goes.
    // The three bytes put before it open a map of one pair with the key "v".
    nested += char(0x01);
    QTest::newRow("nested 1,000 deep") << frameOf(QByteArray("\xa1\x61v", 3) + nested) << false;
    // A map whose text claims 1 GiB.
    QTest::newRow("string longer than its frame")
        << frameOf(QByteArray("\xa1\x61t\x7a\x40\x00\x00\x00"
                              "abc",
                              11))
        << false;
    QTest::newRow("not a map") << frameOf(QCborValue(QCborArray{1, 2}).toCbor()) << false;
    QTest::newRow("no sequence") << frameOf(QCborValue(QCborMap{{key::type, 10}}).toCbor())
                                 << false;
    // Byte c1 is CBOR tag 1, here around the integer 1: valid CBOR, but not a kind of value the
    // messages carry.
    QTest::newRow("tagged value") << frameOf(QByteArray("\xa1\x61t\xc1\x01", 5)) << false;
}

// Each is refused by the reader (the session then ends), never read as a message.
void TestWire::badFrames() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, needMore);
    FrameReader reader;
    reader.feed(bytes);
    QCborMap m;
    QString error;
    QCOMPARE(reader.next(&m, &error),
             needMore ? FrameReader::Status::NeedMore : FrameReader::Status::Error);
}

// Frames split anywhere and glued together come out whole, in order; big ones deflated.
void TestWire::framesAcrossReads() {
    QCborMap big = message(MsgType::Exec, 2);
    big.insert(QStringLiteral("sql"), QString(100000, QLatin1Char('a')));
    const QByteArray bigFrame = encodeFrame(big);
    QVERIFY(bigFrame.size() < 10000);  // deflated
    record(QStringLiteral("deflated"), bigFrame);
    QCborMap login = message(MsgType::Login, 1);
    login.insert(QStringLiteral("source"), QStringLiteral("测试厂"));
    record(QStringLiteral("login"), encodeFrame(login));
    const QByteArray stream =
        encodeFrame(login) + bigFrame + encodeFrame(message(MsgType::Ping, 3));
    FrameReader reader;
    QList<qint64> seqs;
    // Pieces of 7 bytes cut headers and payloads at shifting places, and one piece can hold the
    // end of a frame and the start of the next.
    for (qsizetype i = 0; i < stream.size(); i += 7) {
        reader.feed(stream.mid(i, 7));
        QCborMap m;
        QString error;
        FrameReader::Status s;
        // One feed may complete more than one frame, so the reader is emptied after it. It must
        // then ask for more, also after the last piece, when nothing is left over; an error at any
        // step would fail the test.
        while ((s = reader.next(&m, &error)) == FrameReader::Status::Frame)
            seqs << m.value(key::seq).toInteger();
        QCOMPARE(s, FrameReader::Status::NeedMore);
    }
    QCOMPARE(seqs, (QList<qint64>{1, 2, 3}));
}

void TestWire::transactionControl_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("refused");
    // Case, leading blanks and leading comments make no difference. END and ABORT are PostgreSQL's
    // other words for COMMIT and ROLLBACK, and PREPARE TRANSACTION also takes the transaction away
    // from its session.
    for (const char* s :
         {"BEGIN", "begin work", "START TRANSACTION", "COMMIT", " /* x */ commit", "-- c\nEND",
          "ROLLBACK", "ROLLBACK WORK", "ABORT", "PREPARE TRANSACTION 'x'", "COMMIT PREPARED 'x'"})
        QTest::newRow(s) << QString::fromLatin1(s) << true;
    // These leave the transaction open. ROLLBACK TO goes back to a savepoint only, with or without
    // the word TRANSACTION between, and PREPARE with a name and AS makes a prepared statement. A
    // keyword inside a literal does not count.
    for (const char* s :
         {"ROLLBACK TO SAVEPOINT a", "rollback to a", "ROLLBACK TRANSACTION TO a", "SAVEPOINT a",
          "SELECT 'COMMIT'", "UPDATE CONF SET Configured = ''", "PREPARE p AS SELECT 1"})
        QTest::newRow(s) << QString::fromLatin1(s) << false;
}

void TestWire::transactionControl() {
    QFETCH(QString, sql);
    QFETCH(bool, refused);
    QCOMPARE(dataserver::isTransactionControl(sql), refused);
}

QUILLON_TEST(TestWire);

#include "tst_wire.moc"
