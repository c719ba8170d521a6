/*
 * Checks how text and raw GBK bytes are turned into pinyin initials, and that the tables behind
 * this hold plausible letters. Qt Test lets a _data slot fill a table of rows, then runs the slot
 * of the same name once for each row. The QString rows go through GetPinYinTou and the byte rows
 * through pinyin::initials, while the last test reads initialOf and tableEntry directly.
 */
#include <QtTest>

#include "platform/core/gbk.h"
#include "platform/core/pinyin.h"
#include "support/testregistry.h"

using quillon::GetPinYinTou;
namespace pinyin = quillon::pinyin;

class PinyinTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialsOfText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const char* text, const char* expected) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(expected);
        };
        row("ascii", "ABC123", "ABC123");
        row("first level-1 code", "啊", "a");
        row("阿 first letter only", "阿", "a");
        // Polyphonic level-1 characters follow their GB 2312 place, not their common reading.
        row("长", "长", "c");
        row("厦", "厦", "x");
        row("曾", "曾", "z");
        row("茄", "茄", "q");
        // 行 is 0xD0D0, between the bounds 0xCEF4 for x and 0xD1B9 for y, so it gives x even where
        // it is read hang.
        row("行", "行", "x");
        row("重", "重", "z");
        row("mixed", "A区3号车间", "Aq3hcj");
        row("full-width bracket", "（", "（");
        row("full-width letters", "ＡＢ１", "ＡＢ１");
        row("latin with accent", "é", "é");
        // Rows of the level-2 and extension tables.
        row("亍", "亍", "c");
        row("丌", "丌", "j");
        row("兀", "兀", "w");
        row("丐", "丐", "g");
        row("仭", "仭", "r");
        row("仮", "仮", "j");
        row("丂", "丂", "k");
        row("丄", "丄", "s");
        row("癅", "癅", "l");
        row("癇", "癇", "x");
        // The emoji has no GBK code, so converting the whole text to GBK and back would lose it.
        row("outside GBK", "a😀b€", "a😀b€");
        row("empty", "", "");
    }
    void initialsOfText() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(GetPinYinTou(text), expected);
    }

    void initialsOfBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("unassigned level-1 code") << QByteArray("\xD7\xFA") << QByteArray(" ");
        QTest::newRow("compatibility ideograph") << QByteArray("\xFD\x9C") << QByteArray(" ");
        // 0xB0 0xA1 is a full pair and becomes a; the last 0xB0 has no trail byte and must come
        // out as it went in.
        QTest::newRow("lone lead byte at the end")
            << QByteArray("A\xB0\xA1\xB0") << QByteArray("Aa\xB0");
        QTest::newRow("symbol row kept") << QByteArray("\xA3\xA8x") << QByteArray("\xA3\xA8x");
        QTest::newRow("0x7F is no trail byte") << QByteArray("\x81\x7F") << QByteArray("\x81\x7F");
        QTest::newRow("lead 0xFE kept") << QByteArray("\xFE\x50") << QByteArray("\xFE\x50");
    }
    void initialsOfBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(pinyin::initials(bytes), expected);
    }

    // Every level-1 code carries the letter of the boundary below it, and nothing in any table
    // is other than a space or an initial that a reading can begin with.
    void tablesHoldOnlyInitials() {
        // Each entry is the first code of a letter's range, which runs up to the next entry;
        // 0xD7FA ends the range of z.
        const struct {
            int code;
            char letter;
        } bounds[] = {{0xB0A1, 'a'}, {0xB0C5, 'b'}, {0xB2C1, 'c'}, {0xB4EE, 'd'}, {0xB6EA, 'e'},
                      {0xB7A2, 'f'}, {0xB8C1, 'g'}, {0xB9FE, 'h'}, {0xBBF7, 'j'}, {0xBFA6, 'k'},
                      {0xC0AC, 'l'}, {0xC2E8, 'm'}, {0xC4C3, 'n'}, {0xC5B6, 'o'}, {0xC5BE, 'p'},
                      {0xC6DA, 'q'}, {0xC8BB, 'r'}, {0xC8F6, 's'}, {0xCBFA, 't'}, {0xCDDA, 'w'},
                      {0xCEF4, 'x'}, {0xD1B9, 'y'}, {0xD4D1, 'z'}, {0xD7FA, ' '}};
        for (int lead = 0xB0; lead <= 0xD7; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                const int code = lead << 8 | trail;
                // The bounds rise and the loop does not stop at a match, so the last bound not
                // above the code wins: 0xB0C4 gives a, 0xB0C5 gives b. The lowest code equals the
                // first bound, so want never stays 0.
                char want = 0;
                for (const auto& b : bounds)
                    if (code >= b.code)
                        want = b.letter;
                QCOMPARE(pinyin::initialOf(lead, trail), want);
            }
        // i, u and v are absent because no pinyin syllable starts with them.
        const QByteArray allowed(" abcdefghjklmnopqrstwxyz");
        int letters = 0;
        // Tables are numbered from 1 but kTableSizes is indexed from 0, hence t - 1.
        for (int t = 1; t <= 5; ++t)
            for (int k = 0; k < pinyin::kTableSizes[t - 1]; ++k) {
                const char c = pinyin::tableEntry(t, k);
                if (!allowed.contains(c))
                    QFAIL(qPrintable(
                        QStringLiteral("table %1 entry %2 is %3").arg(t).arg(k).arg(int(c))));
                letters += c != ' ';
            }
        // Nearly every code has a reading: a table of spaces would pass the test above.
        QVERIFY(letters > 20000);
    }
};

QUILLON_TEST(PinyinTest);
#include "tst_pinyin.moc"
