#include <sys/stat.h>
#include <unistd.h>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "platform/core/apppaths.h"
#include "platform/core/gbk.h"
#include "shell/appstate.h"
#include "shell/commands.h"
#include "shell/connectini.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

QByteArray scramble(const QByteArray& t) {
    return ScrambleText(t, kScrambleMode, kScrambleKey, kScrambleRounds);
}
QByteArray unscramble(const QByteArray& t) {
    return ScrambleText(t, kUnscrambleMode, kScrambleKey, kScrambleRounds);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int fileMode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// A web server that answers every request with one fixed response (or never, when empty).
class FixedHttpServer : public QTcpServer {
public:
    explicit FixedHttpServer(QByteArray response) : response_(std::move(response)) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().isEmpty() && !response_.isEmpty()) {
                        s->write(response_);
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/ip").arg(serverPort()); }

    static QByteArray ok(const QByteArray& body) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    QByteArray response_;
};

}  // namespace

class ScrambleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("x");
        QTest::newRow("zero byte") << QByteArray(1, '\0');
        QTest::newRow("GBK password") << gbk::encode(QStringLiteral("密码:123 ="));
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QTest::newRow("every byte value") << all;
        QByteArray lengths;
        for (int i = 0; i < 1000; ++i)
            lengths.append(char(i * 37 + 11));
        QTest::newRow("long") << lengths;
    }
    void roundTrip() {
        QFETCH(QByteArray, text);
        // Every prefix, so that every count of fillers is crossed.
        for (int len = 0; len <= text.size(); len += (len < 80 ? 1 : 97)) {
            const QByteArray plain = text.left(len);
            const QByteArray s = scramble(plain);
            QVERIFY(s.size() >= 2 * len);
            for (char c : s)
                QVERIFY2(c >= '\'' && c <= 'w', s.constData());
            QCOMPARE(unscramble(s), plain);
        }
    }

    void details() {
        QCOMPARE(scramble({}), QByteArray());
        QCOMPARE(unscramble({}), QByteArray());
        QVERIFY(scramble("secret") != scramble("secreu"));
        QVERIFY(!scramble("secret").contains("secret"));
        QCOMPARE(ScrambleText("abc", QStringLiteral("other"), kScrambleKey, 2), QByteArray());

        // A pair that is not hexadecimal is skipped; the others keep their weights. The first
        // character is never a filler, so spoiling it spoils the first pair only.
        QByteArray s = scramble("hello world");
        s[0] = char(s[0] + 60);  // every hex digit plus 60 is no hex digit
        QCOMPARE(unscramble(s), QByteArray("ello world"));

        // The password as Connect.ini keeps it.
        const QString stored = scramblePassword(QStringLiteral("口令 pw"));
        QVERIFY(!stored.contains(QLatin1Char(' ')));
        QCOMPARE(unscramblePassword(stored), QStringLiteral("口令 pw"));
    }
};
QUILLON_TEST(ScrambleTest);

class IniFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The file is read in the encoding it has and written back in it: a firm name typed in
    // UTF-8 must switch its customer menus on just like one the original system wrote in GBK.
    void encodings_data() {
        QTest::addColumn<QByteArray>("before");  // null: no file yet
        QTest::addColumn<QByteArray>("after");   // once Title is set and the file saved
        QTest::addColumn<bool>("gbk");
        const QString firm = QStringLiteral("Zephor制衣厂");
        const QString title = QStringLiteral("新标题");
        const QByteArray bom("\xEF\xBB\xBF");
        auto text = [&](const char* eol, bool withTitle) {
            const QString e = QString::fromLatin1(eol);
            return QString(QStringLiteral("[ZIZ]") + e + QStringLiteral("CompanyName=") + firm + e +
                           (withTitle ? QString(QStringLiteral("Title=") + title + e) : QString()));
        };
        QTest::newRow("GBK from the original system")
            << gbk::encode(text("\r\n", false)) << gbk::encode(text("\r\n", true)) << true;
        QTest::newRow("UTF-8 typed on Linux")
            << text("\n", false).toUtf8() << text("\n", true).toUtf8() << false;
        QTest::newRow("UTF-8 with a BOM") << QByteArray(bom + text("\r\n", false).toUtf8())
                                          << QByteArray(bom + text("\r\n", true).toUtf8()) << false;
        QTest::newRow("mixed line ends")
            << (QStringLiteral("[ZIZ]\r\nCompanyName=") + firm + QStringLiteral("\n")).toUtf8()
            << text("\r\n", true).toUtf8() << false;
        // Notepad's "Unicode": the server name must not read as empty (the desktop would
        // silently use its own database).
        const auto utf16 = [](const QString& t, QStringEncoder::Encoding e) {
            return QByteArray(QStringEncoder(e, QStringEncoder::Flag::WriteBom).encode(t));
        };
        QTest::newRow("UTF-16 LE with a BOM")
            << utf16(text("\r\n", false), QStringEncoder::Utf16LE)
            << utf16(text("\r\n", true), QStringEncoder::Utf16LE) << false;
        QTest::newRow("UTF-16 BE with a BOM")
            << utf16(text("\r\n", false), QStringEncoder::Utf16BE)
            << utf16(text("\r\n", true), QStringEncoder::Utf16BE) << false;
        QTest::newRow("old Mac line ends")
            << (QStringLiteral("[ZIZ]\rCompanyName=") + firm + QStringLiteral("\r")).toUtf8()
            << text("\n", true).toUtf8() << false;
    }
    void encodings() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, gbk);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Connect.ini"));
        writeFile(path, before);
        IniFile ini(path);
        QCOMPARE(ini.encoding() == IniFile::Encoding::Gbk, gbk);
        const QString company = ini.value(QStringLiteral("ZIZ"), QStringLiteral("CompanyName"));
        QCOMPARE(company, QStringLiteral("Zephor制衣厂"));
        QVERIFY(companyMatches(company, QStringLiteral("Zephor制衣厂"), 12));
        ini.setValue(QStringLiteral("ZIZ"), QStringLiteral("Title"), QStringLiteral("新标题"));
        QVERIFY(ini.save());
        QCOMPARE(readFile(path), after);
    }

    void newFileIsUtf8() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Connect.ini"));
        IniFile ini(path);
        ini.setValue(QStringLiteral("ZIZ"), QStringLiteral("CompanyName"),
                     QStringLiteral("制衣厂"));
        QVERIFY(ini.save());
        QCOMPARE(readFile(path), QStringLiteral("[ZIZ]\nCompanyName=制衣厂\n").toUtf8());
    }

    void readWrite() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Connect.ini"));
        writeFile(path, gbk::encode(QStringLiteral(
                            "garbage before any section\r\n[ziz]\r\n ServerName = host1 \r\n"
                            "=no key\r\nnot a pair\r\n;Port=1\r\nTitle=工厂\r\n[Other]\r\n"
                            "ServerName=other\r\n")));
        IniFile ini(path);
        QCOMPARE(ini.value(QStringLiteral("ZIZ"), QStringLiteral("servername")),
                 QStringLiteral("host1"));
        QCOMPARE(ini.value(QStringLiteral("ZIZ"), QStringLiteral("Title")), QStringLiteral("工厂"));
        QCOMPARE(ini.value(QStringLiteral("ZIZ"), QStringLiteral("Port")), QString());
        QCOMPARE(ini.value(QStringLiteral("Other"), QStringLiteral("ServerName")),
                 QStringLiteral("other"));
        QCOMPARE(ini.value(QStringLiteral("Missing"), QStringLiteral("ServerName")), QString());

        QVERIFY(!ini.setValue(QStringLiteral("ZIZ"), QStringLiteral("ServerName"),
                              QStringLiteral("host1")));
        QVERIFY(ini.setValue(QStringLiteral("ZIZ"), QStringLiteral("Port"), QStringLiteral("211")));
        // A line break cannot forge a second key.
        ini.setValue(QStringLiteral("ZIZ"), QStringLiteral("Title"),
                     QStringLiteral("新\nServerName=evil"));
        QVERIFY(ini.save());
        QCOMPARE(fileMode(path), 0600);

        IniFile again(path);
        QCOMPARE(again.value(QStringLiteral("ZIZ"), QStringLiteral("ServerName")),
                 QStringLiteral("host1"));
        QCOMPARE(again.value(QStringLiteral("ZIZ"), QStringLiteral("Port")), QStringLiteral("211"));
        QCOMPARE(again.value(QStringLiteral("ZIZ"), QStringLiteral("Title")),
                 QStringLiteral("新 ServerName=evil"));
        QCOMPARE(again.value(QStringLiteral("Other"), QStringLiteral("ServerName")),
                 QStringLiteral("other"));
        const QString text = gbk::decode(readFile(path));
        QVERIFY(text.contains(QStringLiteral("garbage before any section")));
        QVERIFY(text.contains(QStringLiteral(";Port=1")));
    }

    // A GBK file whose only bytes that are not UTF-8 are replaced: what is left must not read
    // back as UTF-8 ("脙漏" is C3 A9 in GBK, and "é" in UTF-8).
    void gbkStaysReadableAfterEdit() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Connect.ini"));
        writeFile(path, gbk::encode(QStringLiteral("[ZIZ]\nTitle=脙漏\nServerName=啊\n")));
        IniFile ini(path);
        QCOMPARE(ini.encoding(), IniFile::Encoding::Gbk);
        ini.setValue(QStringLiteral("ZIZ"), QStringLiteral("ServerName"), QStringLiteral("h"));
        QVERIFY(ini.save());
        const QByteArray written = readFile(path);
        IniFile again(path);
        QCOMPARE(again.value(QStringLiteral("ZIZ"), QStringLiteral("Title")),
                 QStringLiteral("脙漏"));
        QCOMPARE(again.value(QStringLiteral("ZIZ"), QStringLiteral("ServerName")),
                 QStringLiteral("h"));
        QVERIFY(again.save());
        QCOMPARE(readFile(path), written);
    }

    void missingAndFailing() {
        QTemporaryDir dir;
        IniFile missing(dir.filePath(QStringLiteral("none.ini")));
        QCOMPARE(missing.value(QStringLiteral("ZIZ"), QStringLiteral("ServerName")), QString());
        missing.setValue(QStringLiteral("ZIZ"), QStringLiteral("ServerName"), QStringLiteral("h"));
        QVERIFY(missing.save());
        QCOMPARE(IniFile(missing.path()).value(QStringLiteral("ZIZ"), QStringLiteral("ServerName")),
                 QStringLiteral("h"));

        // A folder in the file's place, and a missing folder: the write fails and says so.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.ini")));
        IniFile taken(dir.filePath(QStringLiteral("taken.ini")));
        taken.setValue(QStringLiteral("ZIZ"), QStringLiteral("A"), QStringLiteral("1"));
        QVERIFY(!taken.save());
        IniFile nowhere(dir.filePath(QStringLiteral("no/such/folder/x.ini")));
        nowhere.setValue(QStringLiteral("ZIZ"), QStringLiteral("A"), QStringLiteral("1"));
        QVERIFY(!nowhere.save());

        // Bytes no encoding reads without loss are never written back as "?".
        for (const QByteArray& bytes : {QByteArray("[ZIZ]\nServerName=h\nTitle=\x81\x20\xFF\n"),
                                        QByteArray("\xFF\xFE[\0Z\0I\0Z\0]\0\n\0\x00\xDC\0", 17)}) {
            const QString odd = dir.filePath(QStringLiteral("odd.ini"));
            writeFile(odd, bytes);
            IniFile undecodable(odd);
            QVERIFY(undecodable.undecodable());
            undecodable.setValue(QStringLiteral("ZIZ"), QStringLiteral("Port"),
                                 QStringLiteral("1"));
            QVERIFY(!undecodable.save());
            QCOMPARE(readFile(odd), bytes);
        }

        // A file that cannot be read is left as it is, not replaced by one without its keys.
        const QString locked = dir.filePath(QStringLiteral("locked.ini"));
        writeFile(locked, "[ZIZ]\nServerName=keep\n");
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        IniFile unreadable(locked);
        unreadable.setValue(QStringLiteral("ZIZ"), QStringLiteral("Title"), QStringLiteral("x"));
        QVERIFY(!unreadable.save());
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readFile(locked), QByteArray("[ZIZ]\nServerName=keep\n"));
    }
};
QUILLON_TEST(IniFileTest);

class ConnectIniTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString ini() const { return paths::connectIniPath(); }
    QString key(const char* k) const {
        return IniFile(ini()).value(QStringLiteral("ZIZ"), QString::fromLatin1(k));
    }

private Q_SLOTS:
    void init() {
        paths::setProgramDir(dir_.path());
        QFile::remove(ini());
    }
    void cleanup() {
        paths::setProgramDir({});
        state().Conn = {};
        state().CurrentDBName.clear();
        state().CompanyName.clear();
    }

    void load() {
        writeFile(
            ini(),
            gbk::encode(QStringLiteral("[ZIZ]\nServerName=dbhost:5433\nDataSources=账套一\n"
                                       "UserName=sa\nPassWord=") +
                        scramblePassword(QStringLiteral("p@ss:词")) +
                        QStringLiteral("\nPort=211\nAccessDataBase=ab.mdb\nPDAddress=/mnt/pd.mdb\n"
                                       "DynamicIP=http://x/ip\nTitle=  \n"
                                       "CompanyName= Zephor制衣厂 \n")));
        LoadConnectIni();
        const ConnectionValues& c = state().Conn;
        QCOMPARE(c.DbServerName, QStringLiteral("dbhost:5433"));
        QCOMPARE(state().CurrentDBName, QStringLiteral("账套一"));
        QCOMPARE(c.DbUserName, QStringLiteral("sa"));
        QCOMPARE(c.DbPassword, QStringLiteral("p@ss:词"));
        QCOMPARE(c.DbServerPort, QStringLiteral("211"));
        QCOMPARE(c.LocalDbFileName, QStringLiteral("ab.mdb"));
        QCOMPARE(c.LocalDbPassword, QStringLiteral("ab.mdb"));  // shorter than nine: all of it
        QCOMPARE(c.CollectorDbPath, QStringLiteral("/mnt/pd.mdb"));
        QCOMPARE(c.DynamicIpUrl, QStringLiteral("http://x/ip"));
        QCOMPARE(state().CompanyName, QStringLiteral("Zephor制衣厂"));
        // A blank title is written for the next start; this start keeps an empty caption.
        QCOMPARE(c.AppTitle, QString());
        QCOMPARE(key("Title"), QStringLiteral("Quillon"));
        QCOMPARE(key("Procedure"), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QCOMPARE(fileMode(ini()), 0600);

        LoadConnectIni();
        QCOMPARE(state().Conn.AppTitle, QStringLiteral("Quillon"));

        // The program's own formats, for this process only.
        QCOMPARE(longDateText(QDate(2016, 2, 28)), QStringLiteral("2016-02-28 星期天"));
        QCOMPARE(longDateText(QDate(2016, 2, 29)), QStringLiteral("2016-02-29 星期一"));
        QCOMPARE(QLocale().amText(), QStringLiteral("上午"));
    }

    // A file no encoding reads is never rewritten at start: the user is told which file.
    void loadUndecodable() {
        const QByteArray bytes("[ZIZ]\r\nServerName=dbhost\r\nTitle=\x81\x20\xFF\r\n");
        writeFile(ini(), bytes);
        test::ScriptedUi ui;
        LoadConnectIni();
        QCOMPARE(state().Conn.DbServerName, QStringLiteral("dbhost"));
        QCOMPARE(readFile(ini()), bytes);
        QVERIFY2(ui.lastMessage().contains(ini()), qPrintable(ui.lastMessage()));
    }

    // Keys under a header without a name belong to no section, on every start: writing the
    // file back keeps the header, so they never slip into the section above.
    void namelessHeader_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("empty") << QByteArray("[]");
        QTest::newRow("blank") << QByteArray(" [  ] ");
    }
    void namelessHeader() {
        QFETCH(QByteArray, header);
        writeFile(ini(), "[ZIZ]\r\n" + header + "\r\nServerName=evil\r\n");
        for (int start = 1; start <= 3; ++start) {
            LoadConnectIni();
            QCOMPARE(state().Conn.DbServerName, QString());
            // Written back with the line ends it came with.
            QVERIFY(
                readFile(ini()).contains(QByteArray("\r\n" + header + "\r\nServerName=evil\r\n")));
        }
        QVERIFY(SaveConnectIni({{QStringLiteral("UserName"), QStringLiteral("floor")}}));
        LoadConnectIni();
        QCOMPARE(state().Conn.DbServerName, QString());
        QCOMPARE(state().Conn.DbUserName, QStringLiteral("floor"));
    }

    void loadMissingFile() {
        LoadConnectIni();
        QCOMPARE(state().Conn.DbServerName, QString());
        QCOMPARE(state().Conn.DbPassword, QString());
        QCOMPARE(key("Title"), QStringLiteral("Quillon"));
        QVERIFY(!key("Procedure").isEmpty());
    }

    void save() {
        writeFile(ini(), "[ZIZ]\nAccessDataBase=LocalData1234.mdb\nUpdatePath=http://u\n");
        QVERIFY(SaveConnectIni({{QStringLiteral("ServerName"), QStringLiteral("10.0.0.2")},
                                {QStringLiteral("UserName"), QStringLiteral("floor")},
                                {QStringLiteral("PassWord"), QStringLiteral("clear-text-pw")}}));
        QVERIFY(!readFile(ini()).contains("clear-text-pw"));
        QCOMPARE(fileMode(ini()), 0600);
        LoadConnectIni();
        QCOMPARE(state().Conn.DbServerName, QStringLiteral("10.0.0.2"));
        QCOMPARE(state().Conn.DbPassword, QStringLiteral("clear-text-pw"));
        QCOMPARE(state().Conn.LocalDbPassword, QStringLiteral("LocalData"));
        QCOMPARE(key("UpdatePath"), QStringLiteral("http://u"));

        paths::setProgramDir(dir_.filePath(QStringLiteral("missing-folder")));
        QVERIFY(!SaveConnectIni({{QStringLiteral("ServerName"), QStringLiteral("x")}}));
    }

    void acceptedAddress_data() {
        QTest::addColumn<QString>("fetched");
        QTest::addColumn<QString>("accepted");
        QTest::newRow("IPv4") << "192.168.1.5"
                              << "192.168.1.5";
        QTest::newRow("host and port") << "db.example.com:5433"
                                       << "db.example.com:5433";
        QTest::newRow("line break around") << " server1\r\n"
                                           << "server1";
        QTest::newRow("IPv6") << "[::1]:5432"
                              << "[::1]:5432";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("error page") << "<html><body>502</body></html>"
                                    << "";
        QTest::newRow("port out of range") << "host:99999"
                                           << "";
        QTest::newRow("blank inside") << "a b"
                                      << "";
        QTest::newRow("connection options") << "host;user=x"
                                            << "";
    }
    void acceptedAddress() {
        QFETCH(QString, fetched);
        QFETCH(QString, accepted);
        QCOMPARE(acceptedServerAddress(fetched), accepted);
    }

    void httpGet() {
        FixedHttpServer good(FixedHttpServer::ok("10.0.0.7:5432\n"));
        QCOMPARE(HttpGetText(good.url()), QStringLiteral("10.0.0.7:5432\n"));

        FixedHttpServer missing(
            "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
        QCOMPARE(HttpGetText(missing.url()), QString());
        FixedHttpServer huge(FixedHttpServer::ok(QByteArray(70 * 1024, 'a')));
        QCOMPARE(HttpGetText(huge.url()), QString());
        FixedHttpServer silent{QByteArray()};
        QElapsedTimer t;
        t.start();
        QCOMPARE(HttpGetText(silent.url(), 300), QString());
        QVERIFY(t.elapsed() < 5000);
        QCOMPARE(HttpGetText(QStringLiteral("file:///etc/hostname")), QString());
        QCOMPARE(HttpGetText(QStringLiteral("http://127.0.0.1:1/")), QString());

        // The address page decides the server only when it names one.
        state().Conn.DbServerName = QStringLiteral("from-ini");
        state().Conn.DynamicIpUrl = QLatin1Char(' ') + good.url() + QLatin1Char(' ');
        QVERIFY(ApplyDynamicServerAddress());
        QCOMPARE(state().Conn.DbServerName, QStringLiteral("10.0.0.7:5432"));
        QCOMPARE(state().Conn.DynamicIpError, QString());
        // A page that fails, or names no address, never empties the server name (which would
        // mean the embedded database): it leaves a reason that fails the connection.
        FixedHttpServer garbage(FixedHttpServer::ok("<html>busy</html>"));
        for (const QString& url : {missing.url(), garbage.url()}) {
            state().Conn.DbServerName = QString();
            state().Conn.DynamicIpUrl = url;
            QVERIFY(!ApplyDynamicServerAddress());
            QCOMPARE(state().Conn.DbServerName, QString());
            QVERIFY(state().Conn.DynamicIpError.contains(QStringLiteral("无法从动态地址")));
        }
        state().Conn.DbServerName = QStringLiteral("from-ini");
        state().Conn.DynamicIpUrl = QStringLiteral("http://admin:s3cret@127.0.0.1:1/ip");
        QVERIFY(!ApplyDynamicServerAddress());
        QCOMPARE(state().Conn.DbServerName, QStringLiteral("from-ini"));
        QVERIFY(!state().Conn.DynamicIpError.contains(QStringLiteral("s3cret")));
        state().Conn.DynamicIpUrl = QStringLiteral("  ");
        QVERIFY(ApplyDynamicServerAddress());
        QCOMPARE(state().Conn.DbServerName, QStringLiteral("from-ini"));
        QCOMPARE(state().Conn.DynamicIpError, QString());
    }
};
QUILLON_TEST(ConnectIniTest);

#include "tst_connectini.moc"
