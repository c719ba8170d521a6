// Files of a source on the data server: names, pictures, cut transfers, the server's computer.
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include "dataserver/datasources.h"
#include "dataserver/sourcefiles.h"
#include "masterdata/stylepictures.h"
#include "masterdata/stylestore.h"
#include "platform/remote/remoteconnection.h"
#include "shell/remotefiles.h"
#include "support/remoteserverfixture.h"
#include "support/testregistry.h"

using namespace quillon;
using namespace quillon::remote;
using quillon::test::RemoteServerFixture;

namespace {

QString failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString writePng(const QString& path, int side = 8) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.save(path);
    return path;
}

// Every file under a folder, hidden ones too.
QStringList filesUnder(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

dataserver::SourceFiles filesOf(const RemoteServerFixture& fx) {
    dataserver::ServerSettings s;
    QString error;
    dataserver::ServerSettings::load(fx.serverFolder(), &s, &error);
    return dataserver::SourceFiles(s, dataserver::DataSources(s).find(fx.source())->code);
}

RemoteConnection& session(std::unique_ptr<db::Connection>& c) {
    return dynamic_cast<RemoteConnection&>(*c);
}

// A desktop's file transfer, each transfer on a session of its own as the data module's.
RemoteFiles desktopFiles(const db::ConnectParams& p) {
    return RemoteFiles([p] { return db::openConnection(p); });
}

}  // namespace

class TestFiles : public QObject {
    Q_OBJECT
    // One server for the rows of a table; the other tests start their own.
    std::unique_ptr<RemoteServerFixture> shared_;
    RemoteServerFixture& shared() {
        if (!shared_)
            shared_ = std::make_unique<RemoteServerFixture>();
        return *shared_;
    }

private slots:
    void cleanupTestCase() { shared_.reset(); }
    void badNames_data();
    void badNames();
    void pictures_data();
    void pictures();
    void cutUpload();
    void serverComputerOnly();
    void pictureOnTwoDesktops();
};

void TestFiles::badNames_data() {
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"../x", "款号图片/../../x", "/etc/passwd", "款号图片/5.exe", "x", "Backup/../Update.zip",
          "Backup/nobody.bak", "incoming/.hidden", "incoming/a/b", "Update.zip/../x", ""})
        QTest::newRow(name) << QString::fromUtf8(name);
}

// Neither way does a name of another form reach a file; nothing is written.
void TestFiles::badNames() {
    QFETCH(QString, name);
    RemoteServerFixture& fx = shared();
    QUILLON_NEED_SERVER(fx);
    auto c = fx.open();
    QTemporaryDir local;
    const QString payload = writeFile(local.filePath(QStringLiteral("p")), "payload");
    QFile in(payload);
    in.open(QIODevice::ReadOnly);
    QCOMPARE(failure([&] { session(c).upload(name, in, in.size()); }),
             dataserver::kBadFileNameText);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(failure([&] { session(c).download(name, out); }), dataserver::kBadFileNameText);
    QVERIFY(out.data().isEmpty());
    QCOMPARE(filesUnder(fx.serverFolder() + QStringLiteral("/files")), QStringList());
    // The session goes on.
    QCOMPARE(c->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

void TestFiles::pictures_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no image") << QByteArray("not a picture at all") << "无法读取图片文件";
    QTest::newRow("11 MB") << QByteArray(11 * 1024 * 1024, 'x') << "图片文件不能大于10MB";
    QTest::newRow("empty") << QByteArray() << "图片文件是空的";
}

// The server checks a picture when it arrives; a refused one leaves no file.
void TestFiles::pictures() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    RemoteServerFixture& fx = shared();
    QUILLON_NEED_SERVER(fx);
    QTemporaryDir local;
    RemoteFiles files = desktopFiles(fx.params());
    const QString bad = writeFile(local.filePath(QStringLiteral("bad.jpg")), bytes);
    QCOMPARE(failure([&] { files.upload(bad, QStringLiteral("款号图片/7.jpg")); }), refusal);
    QCOMPARE(filesUnder(filesOf(fx).folder()), QStringList());
    if (QByteArrayView(QTest::currentDataTag()) != "no image")
        return;
    // A picture goes and comes back whole; a download that fails leaves the old file alone.
    const QString good = writePng(local.filePath(QStringLiteral("good.png")));
    files.upload(good, QStringLiteral("款号图片/7.png"));
    const QString back = local.filePath(QStringLiteral("back.png"));
    files.download(QStringLiteral("款号图片/7.png"), back);
    QCOMPARE(readFile(back), readFile(good));
    writeFile(back, "old");
    QVERIFY(!failure([&] { files.download(QStringLiteral("款号图片/8.png"), back); }).isEmpty());
    QCOMPARE(readFile(back), QByteArray("old"));
    QVERIFY(!QFile::exists(back + QStringLiteral(".part")));
    QFile::remove(filesOf(fx).folder() + QStringLiteral("/款号图片/7.png"));
}

// An upload cut off in the middle leaves no file, whole or part, on the server.
void TestFiles::cutUpload() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    {
        auto c = fx.open();
        RemoteConnection& s = session(c);
        // Claims more than it sends: the stream is cut by closing the session.
        QByteArray half(3 * kChunkBytes, 'b');
        QBuffer in(&half);
        in.open(QIODevice::ReadOnly);
        struct Cut {};
        try {
            s.upload(QStringLiteral("incoming/big.bak"), in, 8 * kChunkBytes,
                     [&](qint64 done, qint64) {
                         if (done >= 2 * kChunkBytes)
                             throw Cut{};
                     });
            QFAIL("the upload was not cut");
        } catch (const Cut&) {
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(fx.log().contains(QStringLiteral("文件没有传完")), 10000);
    QCOMPARE(filesUnder(filesOf(fx).folder()), QStringList());
    // A registered backup is fetched; another source's is not.
    auto c = fx.open();
    const dataserver::SourceFiles files = filesOf(fx);
    QDir().mkpath(files.backupFolder());
    writeFile(files.backupFolder() + QStringLiteral("/测试.bak"),
              QByteArray(3 * kChunkBytes + 5, 'k'));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(failure([&] { session(c).download(QStringLiteral("Backup/测试.bak"), out); }),
             dataserver::kBadFileNameText);
    c->exec(QStringLiteral("INSERT INTO BackupName (DBName, DDate, FileName) VALUES (?, ?, ?)"),
            {fx.source(), QDate(2026, 12, 1), QStringLiteral("测试.bak")});
    qint64 shown = 0;
    session(c).download(QStringLiteral("Backup/测试.bak"), out,
                        [&](qint64 done, qint64 total) { shown = total == done ? done : 0; });
    QCOMPARE(out.data().size(), 3 * kChunkBytes + 5);
    QCOMPARE(shown, 3 * kChunkBytes + 5);
}

// The program's package is placed only from the server's own computer; any desktop fetches it.
void TestFiles::serverComputerOnly() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    QTemporaryDir local;
    const QString zip = writeFile(local.filePath(QStringLiteral("Update.zip")), "PK-package");
    db::ConnectParams elsewhere = fx.params();
    elsewhere.bindAddress = QStringLiteral("127.0.0.2");
    elsewhere.computerName = QStringLiteral("desk-2");
    RemoteFiles other = desktopFiles(elsewhere);
    QCOMPARE(failure([&] { other.upload(zip, QStringLiteral("Update.zip")); }),
             dataserver::kServerComputerOnlyText);
    QVERIFY(!QFile::exists(filesOf(fx).folder() + QStringLiteral("/Update.zip")));
    desktopFiles(fx.params()).upload(zip, QStringLiteral("Update.zip"));
    other.download(QStringLiteral("Update.zip"), local.filePath(QStringLiteral("got.zip")));
    QCOMPARE(readFile(local.filePath(QStringLiteral("got.zip"))), QByteArray("PK-package"));
}

// A style saved with a picture on one desktop shows that picture on another.
void TestFiles::pictureOnTwoDesktops() {
    RemoteServerFixture fx;
    QUILLON_NEED_SERVER(fx);
    QTemporaryDir deskA, deskB;
    RemoteFiles filesA = desktopFiles(fx.params());
    db::ConnectParams pb = fx.params();
    pb.bindAddress = QStringLiteral("127.0.0.2");
    RemoteFiles filesB = desktopFiles(pb);
    auto a = fx.open();
    StylePictures picturesA(deskA.filePath(QStringLiteral("pics")), &filesA);
    StyleDraft d;
    d.name = QStringLiteral("K100");
    ProcessRow row;
    row.no = QStringLiteral("1");
    row.name = QStringLiteral("上领");
    row.rates = {QStringLiteral("0.5"), {}, {}};
    d.grid.setRows({row});
    d.picture = StyleDraft::Picture::Pick;
    d.pickedFile = writePng(deskA.filePath(QStringLiteral("shot.png")), 64);
    const SaveContext ctx{
        QDate(2026, 12, 1), LogAuthor{QStringLiteral("管理员"), QStringLiteral("A")},
        QStringLiteral("新增款号"), QStringLiteral("XZKH"), QStringLiteral("[件]")};
    QVERIFY(StyleStore(*a, &picturesA).saveNew(d, ctx).done());

    auto b = db::openConnection(pb);
    StylePictures picturesB(deskB.filePath(QStringLiteral("pics")), &filesB);
    const std::optional<LoadedStyle> s = StyleStore(*b, &picturesB).load(QStringLiteral("K100"));
    QVERIFY(s && s->hasPictureRow);
    const QString shown = picturesB.fetch(s->pictureFile);
    QVERIFY(shown.startsWith(deskB.path()));
    QCOMPARE(readFile(shown), readFile(d.pickedFile));
    // Gone from the server: no picture, though an older copy is on this desktop.
    QFile::remove(filesOf(fx).folder() + QStringLiteral("/款号图片/") + s->pictureFile);
    QCOMPARE(picturesB.fetch(s->pictureFile), QString());
    // A failed upload fails the save: no row is written.
    RemoteFiles refused([&] { return db::openConnection(fx.params({}, QStringLiteral("错"))); });
    StylePictures picturesC(deskA.filePath(QStringLiteral("pics")), &refused);
    d.name = QStringLiteral("K200");
    const StyleOutcome out = StyleStore(*a, &picturesC).saveNew(d, ctx);
    QVERIFY2(out.message.startsWith(QStringLiteral("图片上传不成功")), qPrintable(out.message));
    QCOMPARE(
        a->scalar(QStringLiteral("SELECT COUNT(*) FROM KuanHaoPic WHERE KuanHao = 'K200'")).toInt(),
        0);
}

QUILLON_TEST(TestFiles);

#include "tst_files.moc"
