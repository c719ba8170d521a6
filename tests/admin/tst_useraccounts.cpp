/*
 * Tests the accounts kept in the table KOULING: their permission strings, names and passwords, and
 * the rules that keep at least one account able to manage permissions. A typical test writes rows
 * directly, loads a UserAccounts, acts on it and reads the table back past the class. Ticks made
 * with toggle and setPage stay in memory until saveChanged writes them, whereas add, remove and
 * setPassword take effect at once and leave a log row. The tests call load first and only then ask
 * indexOf for the index that the other calls take.
 */
#include <QTest>

#include "admin/useraccounts.h"
#include "adminfixture.h"
#include "shell/password.h"
#include "shell/permissions.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// A default-constructed permission is stored as NULL, the state of an account that nobody has
// ticked yet. The fixed name 某人 turns up again in the log row compared in deleteReloads.
void addRow(db::Connection& conn, const QString& login, const QVariant& permission,
            const QString& hash = {}) {
    conn.exec(
        QStringLiteral(
            "INSERT INTO KOULING (YongHuMing, XingMing, MiMa, Permission) VALUES (?, ?, ?, ?)"),
        {login, QStringLiteral("某人"), hash, permission});
}

// NULL comes back as an empty string, so isEmpty() on the result shows that no permission string
// has been written.
QString storedPermission(db::Connection& conn, const QString& login) {
    return conn
        .scalar(QStringLiteral("SELECT Permission FROM KOULING WHERE YongHuMing = ?"), {login})
        .toString();
}

// A recognisable string: '1' at every third position, so kept characters can be told apart.
QString pattern(int length) {
    // Index i stands for position i + 1, so the ones lie at positions 1, 4, 7 and so on;
    // pattern(5) is 10010.
    QString s;
    for (int i = 0; i < length; ++i)
        s += i % 3 == 0 ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

}  // namespace

class UserAccountsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rewrite_data() {
        QTest::addColumn<int>("storedLength");  // -1: NULL
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("selectAll");
        test::addEngineColumn();
        // Three stored lengths, six pages and two ways of ticking give 36 cases per engine. A
        // string of 120 characters reaches past page 3, which ends at 115, so pages 4 to 6 tick
        // beyond its end; -1 stores NULL.
        for (int length : {-1, 120, 350})
            for (int page = 1; page <= 6; ++page)
                for (bool all : {false, true})
                    test::newEngineRows(QStringLiteral("%1 chars, page %2%3")
                                            .arg(length)
                                            .arg(page)
                                            .arg(all ? " 全选" : " tick"))
                        << length << page << all;
    }
    // Ticking one row (or a whole page) sets exactly those positions; the rest keep what the
    // stored string held ('0' beyond its end), 301-350 included, and the result has 350.
    void rewrite() {
        QFETCH(int, storedLength);
        QFETCH(int, page);
        QFETCH(bool, selectAll);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        const QString stored = storedLength < 0 ? QString() : pattern(storedLength);
        // NULL is bound as a typed null and not as an empty text, so this case covers an account
        // without a permission string.
        addRow(db.conn(), QStringLiteral("zhang"),
               storedLength < 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(stored));
        UserAccounts accounts(db.conn(), test::author());
        accounts.load();
        // The row says zhang: the lookup ignores case. A login that is not found gives -1, which
        // must not reach the calls below as an index.
        const int i = accounts.indexOf(QStringLiteral("ZHANG"));
        QVERIFY(i >= 0);
        const QList<int> rows = UserAccounts::pagePositions(page);
        QVERIFY(!rows.isEmpty());
        const int row = int(rows.size());  // the last row of the page
        const int target = permissionPosition(page, row);
        // Collects the positions that must read 1 after the save, whatever they held before; a
        // position outside it is compared with the stored string.
        QList<int> set;
        if (selectAll) {
            QVERIFY(accounts.setPage(i, page, true).done);
            set = rows;
        } else {
            // Row 1 of the first page is no coupled right, so one click ticks one position.
            const bool wasOn = accounts.accounts()[i].granted(target);
            // toggle flips a position, so one that is already on has to be cleared before it can
            // be ticked. In the 350-character pattern the last row of page 1, position 16, is on,
            // because index 15 is divisible by three.
            if (wasOn)
                QVERIFY(accounts.toggle(i, target).done);  // clear first, then tick
            QVERIFY(accounts.toggle(i, target).done);
            set = {target};
            // Ticking the right to edit product prices ticks the right to view them too, so that
            // position is expected as well, even if the stored string had 0 there.
            if (target == rights::EditProductPrices)
                set << rights::ViewProductPrices;
        }
        accounts.saveChanged();
        const QString now = storedPermission(db.conn(), QStringLiteral("zhang"));
        QCOMPARE(now.size(), kPermissionLength);
        // Zeros added on the right give the expected start: 120 stored characters are followed by
        // 230 zeros, a NULL gives 350 of them, and a string of full length stays as it is.
        const QString before = stored.leftJustified(kPermissionLength, QLatin1Char('0'));
        // Positions count from 1, string indexes from 0. Comparing one by one lets the failure
        // name the position, which is hard to find in two strings of 350 characters.
        for (int p = 1; p <= kPermissionLength; ++p) {
            const QChar want = set.contains(p) ? QLatin1Char('1') : before.at(p - 1);
            if (now.at(p - 1) != want)
                QFAIL(qPrintable(QStringLiteral("position %1 is %2").arg(p).arg(now.at(p - 1))));
        }
    }

    void pages_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // The pages start 50 positions apart, page n at (n - 1) * 50 + 1, and use only the
        // beginning of their block. Page 3 runs from 101 to 115, so 116 to 150 belong to none of
        // the six.
        QTest::newRow("款号与订单") << 1 << 1 << 16;
        QTest::newRow("裁单管理") << 2 << 51 << 55;
        QTest::newRow("菲票管理") << 3 << 101 << 115;
        QTest::newRow("查询中心") << 4 << 151 << 157;
        QTest::newRow("报表部分") << 5 << 201 << 210;
        QTest::newRow("系统管理") << 6 << 251 << 257;
    }
    void pages() {
        QFETCH(int, page);
        QFETCH(int, first);
        QFETCH(int, last);
        const QList<int> rows = UserAccounts::pagePositions(page);
        QCOMPARE(rows.first(), first);
        QCOMPARE(rows.last(), last);
        // With the ends fixed, the count shows whether the page has gaps or doubles: page 2 must
        // have 55 - 51 + 1 = 5 rows.
        QCOMPARE(int(rows.size()), last - first + 1);
    }

    void coupling_data() {
        QTest::addColumn<QString>("before");  // characters at 13 and 14 (or 15 and 16)
        QTest::addColumn<int>("base");        // 13 or 15
        QTest::addColumn<int>("click");       // 0: view, 1: edit
        QTest::addColumn<QString>("after");
        test::addEngineColumn();
        for (int base : {13, 15}) {
            const QString pair = base == 13 ? QStringLiteral("工价") : QStringLiteral("成品单价");
            // The first character is the right to view, the second the right to edit. Editing
            // implies viewing, so ticking edit on 00 gives 11 and clearing it takes both away,
            // while view can be ticked alone.
            test::newEngineRows(pair + " tick edit ticks view") << "00" << base << 1 << "11";
            test::newEngineRows(pair + " clear edit clears view") << "11" << base << 1 << "00";
            // View cannot be cleared while edit is set, so the pair stays 11. The click still has
            // to report done, because coupling demands that for every row.
            test::newEngineRows(pair + " clear view while edit stays") << "11" << base << 0 << "11";
            test::newEngineRows(pair + " tick view alone") << "00" << base << 0 << "10";
            test::newEngineRows(pair + " clear view alone") << "10" << base << 0 << "00";
            // 01 is a stored state that none of the clicks above produces; clicking view completes
            // it to 11.
            test::newEngineRows(pair + " view from edit alone") << "01" << base << 0 << "11";
        }
    }
    void coupling() {
        QFETCH(QString, before);
        QFETCH(int, base);
        QFETCH(int, click);
        QFETCH(QString, after);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        QString stored(kPermissionLength, QLatin1Char('0'));
        // For base 13 this overwrites indexes 12 and 13, which are positions 13 and 14, and leaves
        // the other zeros alone.
        stored.replace(base - 1, 2, before);
        addRow(db.conn(), QStringLiteral("li"), stored);
        UserAccounts accounts(db.conn(), test::author());
        accounts.load();
        QVERIFY(accounts.toggle(accounts.indexOf(QStringLiteral("li")), base + click).done);
        accounts.saveChanged();
        QCOMPARE(storedPermission(db.conn(), QStringLiteral("li")).mid(base - 1, 2), after);
    }

    void adminUnchanged_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Admin is listed with every right; clicks and 全选 change nothing and nothing is written.
    void adminUnchanged() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        UserAccounts accounts(db.conn(), test::author());
        accounts.load();
        // The Admin row comes with the new account set. Its rights follow from being Admin and not
        // from the table, which is why 高级 and right 105 go together with a Permission that is
        // still NULL at the end.
        const int admin = accounts.indexOf(QStringLiteral("admin"));
        QCOMPARE(accounts.accounts()[admin].level(), QStringLiteral("高级"));
        QVERIFY(accounts.accounts()[admin].granted(105));
        QVERIFY(!accounts.toggle(admin, 105).done);
        QVERIFY(!accounts.setPage(admin, 3, false).done);
        QVERIFY(!accounts.checkRemove(admin).done);
        QVERIFY(!accounts.remove(admin).done);
        // The refused calls may leave nothing pending. saveChanged is called all the same, to show
        // that it does not write a string into the row.
        QVERIFY(!accounts.hasChanges());
        accounts.saveChanged();
        QVERIFY(db.conn()
                    .scalar(QStringLiteral("SELECT Permission FROM KOULING WHERE YongHuMing = "
                                           "'Admin'"))
                    .isNull());
        QCOMPARE(db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KOULING")).toInt(), 1);
    }

    void add_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");  // empty: added (or nothing to do)
        QTest::addColumn<QString>("stored");   // the new row's login name; empty: none
        test::addEngineColumn();
        const QString han20 = QString(20, QChar(0x5F20));  // 张 × 20: 40 GBK bytes
        test::newEngineRows("plain") << " 张三 "
                                     << " 张三丰 "
                                     << ""
                                     << "张三";
        // A blank login is passed over in silence, with no message and no account. An empty
        // message therefore does not mean success; done has to be asked.
        test::newEngineRows("blank") << "   "
                                     << "x"
                                     << ""
                                     << "";
        test::newEngineRows("40 bytes") << han20 << ""
                                        << "" << han20;
        test::newEngineRows("41 bytes") << han20 + "A"
                                        << ""
                                        << "登录名称不能超过40个字节（20个汉字）"
                                        << "";
        test::newEngineRows("name 41 bytes") << "li" << han20 + "A"
                                             << "职员姓名不能超过40个字节（20个汉字）"
                                             << "";
        test::newEngineRows("control character") << "li\tsi"
                                                 << ""
                                                 << "登录名称不能含有控制字符"
                                                 << "";
        // Names are compared after trimming and without regard to case, so "admin " collides with
        // Admin just as WANG does with wang. Since indexOf ignores case too, two such logins could
        // not be told apart by it.
        test::newEngineRows("admin") << "admin "
                                     << ""
                                     << "登录名称已经存在"
                                     << "";
        test::newEngineRows("taken in another case") << "WANG"
                                                     << ""
                                                     << "登录名称已经存在"
                                                     << "";
        test::newEngineRows("quotes and wildcards") << "o'_%"
                                                    << "a'b"
                                                    << ""
                                                    << "o'_%";
    }
    // An added account has no password and a NULL string; its log row names it. Refused or
    // blank names add nothing and log nothing.
    void add() {
        QFETCH(QString, login);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        addRow(db.conn(), QStringLiteral("wang"), QVariant());
        UserAccounts accounts(db.conn(), test::author());
        accounts.load();
        const AccountResult r = accounts.add(login, name);
        QCOMPARE(r.message, message);
        QCOMPARE(r.done, !stored.isEmpty());
        // Leaves out the two accounts that were there before, so what remains is the added account
        // or nothing.
        const db::Rows rows = db.conn().query(
            QStringLiteral("SELECT YongHuMing, XingMing, MiMa, Permission FROM KOULING "
                           "WHERE YongHuMing NOT IN ('Admin', 'wang')"));
        if (stored.isEmpty()) {
            QCOMPARE(rows.size(), 0);
            QCOMPARE(test::logRows(db.conn()), QStringList());
            return;
        }
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.text(0, QStringLiteral("YongHuMing")), stored);
        QCOMPARE(rows.text(0, QStringLiteral("XingMing")), name.trimmed());
        QVERIFY(rows.text(0, QStringLiteral("MiMa")).isEmpty());
        QVERIFY(rows.value(0, QStringLiteral("Permission")).isNull());
        QCOMPARE(test::logRows(db.conn()), QStringList({"系统管理|权限配置|增加|" + stored + "|" +
                                                        name.trimmed() + "|普通"}));
        // In memory the new account has a full string of zeros, although the table holds NULL.
        QCOMPARE(accounts.accounts().last().permission, QString(kPermissionLength, u'0'));
    }

    void lockOut_data() {
        QTest::addColumn<bool>("adminRow");
        QTest::addColumn<QString>("action");  // delete / untick / page off
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        test::addEngineColumn();
        test::newEngineRows("delete self") << true << "delete"
                                           << "boss"
                                           << "不能删除当前登录的用户";
        // Position 252 lies on page 6, which runs from 251 to 257. Clearing that page would take
        // the right away just as a single click would, so the next case expects the same refusal.
        test::newEngineRows("untick own 252") << true << "untick"
                                              << "boss"
                                              << "不能取消自己的【权限管理】";
        test::newEngineRows("clear own page") << true << "page off"
                                              << "boss"
                                              << "不能取消自己的【权限管理】";
        test::newEngineRows("delete other holder") << true << "delete"
                                                   << "deputy"
                                                   << "";
        test::newEngineRows("untick other holder") << false << "untick"
                                                   << "deputy"
                                                   << "";
        // Without Admin the logged-in holder is the other one, so deputy is not the last...
        test::newEngineRows("no admin: last other holder") << false << "delete"
                                                           << "deputy"
                                                           << "";
    }
    void lockOut() {
        QFETCH(bool, adminRow);
        QFETCH(QString, action);
        QFETCH(QString, target);
        QFETCH(QString, message);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        // Admin's is the only row so far, so the table is empty after this, and boss and deputy
        // become the only holders of the right.
        if (!adminRow)
            db.conn().exec(QStringLiteral("DELETE FROM KOULING"));
        QString manager(kPermissionLength, QLatin1Char('0'));
        manager[rights::ManagePermissions - 1] = QLatin1Char('1');
        addRow(db.conn(), QStringLiteral("boss"), manager);
        addRow(db.conn(), QStringLiteral("deputy"), manager);
        // Logged in as BOSS while the row says boss: the rule about one's own account has to
        // ignore case as well.
        UserAccounts accounts(db.conn(), test::author(QStringLiteral("BOSS")));
        accounts.load();
        const int i = accounts.indexOf(target);
        AccountResult r;
        if (action == QLatin1String("delete"))
            r = accounts.remove(i);
        else if (action == QLatin1String("untick"))
            r = accounts.toggle(i, rights::ManagePermissions);
        else
            r = accounts.setPage(i, 6, false);
        QCOMPARE(r.message, message);
        QCOMPARE(r.done, message.isEmpty());
    }

    void lastHolder_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Without an Admin row the last account holding 252 keeps it, whoever is logged in.
    void lastHolder() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        db.conn().exec(QStringLiteral("DELETE FROM KOULING"));
        QString manager(kPermissionLength, QLatin1Char('0'));
        manager[rights::ManagePermissions - 1] = QLatin1Char('1');
        addRow(db.conn(), QStringLiteral("boss"), manager);
        addRow(db.conn(), QStringLiteral("clerk"), QVariant());
        // clerk is logged in, so the rule about one's own account cannot be what refuses here; the
        // refusal comes from boss being the last holder.
        UserAccounts accounts(db.conn(), test::author(QStringLiteral("clerk")));
        accounts.load();
        const int boss = accounts.indexOf(QStringLiteral("boss"));
        const QString refusal = QStringLiteral("至少要保留一个有【权限管理】的用户");
        // A refused call has to leave the right in place, since the next two start from the same
        // state.
        QCOMPARE(accounts.remove(boss).message, refusal);
        QCOMPARE(accounts.toggle(boss, rights::ManagePermissions).message, refusal);
        QCOMPARE(accounts.setPage(boss, 6, false).message, refusal);
        // Once another account holds it, the first may lose it.
        QVERIFY(
            accounts.toggle(accounts.indexOf(QStringLiteral("clerk")), rights::ManagePermissions)
                .done);
        // Nothing was saved in between: the tick just given to clerk counts as soon as it is in
        // memory. The order matters, because clearing boss first would leave no holder and be
        // refused.
        QVERIFY(accounts.toggle(boss, rights::ManagePermissions).done);
    }

    void passwords_data() {
        QTest::addColumn<QString>("loggedIn");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logVal1");
        test::addEngineColumn();
        test::newEngineRows("set another's") << "Admin"
                                             << "li"
                                             << "s3cret"
                                             << ""
                                             << "修改密码";
        // An empty password is the way to clear one, and it is logged as 清除密码 instead of 修改密码.
        // Admin's own account is the exception two cases further down.
        test::newEngineRows("clear another's") << "Admin"
                                               << "li"
                                               << ""
                                               << ""
                                               << "清除密码";
        test::newEngineRows("Admin sets its own") << "ADMIN"
                                                  << "Admin"
                                                  << "n3w"
                                                  << ""
                                                  << "修改密码";
        test::newEngineRows("Admin's cannot be emptied") << "Admin"
                                                         << "Admin"
                                                         << ""
                                                         << "Admin的密码不能为空"
                                                         << "";
        test::newEngineRows("only Admin sets Admin's") << "li"
                                                       << "Admin"
                                                       << "n3w"
                                                       << "只有Admin才能修改Admin的密码"
                                                       << "";
    }
    // The hash is checked by the login; the log names the account, never the password.
    void passwords() {
        QFETCH(QString, loggedIn);
        QFETCH(QString, target);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, logVal1);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        const QString oldHash = test::passwordHash(QStringLiteral("old"));
        // At this point Admin's is the only row. With li added under the same hash both accounts
        // start from a known password, so an unchanged hash can be recognised after a refusal.
        db.conn().exec(QStringLiteral("UPDATE KOULING SET MiMa = ?"), {oldHash});
        addRow(db.conn(), QStringLiteral("li"), QVariant(), oldHash);
        UserAccounts accounts(db.conn(), test::author(loggedIn));
        accounts.load();
        const int i = accounts.indexOf(target);
        const AccountResult r = accounts.setPassword(i, password);
        QCOMPARE(r.message, message);
        const QString stored =
            db.conn()
                .scalar(QStringLiteral("SELECT MiMa FROM KOULING WHERE YongHuMing = ?"), {target})
                .toString();
        if (!message.isEmpty()) {
            QCOMPARE(stored, oldHash);
            QCOMPARE(test::logRows(db.conn()), QStringList());
            return;
        }
        // For a cleared password the empty text has to pass the check. For a set one the next line
        // makes sure that it does not.
        QVERIFY(CheckPassword(password, stored));
        QVERIFY(password.isEmpty() || !CheckPassword(QString(), stored));
        QCOMPARE(accounts.accounts()[i].hasPassword, !password.isEmpty());
        QCOMPARE(test::logRows(db.conn()),
                 QStringList({"系统管理|权限配置|" + logVal1 + "|" + target + "||"}));
    }

    void twoDesktops_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Each desktop writes only the strings it changed, so both changes stay.
    void twoDesktops() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        addRow(db.conn(), QStringLiteral("li"), QVariant());
        addRow(db.conn(), QStringLiteral("wang"), QVariant());
        auto other = db.openAnother();
        UserAccounts first(db.conn(), test::author());
        UserAccounts second(*other, test::author());
        first.load();
        // Both load before either changes anything, so each holds an outdated string for the
        // account the other edits.
        second.load();
        QVERIFY(first.toggle(first.indexOf(QStringLiteral("li")), 5).done);
        QVERIFY(second.toggle(second.indexOf(QStringLiteral("wang")), 105).done);
        // second saves before first. If first then wrote every string it holds, its old copy would
        // replace wang's and right 105 would be gone.
        second.saveChanged();
        first.saveChanged();
        QVERIFY(hasRight(storedPermission(db.conn(), QStringLiteral("li")), 5));
        QVERIFY(hasRight(storedPermission(db.conn(), QStringLiteral("wang")), 105));
    }

    void failedSave_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A save that cannot find an account writes nothing and keeps the ticks; reading again
    // drops the vanished account and the next save succeeds.
    void failedSave() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        addRow(db.conn(), QStringLiteral("li"), QVariant());
        addRow(db.conn(), QStringLiteral("wang"), QVariant());
        UserAccounts accounts(db.conn(), test::author());
        accounts.load();
        QVERIFY(accounts.toggle(accounts.indexOf(QStringLiteral("li")), 5).done);
        QVERIFY(accounts.toggle(accounts.indexOf(QStringLiteral("wang")), 6).done);
        // Deleted through another connection, so accounts still lists wang, with a tick pending,
        // when it saves.
        db.openAnother()->exec(QStringLiteral("DELETE FROM KOULING WHERE YongHuMing = 'wang'"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, accounts.saveChanged());
        // li exists and could have been written, but the save is all or nothing: its column is
        // still NULL.
        QVERIFY(storedPermission(db.conn(), QStringLiteral("li")).isEmpty());
        QVERIFY(accounts.hasChanges());
        // load keeps the pending tick of li, which still exists, while wang's goes with the
        // account. That is why hasChanges is true both before and after.
        accounts.load();
        QVERIFY(accounts.hasChanges());
        accounts.saveChanged();
        QVERIFY(hasRight(storedPermission(db.conn(), QStringLiteral("li")), 5));
    }

    void deleteReloads_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Deleting logs the account and keeps the ticks pending on the others.
    void deleteReloads() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        addRow(db.conn(), QStringLiteral("li"), QVariant());
        addRow(db.conn(), QStringLiteral("wang"), QVariant());
        UserAccounts accounts(db.conn(), test::author());
        accounts.load();
        QVERIFY(accounts.toggle(accounts.indexOf(QStringLiteral("li")), 5).done);
        QVERIFY(accounts.remove(accounts.indexOf(QStringLiteral("wang"))).done);
        // The list has changed, so an index taken before a removal may point to another account;
        // the calls here ask indexOf anew.
        QCOMPARE(accounts.indexOf(QStringLiteral("wang")), -1);
        // One row only: li's pending tick is not logged along with the deletion, and it reaches
        // the table with the saveChanged that follows.
        QCOMPARE(test::logRows(db.conn()), QStringList({"系统管理|权限配置|删除|wang|某人|普通"}));
        accounts.saveChanged();
        QVERIFY(hasRight(storedPermission(db.conn(), QStringLiteral("li")), 5));
    }
};

// The class declares Q_OBJECT in a .cpp file, so its .moc has to be included after the
// declaration.
QUILLON_TEST(UserAccountsTest);
#include "tst_useraccounts.moc"
