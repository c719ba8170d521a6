/*
 * Checks that the admin settings and holiday screens' values reach the database and come back
 * intact. The settings tests turn a stored flag string into a struct, change a field, save it, and
 * compare the new string and the log row with what was there before. The holiday tests do the same
 * for one flag plus two tables, and also cover the date parser. Database tests each open a
 * temporary database and create an account set before reading flags. Flag positions count from 1
 * while QString indexes count from 0, hence the repeated minus one.
 */
#include <QTest>

#include "admin/holidays.h"
#include "admin/systemsettings.h"
#include "adminfixture.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Sets one control of the window by its object name.
void setControl(SystemSettings& s, const QString& control, const QString& value) {
    // Just the exact text "1" turns a yes/no control on; "0" and the empty string both give false.
    const bool on = value == QLatin1String("1");
    // These first two controls keep their raw text, so an empty or one-digit entry reaches the
    // save unaltered, and padding or defaulting it is the save's work. The numeric controls go
    // through toInt, which gives 0 for text that is not a number.
    if (control == QLatin1String("ZDBFTS"))
        s.autoBackupDays = value;
    else if (control == QLatin1String("BJWT"))
        s.marginTweak = value;
    else if (control == QLatin1String("chainedEntry"))
        s.chainedEntry = on;
    else if (control == QLatin1String("offlineDevice"))
        s.offlineDevice = value.toInt();
    else if (control == QLatin1String("captureDate"))
        s.keepCaptureDate = on;
    else if (control == QLatin1String("ticketOrder"))
        s.ticketOrder = value.toInt();
    else if (control == QLatin1String("styleFirst"))
        s.styleFirst = on;
    else if (control == QLatin1String("layNumbering"))
        s.layNumbering = value.toInt();
    else if (control == QLatin1String("priceUnit"))
        s.pricePerDozen = on;
    else if (control == QLatin1String("orderDetail"))
        s.orderNeedsDetail = on;
    else if (control == QLatin1String("orderLays"))
        s.showOrderLays = on;
    else if (control == QLatin1String("cutSheet"))
        s.listCutSheet = on;
    else if (control == QLatin1String("multiPrice"))
        s.multiPrice = on;
    else if (control == QLatin1String("quickCut"))
        s.continueNumbering = on;
    else
        QFAIL(qPrintable(control));
}

}  // namespace

// Qt Test runs each private slot once per row of the slot with the same name plus _data. Apart
// from opening, which works on a string in memory, the slots here need the engine column and a
// temporary database.
class SystemSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The position column is the 1-based place of the first character written, and stored is the
    // exact text expected there, so its length also tells how many positions the control owns. The
    // engine column is added last, and each row streams just the four values before it.
    void controls_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("stored");
        test::addEngineColumn();
        test::newEngineRows("backup days 3") << "ZDBFTS"
                                             << "3" << 1 << "3";
        // An empty entry is stored as "0", because the position must still hold a character or all
        // later flags would shift.
        test::newEngineRows("backup days empty") << "ZDBFTS"
                                                 << "" << 1 << "0";
        // This control owns two positions, 2 and 3. A single digit is padded on the left, so 7
        // becomes "07" and an empty entry becomes "00"; 99 fills both places.
        test::newEngineRows("margin 7") << "BJWT"
                                        << "7" << 2 << "07";
        test::newEngineRows("margin empty") << "BJWT"
                                            << "" << 2 << "00";
        test::newEngineRows("margin 99") << "BJWT"
                                         << "99" << 2 << "99";
        test::newEngineRows("chained entry off") << "chainedEntry"
                                                 << "0" << 11 << "0";
        test::newEngineRows("device NSL") << "offlineDevice"
                                          << "3" << 13 << "3";
        test::newEngineRows("keep capture date") << "captureDate"
                                                 << "1" << 14 << "1";
        test::newEngineRows("ticket per process") << "ticketOrder"
                                                  << "1" << 15 << "1";
        test::newEngineRows("style first") << "styleFirst"
                                           << "1" << 16 << "1";
        test::newEngineRows("lays by hand") << "layNumbering"
                                            << "2" << 17 << "2";
        test::newEngineRows("lays per year") << "layNumbering"
                                             << "1" << 17 << "1";
        test::newEngineRows("per dozen") << "priceUnit"
                                         << "1" << 18 << "1";
        test::newEngineRows("order detail") << "orderDetail"
                                            << "1" << 19 << "1";
        test::newEngineRows("order lays") << "orderLays"
                                          << "1" << 52 << "1";
        test::newEngineRows("list cut sheet") << "cutSheet"
                                              << "1" << 53 << "1";
        test::newEngineRows("multi price") << "multiPrice"
                                           << "1" << 54 << "1";
        test::newEngineRows("continue numbering") << "quickCut"
                                                  << "1" << 55 << "1";
    }
    // Each control writes its position; every other position stays as stored, and the log row
    // carries the stored string in three parts.
    void controls() {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(int, position);
        QFETCH(QString, stored);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        const QString before = test::storedFlags(db.conn());
        // Starting from the stored string gives the untouched fields their stored values, so a
        // difference found later comes from the one control set below.
        SystemSettings s = SystemSettings::fromFlags(before);
        setControl(s, control, value);
        const FlagWrite w = SaveSystemSettings(db.conn(), test::author(), s);
        const QString after = test::storedFlags(db.conn());
        // The save reports the string it wrote, and that must match what is read back from the
        // database.
        QCOMPARE(after, w.stored);
        QCOMPARE(after.mid(position - 1, stored.size()), stored);
        QString expected = before;
        // The expected string is the old one with just the control's characters overwritten. For
        // margin 7, position 2 gives index 1, and two characters are replaced by "07". The length
        // stays the same, so a shifted or lost flag fails the comparison.
        expected.replace(position - 1, stored.size(), stored);
        QCOMPARE(after, expected);
        // The list comparison also demands exactly one log row. The parts hold positions 1 to 40,
        // 41 to 80, and 81 to the end.
        QCOMPARE(test::logRows(db.conn()),
                 QStringList({"系统管理|系统配置|" + after.left(40) + "|" + after.mid(40, 40) +
                              "|" + after.mid(80) + "|"}));
    }

    void opening_data() {
        QTest::addColumn<QChar>("lay");
        QTest::addColumn<int>("layNumbering");
        QTest::newRow("0 per month") << QChar(u'0') << 0;
        QTest::newRow("1 per year") << QChar(u'1') << 1;
        QTest::newRow("2 by hand") << QChar(u'2') << 2;
        // A character outside 0 to 2 falls back to 0, so an unexpected stored value still opens
        // with a valid choice.
        QTest::newRow("other per month") << QChar(u'7') << 0;
    }
    void opening() {
        QFETCH(QChar, lay);
        QFETCH(int, layNumbering);
        QString flags(100, QLatin1Char('0'));
        // Index 16 is position 17, the one the lay numbering rows of controls write to.
        flags[16] = lay;
        QCOMPARE(SystemSettings::fromFlags(flags).layNumbering, layNumbering);
    }

    void othersSurvive_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Positions 20 and 56 stored by another desktop after this one opened survive the save.
    void othersSurvive() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        // The order matters: the settings are read first, the second connection stores its two
        // flags next, and the older settings are saved last. Writing back the whole string as
        // first read would undo the other desktop's change, so the save has to change its own
        // positions within the current string.
        const SystemSettings s = SystemSettings::fromFlags(test::storedFlags(db.conn()));
        auto other = db.openAnother();
        (void)StoreFlagPositions(*other, {{flagpos::BlockUnnamedProcess, QChar(u'1')},
                                          {flagpos::CutDateCheck, QChar(u'1')}});
        (void)SaveSystemSettings(db.conn(), test::author(), s);
        const QString after = test::storedFlags(db.conn());
        QCOMPARE(after.at(flagpos::BlockUnnamedProcess - 1), QChar(u'1'));
        QCOMPARE(after.at(flagpos::CutDateCheck - 1), QChar(u'1'));
    }

    void failedSave_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // When the log cannot be written nothing is: CONF keeps its string.
    void failedSave() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        const QString before = test::storedFlags(db.conn());
        // With the table gone the log insert fails, which forces an error inside the save. The
        // flags are read beforehand to have something to compare with.
        db.conn().exec(QStringLiteral("DROP TABLE CaZuLog"));
        SystemSettings s = SystemSettings::fromFlags(before);
        s.marginTweak = QStringLiteral("77");
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 (void)SaveSystemSettings(db.conn(), test::author(), s));
        QCOMPARE(test::storedFlags(db.conn()), before);
        // The exception must not leave a transaction open, or later work on this connection would
        // run inside it.
        QVERIFY(!db.conn().inTransaction());
    }
};

// Saving holidays touches flag 51, the HideWeek and HideDate tables and the log, so these tests
// look at all of them together after success, refusal and error.
class HolidaysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dates_data() {
        QTest::addColumn<QString>("text");
        // An invalid QDate stands for a refused text; dates compares its validity with whether the
        // parser returned a value.
        QTest::addColumn<QDate>("date");  // invalid: refused
        QTest::newRow("full") << "2024-03-01" << QDate(2024, 3, 1);
        // Month and day may have one or two digits and outer blanks are ignored, but the year
        // needs four digits and the separator must be a hyphen. A well-formed text is still
        // refused when the calendar has no such day.
        QTest::newRow("no leading zeros") << "2024-3-1" << QDate(2024, 3, 1);
        QTest::newRow("blanks around") << " 2024-12-31 " << QDate(2024, 12, 31);
        QTest::newRow("leap day") << "2024-2-29" << QDate(2024, 2, 29);
        QTest::newRow("thirtieth of February") << "2024-02-30" << QDate();
        QTest::newRow("no leap day") << "2023-2-29" << QDate();
        QTest::newRow("slashes") << "2024/3/1" << QDate();
        QTest::newRow("short year") << "24-3-1" << QDate();
        QTest::newRow("word") << "abc" << QDate();
        QTest::newRow("month 13") << "2024-13-1" << QDate();
        QTest::newRow("three-digit day") << "2024-3-001" << QDate();
    }
    void dates() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const auto parsed = parseHolidayDate(text);
        QCOMPARE(parsed.has_value(), date.isValid());
        if (parsed)
            QCOMPARE(*parsed, date);
    }

    void roundTrip_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // Ten dates and two equal weekdays are stored, read back in date order and saved again
    // unchanged; flag 51 follows the box and the log says so.
    void roundTrip() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        Holidays holidays(db.conn(), test::author());
        HolidaySettings s;
        s.skipHolidays = true;
        // The gap in the second cell is deliberate: blanks are not kept in place, so the list
        // reads back as the three names in their order, followed by one empty cell to make four.
        s.weekdays = {QStringLiteral("日"), QString(), QStringLiteral("日"), QStringLiteral("六")};
        // Entered from the 10th down to the 1st and without leading zeros, so the ascending,
        // zero-padded result shows that order and format come from the stored dates and not from
        // the typed text.
        for (int d = 10; d >= 1; --d)
            s.dates << QStringLiteral("2024-5-%1").arg(d);
        // A cell of blanks is skipped and not refused: eleven entries go in and ten dates come
        // back.
        s.dates << QStringLiteral("  ");
        const HolidaySave saved = holidays.save(s);
        QVERIFY(saved.done);
        QCOMPARE(test::storedFlags(db.conn()).at(50), QChar(u'1'));
        // The flag string is passed to read, so it is fetched again after the save to show the new
        // state of the box.
        HolidaySettings back = holidays.read(test::storedFlags(db.conn()));
        QVERIFY(back.skipHolidays);
        QCOMPARE(back.weekdays, QStringList({"日", "日", "六", ""}));
        QCOMPARE(back.dates.size(), 10);
        QCOMPARE(back.dates.first(), QStringLiteral("2024-05-01"));
        QCOMPARE(back.dates.last(), QStringLiteral("2024-05-10"));
        back.skipHolidays = false;
        QVERIFY(holidays.save(back).done);
        const HolidaySettings again = holidays.read(test::storedFlags(db.conn()));
        // Equal lists show that a save replaces the stored dates; adding to them would give
        // twenty.
        QCOMPARE(again.dates, back.dates);
        QCOMPARE(test::storedFlags(db.conn()).at(50), QChar(u'0'));
        // The log writes the box as -1 when on and 0 when off. Only the first of the three text
        // parts is used, so the other two stay empty.
        QCOMPARE(test::logRows(db.conn()), QStringList({"系统管理|节假配置|是否启用:-1|||",
                                                        "系统管理|节假配置|是否启用:0|||"}));
        // Clearing everything leaves both tables empty.
        QVERIFY(holidays.save(HolidaySettings{false, {"", "", "", ""}, {}}).done);
        QCOMPARE(db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM HideWeek")).toInt(), 0);
        QCOMPARE(db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM HideDate")).toInt(), 0);
    }

    void refused_data() {
        QTest::addColumn<QString>("bad");
        test::addEngineColumn();
        for (const char* bad : {"2024-02-30", "2024/3/1", "24-3-1", "abc"})
            test::newEngineRows(QString::fromUtf8(bad)) << bad;
    }
    // A bad cell names itself and its row; nothing is written.
    void refused() {
        QFETCH(QString, bad);
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        // One date is stored beforehand, so a refusal that had already cleared the table would
        // show up as a count of 0.
        db.conn().exec(QStringLiteral("INSERT INTO HideDate (RiQi) VALUES (?)"),
                       {QDate(2024, 1, 1)});
        const QString flags = test::storedFlags(db.conn());
        Holidays holidays(db.conn(), test::author());
        const HolidaySave r = holidays.save(
            HolidaySettings{true, {"一", "", "", ""}, {"2024-5-1", "", bad, "2024-5-2"}});
        QVERIFY(!r.done);
        // The index counts from 0 and includes blank cells: the bad text is third in the list,
        // after a good date and an empty cell, which gives 2. The good dates on either side must
        // not be stored either.
        QCOMPARE(r.badCell, 2);
        QCOMPARE(r.message, "【" + bad + "】不是有效日期，日期格式应为【####-##-##】");
        QCOMPARE(test::storedFlags(db.conn()), flags);
        QCOMPARE(db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM HideDate")).toInt(), 1);
        QCOMPARE(db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM HideWeek")).toInt(), 0);
        QCOMPARE(test::logRows(db.conn()), QStringList());
    }

    void failure_data() {
        test::addEngineColumn();
        test::addEngineRows();
    }
    // A database error rolls back the flag and both tables.
    void failure() {
        QUILLON_TEMP_DB(db);
        test::createAccountSet(db.conn());
        // The old weekday differs from the one being saved, so reading it back shows that the
        // replacement was undone, which a row count alone could not tell.
        db.conn().exec(QStringLiteral("INSERT INTO HideWeek (Week) VALUES ('一')"));
        // The missing log table makes the save throw, and the flag and both tables must then look
        // as they did before it.
        db.conn().exec(QStringLiteral("DROP TABLE CaZuLog"));
        const QString flags = test::storedFlags(db.conn());
        Holidays holidays(db.conn(), test::author());
        QVERIFY_THROWS_EXCEPTION(db::DbError, (void)holidays.save(HolidaySettings{
                                                  true, {"日", "", "", ""}, {"2024-1-2"}}));
        QCOMPARE(test::storedFlags(db.conn()), flags);
        QCOMPARE(db.conn().scalar(QStringLiteral("SELECT Week FROM HideWeek")).toString(),
                 QStringLiteral("一"));
        QCOMPARE(db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM HideDate")).toInt(), 0);
    }
};

// Both classes use Q_OBJECT inside a .cpp file, so the generated moc code has to be included at
// the end, after their definitions.
QUILLON_TEST(SystemSettingsTest);
QUILLON_TEST(HolidaysTest);
#include "tst_settings.moc"
