#pragma once

#include <QByteArray>
#include <QString>

namespace quillon::gbk {

// Text in the GBK code page, the byte counts that field limits and the prompt's wrapping use.
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
int byteLength(const QString& text);
// True when byte i of a GBK byte string starts a double-byte character (scanning from the
// start, so that trail bytes are never mistaken for lead bytes).
bool isLeadByteAt(const QByteArray& bytes, int i);
// The longest prefix of the text that fits into maxBytes GBK bytes without splitting a
// character.
QString leftBytes(const QString& text, int maxBytes);

}  // namespace quillon::gbk
