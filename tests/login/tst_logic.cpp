/*
 * Checks the rules behind the login without opening its window: password hashes, the banner
 * picture, the version gate and the counting of failed logins. The password, banner and gate tests
 * work on plain values and scratch files. The tests that read users get a temporary database per
 * engine, in a fixed order: QUILLON_TEMP_DB makes it, AccountSetFixture fills it, and addUsers
 * then changes the Admin row and adds two users.
 */
#include <sodium.h>
#include <QtTest>

#include "loginfixture.h"
#include "shell/application.h"
#include "shell/connectini.h"
#include "shell/loginbanner.h"
#include "shell/loginlogic.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

// HashPassword and CheckPassword are tested as a pair, since the trimming has to be the same on
// both sides; the last test takes a hash made by libsodium directly.
class PasswordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void check_data() {
        QTest::addColumn<QString>("set");  // password given when it was set; "<plain>" stores text
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("match");
        QTest::newRow("same") << "gz-2016"
                              << "gz-2016" << true;
        // The password was set with one blank on each side and typed with two behind it. Both are
        // cut down to the same text before hashing and checking.
        QTest::newRow("blanks trimmed on both sides") << " gz-2016 "
                                                      << "gz-2016  " << true;
        QTest::newRow("inner blank counts") << "gz 2016"
                                            << "gz2016" << false;
        QTest::newRow("case counts") << "Secret"
                                     << "secret" << false;
        QTest::newRow("wrong") << "gz-2016"
                               << "gz-2015" << false;
        QTest::newRow("Chinese text") << "密码一"
                                      << "密码一" << true;
        // An empty password is stored as an empty text and not as a hash, so an account without a
        // password accepts the empty input.
        QTest::newRow("empty matches none") << ""
                                            << "" << true;
        QTest::newRow("blank is empty") << "   "
                                        << " " << true;
        QTest::newRow("empty typed, password set") << "x"
                                                   << "" << false;
        QTest::newRow("typed, no password set") << ""
                                                << "x" << false;
        // Typed and stored text are equal here and still do not match: a stored value is never
        // compared as plain text.
        QTest::newRow("stored plain text is no hash") << "<plain>"
                                                      << "<plain>" << false;
    }
    void check() {
        QFETCH(QString, set);
        QFETCH(QString, typed);
        QFETCH(bool, match);
        // The marker row goes into the check as it stands; the others are hashed first, as when a
        // password is set.
        const QString stored = set == QLatin1String("<plain>") ? set : HashPassword(set);
        QCOMPARE(CheckPassword(typed, stored), match);
    }

    void storedForm() {
        QCOMPARE(HashPassword(QString()), QString());
        // The same password twice, to show below that the salt makes the stored values differ.
        const QString a = HashPassword(QStringLiteral("abc")),
                      b = HashPassword(QStringLiteral("abc"));
        QVERIFY(a.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(a != b);  // salted
        QVERIFY(!a.contains(QLatin1String("abc")));
        QVERIFY(CheckPassword(QString(), QString()));  // NULL MiMa reads as a null text
        // Blanks around the stored hash must not spoil the match either.
        QVERIFY(
            CheckPassword(QStringLiteral("abc"), QStringLiteral(" ") + a + QStringLiteral(" ")));
    }

    // A true hash of the password, but with a cost of its choosing: not ours, so no match.
    void otherCostNeverMatches() {
        // libsodium has to be initialised before its other functions are used. It returns 0 the
        // first time and 1 when that was done already, so a negative value alone is a failure.
        QVERIFY(sodium_init() >= 0);
        char out[crypto_pwhash_STRBYTES];
        QCOMPARE(crypto_pwhash_str(out, "abc", 3, crypto_pwhash_OPSLIMIT_MIN,
                                   crypto_pwhash_MEMLIMIT_MIN),
                 0);
        // libsodium itself accepts the hash for this password. The refusal in the next check can
        // therefore come just from the cost written in it, not from a wrong password.
        QVERIFY(crypto_pwhash_str_verify(out, "abc", 3) == 0);
        QVERIFY(!CheckPassword(QStringLiteral("abc"), QString::fromLatin1(out)));
    }
};
QUILLON_TEST(PasswordTest);

class BannerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A download that is no picture leaves the old banner as it was.
    void onlyPicturesReplaceTheBanner() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("wallbmp/Login.png"));
        // The wallbmp folder does not exist yet, and a refused download must not leave a file
        // there. The accepted picture further down has to create the folder itself.
        QVERIFY(!saveBannerPicture("<html>404</html>", file));
        QVERIFY(!QFileInfo::exists(file));
        QImage image(40, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QVERIFY(saveBannerPicture(png, file));
        QCOMPARE(QImage(file, "PNG").size(), QSize(40, 10));
        // A PNG cut after 20 bytes still begins with the right signature but ends inside its
        // header. Recognising the format is thus not enough; the picture must decode before the
        // old file is replaced.
        QVERIFY(!saveBannerPicture(png.left(20), file));
        QCOMPARE(QImage(file, "PNG").size(), QSize(40, 10));
        // A single file in the folder means that no temporary file was left behind by the saves.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("wallbmp"))).entryList(QDir::Files).size(), 1);
    }
    // 35 bytes of GIF that declare 16976 × 1795 pixels: refused before decoding, the old banner
    // stays; a picture at the limit is taken.
    void declaredSizeIsBounded() {
        const QByteArray gif = QByteArray::fromHex(
            "47494638396150420307800000000000ffffff2c00000000504203070002024401003b");
        QBuffer buffer;
        buffer.setData(gif);
        // Makes sure that Qt recognises the bytes as a picture of this size. Otherwise the refusal
        // below could come from a broken file and would say nothing about the limit.
        QCOMPARE(QImageReader(&buffer).size(), QSize(16976, 1795));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Login.png"));
        // The width is exactly the limit, so the bound is inclusive: kMaxBannerSide passes.
        QImage small(kMaxBannerSide, 2, QImage::Format_RGB32);
        small.fill(Qt::red);
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        small.save(&out, "PNG");
        QVERIFY(saveBannerPicture(png, file));
        QVERIFY(!saveBannerPicture(gif, file));
        // The size is still that of the first picture, so the refused one did not touch the file.
        QCOMPARE(QImage(file).size(), QSize(kMaxBannerSide, 2));
        QVERIFY(QFileInfo(file).size() < 10000);  // compressed
        QVERIFY(!decodeBannerPicture(gif));
    }
    // A local file address and a text that is no address must both yield nothing. The first names
    // a file that Unix systems have, so a result would show that local files are read.
    void onlyWebAddresses() {
        QVERIFY(!HttpGetBytes(QStringLiteral("file:///etc/passwd"), 1000, 1000));
        QVERIFY(!HttpGetBytes(QStringLiteral("not a url"), 1000, 1000));
    }
};
QUILLON_TEST(BannerTest);

// Three small decisions made before or during login, each a function of its arguments alone; the
// current day and the program's version are passed in, which lets the rows use fixed values.
class VersionGateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gate_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<int>("expected");
        // Taken from the program, so that the rows for the same and the newer version stay right
        // when the version changes.
        const QString p = AppState::ProgramVersion();
        for (bool server : {true, false}) {
            const QString where =
                server ? QStringLiteral(" server") : QStringLiteral(" workstation");
            QTest::newRow(qPrintable("DF same" + where))
                << "DF" << p << server << int(VersionGate::Pass);
            QTest::newRow(qPrintable("20 same" + where))
                << "20" << p << server << int(VersionGate::Pass);
            // Adding 1 to the number is enough for a newer version, even if the result were no
            // calendar day.
            QTest::newRow(qPrintable("one day newer" + where))
                << "DF" << QString::number(p.toLongLong() + 1) << server
                << int(VersionGate::TooNew);
            // The same old version leads to two answers: the server may upgrade the account set, a
            // workstation can just report that it was not upgraded yet.
            QTest::newRow(qPrintable("older" + where))
                << "20"
                << "20140710" << server
                << int(server ? VersionGate::Upgrade : VersionGate::NotUpgradedHere);
            // Mixes the first and last characters of the two accepted tags, which must be compared
            // as a whole.
            QTest::newRow(qPrintable("bad tag" + where))
                << "D0" << p << server << int(VersionGate::WrongTag);
            QTest::newRow(qPrintable("lower-case tag" + where))
                << "df" << p << server << int(VersionGate::WrongTag);
            // Eight zeros are a well-formed version lower than any real one, so they lead to an
            // upgrade and not to WrongTag.
            QTest::newRow(qPrintable("no version" + where))
                << "DF"
                << "00000000" << server
                << int(server ? VersionGate::Upgrade : VersionGate::NotUpgradedHere);
            // The fifth character is the letter O, not a zero. A version that is not made of
            // digits is treated like a wrong tag, as is the one with seven digits below.
            QTest::newRow(qPrintable("garbled version" + where))
                << "DF"
                << "2016O420" << server << int(VersionGate::WrongTag);
            QTest::newRow(qPrintable("short version" + where))
                << "DF"
                << "2016042" << server << int(VersionGate::WrongTag);
        }
    }
    void gate() {
        QFETCH(QString, tag);
        QFETCH(QString, version);
        QFETCH(bool, onServer);
        QFETCH(int, expected);
        // Compared as int because the data column holds the enum values as int.
        QCOMPARE(int(decideVersionGate(tag, version, AppState::ProgramVersion(), onServer)),
                 expected);
    }

    void bannerDue_data() {
        QTest::addColumn<QString>("bannerDate");
        QTest::addColumn<bool>("due");
        // The zeros lie before any date, so a banner that was never fetched is due at once.
        QTest::newRow("never fetched") << "00000000" << true;
        QTest::newRow("due today") << "20261217" << true;
        QTest::newRow("due yesterday") << "20261216" << true;
        QTest::newRow("due tomorrow") << "20261218" << false;
        QTest::newRow("next year") << "20270101" << false;
    }
    void bannerDue() {
        QFETCH(QString, bannerDate);
        QFETCH(bool, due);
        QCOMPARE(loginBannerDue(QDate(2026, 12, 17), bannerDate), due);
        // The next fetch lies 120 days on: 14 days left in December, 31, 28 and 31 for the next
        // three months and 16 in April.
        QCOMPARE(nextBannerDate(QDate(2026, 12, 17)), QStringLiteral("20270416"));
    }

    void remembered_data() {
        QTest::addColumn<int>("stored");  // -99: nothing stored
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside") << 2 << 3 << 2;
        // Indexes run from 0 to count - 1, so 3 is already outside a list of 3 and falls back to
        // 0.
        QTest::newRow("beyond the list") << 3 << 3 << 0;
        QTest::newRow("negative") << -1 << 3 << 0;
        QTest::newRow("nothing stored") << -99 << 3 << 0;
        // The result is 0 for an empty list too, so a caller must not take it as proof that an
        // entry exists.
        QTest::newRow("empty list") << 0 << 0 << 0;
    }
    void remembered() {
        QFETCH(int, stored);
        QFETCH(int, count);
        QFETCH(int, expected);
        // The int column cannot hold "no value", so -99 stands for it and is turned into nullopt
        // here.
        const std::optional<int> r = stored == -99 ? std::nullopt : std::optional<int>(stored);
        QCOMPARE(rememberedIndex(r, count), expected);
    }
};
QUILLON_TEST(VersionGateTest);

class LoginAttemptsTest : public QObject {
    Q_OBJECT

    static void addUsers(db::Connection& c) {
        // Needs the Admin row to be there already, since this is an update. The permission is all
        // zeros, so the test that finds Admin to be an administrator cannot owe that to the
        // permission text.
        c.exec(QStringLiteral(
                   "UPDATE KOULING SET MiMa = ?, Permission = ? WHERE YongHuMing = 'Admin'"),
               {test::passwordHash(QStringLiteral("root")), QString(350, QLatin1Char('0'))});
        c.exec(
            QStringLiteral(
                "INSERT INTO KOULING (YongHuMing, XingMing, MiMa, Permission) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("Zhang"), QStringLiteral("张三"),
             test::passwordHash(QStringLiteral("zz")), QStringLiteral("1010")});
        // A user whose MiMa is NULL, for the case that no password was ever set.
        c.exec(
            QStringLiteral("INSERT INTO KOULING (YongHuMing, XingMing, MiMa) VALUES (?, ?, NULL)"),
            {QStringLiteral("Li"), QStringLiteral("李四")});
    }

private Q_SLOTS:
    void counting_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void counting() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        addUsers(tdb.conn());
        LoginAttempts a;
        // A blank name is turned away before anything is counted, which the count of 0 confirms.
        QCOMPARE(a.check(tdb.conn(), QStringLiteral("  "), QStringLiteral("zz")),
                 LoginCheck::EmptyName);
        QCOMPARE(a.count(), 0);
        // An unknown name counts as a failed attempt just like a wrong password. With the two that
        // follow the count reaches 3, and the fourth failure gives Refused instead of
        // WrongPassword.
        QCOMPARE(a.check(tdb.conn(), QStringLiteral("Wang"), QStringLiteral("zz")),
                 LoginCheck::UnknownName);
        QCOMPARE(a.check(tdb.conn(), QStringLiteral("Zhang"), QStringLiteral("z")),
                 LoginCheck::WrongPassword);
        QCOMPARE(a.check(tdb.conn(), QStringLiteral("Zhang"), QStringLiteral("Zz")),
                 LoginCheck::WrongPassword);
        // The fourth check, counting the wrong name, refuses the login.
        QCOMPARE(a.check(tdb.conn(), QStringLiteral("Zhang"), QStringLiteral("zzz")),
                 LoginCheck::Refused);
        QCOMPARE(a.count(), 4);

        // A new object starts from zero. Three failures are still allowed, and the right password
        // on the fourth check gets in.
        LoginAttempts b;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(b.check(tdb.conn(), QStringLiteral("Zhang"), QStringLiteral("no")),
                     LoginCheck::WrongPassword);
        LoginUser user;
        // The name is trimmed and matched without regard to case, the password is trimmed. The
        // user filled in carries the name as the row spells it, not as it was typed.
        QCOMPARE(b.check(tdb.conn(), QStringLiteral(" zHANG "), QStringLiteral(" zz"), &user),
                 LoginCheck::Ok);
        QCOMPARE(user.name, QStringLiteral("Zhang"));
        QCOMPARE(user.permission, QStringLiteral("1010"));
        QVERIFY(!user.isAdmin);
    }

    void adminComesFromTheRow_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // One counter serves the whole test. It holds a single failure at the end, well below the
    // limit, so Refused cannot get in the way of the later checks.
    void adminComesFromTheRow() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        addUsers(tdb.conn());
        LoginAttempts a;
        LoginUser user;
        QCOMPARE(a.check(tdb.conn(), QStringLiteral("ADMIN"), QStringLiteral("root"), &user),
                 LoginCheck::Ok);
        QVERIFY(user.isAdmin);
        QCOMPARE(user.name, QStringLiteral("Admin"));
        // A typed "admin" is no key to anything without the Admin row's password.
        QCOMPARE(a.check(tdb.conn(), QStringLiteral("admin"), QString()),
                 LoginCheck::WrongPassword);
        // No password set: only the empty text matches.
        QCOMPARE(a.check(tdb.conn(), QStringLiteral("li"), QString(), &user), LoginCheck::Ok);
        QVERIFY(!user.isAdmin);
        QVERIFY(user.password.isEmpty());

        // Names that differ only in case are one name.
        QVERIFY(!tdb.conn().tryExec(
            QStringLiteral("INSERT INTO KOULING (YongHuMing) VALUES ('zhang')")));
        // The names come back sorted, although Zhang was inserted before Li.
        QCOMPARE(
            readLoginNames(tdb.conn()),
            (QStringList{QStringLiteral("Admin"), QStringLiteral("Li"), QStringLiteral("Zhang")}));
        // The new password is set with blanks around it and must match without them.
        setUserPassword(tdb.conn(), QStringLiteral("Li"), QStringLiteral(" neu "));
        QCOMPARE(a.check(tdb.conn(), QStringLiteral("Li"), QStringLiteral("neu"), &user),
                 LoginCheck::Ok);
    }

    // A MiMa that asks for a gigabyte and four passes is refused at once, as a wrong password,
    // and leaves a line in the error log.
    void costlyStoredHash_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void costlyStoredHash() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        addUsers(tdb.conn());
        QTemporaryDir folder;
        // The error log is looked up under the program folder, so a scratch folder keeps this
        // test's log apart. The guard puts the setting back even when a failing check returns
        // early, and before the folder is deleted.
        paths::setProgramDir(folder.path());
        auto restore = qScopeGuard([] { paths::setProgramDir({}); });
        tdb.conn().exec(QStringLiteral("UPDATE KOULING SET MiMa = ? WHERE YongHuMing = 'Zhang'"),
                        {QStringLiteral("$argon2id$v=19$m=1048576,t=4,p=1$c29tZXNhbHRzb21lc2FsdA$"
                                        "K2xfSH3dPAQ7QnJsjNq3L1yMtbIjJ7FY0yAjyO3U1cw")});
        QElapsedTimer clock;
        clock.start();
        LoginAttempts a;
        QCOMPARE(a.check(tdb.conn(), QStringLiteral("Zhang"), QStringLiteral("zz")),
                 LoginCheck::WrongPassword);
        // The time limit tells a refusal by the written cost from one that first computes the
        // expensive hash.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QFile log(errorLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        // One line break means one entry: the refusal is logged once for the check.
        QCOMPARE(logged.count(QLatin1Char('\n')), 1);
        QVERIFY(logged.contains(QStringLiteral("存储的密码不是本程序写入的形式")));
        QVERIFY(!logged.contains(QStringLiteral("argon2")));  // no part of the stored value
    }

    void unitCaptions_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void unitCaptions() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        addUsers(tdb.conn());
        const QHash<int, QString> captions = readUnitCaptions(tdb.conn());
        QCOMPARE(captions.value(100), QStringLiteral("1100000000"));
        QCOMPARE(captions.value(0), QStringLiteral("单位编号"));
        QCOMPARE(captions.value(9), QStringLiteral("单位9"));
        // Tested with contains, because value() returns an empty text for a missing key and would
        // not tell a missing caption from an empty one.
        QVERIFY(!captions.contains(10));
    }
};
QUILLON_TEST(LoginAttemptsTest);

#include "tst_logic.moc"
