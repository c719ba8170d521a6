// GBK helpers: decoded text encodes and decodes to itself (bytes that are no GBK as '?'), byte
// counts agree with the encoding, and the longest prefix within a byte limit is a whole-character
// prefix that fits.
#include "fuzzsupport.h"
#include "platform/core/gbk.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int limit = int(data[0]) - 8;
    const QByteArray input = fuzz::bytesOf(data + 1, size - 1);
    const QString text = gbk::decode(input);
    const QByteArray encoded = gbk::encode(text);
    // Bytes that are no GBK decode to U+FFFD, which the code page writes as '?'.
    QString expected = text;
    expected.replace(QChar::ReplacementCharacter, QLatin1Char('?'));
    FUZZ_CHECK(gbk::decode(encoded) == expected);
    FUZZ_CHECK(gbk::encode(expected) == encoded);
    FUZZ_CHECK(gbk::byteLength(text) == encoded.size());

    const QString left = gbk::leftBytes(text, limit);
    FUZZ_CHECK(text.startsWith(left));
    FUZZ_CHECK(gbk::byteLength(left) <= qMax(0, limit));
    if (left.size() < text.size()) {
        // One more character (both halves of a surrogate pair) would not fit.
        const int step = text.at(left.size()).isHighSurrogate() ? 2 : 1;
        FUZZ_CHECK(gbk::byteLength(text.left(left.size() + step)) > limit);
    }

    // Lead bytes: never the last byte, never the byte right after another lead byte.
    bool afterLead = false;
    for (int i = -1; i <= input.size(); ++i) {
        const bool lead = gbk::isLeadByteAt(input, i);
        FUZZ_CHECK(!lead || (i >= 0 && i + 1 < input.size()));
        FUZZ_CHECK(!(lead && afterLead));
        afterLead = lead;
    }
    return 0;
}
