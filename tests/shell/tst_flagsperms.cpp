/*
 * Tests the two strings of one-character switches that the program keeps both in the database and
 * in memory: the configured flags in CONF and each user's rights in KOULING. Positions count from
 * 1 in both. The flag tests load the string into state(), write single positions through
 * StoreFlagPositions and compare the table with the copy in memory, also with a second connection
 * or thread writing. The rights tests turn a permission string into hidden commands and yes/no
 * answers, then check how a login's string is normalised. Since state() outlives a single test,
 * tests that fill it without the fixture reset it themselves.
 */
#include <QThread>
#include <QtTest>

#include "shell/flags.h"
#include "shell/permissions.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Reads the column directly, past the copy in state(), so a test can tell what was stored from
// what is only in memory.
QString storedFlags(db::Connection& c) {
    return c.scalar(QStringLiteral("SELECT Configured FROM CONF")).toString();
}

// Another desktop on the same account set writes one position per call, each in its own
// transaction, on a thread of its own (a connection belongs to the thread that opened it).
QThread* desktopWriting(const test::TempDatabase& tdb, QList<int> positions) {
    // The thread is created but not started: the caller owns it, starts it and waits for it. The
    // database is captured by reference and must outlive the thread, while the positions are
    // copied.
    return QThread::create([&tdb, positions] {
        auto conn = tdb.openAnother();
        for (int pos : positions)
            (void)StoreFlagPositions(*conn, {{pos, QLatin1Char('1')}});
    });
}

QString storedPermission(db::Connection& c, const QString& user) {
    return c.scalar(QStringLiteral("SELECT Permission FROM KOULING WHERE YongHuMing = ?"), {user})
        .toString();
}

}  // namespace

class FlagsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loading_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Each case is put into CONF, loaded, and then expected to be identical in memory and in the
    // table, so a string that had to be repaired is also written back.
    void loading() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        struct Case {
            QVariant stored;
            QString loaded;
        };
        // One string is 98 long, two short of the 100 that loading guarantees. The other is 119
        // ones and a closing x, 120 in all, so a cut or altered tail would show.
        const QString x98(98, QLatin1Char('1')), x120 = QString(119, QLatin1Char('1')) + 'x';
        const QList<Case> cases{
            {x98, x98 + QStringLiteral("00")},  // padded and written back
            {x120, x120},                       // longer strings stay as they are
            {QVariant(QMetaType::fromType<QString>()), QString(100, QLatin1Char('0'))},  // NULL
        };
        for (const Case& k : cases) {
            c.exec(QStringLiteral("UPDATE CONF SET Configured = ?"), {k.stored});
            QVERIFY(LoadConfiguredFlags());
            QCOMPARE(state().ConfiguredFlags, k.loaded);
            QCOMPARE(storedFlags(c), k.loaded);
        }
        QVERIFY(fx.ui.shown.isEmpty());

        // Without a row in CONF there is nothing to pad: loading returns false and tells the user
        // once. The list was empty up to here, so it must hold exactly this message.
        c.exec(QStringLiteral("DELETE FROM CONF"));
        QVERIFY(!LoadConfiguredFlags());
        QCOMPARE(fx.ui.shown, QStringList{QStringLiteral("Asterisk: 系统配置数据有问题")});
    }

    void accessorsAndStore_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void accessorsAndStore() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        // The new account set's string: backup days 0, margin 50, chained entry, schema tag and
        // version in place.
        QVERIFY(LoadConfiguredFlags());
        QCOMPARE(AutoBackupDays(), 0);
        QCOMPARE(MarginTweakDigits(), QStringLiteral("50"));
        QVERIFY(ChainedEntry());
        QCOMPARE(OldAutoBackupDays(), 1);
        QCOMPARE(SchemaTag(), QStringLiteral("DF"));
        QCOMPARE(SchemaVersion(), AppState::ProgramVersion());
        QCOMPARE(OfflineDevice(), QLatin1Char('0'));

        state().setFlag(flagpos::AutoBackupDays, QLatin1Char('7'));
        state().setFlag(flagpos::OfflineDevice, QLatin1Char('3'));
        state().setFlag(flagpos::QuickCutNumbering, QLatin1Char('1'));
        StoreConfiguredFlags();
        // Emptying the copy in memory forces the next checks to rest on what StoreConfiguredFlags
        // put into the table.
        state().ConfiguredFlags.clear();
        QVERIFY(LoadConfiguredFlags());
        QCOMPARE(AutoBackupDays(), 7);
        QCOMPARE(OfflineDevice(), QLatin1Char('3'));
        QVERIFY(QuickCutNumbering());
        // A flag that was not set must still be off and the length still 100, so setting single
        // characters neither shifts nor lengthens the string.
        QVERIFY(!CutDateCheck());
        QCOMPARE(state().ConfiguredFlags.size(), 100);
    }

    void applyPositions_data() {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString zeros(100, QLatin1Char('0'));
        // Position 13 lies beyond the two characters given, so the gap is filled first: 2
        // characters, 10 zeros, the 3, then 87 zeros make 100.
        QTest::newRow("short string padded") << QStringLiteral("12") << 13 << QStringLiteral("3")
                                             << QString(QStringLiteral("12") + zeros.left(10) +
                                                        QStringLiteral("3") + zeros.left(87));
        // The text starts at position 34 and replaces as many characters as it has: 33 zeros, 8
        // digits and 59 zeros are still 100.
        QTest::newRow("eight digits")
            << zeros << 34 << QStringLiteral("20270416")
            << QString(zeros.left(33) + QStringLiteral("20270416") + zeros.left(59));
        // Two characters from position 100 on need 101 places, so the string grows instead of
        // dropping the last one.
        QTest::newRow("beyond 100") << zeros << 100 << QStringLiteral("12")
                                    << QString(zeros.left(99) + QStringLiteral("12"));
        QTest::newRow("longer string keeps its tail")
            << QString(zeros + QStringLiteral("xy")) << 1 << QStringLiteral("7")
            << QString(QStringLiteral("7") + zeros.left(99) + QStringLiteral("xy"));
    }
    void applyPositions() {
        QFETCH(QString, flags);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        ApplyFlagPositions(flags, {{position, text}});
        QCOMPARE(flags, expected);
    }

    // Readers take the string they are given, not this desktop's.
    void readGivenString() {
        // This desktop's own string is all zeros while the other one gets different values, so a
        // reader that fell back on state() would return the wrong answer.
        state().ConfiguredFlags = QString(100, QLatin1Char('0'));
        QString other = state().ConfiguredFlags;
        ApplyFlagPositions(other, {{flagpos::OfflineDevice, QLatin1Char('2')},
                                   {flagpos::BannerDate, QStringLiteral("20270416")},
                                   {flagpos::AutoBackupDays, QLatin1Char('x')}});
        QCOMPARE(OfflineDevice(other), QLatin1Char('2'));
        QCOMPARE(BannerDate(other), QStringLiteral("20270416"));
        // The x stored at this position is no digit and reads as 0 days.
        QCOMPARE(AutoBackupDays(other), 0);
        QCOMPARE(OfflineDevice(QStringLiteral("1")), QLatin1Char('0'));  // beyond the end
        QCOMPARE(OfflineDevice(), QLatin1Char('0'));
        // No fixture is used here, so the string set above would otherwise stay in the shared
        // state for later tests.
        state().reset();
    }

    void storePositions_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void storePositions() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture shell(tdb);
        db::Connection& c = shell.conn();
        QVERIFY(LoadConfiguredFlags());
        // Kept as the reference for the copy in memory, which the two writes below must leave as
        // it was loaded.
        const QString loaded = state().ConfiguredFlags;

        // Two desktops, each with the string it loaded, change different positions; the second
        // does not write back the first one's old value.
        auto other = tdb.openAnother();
        const FlagWrite mine = StoreFlagPositions(c, {{flagpos::OfflineDevice, QLatin1Char('3')}});
        const FlagWrite theirs =
            StoreFlagPositions(*other, {{flagpos::BannerDate, QStringLiteral("20270416")}});
        QVERIFY(mine.committed && theirs.committed);
        QCOMPARE(OfflineDevice(storedFlags(c)), QLatin1Char('3'));
        QCOMPARE(BannerDate(storedFlags(c)), QStringLiteral("20270416"));
        // The result carries the whole string as it stood after the write, so the second writer's
        // result already contains the 3 that the first one stored.
        QCOMPARE(theirs.stored, storedFlags(c));
        // The connection form leaves this desktop's copy alone; applying takes only the
        // positions written, not the other desktop's.
        QCOMPARE(state().ConfiguredFlags, loaded);
        mine.applyTo(state().ConfiguredFlags);
        QCOMPARE(OfflineDevice(), QLatin1Char('3'));
        QCOMPARE(BannerDate(), BannerDate(loaded));

        // Inside the caller's transaction the write stands or falls with it.
        {
            // The transaction is left without a commit, so the write is rolled back at the end of
            // the block. Until then the result says it is not committed, though its string already
            // shows the new flag.
            db::Transaction tx(c);
            const FlagWrite w = StoreFlagPositions(c, {{flagpos::MultiPrice, QLatin1Char('1')}});
            QVERIFY(!w.committed);
            QVERIFY(MultiPrice(w.stored));
        }
        QVERIFY(!MultiPrice(storedFlags(c)));
        {
            db::Transaction tx(c);
            (void)StoreFlagPositions(c, {{flagpos::MultiPrice, QLatin1Char('1')}});
            tx.commit();
        }
        QVERIFY(MultiPrice(storedFlags(c)));

        // The windows' form commits, then applies; inside a transaction it refuses to write.
        StoreFlagPositions({{flagpos::CutSheetStyle, QLatin1Char('1')}});
        QCOMPARE(CutSheetStyle(), QLatin1Char('1'));
        QCOMPARE(CutSheetStyle(storedFlags(c)), QLatin1Char('1'));
        {
            db::Transaction tx(c);
            QVERIFY_THROWS_EXCEPTION(
                db::DbError, StoreFlagPositions({{flagpos::SkipHolidays, QLatin1Char('1')}}));
            // Committing after the refusal proves that nothing was written: had the flag reached
            // the table before the exception, this commit would have kept it.
            tx.commit();
        }
        QVERIFY(!SkipHolidays(storedFlags(c)) && !SkipHolidays());

        c.exec(QStringLiteral("DELETE FROM CONF"));
        // Even an empty list of positions fails when CONF has no row, because there is no string
        // to work on.
        QVERIFY_THROWS_EXCEPTION(db::DbError, (void)StoreFlagPositions(c, {}));
    }

    // Two desktops writing at the same moment: every position each wrote survives.
    void concurrentDesktops_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void concurrentDesktops() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture shell(tdb);
        QList<int> first, second;
        // Odd positions from 61 to 99 go to one thread and even ones from 60 to 98 to the other,
        // 20 each. As they interleave, a thread that wrote back a whole string it had read earlier
        // would wipe out its neighbour's positions.
        for (int pos = 60; pos < 100; ++pos)
            (pos % 2 ? first : second) << pos;
        std::unique_ptr<QThread> a(desktopWriting(tdb, first));
        std::unique_ptr<QThread> b(desktopWriting(tdb, second));
        a->start();
        b->start();
        // Both threads must have ended before the table is read, otherwise positions still to be
        // written would look lost.
        QVERIFY(a->wait(60000) && b->wait(60000));
        // mid() counts from 0, so index 59 is position 60 and the 40 characters reach up to
        // position 99.
        QCOMPARE(storedFlags(shell.conn()).mid(59, 40), QString(40, QLatin1Char('1')));
    }
};
QUILLON_TEST(FlagsTest);

// Checks the permission string from both sides: which commands it hides in the menus and which
// single rights it grants. The last test follows a login's string through normalisation, in memory
// and in the user's row.
class PermissionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forbidden_data() {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QStringList>("hidden");
        const QString all(350, QLatin1Char('1'));
        // Starts from a string with all 350 rights and takes away the given ones; positions count
        // from 1, hence the index one lower.
        auto without = [&](std::initializer_list<int> positions) {
            QString p = all;
            for (int pos : positions)
                p[pos - 1] = QLatin1Char('0');
            return p;
        };
        QTest::newRow("every right") << all << QStringList{};
        QTest::newRow("rights inside windows hide nothing")
            << without({10, 13, 114, 152}) << QStringList{};
        // One missing right can hide several commands, as position 1 does with B01 and
        // ToolButton3. The list follows the positions in rising order, whatever order they are
        // named in here.
        QTest::newRow("ascending positions")
            << without({257, 1, 51, 55})
            << QStringList{"B01", "ToolButton3", "B51", "B52",    "B60", "B53",
                           "B61", "ToolButton5", "B59", "yinfei", "B258"};
        QTest::newRow("page numbering")
            << without({permissionPosition(5, 3)}) << QStringList{"B205"};
        // Only '1' grants: a position beyond the end of a short string is denied.
        QStringList allButFirst = forbiddenCommands(QString(350, QLatin1Char('0')));
        allButFirst.removeAll(QStringLiteral("B01"));
        allButFirst.removeAll(QStringLiteral("ToolButton3"));
        QTest::newRow("short string") << QStringLiteral("1") << allButFirst;
    }
    void forbidden() {
        QFETCH(QString, permission);
        QFETCH(QStringList, hidden);
        QCOMPARE(forbiddenCommands(permission), hidden);
    }

    void rightCheck_data() {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("granted");
        QString p(350, QLatin1Char('0'));
        p[rights::TicketDetailDelete - 1] = QLatin1Char('1');
        // A character other than 0 and 1, to show that the check asks for exactly 1 and not for
        // anything but 0.
        p[rights::EditPieceRates - 1] = QLatin1Char('2');
        QTest::newRow("granted") << p << rights::TicketDetailDelete << true;
        QTest::newRow("neighbour") << p << rights::TicketDetailEdit << false;
        QTest::newRow("only 1 grants") << p << rights::EditPieceRates << false;
        QTest::newRow("beyond a short string")
            << QStringLiteral("1111") << rights::AddCustomer << false;
        // Positions start at 1, so 0 has no character to look at and has to be denied, even though
        // each character in this string is a 1.
        QTest::newRow("no position 0") << QStringLiteral("1111") << 0 << false;
    }
    void rightCheck() {
        QFETCH(QString, permission);
        QFETCH(int, right);
        QFETCH(bool, granted);
        QCOMPARE(hasRight(permission, right), granted);
        // The method on state() reads the logged-in user's string and must agree with the free
        // function for the same position.
        state().UserPermission = permission;
        QCOMPARE(state().hasRight(right), granted);
        state().reset();
    }

    void normalisation_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void normalisation() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        // One character short of 350, the smallest shortfall, and all ones, so the loss of every
        // right further down comes from the length alone.
        const QString short349(349, QLatin1Char('1'));
        // The row already in the table gets a short string too, so that a write-back for the
        // administrator would be noticed.
        c.exec(QStringLiteral("UPDATE KOULING SET Permission = ?"), {QStringLiteral("0101")});
        c.exec(QStringLiteral(
                   "INSERT INTO KOULING (YongHuMing, Permission) VALUES (?, ?), (?, ?), (?, ?)"),
               {QStringLiteral("clerk"), short349, QStringLiteral("other"), short349,
                QStringLiteral("full"), QString(350, QLatin1Char('1'))});

        // The administrator, told by the typed name in any case and with blanks, or by the
        // login's decision: every right in memory, nothing stored.
        for (const QString& name :
             {QStringLiteral("admin"), QStringLiteral("  ADMIN "), QStringLiteral("Admin")}) {
            state().UserPermission = QStringLiteral("0101");
            NormalizeUserPermission(name);
            QCOMPARE(state().UserPermission, QString(350, QLatin1Char('1')));
        }
        state().UserPermission = QStringLiteral("0101");
        // The second argument decides here: boss is not the administrator's name, yet true gives
        // him every right.
        NormalizeUserPermission(QStringLiteral("boss"), true);
        QCOMPARE(state().UserPermission, QString(350, QLatin1Char('1')));
        QCOMPARE(storedPermission(c, QStringLiteral("Admin")), QStringLiteral("0101"));

        // A short string loses every right, in memory and in its own row only (the login name
        // matched without regard to case).
        state().UserPermission = short349;
        ApplyMenuPermissions(QStringLiteral(" Clerk "), false);
        // Exactly one call has reached the host, so the NormalizeUserPermission calls above
        // changed the string without touching the menus.
        QCOMPARE(fx.host.menuPermissionsApplied, 1);
        QCOMPARE(state().UserPermission, QString(350, QLatin1Char('0')));
        QCOMPARE(storedPermission(c, QStringLiteral("clerk")), QString(350, QLatin1Char('0')));
        // This user has the same short string as clerk, so an update that selected rows by their
        // content or had no condition would have changed it.
        QCOMPARE(storedPermission(c, QStringLiteral("other")), short349);

        // A full string stays; the typed name "admin" does not count when the login says the
        // row is not the administrator's.
        state().UserPermission = QString(350, QLatin1Char('1'));
        // Position 5 is taken away so that the string differs from the administrator's 350 ones;
        // otherwise a wrongly granted full set would look like a string left alone.
        state().UserPermission[4] = QLatin1Char('0');
        const QString kept = state().UserPermission;
        NormalizeUserPermission(QStringLiteral("admin"), false);
        QCOMPARE(state().UserPermission, kept);
    }
};
QUILLON_TEST(PermissionsTest);

#include "tst_flagsperms.moc"
