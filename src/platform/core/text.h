#pragma once

#include <QString>
#include <QStringView>

namespace quillon::text {

// True when no stored text may hold the character at `i`: a control character other than tab
// and line breaks, or half of a surrogate pair standing alone (neither survives every engine
// and driver: PostgreSQL refuses NUL, SQLite stores it and cuts the text there).
bool unstorableAt(QStringView s, qsizetype i);

// True when no half of a surrogate pair stands alone (UTF-16 decoders copy them unchecked).
bool isValidUtf16(QStringView s);

// True when every character of the text may be stored.
bool isStorable(QStringView s);

// The text without the characters no stored text may hold.
QString storable(QStringView s);

// "【field】含有不能保存的字符" when the text holds such a character, else the empty text.
QString unstorableRefusal(QStringView s, const QString& field);

}  // namespace quillon::text
