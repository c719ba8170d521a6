/*
 * Drives the account set window TFxzzt through creating and attaching account sets on real SQLite
 * and PostgreSQL registers, then checks the messages, the register rows and what is left in the
 * database store. A test makes a ProgramFolder first, because its constructor resets the data
 * module, and only then puts a register into dm(). Answers for the dialogs are queued in
 * ScriptedUi before the window method that asks for them is called. The test keeps a plain
 * reference to the register, which dm() owns, and uses it to look behind the window's back.
 * Crashes are real ones: a child process kills itself in the middle of a creation.
 */
#include <QtTest>

#include <QLineEdit>
#include <QProcess>
#include <optional>

#include "loginfixture.h"
#include "shell/loginlogic.h"
#include "shell/restorecopy.h"
#include "shell/tfxzzt.h"
#include "support/accountsetfixture.h"
#include "support/scriptedui.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Any engine name but "postgres" ends up with SQLite. The folder matters only there: the
// PostgreSQL register lives on the shared test server and ignores dataDir.
std::unique_ptr<db::AccountSetRegister> openRegister(const QString& engine,
                                                     const QString& dataDir) {
    if (engine == QLatin1String("postgres"))
        return db::openPostgresRegister(test::postgresServer());
    return db::openSqliteRegister(dataDir);
}

// Drops what a PostgreSQL test made on the shared server.
struct Cleanup {
    // Not owned: dm() holds the register. A Cleanup must therefore be declared after the
    // ProgramFolder, since locals are destroyed in reverse order and the folder's destructor
    // resets the data module.
    db::AccountSetRegister* reg;
    QString name;
    // Also runs when a failed QVERIFY or QCOMPARE returns early from the test. An exception that
    // left a destructor would end the whole test program, so a DbError, for instance from
    // something that was never created, stops here.
    ~Cleanup() {
        try {
            reg->remove(name);
            reg->dropDatabase(name);
            reg->dropDatabase(accountSetWorkName(name));
        } catch (const db::DbError&) {
        }
    }
};

}  // namespace

// The tests come in pairs where a function ending in _data fills the rows and its partner runs
// once per row. Tests without an engine column work on SQLite, except the archive test, which
// needs a server.
class AccountSetTest : public QObject {
    Q_OBJECT

    static void typeName(TFxzzt& w, const QString& name) {
        // The field is found by its object name, so renaming Edit1 in the window makes findChild
        // return null and the test crash here.
        w.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(name);
    }

private Q_SLOTS:
    void create_data() {
        // Just the value of "broken" is streamed into the rows below; the engine column is left to
        // newEngineRows.
        QTest::addColumn<bool>("broken");
        test::addEngineColumn();
        test::newEngineRows("whole script") << false;
        test::newEngineRows("broken script") << true;
    }
    // One body serves both outcomes. With the broken script the creation has to fail and leave
    // neither database nor row; with the whole one it has to end in a listed, stamped account set
    // with a hashed password.
    void create() {
        QFETCH(bool, broken);
        QUILLON_FETCH_ENGINE();
        test::ProgramFolder folder(broken);
        test::ScriptedUi ui;
        // The register moves into dm(), so the reference for the checks is fetched back from there
        // afterwards.
        dm().setAccountSets(openRegister(engine, folder.dataDir()));
        db::AccountSetRegister& reg = *dm().accountSets();
        const QString name = test::uniqueName(QStringLiteral("新账套")).toLower();
        Cleanup cleanup{&reg, name};

        TFxzzt w(TFxzzt::Creation);
        // The blanks around the name are deliberate: the later checks look for the bare name and
        // pass only if the window trims what was typed.
        typeName(w, QStringLiteral("  ") + name + QStringLiteral(" "));
        // The password and its repetition. They differ by a leading blank, which must not count as
        // a difference.
        ui.inputAnswers << QStringLiteral("Boss-1") << QStringLiteral(" Boss-1");
        w.createAccountSet();

        // The bad statement stands in the middle of the script, so the tables before it were
        // already made when the creation failed. No restart may be asked for either, as there is
        // nothing new to log in to.
        if (broken) {
            QVERIFY2(ui.lastMessage().startsWith(QStringLiteral("Asterisk: 数据库创建失败")),
                     qPrintable(ui.lastMessage()));
            QVERIFY(!reg.databaseExists(name));
            QVERIFY(!reg.isRegistered(name));
            QCOMPARE(ui.restarts, 0);
            return;
        }
        QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 数据库创建成功"));
        QCOMPARE(ui.restarts, 1);
        QVERIFY(reg.isRegistered(name));
        // Reads the result through a connection of its own instead of trusting the success
        // message.
        auto conn = reg.openAccountSet(name);
        const QString stored =
            conn->scalar(QStringLiteral("SELECT MiMa FROM KOULING WHERE YongHuMing = 'Admin'"))
                .toString();
        // The Admin row must carry an Argon2id hash, and the next check ties it to the password
        // that was entered.
        QVERIFY(stored.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(CheckPassword(QStringLiteral("Boss-1"), stored));
        QVERIFY(
            hasSchemaStamp(conn->scalar(QStringLiteral("SELECT Configured FROM CONF")).toString()));
        // The set is built under a work name and renamed when it is complete, so after a success
        // nothing may be left under the work name.
        QVERIFY(!reg.databaseExists(accountSetWorkName(name)));
        // The mask 0x0077 covers Qt's read, write and execute bits for group and others. A file
        // with mode 0644 has ReadGroup 0x0040 and ReadOther 0x0004, giving 0x0044 and a failure;
        // mode 0600 gives 0.
        if (engine == QLatin1String("sqlite")) {
            // Both hold password hashes: nobody but the owner may read them.
            for (const QString& file : {db::sqliteAccountSetFile(folder.dataDir(), name),
                                        db::sqliteRegisterFile(folder.dataDir())})
                QCOMPARE(QFile::permissions(file) & 0x0077, QFileDevice::Permissions());
        }
    }

    // A creation killed at any step lists nothing and leaves the name free to be created again;
    // killed after the rename, the complete account set can be listed again.
    void killed_data() {
        QTest::addColumn<QString>("step");
        test::addEngineColumn();
        for (const char* step : {"BeforeScript", "MidScript", "BeforeRename", "BeforeRegister"})
            test::newEngineRows(QString::fromLatin1(step)) << QString::fromLatin1(step);
    }
    // SIGKILL cannot be caught, so the child runs no destructor and no rollback code of its own.
    // What the parent finds afterwards is what a power cut would leave at that step, and the same
    // name is then created again through the window.
    void killed() {
        QFETCH(QString, step);
        QUILLON_FETCH_ENGINE();
        test::ProgramFolder folder;
        test::ScriptedUi ui;
        // Opened before the child starts, so this register also has to see what another process
        // changed in the meantime.
        dm().setAccountSets(openRegister(engine, folder.dataDir()));
        db::AccountSetRegister& reg = *dm().accountSets();
        const QString name = test::uniqueName(QStringLiteral("断电")).toLower();
        Cleanup cleanup{&reg, name};

        // The server's password stays in the environment, off the command line.
        QProcess child;
        // The helper program is expected beside the test binary. It takes exactly five arguments
        // in this order: engine, data folder (a dash for PostgreSQL), name, script file and step.
        child.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/creation-child"),
            {engine, engine == QLatin1String("postgres") ? QStringLiteral("-") : folder.dataDir(),
             name, folder.dataDir() + QStringLiteral("/create-account-set.sql"), step});
        QVERIFY(child.waitForFinished(60000));
        // Qt reports CrashExit for a process ended by a signal. A child that missed the step would
        // print "created" and return 0, and a failed creation returns 2; both are normal exits and
        // fail here, with the child's error text shown.
        QVERIFY2(child.exitStatus() == QProcess::CrashExit,
                 child.readAllStandardError().constData());
        // Registering comes after all four steps, so no row may exist whichever of them was hit.
        QVERIFY(!reg.isRegistered(name));

        TFxzzt w(TFxzzt::Creation);
        typeName(w, name);
        // At this step the database already has its final name and its content, and just the row
        // is missing. The window offers to list it, and no password is queued because nothing is
        // created anew.
        if (step == QLatin1String("BeforeRegister")) {
            QCOMPARE(accountSetNameState(reg, name), NameState::Unregistered);
            ui.promptAnswers << true;
            w.createAccountSet();
            QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 账套已加入列表"));
            QVERIFY(reg.isRegistered(name));
            return;
        }
        // At the three earlier steps the remains lie under the work name while the real name is
        // still free. The second creation has to get past these remains and clear them away.
        QVERIFY(reg.databaseExists(accountSetWorkName(name)));
        QCOMPARE(accountSetNameState(reg, name), NameState::Free);
        ui.inputAnswers << QStringLiteral("Pw-1") << QStringLiteral("Pw-1");
        w.createAccountSet();
        QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 数据库创建成功"));
        QVERIFY(reg.isRegistered(name));
        QVERIFY(!reg.databaseExists(accountSetWorkName(name)));
        QVERIFY(isCompleteAccountSet(*reg.openAccountSet(name)));
    }

    // A database under the name that is neither listed nor an account set (what a creation cut
    // short used to leave) is removed only when the user agrees.
    void leftover_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // An empty database made directly through the register stands for the leftover. The same
    // window is used twice, first with the answer no and then with yes.
    void leftover() {
        QUILLON_FETCH_ENGINE();
        test::ProgramFolder folder;
        test::ScriptedUi ui;
        dm().setAccountSets(openRegister(engine, folder.dataDir()));
        db::AccountSetRegister& reg = *dm().accountSets();
        const QString name = test::uniqueName(QStringLiteral("残留")).toLower();
        Cleanup cleanup{&reg, name};
        reg.createDatabase(name);
        QCOMPARE(accountSetNameState(reg, name), NameState::Leftover);

        TFxzzt w(TFxzzt::Creation);
        typeName(w, name);
        // After a no, the question itself must be the last message, which shows that neither a
        // password was asked for nor anything removed.
        ui.promptAnswers << false;
        w.createAccountSet();
        QVERIFY(ui.lastMessage().startsWith(QStringLiteral("Question: 数据库【%1】").arg(name)));
        QVERIFY(reg.databaseExists(name));

        // After a yes, the leftover is dropped and the creation goes on as usual, so the two
        // password answers must be queued as well.
        ui.promptAnswers << true;
        ui.inputAnswers << QStringLiteral("Pw-1") << QStringLiteral("Pw-1");
        w.createAccountSet();
        QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 数据库创建成功"));
        QVERIFY(reg.isRegistered(name));
        QVERIFY(isCompleteAccountSet(*reg.openAccountSet(name)));
        // A complete account set is never removed as a leftover.
        QVERIFY(!removeLeftover(reg, name));
    }

    // The columns are the typed name, the queued password answers and a part of the expected last
    // message. Rows with an empty list expect the refusal before any password is asked for, except
    // "cancelled".
    void refused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << QStringList() << "数据库名称不能为空";
        QTest::newRow("blank") << "   " << QStringList() << "数据库名称不能为空";
        QTest::newRow("path separator") << "a/b" << QStringList() << "数据库名称不能含有";
        QTest::newRow("backslash") << "a\\b" << QStringList() << "数据库名称不能含有";
        QTest::newRow("dot dot") << "..x" << QStringList() << "数据库名称不能含有";
        // The limit is in bytes, not characters: 21 characters look short enough, but they take 42
        // bytes at two bytes each and 63 in UTF-8.
        QTest::newRow("too long") << QString(21, QChar(0x5382)) << QStringList()
                                  << "不能超过40个字节";
        QTest::newRow("exists") << "已有" << QStringList() << "数据库已存在";
        QTest::newRow("passwords differ") << "甲" << QStringList{"a1", "a2"} << "两次密码不一致";
        // Blanks alone count as no password, so the text must be trimmed before it is tested for
        // being empty.
        QTest::newRow("empty password") << "甲" << QStringList{"  "} << "密码不能为空";
        // With no answer queued the password question counts as cancelled. It stays the last
        // message, as no error follows it.
        QTest::newRow("cancelled") << "甲" << QStringList() << "Input: ";
    }
    // Whatever the reason for the refusal, the Data folder and the register must look as they did
    // before. SQLite is enough here, because a stray database would show up as a file.
    void refused() {
        QFETCH(QString, typed);
        QFETCH(QStringList, passwords);
        QFETCH(QString, message);
        test::ProgramFolder folder;
        test::ScriptedUi ui;
        dm().setAccountSets(db::openSqliteRegister(folder.dataDir()));
        QVERIFY(createAccountSet(*dm().accountSets(), QStringLiteral("已有"),
                                 test::creationScript(), test::passwordHash(QStringLiteral("x"))));
        // Taken after the existing account set was made, so that its file and the register's file
        // are part of the list and only something new makes the comparison fail.
        const QStringList before = QDir(folder.dataDir()).entryList(QDir::Files);
        for (const QString& p : passwords)
            ui.inputAnswers << p;

        TFxzzt w(TFxzzt::Creation);
        typeName(w, typed);
        w.createAccountSet();
        QVERIFY2(ui.lastMessage().contains(message), qPrintable(ui.lastMessage()));
        QCOMPARE(QDir(folder.dataDir()).entryList(QDir::Files), before);
        // The one entry is the set created above.
        QCOMPARE(dm().accountSets()->list().size(), 1);
        QCOMPARE(ui.restarts, 0);
    }

    // Goes from the refused files to a good one and then to the same one again, all on one
    // register, so each stage also checks that the one before left nothing in the way.
    void attach() {
        test::ProgramFolder folder;
        test::ScriptedUi ui;
        // An account set made elsewhere, a file that is no database and a database without CONF.
        QTemporaryDir elsewhere;
        {
            // The inner scope closes this register before its file is used as the source of an
            // attachment.
            auto other = db::openSqliteRegister(elsewhere.path());
            QVERIFY(createAccountSet(*other, QStringLiteral("旧账套"), test::creationScript(),
                                     QString()));
        }
        const QString good = db::sqliteAccountSetFile(elsewhere.path(), QStringLiteral("旧账套"));
        const QString text = elsewhere.filePath(QStringLiteral("notes.db"));
        QFile t(text);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("not a database at all");
        t.close();
        const QString bare = elsewhere.filePath(QStringLiteral("bare.db"));
        {
            db::ConnectParams p;
            p.file = bare;
            p.create = true;
            // The connection is a temporary and closes at the end of the statement. The file is a
            // valid database with a KOULING table, so having that table must not be enough to be
            // accepted.
            db::openConnection(p)->exec(
                QStringLiteral("CREATE TABLE KOULING (YongHuMing VARCHAR(40))"));
        }
        dm().setAccountSets(db::openSqliteRegister(folder.dataDir()));
        db::AccountSetRegister& reg = *dm().accountSets();

        TFxzzt w(TFxzzt::Attachment);
        for (const QString& wrong : {text, bare}) {
            ui.fileAnswers << wrong;
            w.chooseFile();
            w.attachFile();
            QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 所选文件不是账套数据文件"));
        }
        // A refused file may leave neither a row nor a copy. The name filter passes over the
        // folder's other files, such as the creation script.
        QVERIFY(reg.list().isEmpty());
        QCOMPARE(QDir(folder.dataDir()).entryList({QStringLiteral("*.db")}, QDir::Files),
                 QStringList());

        // The bytes are read before the attachment, to be compared with the file once it is done.
        const QByteArray original = [&] {
            QFile f(good);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        ui.fileAnswers << good;
        w.chooseFile();
        // Choosing a file proposes its name without the ending as the name of the account set.
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("Edit8"))->text(),
                 QStringLiteral("旧账套"));
        w.attachFile();
        QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 附加数据库操作成功"));
        QCOMPARE(ui.restarts, 1);
        QVERIFY(reg.isRegistered(QStringLiteral("旧账套")));
        // The data must now lie in the program's own Data folder, so the account set no longer
        // depends on the picked file.
        QVERIFY(QFileInfo::exists(
            db::sqliteAccountSetFile(folder.dataDir(), QStringLiteral("旧账套"))));
        {
            QFile f(good);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), original);  // the picked file is only read
        }
        // The single row is the Admin user that the creation script brings along, which shows that
        // the content came over and not just an empty file.
        QVERIFY(reg.openAccountSet(QStringLiteral("旧账套"))
                    ->scalar(QStringLiteral("SELECT COUNT(*) FROM KOULING"))
                    .toInt() == 1);

        // The same name again is refused and the attached data stays.
        TFxzzt again(TFxzzt::Attachment);
        ui.fileAnswers << good;
        again.chooseFile();
        again.attachFile();
        QCOMPARE(ui.lastMessage(),
                 QStringLiteral("Asterisk: 附加数据库操作失败，数据库名称已经存在"));
        QCOMPARE(reg.list().size(), 1);
    }

    // An account set whose last changes are still in its journal (the program ended before
    // writing them into the file) is attached with those changes.
    void attachKeepsJournal() {
        test::ProgramFolder folder;
        test::ScriptedUi ui;
        QTemporaryDir elsewhere, crashed;
        {
            auto other = db::openSqliteRegister(elsewhere.path());
            QVERIFY(createAccountSet(*other, QStringLiteral("旧账套"), test::creationScript(),
                                     QString()));
        }
        const QString source = db::sqliteAccountSetFile(elsewhere.path(), QStringLiteral("旧账套"));
        const QString left = crashed.filePath(QStringLiteral("旧账套.db"));
        {
            db::ConnectParams p;
            p.file = source;
            // This connection must stay open until both copies are made. When the last connection
            // closes, SQLite normally moves the journal into the database file and deletes it, and
            // the test would lose its case.
            auto conn = db::openConnection(p);
            conn->exec(QStringLiteral("INSERT INTO KOULING (YongHuMing) VALUES ('Late')"));
            // What a crash leaves: the file and its journal, the change only in the journal.
            QVERIFY(QFile::copy(source, left));
            // SQLite finds the journal by the database's file name plus "-wal", so the copy has to
            // keep that pairing.
            QVERIFY(QFile::copy(source + QStringLiteral("-wal"), left + QStringLiteral("-wal")));
        }
        dm().setAccountSets(db::openSqliteRegister(folder.dataDir()));
        TFxzzt w(TFxzzt::Attachment);
        ui.fileAnswers << left;
        w.chooseFile();
        w.attachFile();
        QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 附加数据库操作成功"));
        // A count of 0 would mean that the database file was taken without its journal.
        QCOMPARE(
            dm().accountSets()
                ->openAccountSet(QStringLiteral("旧账套"))
                ->scalar(QStringLiteral("SELECT COUNT(*) FROM KOULING WHERE YongHuMing = 'Late'"))
                .toInt(),
            1);
    }

    // A database left in the Data folder without a register row is attached where it lies.
    void attachInPlace() {
        test::ProgramFolder folder;
        test::ScriptedUi ui;
        dm().setAccountSets(db::openSqliteRegister(folder.dataDir()));
        db::AccountSetRegister& reg = *dm().accountSets();
        QVERIFY(createAccountSet(reg, QStringLiteral("留下"), test::creationScript(), QString()));
        // Takes away just the row. The file stays in the Data folder, which makes the picked file
        // the same one a copy would be written to.
        reg.remove(QStringLiteral("留下"));
        TFxzzt w(TFxzzt::Attachment);
        ui.fileAnswers << db::sqliteAccountSetFile(folder.dataDir(), QStringLiteral("留下"));
        w.chooseFile();
        w.attachFile();
        QCOMPARE(ui.lastMessage(), QStringLiteral("Asterisk: 附加数据库操作成功"));
        QVERIFY(reg.isRegistered(QStringLiteral("留下")));
    }

    // On a server the attachment restores a backup archive under the typed name; whatever is
    // no account set's archive, or is newer than the program, is refused and leaves nothing.
    void attachArchiveOnPostgres_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::newRow("backup") << "backup"
                                << "附加数据库操作成功";
        QTest::newRow("plain text") << "text"
                                    << "所选文件不是账套数据文件";
        QTest::newRow("with a function") << "function"
                                         << "所选文件不是账套数据文件";
        // Archives made to act as the server's owner: nothing in them runs.
        QTest::newRow("hostile view") << "view"
                                      << "所选文件不是账套数据文件";
        QTest::newRow("hostile check") << "check"
                                       << "所选文件不是账套数据文件";
        QTest::newRow("hostile trigger function") << "trigger"
                                                  << "附加数据库操作成功";
        QTest::newRow("newer schema") << "newer"
                                      << "由于数据库已经升级";
        QTest::newRow("name taken") << "taken"
                                    << "附加数据库操作失败，数据库名称已经存在";
    }
    // An account set is created on the server, turned into an archive in the way the row asks for,
    // and attached again under another name. The checks then cover the message, the remains on the
    // server and, for accepted archives, the content.
    void attachArchiveOnPostgres() {
        QFETCH(QString, source);
        QFETCH(QString, message);
        // On the CI machine a missing server is a failure, since a skip would go unnoticed there;
        // elsewhere the test is just skipped.
        if (!test::engines().contains(QStringLiteral("postgres"))) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QFAIL("QUILLON_TEST_PG is not set");
            QSKIP("no PostgreSQL server");
        }
        test::ProgramFolder folder;
        test::ScriptedUi ui;
        dm().setAccountSets(db::openPostgresRegister(test::postgresServer()));
        db::AccountSetRegister& reg = *dm().accountSets();
        const QString from = test::uniqueName(QStringLiteral("源")).toLower();
        const QString name = test::uniqueName(QStringLiteral("附加")).toLower();
        // Two guards, because both the source and the attached set live on the shared server and
        // either may exist when a check fails.
        Cleanup dropFrom{&reg, from}, dropName{&reg, name};
        QVERIFY(createAccountSet(reg, from, test::creationScript(), QString()));
        {
            auto conn = reg.openAccountSet(from);
            conn->exec(QStringLiteral("INSERT INTO KOULING (YongHuMing) VALUES ('Late')"));
            if (source == QLatin1String("function"))
                conn->exec(
                    QStringLiteral("CREATE FUNCTION f() RETURNS int LANGUAGE sql AS "
                                   "'SELECT 1'"));
            // SUBSTR counts from 1: characters 1 to 25 stay, 26 to 33 become nines and the rest
            // follows from 34. The stamp keeps its length and form and differs just in a version
            // higher than the program's.
            if (source == QLatin1String("newer"))
                conn->exec(
                    QStringLiteral("UPDATE CONF SET Configured = SUBSTR(Configured, 1, 25) "
                                   "|| '99999999' || SUBSTR(Configured, 34)"));
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("月底.bak"));
        std::optional<test::HostileArchive> hostile;
        // These archives come ready made from the helper and are renamed, so that the steps below
        // meet the same file name in every row.
        if (source == QLatin1String("view") || source == QLatin1String("check") ||
            source == QLatin1String("trigger")) {
            hostile = test::writeHostileArchive(reg, source, dir.path());
            QFile::rename(hostile->file, file);
        } else if (source == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("CREATE TABLE KOULING (YongHuMing VARCHAR(40));\n");
        } else {
            // An empty text from runPgTool means success; otherwise the comparison shows the
            // tool's message.
            QCOMPARE(runPgTool(QStringLiteral("pg_dump"),
                               {QStringLiteral("--format=custom"), QStringLiteral("--file"), file},
                               reg.accountSetParams(from), from),
                     QString());
        }
        // The source set still exists on the server, so typing its own name gives the case of a
        // name already in use.
        const QString typed = source == QLatin1String("taken") ? from : name;

        TFxzzt w(TFxzzt::Attachment);
        ui.fileAnswers << file;
        w.chooseFile();
        auto* edit8 = w.findChild<QLineEdit*>(QStringLiteral("Edit8"));
        QCOMPARE(edit8->text(), QStringLiteral("月底"));
        // On a server the name can be changed, as the archive is restored under the typed name.
        // The leading blank below must be trimmed off again.
        QVERIFY(!edit8->isReadOnly());
        edit8->setText(QStringLiteral(" ") + typed);
        w.attachFile();
        QVERIFY2(ui.lastMessage().contains(message), qPrintable(ui.lastMessage()));
        // Holds for accepted and refused archives alike: the work database is either renamed or
        // dropped.
        QVERIFY(!reg.databaseExists(accountSetWorkName(typed)));
        // The traces are gathered first, then removed, and compared last. A failing QCOMPARE
        // leaves the function at once, and the roles would stay on the shared server for later
        // runs. Entries that begin with a slash are no roles and are not dropped as such.
        if (hostile) {
            const QStringList traces = test::hostileTraces(reg.connection(), *hostile);
            for (const QString& role : traces)
                if (!role.startsWith(QLatin1Char('/')))
                    reg.connection().tryExec(QStringLiteral("DROP ROLE \"%1\"").arg(role));
            QFile::remove(hostile->touched);
            QCOMPARE(traces, QStringList());
        }
        // Just these two sources are accepted. The others end here and must have left nothing
        // under the new name.
        if (source != QLatin1String("backup") && source != QLatin1String("trigger")) {
            QCOMPARE(ui.restarts, 0);
            QVERIFY(!reg.databaseExists(name));
            QVERIFY(!reg.isRegistered(name));
            return;
        }
        QCOMPARE(ui.restarts, 1);
        QVERIFY(reg.isRegistered(name));
        if (hostile) {
            // Attached with the program's own function in place of the archive's.
            const QString body =
                reg.openAccountSet(name)
                    ->scalar(QStringLiteral("SELECT prosrc FROM pg_proc WHERE proname = "
                                            "'quillon_keep_captured'"))
                    .toString();
            QVERIFY2(body.contains(QStringLiteral("OrderTotals")), qPrintable(body));
            return;
        }
        // The user added before the dump proves that the archive's data was restored, not merely
        // the tables of a fresh set.
        QCOMPARE(reg.openAccountSet(name)
                     ->scalar(QStringLiteral("SELECT COUNT(*) FROM KOULING WHERE YongHuMing = "
                                             "'Late'"))
                     .toInt(),
                 1);
    }
};
QUILLON_TEST(AccountSetTest);

#include "tst_accountsets.moc"
