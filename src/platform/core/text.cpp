/*
 * Decides which UTF-16 units may be stored, and checks, filters or refuses text by that one test
 * in unstorableAt, so all of them agree.
 */
#include "platform/core/text.h"

namespace quillon::text {

// The index must lie inside the text. A surrogate is judged by its direct neighbour, so both
// halves of a proper pair pass.
bool unstorableAt(QStringView s, qsizetype i) {
    const QChar c = s[i];
    if (c.isHighSurrogate())
        return i + 1 >= s.size() || !s[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !s[i - 1].isHighSurrogate();
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F;
}

bool isValidUtf16(QStringView s) {
    // Asking only about surrogates lets control characters through here, unlike in isStorable.
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i].isSurrogate() && unstorableAt(s, i))
            return false;
    return true;
}

bool isStorable(QStringView s) {
    for (qsizetype i = 0; i < s.size(); ++i)
        if (unstorableAt(s, i))
            return false;
    return true;
}

QString storable(QStringView s) {
    if (isStorable(s))
        return s.toString();
    QString out;
    out.reserve(s.size());
    // Units are judged in the original text, not in the output: with a control character between
    // two halves, all three are dropped and no new pair forms.
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!unstorableAt(s, i))
            out += s[i];
    return out;
}

QString unstorableRefusal(QStringView s, const QString& field) {
    return isStorable(s) ? QString() : QStringLiteral("【%1】含有不能保存的字符").arg(field);
}

}  // namespace quillon::text
