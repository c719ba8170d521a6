#include <QtTest>

#include "shell/flags.h"
#include "shell/permissions.h"
#include "support/accountsetfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

QString storedFlags(db::Connection& c) {
    return c.scalar(QStringLiteral("SELECT Configured FROM CONF")).toString();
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
    void loading() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        struct Case {
            QVariant stored;
            QString loaded;
        };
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
        state().ConfiguredFlags.clear();
        QVERIFY(LoadConfiguredFlags());
        QCOMPARE(AutoBackupDays(), 7);
        QCOMPARE(OfflineDevice(), QLatin1Char('3'));
        QVERIFY(QuickCutNumbering());
        QVERIFY(!CutDateCheck());
        QCOMPARE(state().ConfiguredFlags.size(), 100);
    }
};
QUILLON_TEST(FlagsTest);

class PermissionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forbidden_data() {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QStringList>("hidden");
        const QString all(350, QLatin1Char('1'));
        auto without = [&](std::initializer_list<int> positions) {
            QString p = all;
            for (int pos : positions)
                p[pos - 1] = QLatin1Char('0');
            return p;
        };
        QTest::newRow("every right") << all << QStringList{};
        QTest::newRow("rights inside windows hide nothing")
            << without({10, 13, 114, 152}) << QStringList{};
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

    void normalisation_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    void normalisation() {
        QUILLON_TEMP_DB(tdb);
        test::AccountSetFixture fx(tdb);
        db::Connection& c = fx.conn();
        const QString short349(349, QLatin1Char('1'));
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
        NormalizeUserPermission(QStringLiteral("boss"), true);
        QCOMPARE(state().UserPermission, QString(350, QLatin1Char('1')));
        QCOMPARE(storedPermission(c, QStringLiteral("Admin")), QStringLiteral("0101"));

        // A short string loses every right, in memory and in its own row only (the login name
        // matched without regard to case).
        state().UserPermission = short349;
        ApplyMenuPermissions(QStringLiteral(" Clerk "), false);
        QCOMPARE(fx.host.menuPermissionsApplied, 1);
        QCOMPARE(state().UserPermission, QString(350, QLatin1Char('0')));
        QCOMPARE(storedPermission(c, QStringLiteral("clerk")), QString(350, QLatin1Char('0')));
        QCOMPARE(storedPermission(c, QStringLiteral("other")), short349);

        // A full string stays; the typed name "admin" does not count when the login says the
        // row is not the administrator's.
        state().UserPermission = QString(350, QLatin1Char('1'));
        state().UserPermission[4] = QLatin1Char('0');
        const QString kept = state().UserPermission;
        NormalizeUserPermission(QStringLiteral("admin"), false);
        QCOMPARE(state().UserPermission, kept);
    }
};
QUILLON_TEST(PermissionsTest);

#include "tst_flagsperms.moc"
