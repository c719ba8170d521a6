/*
 * Drives the connection settings dialog through its widgets and methods, without showing it.
 * Fields are found by object name and filled, then testing, saving or starting the server is
 * judged by the return value, the last message and the Connect.ini left behind. Temporary folders
 * keep the files of each test apart. The global program folder and application state are touched
 * only where a saved password is read back.
 */
#include <QtTest>

#include "dovan/tf_dovan.h"
#include "platform/core/apppaths.h"
#include "shell/appstate.h"
#include "shell/connectini.h"
#include "shell/password.h"
#include "support/dbfixture.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// findChild gives null when name or type does not match, and callers use the result unchecked, so
// the object names in the dialog are fixed by these tests.
template <typename W>
W* child(QWidget& w, const char* name) {
    return w.findChild<W*>(QString::fromLatin1(name));
}

// Picks the edition, then sets the edits in order. A list shorter than four leaves the remaining
// edits as they are; a longer one would run past names.
void fill(TF_dovan& w, bool remote, const QStringList& values) {
    child<QComboBox>(w, "ComboBox1")->setCurrentIndex(remote ? 1 : 0);
    const char* names[] = {"Edit1", "Edit2", "Edit3", "Edit4"};
    for (int i = 0; i < values.size(); ++i)
        child<QLineEdit>(w, names[i])->setText(values[i]);
}

// Opens Connect.ini anew on each call, so it shows what is on disk and not what the dialog holds.
QString key(const QString& dir, const char* name) {
    return IniFile(dir + "/Connect.ini").value("ZIZ", QString::fromLatin1(name));
}

}  // namespace

class DovanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void port_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("highest") << "65535" << true;
        QTest::newRow("too high") << "65536" << false;
        // The blank must not be dropped to make 80 of it.
        QTest::newRow("blank inside") << "8 0" << false;
        QTest::newRow("letters") << "abc" << false;
    }
    void port() {
        QFETCH(QString, port);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        // Collects the messages the dialog would show. Declared before the dialog, it is destroyed
        // after it.
        test::ScriptedUi ui;
        TF_dovan w(dir.path(), dir.path());
        fill(w, true, {"10.0.0.5", QStringLiteral("厂A"), "pw", port});
        QCOMPARE(w.saveSettings(), accepted);
        // A refused port must leave no file at all, not one with the other fields filled in.
        QCOMPARE(QFileInfo::exists(dir.filePath("Connect.ini")), accepted);
        if (!accepted)
            QVERIFY(ui.lastMessage().contains(QStringLiteral("【端口】")));
    }

    void badFields_data() {
        QTest::addColumn<QStringList>("values");
        // An INI file is read line by line, so a line break inside a value would turn the rest,
        // Title=x, into a key of its own.
        QTest::newRow("line break") << QStringList{"db1", "quillon\nTitle=x", "pw"};
        QTest::newRow("over-long") << QStringList{QString(200, 'a'), "quillon", "pw"};
        // GBK has no code for the emoji, so the password could not be read back as typed.
        QTest::newRow("not storable in GBK")
            << QStringList{"db1", "quillon", QStringLiteral("pw😀")};
        // A blank user is refused because a server is named; with all three fields empty, saving
        // succeeds in the tests below.
        QTest::newRow("no user") << QStringList{"db1:5432", " ", "pw"};
    }
    void badFields() {
        QFETCH(QStringList, values);
        QTemporaryDir dir;
        test::ScriptedUi ui;
        TF_dovan w(dir.path(), dir.path());
        fill(w, false, values);
        QVERIFY(!w.testConnection());
        QVERIFY(!w.saveSettings());
        QVERIFY(!QFileInfo::exists(dir.filePath("Connect.ini")));
    }

    // Saving one edition leaves the other's keys; the password reads back through the main
    // program's reader as typed.
    void savesShownEditionOnly() {
        QTemporaryDir dir;
        {
            // Keys of the remote edition, written before the dialog exists, so that saving the
            // other edition has something it could lose.
            IniFile ini(dir.filePath("Connect.ini"));
            ini.setValue("ZIZ", "DataSources", QStringLiteral("厂B"));
            ini.setValue("ZIZ", "Port", "8080");
            QVERIFY(ini.save());
        }
        test::ScriptedUi ui;
        // Settings go to the data home, where the main program reads them.
        QTemporaryDir program;
        TF_dovan w(program.path(), dir.path());
        // The blanks around server and user are dropped, those in and around the password are
        // kept, since they may belong to it.
        fill(w, false, {" db1:5432 ", " quillon ", " p w "});
        QVERIFY(w.saveSettings());
        QCOMPARE(ui.lastMessage(), QStringLiteral("Box: 服务器连接保存成功"));
        QVERIFY(QDir(program.path()).isEmpty());
        QCOMPARE(key(dir.path(), "ServerName"), QStringLiteral("db1:5432"));
        QCOMPARE(key(dir.path(), "UserName"), QStringLiteral("quillon"));
        QCOMPARE(key(dir.path(), "DataSources"), QStringLiteral("厂B"));
        QCOMPARE(key(dir.path(), "Port"), QStringLiteral("8080"));
        // LoadConnectIni looks in the program folder, so that is pointed at the saved file for one
        // call. It is reset before the comparison because a failing QCOMPARE returns at once and
        // would leave it set for later tests.
        paths::setProgramDir(dir.path());
        LoadConnectIni();
        paths::setProgramDir(QString());
        QCOMPARE(state().Conn.DbPassword, QStringLiteral(" p w "));
    }

    // The same pair as the main program's settings form: empty keeps the stored password.
    void deletionPassword_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("works");  // the password the stored hash matches afterwards
        QTest::newRow("left empty") << ""
                                    << ""
                                    << "Box: 服务器连接保存成功"
                                    << "old";
        // The blanks differ on the two sides and still count as the same password: both are
        // trimmed before they are compared and hashed.
        QTest::newRow("set") << " new-1"
                             << "new-1 "
                             << "Box: 服务器连接保存成功"
                             << "new-1";
        QTest::newRow("differ") << "a1"
                                << "a2"
                                << "Asterisk: 两次密码不一致"
                                << "old";
    }
    void deletionPassword() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        QFETCH(QString, works);
        QTemporaryDir dir;
        {
            IniFile ini(dir.filePath("Connect.ini"));
            // An existing hash gives the "left empty" and "differ" rows something that must
            // survive.
            ini.setValue("ZIZ", "AccountSetDeletePassword", HashPassword("old"));
            QVERIFY(ini.save());
        }
        test::ScriptedUi ui;
        TF_dovan w(dir.path(), dir.path());
        fill(w, false, {"", "", ""});
        auto* edit5 = child<QLineEdit>(w, "Edit5");
        QCOMPARE(edit5->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(w, "Edit6")->echoMode(), QLineEdit::Password);
        edit5->setText(first);
        child<QLineEdit>(w, "Edit6")->setText(second);
        // The result is not checked because it depends on the row; message and stored hash tell
        // the outcome.
        w.saveSettings();
        QCOMPARE(ui.lastMessage(), message);
        const QString stored = key(dir.path(), "AccountSetDeletePassword");
        QVERIFY(CheckPassword(works, stored));
        // The password itself must not appear in the file, only its hash.
        QVERIFY(!stored.contains(works));
        // The remote edition's server keeps its own: the pair is not offered there.
        child<QComboBox>(w, "ComboBox1")->setCurrentIndex(1);
        // isHidden tells whether the field itself was hidden. isVisible would be false for every
        // field here, as the dialog is never shown.
        QVERIFY(edit5->isHidden());
    }

    void testAgainstServer_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void testAgainstServer() {
        QUILLON_FETCH_ENGINE();
        QTemporaryDir dir;
        test::ScriptedUi ui;
        TF_dovan w(dir.path(), dir.path());
        // Three empty fields are a valid setting; engines other than postgres are tested with
        // them.
        QStringList values{QString(), QString(), QString()};
        if (engine == QLatin1String("postgres")) {
            const db::ConnectParams pg = test::postgresServer();
            values = {pg.host + ':' + QString::number(pg.port), pg.user, pg.password};
        }
        fill(w, false, values);
        QVERIFY(w.testConnection());
        QCOMPARE(ui.lastMessage(), QStringLiteral("Box: 服务器连接成功"));
        auto* test = child<QPushButton>(w, "CS");
        // A successful test disables its own button until a field changes.
        QVERIFY(!test->isEnabled());
        // An edit after a successful test asks for a new one.
        QTest::keyClick(child<QLineEdit>(w, "Edit2"), Qt::Key_X);
        // keyClick acts as real typing and emits textEdited as well as textChanged; setText emits
        // only textChanged.
        QVERIFY(test->isEnabled());
        // Port 1 on the local machine normally has no listener, so the connection is refused
        // quickly and without a network.
        fill(w, false, {"127.0.0.1:1", "quillon", "pw"});
        QVERIFY(!w.testConnection());
        QVERIFY(ui.lastMessage().startsWith(QStringLiteral("Box: 服务器连接失败")));
    }

    void unwritableFolderAndMissingServer() {
        QTemporaryDir dir;
        test::ScriptedUi ui;
        TF_dovan w(dir.path(), dir.path());
        // The temporary program folder is empty, so there is no server program to start.
        QVERIFY(!w.startServer());
        QVERIFY(ui.lastMessage().contains(QStringLiteral("找不到[quillon-server]")));
        // A settings file that cannot be written (here: a folder in its place, which even
        // root cannot replace by a file).
        QDir(dir.path()).mkdir("Connect.ini");
        // Empty fields pass the checks, so saving gets as far as writing the file and fails there.
        fill(w, false, {"", "", ""});
        QVERIFY(!w.saveSettings());
        QVERIFY(ui.lastMessage().contains(QStringLiteral("保存失败")));
        // A failed save must not end the dialog as accepted.
        QVERIFY(w.result() != QDialog::Accepted);
    }
};
QUILLON_TEST(DovanTest);

#include "tst_dovan.moc"
