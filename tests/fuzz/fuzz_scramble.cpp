// The password scrambler: unscrambling gives back what was scrambled, for any bytes and key;
// a scrambled text is printable ASCII without blanks; any text unscrambles without harm.
#include "fuzzsupport.h"
#include "platform/core/gbk.h"
#include "shell/connectini.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int key = data[0];
    const QByteArray text = fuzz::bytesOf(data + 1, size - 1);
    for (const int k : {kScrambleKey, key}) {
        const QByteArray scrambled = ScrambleText(text, kScrambleMode, k, kScrambleRounds);
        for (const char c : scrambled)
            FUZZ_CHECK(c >= '\'' && c <= 'w');
        FUZZ_CHECK(scrambled.size() >= 2 * text.size());
        FUZZ_CHECK(ScrambleText(scrambled, kUnscrambleMode, k, kScrambleRounds) == text);
    }
    ScrambleText(text, kUnscrambleMode, key, kScrambleRounds);
    FUZZ_CHECK(ScrambleText(text, QStringLiteral("other"), key, kScrambleRounds).isEmpty());

    // A password as Connect.ini keeps it: any text the code page holds comes back.
    const QString password = gbk::decode(text);
    if (gbk::encode(password) == text)
        FUZZ_CHECK(unscramblePassword(scramblePassword(password)) == password);
    return 0;
}
