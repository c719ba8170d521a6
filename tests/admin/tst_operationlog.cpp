/*
 * Runs table-driven Qt tests over the operation log (filter text, query, clearing) and over a
 * user's change of their own password. The parser rows work on text alone. The database tests
 * build a fresh account set in a temporary database for each row, fill it, make one call to the
 * code under test and read the tables back. An empty expected error or message means that the
 * input is accepted, so the same column decides which checks apply.
 */
#include <QTest>

#include "admin/operationlog.h"
#include "admin/ownpassword.h"
#include "adminfixture.h"
#include "shell/password.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

// Test table cells are held as QMetaType values, so addColumn and QFETCH need this type declared
// before they use it. The macro specialises a template and must stand outside a namespace.
Q_DECLARE_METATYPE(QList<quillon::LogCondition>)

namespace {

// Flattens the rows to "user/first value" in result order, so that one comparison covers who, what
// and the sequence: a row of 张三 with Val1 2 becomes 张三/2.
QStringList users(const db::Rows& rows) {
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.text(r, QStringLiteral("CaZuName")) + QLatin1Char('/') +
                   rows.text(r, QStringLiteral("Val1"));
    return out;
}

}  // namespace

class OperationLogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first number of a condition is an index into logFields(): 0 is 操作员, 4 is 事件1, 10 is
    // 服务器时间. A refused text gives an empty list and a message that quotes the text from the point
    // where reading stopped.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<LogCondition>>("conditions");
        QTest::addColumn<QString>("error");  // empty: accepted
        using L = QList<LogCondition>;
        QTest::newRow("empty") << "" << L{} << "";
        QTest::newRow("blanks") << "   " << L{} << "";
        QTest::newRow("one") << "并且 {操作员}=[张三] " << L{{0, "=", "张三"}} << "";
        QTest::newRow("two, no blanks")
            << "并且{操作员}=[张三]并且{事件1}>=[2]" << L{{0, "=", "张三"}, {4, ">=", "2"}} << "";
        // Conditions keep the order of the text, not that of the field indexes: 9, 1, 3 here.
        QTest::newRow("every operator")
            << "并且 {事件6}<=[a] 并且 {计算机名}>[b] 并且 {单据名称}<[c]"
            << L{{9, "<=", "a"}, {1, ">", "b"}, {3, "<", "c"}} << "";
        QTest::newRow("quote and percent kept") << "并且 {事件2}=[' OR 1=1 --] 并且 {事件3}=[%]"
                                                << L{{5, "=", "' OR 1=1 --"}, {6, "=", "%"}} << "";
        // An empty value is a condition of its own and is not dropped.
        QTest::newRow("empty value") << "并且 {事件4}=[]" << L{{7, "=", ""}} << "";
        // The time field takes a plain day or a day with a time to the second. The value is kept
        // as typed, and the query later gives the two forms different meanings.
        QTest::newRow("server time, day")
            << "并且 {服务器时间}>=[2024-05-01]" << L{{10, ">=", "2024-05-01"}} << "";
        QTest::newRow("server time, second") << "并且 {服务器时间}<[2024-05-01 08:30:00]"
                                             << L{{10, "<", "2024-05-01 08:30:00"}} << "";
        QTest::newRow("unknown field")
            << "并且 {密码}=[1]" << L{} << "筛选条件格式不正确：并且 {密码}=[1]";
        QTest::newRow("=>") << "并且 {操作员}=>[1]" << L{}
                            << "筛选条件格式不正确：并且 {操作员}=>[1]";
        QTest::newRow("!=") << "并且 {操作员}!=[1]" << L{}
                            << "筛选条件格式不正确：并且 {操作员}!=[1]";
        QTest::newRow("missing }")
            << "并且 {操作员=[1]" << L{} << "筛选条件格式不正确：并且 {操作员=[1]";
        QTest::newRow("missing ]")
            << "并且 {操作员}=[1" << L{} << "筛选条件格式不正确：并且 {操作员}=[1";
        // The first condition is well formed, yet the list stays empty: one bad part refuses the
        // whole text. The message starts at 或者, after the part already read and its blank.
        QTest::newRow("text between") << "并且 {操作员}=[1] 或者 并且 {事件1}=[2]" << L{}
                                      << "筛选条件格式不正确：或者 并且 {事件1}=[2]";
        QTest::newRow("no joiner") << "{操作员}=[1]" << L{} << "筛选条件格式不正确：{操作员}=[1]";
        // Months and days need two digits, since times are compared as fixed-width values such as
        // 2024-05-01.
        QTest::newRow("bad time") << "并且 {服务器时间}=[2024-5-1]" << L{}
                                  << "筛选条件格式不正确：并且 {服务器时间}=[2024-5-1]";
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(QList<LogCondition>, conditions);
        QFETCH(QString, error);
        const LogFilter f = parseLogFilter(text);
        QCOMPARE(f.ok, error.isEmpty());
        QCOMPARE(f.error, error);
        QCOMPARE(f.conditions, conditions);
        // What "增加条件" writes reads back as that condition.
        for (const LogCondition& c : conditions) {
            // Refused rows have no conditions and skip this loop. For the others the field index
            // is turned back into its caption, so a caption, operator or value that does not
            // survive writing and reading fails here.
            const LogFilter one =
                parseLogFilter(logConditionText(logFields()[c.field].caption, c.op, c.value));
            QCOMPARE(one.conditions, QList<LogCondition>({c}));
        }
    }

    void query_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        test::addEngineColumn();
        const QDate may1(2024, 5, 1), may2(2024, 5, 2), may3(2024, 5, 3);
        // May 1 to May 2 takes the four entries of those days and leaves out the two at 00:00:00
        // on May 3.
        test::newEngineRows("end date inclusive")
            << may1 << may2 << "" << QStringList{"张三/1", "李四/10", "张三/2", "李四/x"};
        test::newEngineRows("one day") << may2 << may2 << "" << QStringList{"张三/2", "李四/x"};
        // A reversed range is neither an error nor swapped; it finds nothing.
        test::newEngineRows("start after end") << may3 << may1 << "" << QStringList{};
        // 张三 has 1, 2 and 9 within the range. "1" sorts before "2" and drops out; his 5 lies on
        // May 4, past the end date.
        test::newEngineRows("user and text >=")
            << may1 << may3 << "并且 {操作员}=[张三] 并且 {事件1}>=[2]"
            << QStringList{"张三/2", "张三/9"};
        // "10" is out because its first character sorts before "2", while "x" sorts after it. A
        // numeric comparison would let 10 in.
        test::newEngineRows("code point order")
            << may1 << may3 << "并且 {事件1}>=[2]" << QStringList{"张三/2", "李四/x", "张三/9"};
        test::newEngineRows("quote literal")
            << may1 << may3 << "并且 {事件1}=[' OR 1=1 --]" << QStringList{"王五/' OR 1=1 --"};
        // No entry holds a percent sign, so nothing is found; used as a LIKE pattern it would
        // match them all.
        test::newEngineRows("percent literal")
            << may1 << may3 << "并且 {事件1}=[%]" << QStringList{};
        // A day without a time stands for the whole day, so both 00:00:00 and 23:59:59 of May 2
        // match.
        test::newEngineRows("day =")
            << may1 << may3 << "并且 {服务器时间}=[2024-05-02]" << QStringList{"张三/2", "李四/x"};
        // The bound is the end of the named day: the entry at 23:59:59 on May 1 is still in.
        test::newEngineRows("day <=") << may1 << may3 << "并且 {服务器时间}<=[2024-05-01]"
                                      << QStringList{"张三/1", "李四/10"};
        // Here the bound is the next midnight: 23:59:59 on May 2 is out and 00:00:00 on May 3 is
        // in.
        test::newEngineRows("day >") << may1 << may3 << "并且 {服务器时间}>[2024-05-02]"
                                     << QStringList{"张三/9", "王五/' OR 1=1 --"};
        // With a time given the comparison is to the second, so the entry at exactly 23:59:59 is
        // out and the one at 08:00 remains.
        test::newEngineRows("second <")
            << may1 << may3 << "并且 {服务器时间}<[2024-05-01 23:59:59]" << QStringList{"张三/1"};
    }
    // The range takes the whole end day (23:59:59 in, next midnight out); conditions compare
    // texts by code point and take values literally.
    void query() {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        auto at = [](int day, int h, int m, int s) {
            return QDateTime(QDate(2024, 5, day), QTime(h, m, s));
        };
        // The entries sit on both sides of each midnight, where an off-by-one bound would show.
        test::addLogEntry(db.conn(), at(1, 8, 0, 0), QStringLiteral("张三"), QStringLiteral("1"));
        test::addLogEntry(db.conn(), at(1, 23, 59, 59), QStringLiteral("李四"),
                          QStringLiteral("10"));
        test::addLogEntry(db.conn(), at(2, 0, 0, 0), QStringLiteral("张三"), QStringLiteral("2"));
        test::addLogEntry(db.conn(), at(2, 23, 59, 59), QStringLiteral("李四"),
                          QStringLiteral("x"));
        test::addLogEntry(db.conn(), at(3, 0, 0, 0), QStringLiteral("张三"), QStringLiteral("9"));
        // Same moment as the entry before; the "day >" row expects the two in the order they were
        // added.
        test::addLogEntry(db.conn(), at(3, 0, 0, 0), QStringLiteral("王五"),
                          QStringLiteral("' OR 1=1 --"));
        // Lies on the midnight after the latest end date used, so no row may return it.
        test::addLogEntry(db.conn(), at(4, 0, 0, 0), QStringLiteral("张三"), QStringLiteral("5"));
        const LogFilter f = parseLogFilter(filter);
        // A refused filter has no conditions and would quietly query the whole date range.
        QVERIFY(f.ok);
        OperationLog log(db.conn(), test::author());
        QCOMPARE(users(log.query(start, end, f.conditions)), rows);
    }

    void clear_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("deleted");
        test::addEngineColumn();
        // With five entries in a new set the largest code lies far below 200000, so the bound is
        // negative and nothing is deleted.
        test::newEngineRows("fewer than kept") << 5 << 0;
    }
    // "清空日志" keeps the codes from the largest − 200000 on and logs itself.
    void clear() {
        QFETCH(int, entries);
        QFETCH(int, deleted);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        for (int i = 0; i < entries; ++i)
            test::addLogEntry(db.conn(), QDateTime(QDate(2024, 5, 1), QTime(8, 0)),
                              QStringLiteral("张三"));
        OperationLog log(db.conn(), test::author());
        QCOMPARE(log.clear(), qint64(deleted));
        const QStringList rows = test::logRows(db.conn());
        // The added one is the entry that clear() writes about itself: 5 − 0 + 1 = 6.
        QCOMPARE(rows.size(), entries - deleted + 1);
        QCOMPARE(rows.last(), QStringLiteral("系统|操作日志|清空日志|保留20万条最新日志||"));
    }

    void clearBound_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // With codes far apart only those below the largest − 200000 go.
    void clearBound() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        const QString insert =
            QStringLiteral("INSERT INTO CaZuLog (Code, CaZuName, SQLDateTime) VALUES (?, 'x', ?)");
        const QDateTime t(QDate(2024, 5, 1), QTime(8, 0));
        // The largest code is 300000, so the bound is 100000: codes 1 and 99999 go, 100000 itself
        // stays.
        for (qint64 code : {1, 99999, 100000, 100001, 300000})
            db.conn().exec(insert, {code, t});
        // Inserting explicit codes does not advance a PostgreSQL sequence. Moved to 300000, it
        // hands out 300001 next; left alone, the entry that clear() logs could get a code already
        // in use.
        if (db.conn().engine() == db::Engine::Postgres)
            db.conn().query(
                QStringLiteral("SELECT setval(pg_get_serial_sequence('cazulog', 'code'), 300000)"));
        OperationLog log(db.conn(), test::author());
        QCOMPARE(log.clear(), qint64(2));
        // The user name 'x' keeps the entry written by clear() itself out of the count.
        const db::Rows rows = db.conn().query(
            QStringLiteral("SELECT Code FROM CaZuLog WHERE CaZuName = 'x' ORDER BY Code"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.integer(0, QStringLiteral("Code")), qint64(100000));
    }
};

// Gives a user a known password or none, calls ChangeOwnPassword once, then checks the message,
// the log and the stored value together, so that a refusal with side effects is caught as well.
class OwnPasswordTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Either message or log is empty in each row: an accepted change logs one entry, a refused one
    // logs nothing.
    void change_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("stored");  // the password held before; empty: none
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("log");
        test::addEngineColumn();
        test::newEngineRows("set a first one") << "li"
                                               << ""
                                               << ""
                                               << "abc"
                                               << "abc"
                                               << ""
                                               << "系统管理|修改密码|旧密码:|新密码:******||";
        // The account is stored as 'li', so the user's name has to be matched without regard to
        // case.
        test::newEngineRows("change, case of the name")
            << "LI"
            << "old"
            << "old"
            << "x"
            << "x"
            << ""
            << "系统管理|修改密码|旧密码:******|新密码:******||";
        // An ordinary user may go back to having no password; the last row shows that Admin may
        // not.
        test::newEngineRows("remove") << "li"
                                      << "old"
                                      << "old"
                                      << ""
                                      << ""
                                      << ""
                                      << "系统管理|修改密码|旧密码:******|新密码:||";
        // Thirty characters are logged as the same six asterisks as one character.
        test::newEngineRows("long one tells no length")
            << "li"
            << "old"
            << "old" << QString(30, u'a') << QString(30, u'a') << ""
            << "系统管理|修改密码|旧密码:******|新密码:******||";
        test::newEngineRows("wrong old") << "li"
                                         << "old"
                                         << "olt"
                                         << "x"
                                         << "x"
                                         << "旧口令输入错误"
                                         << "";
        // Leaving the old password blank counts as a wrong one as long as a password is stored.
        test::newEngineRows("old missing") << "li"
                                           << "old"
                                           << ""
                                           << "x"
                                           << "x"
                                           << "旧口令输入错误"
                                           << "";
        test::newEngineRows("repeat differs") << "li"
                                              << "old"
                                              << "old"
                                              << "x"
                                              << "y"
                                              << "两次密码不一致"
                                              << "";
        // Both faults are present; the old password is checked first, so its message wins.
        test::newEngineRows("wrong old before repeat") << "li"
                                                       << "old"
                                                       << "no"
                                                       << "x"
                                                       << "y"
                                                       << "旧口令输入错误"
                                                       << "";
        test::newEngineRows("Admin cannot empty") << "admin"
                                                  << "old"
                                                  << "old"
                                                  << ""
                                                  << ""
                                                  << "Admin的密码不能为空"
                                                  << "";
    }
    void change() {
        QFETCH(QString, user);
        QFETCH(QString, stored);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        QFETCH(QString, log);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        // Having no password is stored as an empty value, not as the hash of an empty text.
        const QString hash = stored.isEmpty() ? QString() : test::passwordHash(stored);
        // Without a WHERE this reaches the users that the new account set already has, Admin among
        // them; 'li' is added after it with the same hash.
        db.conn().exec(QStringLiteral("UPDATE KOULING SET MiMa = ?"), {hash});
        db.conn().exec(QStringLiteral("INSERT INTO KOULING (YongHuMing, MiMa) VALUES ('li', ?)"),
                       {hash});
        const PasswordChange r =
            ChangeOwnPassword(db.conn(), test::author(user), oldText, newText, repeat);
        QCOMPARE(r.message, message);
        QCOMPARE(r.done, message.isEmpty());
        // Both sides are lowered because the "LI" row asks for the account stored as 'li'.
        const QString now =
            db.conn()
                .scalar(QStringLiteral("SELECT MiMa FROM KOULING WHERE LOWER(YongHuMing) = "
                                       "LOWER(?)"),
                        {user})
                .toString();
        QCOMPARE(test::logRows(db.conn()), log.isEmpty() ? QStringList() : QStringList{log});
        if (!r.done) {
            QCOMPARE(now, hash);
            return;
        }
        // The new value is tested through CheckPassword, so the test does not depend on how the
        // hash text is built.
        QVERIFY(CheckPassword(newText, now));
        // Removing a password must leave the column empty, and setting one must not.
        QCOMPARE(now.isEmpty(), newText.isEmpty());
    }
};

QUILLON_TEST(OperationLogTest);
QUILLON_TEST(OwnPasswordTest);
#include "tst_operationlog.moc"
