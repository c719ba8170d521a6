/*
 * Checks the basic values and names the platform builds on: where data and shipped files lie,
 * Decimal with four decimals and Rate with six, products that are rounded once, text measured in
 * GBK bytes, and order numbers that become table names. Where a slot has a partner ending in
 * _data, that one fills a table and the slot runs once for each row. The amounts tests write their
 * factors as short text, which factorsOf turns into the list for exactProduct. The folder tests
 * work on state the whole process shares, the QUILLON_HOME variable and the program folder.
 */
#include <QtTest>

#include "platform/core/apppaths.h"
#include "platform/core/decimal.h"
#include "platform/core/gbk.h"
#include "platform/db/tablenames.h"
#include "support/testregistry.h"

namespace paths = quillon::paths;
using quillon::Decimal;
using quillon::DecimalOverflow;
using quillon::exactProduct;
using quillon::Factor;
using quillon::Rate;
using quillon::db::DbError;

namespace {

// "0.123456r × 1234 × 85% × 1/12": a rate (r), a percentage (%), a ratio (a/b), else a
// quantity (Decimal).
std::vector<Factor> factorsOf(const QString& spec) {
    // An empty spec gives an empty list, because SkipEmptyParts drops its one empty part; the "no
    // factor" row needs that. Without it the empty text would go to Decimal::parse as a factor.
    std::vector<Factor> factors;
    for (QString t : spec.split(QStringLiteral(" × "), Qt::SkipEmptyParts)) {
        // The mark at the end decides first, then the slash, and a bare number is what remains.
        // Taking off the mark turns "85%" into 85, and "1/-4" is cut at the slash into 1 and -4,
        // sign and all.
        if (t.endsWith(QLatin1Char('r')))
            factors.push_back(Rate::parse(t.chopped(1)));
        else if (t.endsWith(QLatin1Char('%')))
            factors.push_back(Factor::percent(Decimal::parse(t.chopped(1))));
        else if (t.contains(QLatin1Char('/')))
            factors.push_back(Factor::ratio(t.section(QLatin1Char('/'), 0, 0).toLongLong(),
                                            t.section(QLatin1Char('/'), 1).toLongLong()));
        else
            factors.push_back(Decimal::parse(t));
    }
    return factors;
}

}  // namespace

class CoreTest : public QObject {
    Q_OBJECT
    // Sets QUILLON_HOME for one test and puts back what the process had.
    struct HomeVariable {
        // Member initialisers run before the constructor's body, so this is read before the
        // variable changes.
        QByteArray saved = qgetenv("QUILLON_HOME");
        explicit HomeVariable(const QString& value) {
            // A null string removes the variable, so that a test can run as if none had been set.
            if (value.isNull())
                qunsetenv("QUILLON_HOME");
            else
                qputenv("QUILLON_HOME", value.toUtf8());
        }
        ~HomeVariable() {
            qputenv("QUILLON_HOME", saved);
            // dataHome points the program folder at a temporary one, which must not stay in use
            // after it is deleted.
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
        // Declared after the two folders and so destroyed before them: the paths are let go while
        // the folders still exist.
        HomeVariable env(variable ? home.path() : QString());
        paths::setProgramDir(program.path(), false);
        // The marker is an empty file; that it exists is enough. It is made after setProgramDir,
        // so homeDir must find it even though it was not there when the folder was set.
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
        // The scripts' folder and the data folder are both called Data. They are the same folder
        // only where the home is the program folder; with the variable set they differ, even
        // beside a portable marker.
        QCOMPARE(paths::scriptDir(), program.path() + "/Data");
        QCOMPARE(paths::reportDir(), program.path() + "/report");
        QCOMPARE(paths::helpFile(), program.path() + QStringLiteral("/帮助.CHM"));
    }

    void prepareHome_data() {
        QTest::addColumn<QString>("relative");  // below a scratch folder; absolute as it is
        QTest::addColumn<bool>("ok");
        QTest::newRow("missing folder is created") << "new/home" << true;
        QTest::newRow("existing folder") << "." << true;
        // The test makes a plain file called "file", and no folder can be created below that.
        QTest::newRow("below a file") << "file/home" << false;
        // The proc file system takes no new files even from root, so this row also holds where the
        // tests run as root.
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
        // Joined to the scratch folder, "." would end in "/."; cleanPath gives the plain name of
        // the folder.
        const QString home =
            relative.startsWith('/') ? relative : QDir::cleanPath(scratch.filePath(relative));
        HomeVariable env(home);
        QString error;
        QCOMPARE(paths::prepareHome(&error), ok);
        if (ok) {
            QVERIFY(QFileInfo(home).isDir());
            // The write test leaves nothing behind.
            QVERIFY(QDir(home).entryList({".write-test*"}, QDir::Files | QDir::Hidden).isEmpty());
            // The mask covers the rights of the group and of others. A folder that prepareHome
            // creates belongs to its owner alone; the rights of a folder that was there before are
            // not checked.
            if (relative.startsWith("new"))
                QCOMPARE(QFile::permissions(home) & 0x0077, QFileDevice::Permissions());
        } else {
            QVERIFY2(error.contains(QDir::toNativeSeparators(home)), qPrintable(error));
        }
        // The plain file standing in the way must survive with its contents: a failing prepareHome
        // may neither replace nor empty it.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }

    void decimalParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "12" << true << "12";
        QTest::newRow("negative fraction") << "-3.5" << true << "-3.5";
        // The fifth decimal decides and a half goes away from zero: 0.00005 becomes 0.0001 and
        // -0.00005 becomes -0.0001, while 1.23444 falls to 1.2344.
        QTest::newRow("rounds up at the fifth decimal") << "0.00005" << true << "0.0001";
        QTest::newRow("rounds down below half") << "1.23444" << true << "1.2344";
        QTest::newRow("negative rounds away from zero") << "-0.00005" << true << "-0.0001";
        QTest::newRow("leading dot") << ".5" << true << "0.5";
        QTest::newRow("blank around") << "  7.25 " << true << "7.25";
        QTest::newRow("exponent refused") << "1e3" << false << "0";
        QTest::newRow("letters refused") << "12a" << false << "0";
        QTest::newRow("empty refused") << "" << false << "0";
        // The number is above the largest signed 64-bit integer, about 9.22 × 10^18, even before
        // four decimals are counted.
        QTest::newRow("too large refused") << "9999999999999999999" << false << "0";
        // QChar::isDigit accepts these characters, so a parser that relied on it would take them
        // for 12.
        QTest::newRow("full-width digits refused") << QStringLiteral("１２") << false << "0";
    }
    void decimalParse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, shown);
        bool parsed = false;
        const Decimal d = Decimal::parse(text, &parsed);
        QCOMPARE(parsed, ok);
        // Refused text leaves the value at 0, so only the flag tells it from a real zero.
        QCOMPARE(d.toString(), shown);
    }

    void decimalArithmetic() {
        // Piece rates times quantities, the everyday wage sum.
        QCOMPARE((Decimal::parse("0.1") + Decimal::parse("0.2")).toString(), QStringLiteral("0.3"));
        QCOMPARE((Decimal::parse("0.0125") * Decimal(12)).toString(), QStringLiteral("0.15"));
        // The rounding is done by parse: 1.23456 is already 1.2346 before it is multiplied.
        QCOMPARE((Decimal::parse("1.23456") * Decimal::parse("1")).toString(),
                 QStringLiteral("1.2346"));
        QCOMPARE((Decimal(10) / Decimal(3)).toString(), QStringLiteral("3.3333"));
        QCOMPARE((Decimal(20) / Decimal(3)).toString(), QStringLiteral("6.6667"));
        // The sign does not change the size of the result: 6.66666… goes to 6.6667 on both sides
        // of zero.
        QCOMPARE((Decimal(-20) / Decimal(3)).toString(), QStringLiteral("-6.6667"));
        QCOMPARE(Decimal::parse("2.345").toString(2), QStringLiteral("2.35"));
        QCOMPARE(Decimal::parse("-2.345").toString(2), QStringLiteral("-2.35"));
        QCOMPARE(Decimal::parse("2.5").rounded(0).toString(), QStringLiteral("3"));
        // With a number of places the text is filled up with zeros; without one, trailing zeros
        // are left out.
        QCOMPARE(Decimal(5).toString(2), QStringLiteral("5.00"));
        // A double would go through the int constructor and lose its fraction.
        static_assert(!std::is_convertible_v<double, Decimal>);
        static_assert(!std::is_constructible_v<Decimal, double>);
        static_assert(!std::is_constructible_v<Decimal, float>);
        QCOMPARE(Decimal::fromDouble(2.75).toString(), QStringLiteral("2.75"));
        // -0.00005 has no exact binary form, yet it must round as the half it was written as.
        QCOMPARE(Decimal::fromDouble(-0.00005).toString(), QStringLiteral("-0.0001"));
        // Both errors carry a message for the user.
        try {
            (void)(Decimal(1) / Decimal(0));
            QFAIL("division by zero did not throw");
        } catch (const quillon::Error& e) {
            QCOMPARE(e.message(), QStringLiteral("除数不能为零"));
        }
        // 900000000000000 is within the range, but the product is 9 × 10^19, above the 64-bit
        // limit of about 9.22 × 10^18 even without its decimals.
        try {
            (void)(Decimal::fromInt(900000000000000LL) * Decimal::fromInt(100000));
            QFAIL("overflow did not throw");
        } catch (const quillon::Error& e) {
            QCOMPARE(e.message(), QStringLiteral("数值超出范围"));
        }
        QVERIFY_THROWS_EXCEPTION(quillon::DecimalOverflow, Decimal::fromDouble(qInf()));
        QVERIFY(Decimal::parse("1.5") > Decimal(1));
        // The noise in the eleventh decimal of a double disappears when the value is rounded to
        // four.
        QCOMPARE(Decimal::fromVariant(QVariant(12.30000000001)).toString(), QStringLiteral("12.3"));
        QCOMPARE(Decimal::fromVariant(QVariant(QStringLiteral("99.1250"))).toString(),
                 QStringLiteral("99.125"));
        // An invalid variant, such as a missing value, reads as 0 and is no error.
        QCOMPARE(Decimal::fromVariant(QVariant()).toString(), QStringLiteral("0"));
        QCOMPARE(Decimal::fromVariant(QVariant(qint64(42))).toString(), QStringLiteral("42"));
    }

    void rateText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("shown");
        QTest::newRow("six decimals kept") << "0.123456" << true << "0.123456";
        QTest::newRow("trailing zeros dropped") << "1.500000" << true << "1.5";
        QTest::newRow("seventh decimal rounds up") << "0.0000005" << true << "0.000001";
        QTest::newRow("seventh decimal below half") << "2.1234564" << true << "2.123456";
        QTest::newRow("negative rounds away from zero") << "-0.0000005" << true << "-0.000001";
        QTest::newRow("large with six decimals") << "9999999.999999" << true << "9999999.999999";
        QTest::newRow("exponent refused") << "1e-6" << false << "0";
        // Counted in millionths this is 9.3 × 10^18, above the 64-bit limit of about 9.22 × 10^18.
        // The 9000000000000 in the amounts rows still fits.
        QTest::newRow("beyond the range refused") << "9300000000000" << false << "0";
        QTest::newRow("letters refused") << "0.12a" << false << "0";
    }
    // What "0.######" shows, and the database value read back on SQLite (a double).
    void rateText() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, shown);
        bool parsed = false;
        const Rate r = Rate::parse(text, &parsed);
        QCOMPARE(parsed, ok);
        QCOMPARE(r.toString(), shown);
        // A rate comes back through the form it is bound in and through a plain double, and both
        // must give the same value. Refused rows pass here with 0.
        QCOMPARE(Rate::fromVariant(r.toVariant()), r);
        QCOMPARE(Rate::fromVariant(QVariant(shown.toDouble())), r);
    }

    void rateConversions() {
        static_assert(!std::is_constructible_v<Rate, double>);
        static_assert(!std::is_convertible_v<double, Rate>);
        QCOMPARE(Rate::fromDecimal(Decimal::parse("-1.2345")).toString(),
                 QStringLiteral("-1.2345"));
        // A Decimal has room for four decimals, so the fifth, a 5, rounds away from zero in both
        // signs.
        QCOMPARE(Rate::parse("1.23455").toDecimal().toString(), QStringLiteral("1.2346"));
        QCOMPARE(Rate::parse("-1.23455").toDecimal().toString(), QStringLiteral("-1.2346"));
        QCOMPARE(Rate::fromVariant(QVariant(qint64(3))).toString(), QStringLiteral("3"));
        QCOMPARE(Rate::fromVariant(QVariant()).toString(), QStringLiteral("0"));
        // This is what 0.1 + 0.2 gives in doubles.
        QCOMPARE(Rate::fromVariant(QVariant(0.30000000000000004)).toString(),
                 QStringLiteral("0.3"));
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow, Rate::fromDouble(qQNaN()));
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow, Rate::fromDouble(1e13));
        // The smallest 64-bit number has no positive counterpart: the largest is one less than its
        // absolute value. Negating it must throw, not wrap.
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow,
                                 -Rate::fromUnits(std::numeric_limits<std::int64_t>::min()));
    }

    void amounts_data() {
        QTest::addColumn<QString>("factors");
        QTest::addColumn<QString>("amount");
        // Expected values worked out by hand from the exact product.
        QTest::newRow("rate × pieces × 85% × a dozen") << "0.123456r × 1234 × 85% × 1/12"
                                                       << "10.7911";  // 10.7910832
        QTest::newRow("deduction: negative rate") << "-0.123456r × 1234 × 85% × 1/12"
                                                  << "-10.7911";
        // A rate cut to four decimals first would give 0.0001 × 3 = 0.0003. The exact product
        // 0.00015 is a half and goes up to 0.0002.
        QTest::newRow("exact half rounds up") << "0.00005r × 3"
                                              << "0.0002";  // 0.00015
        QTest::newRow("negative half rounds away from zero") << "-0.00005r × 3"
                                                             << "-0.0002";
        QTest::newRow("below half rounds down") << "0.000149r × 1"
                                                << "0.0001";
        QTest::newRow("a twelfth stays exact") << "2r × 1/12"
                                               << "0.1667";  // 0.16666…
        // With 1/12 as the decimal 0.0833, twelve twelfths would make 0.9996 and the amount
        // 1.1107. The ratio keeps its two whole numbers, so they cancel out.
        QTest::newRow("twelve twelfths are whole") << "1.111111r × 12 × 1/12"
                                                   << "1.1111";
        QTest::newRow("fractional pieces and a ratio") << "12.345678r × 99999.5 × 7/3"
                                                       << "2880643.7967";  // 2880643.796709
        QTest::newRow("large: rate, pieces, 110%, 13/12")
            << "999.999999r × 9999.9999 × 110% × 13/12"
            << "11916666.5356";  // 11916666.535583…
        // The sign may stand in the lower part of a ratio: 3 / -4 is -0.75.
        QTest::newRow("negative ratio") << "3r × 1/-4"
                                        << "-0.75";
        QTest::newRow("zero quantity") << "0.5r × 0 × 85%"
                                       << "0";
        // A product of nothing is 1, the value that changes no other factor.
        QTest::newRow("no factor") << ""
                                   << "1";
        // The intermediate goes beyond 64 bits; the result fits.
        QTest::newRow("wide intermediate") << "9000000000000r × 900000000000000 × 1/900000000000000"
                                           << "9000000000000";
    }
    void amounts() {
        QFETCH(QString, factors);
        QFETCH(QString, amount);
        const std::vector<Factor> f = factorsOf(factors);
        QCOMPARE(exactProduct(f).toString(), amount);
    }

    // Rounding step by step loses what rounding once keeps.
    void amountsRoundOnce() {
        // 1.234565 × 100 is 123.4565 exactly. Turned into a Decimal first, the rate is 1.2346 and
        // the amount 123.46.
        const Rate rate = Rate::parse("1.234565");
        QCOMPARE(exactProduct({rate, 100}).toString(), QStringLiteral("123.4565"));
        QCOMPARE((rate.toDecimal() * Decimal(100)).toString(), QStringLiteral("123.46"));

        // 10 pieces at 0.5 a dozen, 85%: 0.354166… once; 0.3545 when each step is rounded.
        const Rate half = Rate::parse("0.5");
        QCOMPARE(exactProduct({half, 10, Factor::percent(85), Factor::ratio(1, 12)}).toString(),
                 QStringLiteral("0.3542"));
        // 0.5 / 12 is rounded to 0.0417, ten of them make 0.417, and 85% of that is 0.35445,
        // rounded again to 0.3545. In one go it is 4.25 / 12 = 0.354166…, so 0.3542.
        const Decimal perPiece = half.toDecimal() / Decimal(12);  // 0.0417
        QCOMPARE((perPiece * Decimal(10) * Decimal::parse("0.85")).toString(),
                 QStringLiteral("0.3545"));
    }

    void amountsOverflow_data() {
        QTest::addColumn<QString>("factors");
        // 900000000000000 is accepted as a factor, but ten times that is more than a Decimal
        // holds.
        QTest::newRow("result beyond a Decimal") << "900000000000000 × 10";
        QTest::newRow("rate × pieces beyond a Decimal") << "9000000000000r × 1000";
        // 9 × 10^12 times 9 × 10^14 twice is about 7.3 × 10^42, while a signed 128-bit number ends
        // near 1.7 × 10^38. The seventh at the end does not bring it back into range.
        QTest::newRow("intermediate beyond 128 bits")
            << "9000000000000r × 900000000000000 × 900000000000000 × 1/7";
        QTest::newRow("negative beyond a Decimal") << "-900000000000000 × 2";
    }
    // Too large is an error, never a wrapped number.
    void amountsOverflow() {
        QFETCH(QString, factors);
        // Built outside the check, so that an error thrown while reading the factors cannot pass
        // for the expected overflow.
        const std::vector<Factor> f = factorsOf(factors);
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow, exactProduct(f));
        // A ratio with a zero below is refused when it is made, before a product is asked for.
        QVERIFY_THROWS_EXCEPTION(quillon::DivisionByZero, Factor::ratio(1, 0));
    }

    void gbkBytes() {
        // Each Chinese character takes two bytes in GBK and each ASCII letter one: 2 + 2 + 1 + 1 =
        // 6.
        QCOMPARE(quillon::gbk::byteLength(QStringLiteral("款号AB")), 6);
        // Three bytes would cut the second character in half, so the result stops after two bytes.
        QCOMPARE(quillon::gbk::leftBytes(QStringLiteral("款号AB"), 3), QStringLiteral("款"));
        QCOMPARE(quillon::gbk::leftBytes(QStringLiteral("A款号"), 3), QStringLiteral("A款"));
        QCOMPARE(quillon::gbk::leftBytes(QStringLiteral("A款号"), 0), QString());
        // ASCII is measured without encoding; a text that fits comes back whole.
        QCOMPARE(quillon::gbk::byteLength(QStringLiteral("B001 ")), 5);
        QCOMPARE(quillon::gbk::byteLength(QString()), 0);
        QCOMPARE(quillon::gbk::leftBytes(QStringLiteral("A款号"), 5), QStringLiteral("A款号"));
        QCOMPARE(quillon::gbk::leftBytes(QStringLiteral("A款号"), 4), QStringLiteral("A款"));
        const QByteArray bytes = quillon::gbk::encode(QStringLiteral("A款"));
        QCOMPARE(bytes.size(), 3);
        // The second byte of a GBK character may have a value that also occurs as a first byte, so
        // the answer depends on the position in the text and not on the byte alone. Here byte 0 is
        // the A, byte 1 opens the character and byte 2 closes it.
        QVERIFY(!quillon::gbk::isLeadByteAt(bytes, 0));
        QVERIFY(quillon::gbk::isLeadByteAt(bytes, 1));
        QVERIFY(!quillon::gbk::isLeadByteAt(bytes, 2));
        QCOMPARE(quillon::gbk::decode(bytes), QStringLiteral("A款"));
    }

    void orderTableGuard_data() {
        QTest::addColumn<QString>("head");
        QTest::addColumn<bool>("valid");
        // Valid is a number of four to eight ASCII digits that does not begin with 0.
        QTest::newRow("four digits") << "1001" << true;
        QTest::newRow("eight digits") << "19999999" << true;
        QTest::newRow("three digits") << "999" << false;
        QTest::newRow("nine digits") << "100000000" << false;
        QTest::newRow("leading zero") << "01001" << false;
        QTest::newRow("letters") << "10a1" << false;
        QTest::newRow("injection") << "1001; DROP TABLE CONF" << false;
        QTest::newRow("blank") << " 1001" << false;
        // In many regular expressions "$" also matches before a last line break, so a pattern
        // ending in it could let this through.
        QTest::newRow("trailing newline") << "1001\n" << false;
        QTest::newRow("empty") << "" << false;
        // These are digits to Unicode, so a test by character class alone would accept them.
        QTest::newRow("arabic-indic digits") << QStringLiteral("١٠٠١") << false;
    }
    void orderTableGuard() {
        QFETCH(QString, head);
        QFETCH(bool, valid);
        QCOMPARE(quillon::db::isValidOrderHead(head), valid);
        if (valid) {
            // One order number names three tables, told apart by their first letter: 1001 gives
            // C1001, T1001 and W1001.
            QCOMPARE(quillon::db::bundleTable(head), QLatin1Char('C') + head);
            QCOMPARE(quillon::db::ticketTable(head), QLatin1Char('T') + head);
            QCOMPARE(quillon::db::outsourcingTable(head), QLatin1Char('W') + head);
        } else {
            // A table name cannot be bound as a parameter and has to go into the SQL text, so the
            // function that builds it must itself refuse a bad number.
            QVERIFY_THROWS_EXCEPTION(DbError, quillon::db::ticketTable(head));
        }
    }
};

QUILLON_TEST(CoreTest);
#include "tst_core.moc"
