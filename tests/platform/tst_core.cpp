#include <QtTest>

#include "platform/core/apppaths.h"
#include "platform/core/decimal.h"
#include "platform/core/gbk.h"
#include "platform/db/tablenames.h"
#include "support/testregistry.h"

namespace paths = quillon::paths;
using quillon::Decimal;
using quillon::db::DbError;

class CoreTest : public QObject {
    Q_OBJECT
    // Sets QUILLON_HOME for one test and puts back what the process had.
    struct HomeVariable {
        QByteArray saved = qgetenv("QUILLON_HOME");
        explicit HomeVariable(const QString& value) {
            if (value.isNull())
                qunsetenv("QUILLON_HOME");
            else
                qputenv("QUILLON_HOME", value.toUtf8());
        }
        ~HomeVariable() {
            qputenv("QUILLON_HOME", saved);
            paths::setProgramDir({});
        }
    };

private Q_SLOTS:
    // Where the data home is: the variable first, then a portable program folder, then the
    // user's data folder; the shipped files stay beside the program in every case.
    void dataHome_data() {
        QTest::addColumn<bool>("variable");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("expected");
        QTest::newRow("variable wins over the marker") << true << true << "variable";
        QTest::newRow("variable") << true << false << "variable";
        QTest::newRow("portable program folder") << false << true << "program";
        QTest::newRow("user's data folder") << false << false << "user";
    }
    void dataHome() {
        QFETCH(bool, variable);
        QFETCH(bool, portable);
        QFETCH(QString, expected);
        QTemporaryDir program, home;
        HomeVariable env(variable ? home.path() : QString());
        paths::setProgramDir(program.path(), false);
        if (portable) {
            QFile marker(program.filePath(QString::fromLatin1(paths::kPortableMarker)));
            QVERIFY(marker.open(QIODevice::WriteOnly));
        }
        const QString user =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quillon";
        const QString want = expected == "variable"  ? home.path()
                             : expected == "program" ? program.path()
                                                     : user;
        QCOMPARE(paths::homeDir(), want);
        QCOMPARE(paths::connectIniPath(), want + "/Connect.ini");
        QCOMPARE(paths::dataDir(), want + "/Data");
        QCOMPARE(paths::backupDir(), want + "/Backup");
        QCOMPARE(paths::scriptDir(), program.path() + "/Data");
        QCOMPARE(paths::reportDir(), program.path() + "/report");
        QCOMPARE(paths::helpFile(), program.path() + QStringLiteral("/帮助.CHM"));
    }

    void prepareHome_data() {
        QTest::addColumn<QString>("relative");  // below a scratch folder; absolute as it is
        QTest::addColumn<bool>("ok");
        QTest::newRow("missing folder is created") << "new/home" << true;
        QTest::newRow("existing folder") << "." << true;
        QTest::newRow("below a file") << "file/home" << false;
        QTest::newRow("folder nobody may write") << "/proc/self" << false;
    }
    void prepareHome() {
        QFETCH(QString, relative);
        QFETCH(bool, ok);
        QTemporaryDir scratch;
        QFile file(scratch.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("kept"), qint64(4));
        file.close();
        const QString home =
            relative.startsWith('/') ? relative : QDir::cleanPath(scratch.filePath(relative));
        HomeVariable env(home);
        QString error;
        QCOMPARE(paths::prepareHome(&error), ok);
        if (ok) {
            QVERIFY(QFileInfo(home).isDir());
            // The write test leaves nothing behind.
            QVERIFY(QDir(home).entryList({".write-test*"}, QDir::Files | QDir::Hidden).isEmpty());
            if (relative.startsWith("new"))
                QCOMPARE(QFile::permissions(home) & 0x0077, QFileDevice::Permissions());
        } else {
            QVERIFY2(error.contains(QDir::toNativeSeparators(home)), qPrintable(error));
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }

    void decimalParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "12" << true << "12";
        QTest::newRow("negative fraction") << "-3.5" << true << "-3.5";
        QTest::newRow("rounds up at the fifth decimal") << "0.00005" << true << "0.0001";
        QTest::newRow("rounds down below half") << "1.23444" << true << "1.2344";
        QTest::newRow("negative rounds away from zero") << "-0.00005" << true << "-0.0001";
        QTest::newRow("leading dot") << ".5" << true << "0.5";
        QTest::newRow("blank around") << "  7.25 " << true << "7.25";
        QTest::newRow("exponent refused") << "1e3" << false << "0";
        QTest::newRow("letters refused") << "12a" << false << "0";
        QTest::newRow("empty refused") << "" << false << "0";
        QTest::newRow("too large refused") << "9999999999999999999" << false << "0";
        QTest::newRow("full-width digits refused") << QStringLiteral("１２") << false << "0";
    }
    void decimalParse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, shown);
        bool parsed = false;
        const Decimal d = Decimal::parse(text, &parsed);
        QCOMPARE(parsed, ok);
        QCOMPARE(d.toString(), shown);
    }

    void decimalArithmetic() {
        // Piece rates times quantities, the everyday wage sum.
        QCOMPARE((Decimal::parse("0.1") + Decimal::parse("0.2")).toString(), QStringLiteral("0.3"));
        QCOMPARE((Decimal::parse("0.0125") * Decimal(12)).toString(), QStringLiteral("0.15"));
        QCOMPARE((Decimal::parse("1.23456") * Decimal::parse("1")).toString(),
                 QStringLiteral("1.2346"));
        QCOMPARE((Decimal(10) / Decimal(3)).toString(), QStringLiteral("3.3333"));
        QCOMPARE((Decimal(20) / Decimal(3)).toString(), QStringLiteral("6.6667"));
        QCOMPARE((Decimal(-20) / Decimal(3)).toString(), QStringLiteral("-6.6667"));
        QCOMPARE(Decimal::parse("2.345").toString(2), QStringLiteral("2.35"));
        QCOMPARE(Decimal::parse("-2.345").toString(2), QStringLiteral("-2.35"));
        QCOMPARE(Decimal::parse("2.5").rounded(0).toString(), QStringLiteral("3"));
        QCOMPARE(Decimal(5).toString(2), QStringLiteral("5.00"));
        // A double would go through the int constructor and lose its fraction.
        static_assert(!std::is_convertible_v<double, Decimal>);
        static_assert(!std::is_constructible_v<Decimal, double>);
        static_assert(!std::is_constructible_v<Decimal, float>);
        QCOMPARE(Decimal::fromDouble(2.75).toString(), QStringLiteral("2.75"));
        QCOMPARE(Decimal::fromDouble(-0.00005).toString(), QStringLiteral("-0.0001"));
        // Both errors carry a message for the user.
        try {
            (void)(Decimal(1) / Decimal(0));
            QFAIL("division by zero did not throw");
        } catch (const quillon::Error& e) {
            QCOMPARE(e.message(), QStringLiteral("除数不能为零"));
        }
        try {
            (void)(Decimal::fromInt(900000000000000LL) * Decimal::fromInt(100000));
            QFAIL("overflow did not throw");
        } catch (const quillon::Error& e) {
            QCOMPARE(e.message(), QStringLiteral("数值超出范围"));
        }
        QVERIFY_THROWS_EXCEPTION(quillon::DecimalOverflow, Decimal::fromDouble(qInf()));
        QVERIFY(Decimal::parse("1.5") > Decimal(1));
        QCOMPARE(Decimal::fromVariant(QVariant(12.30000000001)).toString(), QStringLiteral("12.3"));
        QCOMPARE(Decimal::fromVariant(QVariant(QStringLiteral("99.1250"))).toString(),
                 QStringLiteral("99.125"));
        QCOMPARE(Decimal::fromVariant(QVariant()).toString(), QStringLiteral("0"));
        QCOMPARE(Decimal::fromVariant(QVariant(qint64(42))).toString(), QStringLiteral("42"));
    }

    void gbkBytes() {
        QCOMPARE(quillon::gbk::byteLength(QStringLiteral("款号AB")), 6);
        QCOMPARE(quillon::gbk::leftBytes(QStringLiteral("款号AB"), 3), QStringLiteral("款"));
        QCOMPARE(quillon::gbk::leftBytes(QStringLiteral("A款号"), 3), QStringLiteral("A款"));
        QCOMPARE(quillon::gbk::leftBytes(QStringLiteral("A款号"), 0), QString());
        const QByteArray bytes = quillon::gbk::encode(QStringLiteral("A款"));
        QCOMPARE(bytes.size(), 3);
        QVERIFY(!quillon::gbk::isLeadByteAt(bytes, 0));
        QVERIFY(quillon::gbk::isLeadByteAt(bytes, 1));
        QVERIFY(!quillon::gbk::isLeadByteAt(bytes, 2));
        QCOMPARE(quillon::gbk::decode(bytes), QStringLiteral("A款"));
    }

    void orderTableGuard_data() {
        QTest::addColumn<QString>("head");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four digits") << "1001" << true;
        QTest::newRow("eight digits") << "19999999" << true;
        QTest::newRow("three digits") << "999" << false;
        QTest::newRow("nine digits") << "100000000" << false;
        QTest::newRow("leading zero") << "01001" << false;
        QTest::newRow("letters") << "10a1" << false;
        QTest::newRow("injection") << "1001; DROP TABLE CONF" << false;
        QTest::newRow("blank") << " 1001" << false;
        QTest::newRow("arabic-indic digits") << QStringLiteral("١٠٠١") << false;
    }
    void orderTableGuard() {
        QFETCH(QString, head);
        QFETCH(bool, valid);
        QCOMPARE(quillon::db::isValidOrderHead(head), valid);
        if (valid) {
            QCOMPARE(quillon::db::bundleTable(head), QLatin1Char('C') + head);
            QCOMPARE(quillon::db::ticketTable(head), QLatin1Char('T') + head);
            QCOMPARE(quillon::db::outsourcingTable(head), QLatin1Char('W') + head);
        } else {
            QVERIFY_THROWS_EXCEPTION(DbError, quillon::db::ticketTable(head));
        }
    }
};

QUILLON_TEST(CoreTest);
#include "tst_core.moc"
