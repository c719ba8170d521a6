/*
 * Converts text to and from GBK and measures or cuts text by its size in that encoding. Measuring
 * and cutting go through the same encode as the conversion, so a limit checked here matches the
 * bytes encode produces. Without a codec for the code page, both directions fall back to the local
 * 8-bit encoding.
 */
#include "platform/core/gbk.h"

#include <QTextCodec>

namespace quillon::gbk {

namespace {
QTextCodec* codec() {
    // Looked up on the first call and kept, so a failed lookup is not repeated either.
    static QTextCodec* c = [] {
        QTextCodec* found = QTextCodec::codecForName("GBK");
        if (!found)
            found = QTextCodec::codecForName("GB18030");
        return found;
    }();
    return c;
}
}  // namespace

QByteArray encode(const QString& text) {
    QTextCodec* c = codec();
    return c ? c->fromUnicode(text) : text.toLocal8Bit();
}

QString decode(const QByteArray& bytes) {
    QTextCodec* c = codec();
    return c ? c->toUnicode(bytes) : QString::fromLocal8Bit(bytes);
}

int byteLength(const QString& text) {
    // ASCII is one byte each in GBK: most texts measured (workers' numbers, codes) need no
    // encoding at all.
    bool ascii = true;
    for (const QChar ch : text)
        if (ch.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return int(text.size());
    return int(encode(text).size());
}

// For the bytes B0 A1 41, i = 0 gives true; for i = 1 the scan jumps from 0 to 2, past i, and
// gives false. A high byte that ends the string has no partner and counts as single.
bool isLeadByteAt(const QByteArray& bytes, int i) {
    int pos = 0;
    while (pos < bytes.size()) {
        const bool lead =
            static_cast<unsigned char>(bytes.at(pos)) >= 0x81 && pos + 1 < bytes.size();
        if (pos == i)
            return lead;
        if (pos > i)
            return false;
        pos += lead ? 2 : 1;
    }
    return false;
}

QString leftBytes(const QString& text, int maxBytes) {
    if (maxBytes <= 0)
        return {};
    // Most texts fit: no character takes more than four bytes, else measured whole, once.
    if (text.size() * 4 <= maxBytes || byteLength(text) <= maxBytes)
        return text;
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        // A surrogate pair is measured and taken as one step, so the cut never falls between its
        // halves.
        const int step = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int len = byteLength(text.mid(i, step));
        // With "a中b" and a limit of 2, "a" takes 1 byte and "中" would make 3, so only "a" is
        // returned.
        if (bytes + len > maxBytes)
            break;
        bytes += len;
        i += step;
    }
    return text.left(i);
}

}  // namespace quillon::gbk
