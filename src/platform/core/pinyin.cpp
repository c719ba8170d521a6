/*
 * Turns Chinese characters into the first letters of their readings by looking up their GBK codes
 * in five generated tables. GetPinYinTou encodes one character at a time and initials walks a GBK
 * byte string; both leave the choice of table and index to initialOf. A result of 0 means "no
 * entry", and both callers then keep the original character.
 */
#include "platform/core/pinyin.h"

#include "platform/core/gbk.h"

namespace quillon {

namespace pinyin {

namespace tables {
// Generated at build time (tools/pinyingen): one initial per code of each range.
extern const char kPinyinTable1[];
extern const char kPinyinTable2[];
extern const char kPinyinTable3[];
extern const char kPinyinTable4[];
extern const char kPinyinTable5[];
}  // namespace tables

namespace {

// The order must match kTableSizes, since tableEntry uses the same index for both.
const char* const kTables[5] = {tables::kPinyinTable1, tables::kPinyinTable2, tables::kPinyinTable3,
                                tables::kPinyinTable4, tables::kPinyinTable5};

// This range has 94 trail bytes, the row length of the first three tables.
bool upperTrail(unsigned char t) {
    return t >= 0xA1 && t <= 0xFE;
}
// From 0x40 to 0xA0 there are 97 values; without 0x7F they make the 96 columns of the last two
// tables.
bool lowerTrail(unsigned char t) {
    return t >= 0x40 && t <= 0xA0 && t != 0x7F;
}
// Index in a table of the lower trail range: 0x7F is no trail byte.
int lowerIndex(unsigned char lead, unsigned char firstLead, unsigned char trail) {
    // For lead 0x82, first lead 0x81 and trail 0x80 this is 96 + 64 - 1 = 159; the subtraction
    // closes the gap left by 0x7F.
    return (lead - firstLead) * 96 + (trail - 0x40) - (trail > 0x7F ? 1 : 0);
}

}  // namespace

char tableEntry(int table, int k) {
    if (table < 1 || table > 5 || k < 0 || k >= kTableSizes[table - 1])
        return 0;
    return kTables[table - 1][k];
}

// The trail byte picks the group of tables, the lead byte the table and row. D6 D0 lies in the
// first table at (0xD6 - 0xB0) * 94 + (0xD0 - 0xA1) = 3619. The lead ranges times the row length
// give exactly kTableSizes, for example 40 * 94 = 3760, so a changed range needs a changed table.
char initialOf(unsigned char lead, unsigned char trail) {
    if (upperTrail(trail)) {
        if (lead >= 0xB0 && lead <= 0xD7)
            return kTables[0][(lead - 0xB0) * 94 + (trail - 0xA1)];
        if (lead >= 0xD8 && lead <= 0xF7)
            return kTables[1][(lead - 0xD8) * 94 + (trail - 0xA1)];
        if (lead >= 0x81 && lead <= 0xA0)
            return kTables[2][(lead - 0x81) * 94 + (trail - 0xA1)];
    } else if (lowerTrail(trail)) {
        if (lead >= 0x81 && lead <= 0xA0)
            return kTables[3][lowerIndex(lead, 0x81, trail)];
        if (lead >= 0xB0 && lead <= 0xFD)
            return kTables[4][lowerIndex(lead, 0xB0, trail)];
    }
    return 0;
}

QByteArray initials(const QByteArray& gbkText) {
    QByteArray out;
    out.reserve(gbkText.size());
    for (qsizetype i = 0; i < gbkText.size(); ++i) {
        const auto b = static_cast<unsigned char>(gbkText.at(i));
        // A high byte at the very end has no trail byte to read, so it is copied like ASCII.
        if (b < 0x80 || i + 1 == gbkText.size()) {
            out.append(char(b));
            continue;
        }
        const auto trail = static_cast<unsigned char>(gbkText.at(i + 1));
        if (const char c = initialOf(b, trail))
            out.append(c);
        else
            out.append(char(b)).append(char(trail));
        // Skips the trail byte, which could otherwise be taken for ASCII or a new lead byte.
        ++i;
    }
    return out;
}

}  // namespace pinyin

QString GetPinYinTou(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.unicode() < 0x80) {
            out.append(ch);
            continue;
        }
        // Character by character, so that one GBK cannot encode stays itself instead of "?".
        const qsizetype len = ch.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = gbk::encode(text.mid(i, len));
        // Only a two-byte code can be looked up. A one-byte substitute or a four-byte GB18030 code
        // gives 0, and the character stays.
        const char c = bytes.size() == 2
                           ? pinyin::initialOf(static_cast<unsigned char>(bytes.at(0)),
                                               static_cast<unsigned char>(bytes.at(1)))
                           : 0;
        if (c)
            out.append(QLatin1Char(c));
        else
            out.append(text.mid(i, len));
        // The loop adds one itself; this adds the second half of a surrogate pair.
        i += len - 1;
    }
    return out;
}

}  // namespace quillon
