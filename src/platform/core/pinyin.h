#pragma once

#include <QByteArray>
#include <QString>

namespace quillon {

namespace pinyin {

// The initial of one GBK double-byte code: a lower-case letter, a space for a code without a
// reading, or 0 when the code lies outside the tables (symbols, full-width forms, invalid
// pairs), which keep their two bytes.
char initialOf(unsigned char lead, unsigned char trail);

// The initials of a GBK byte string: bytes below 0x80 unchanged, each double-byte code by its
// initial (or unchanged outside the tables), a lead byte that ends the text kept.
QByteArray initials(const QByteArray& gbkText);

// Table sizes, for checks over the data.
inline constexpr int kTableSizes[5] = {3760, 3008, 3008, 3072, 7488};
// Entry k of table t (1-5).
char tableEntry(int table, int k);

}  // namespace pinyin

// The pinyin initials of a text, as the search column stores them: every Chinese character
// becomes the first letter of its reading, everything else stays. A character that GBK cannot
// encode is kept as it is.
QString GetPinYinTou(const QString& text);

}  // namespace quillon
