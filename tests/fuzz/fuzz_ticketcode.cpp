// Scanned ticket codes: any text parses or is refused with TicketCodeError; a code that parses
// reads back the same from its normalized form; every code composed from valid parts parses
// back to those parts, and a legacy code decodes to the bundle and process it was made from.
#include "domain/ticketcode.h"
#include "fuzzsupport.h"

using namespace quillon;

namespace {

quint32 word(const uint8_t* data, size_t size, size_t at) {
    quint32 v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | (at + i < size ? data[at + i] : 0);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString scanned = QString::fromUtf8(fuzz::bytesOf(data, size));
    try {
        const TicketCode code = parseTicketCode(scanned);
        const TicketCode again = parseTicketCode(code.normalized());
        FUZZ_CHECK(again.value == code.value && again.head == code.head &&
                   again.tiaoMa == code.tiaoMa && again.legacy == code.legacy);
    } catch (const TicketCodeError&) {
    }

    // The parts: a head of 4 to 8 digits without a leading zero, a process, a bundle or lay.
    const int digits = 4 + int(word(data, size, 0) % 5);
    qint64 low = 1;
    for (int i = 1; i < digits; ++i)
        low *= 10;
    const qint64 head = low + qint64(word(data, size, 4)) % (9 * low);
    const int process = 1 + int(word(data, size, 8) % kMaxTicketProcess);
    const int bundle = 1 + int(word(data, size, 12) % kMaxTicketBundle);
    const int lay = 1 + int(word(data, size, 16) % kMaxTicketLay);
    const TicketCode standard = parseTicketCode(composeTicketCode(head, process, bundle));
    FUZZ_CHECK(standard.head == head && standard.process == process && standard.bundle == bundle &&
               !standard.wholeLay && !standard.legacy);
    FUZZ_CHECK(composeBundleSuffix(process, bundle) == standard.suffix());
    const TicketCode whole = parseTicketCode(composeWholeLayCode(head, process, lay));
    FUZZ_CHECK(whole.head == head && whole.process == process && whole.wholeLay &&
               whole.lay() == lay);

    // Legacy: "1" and seven digits holding bundle × count + process, process 1..count.
    const int count = 1 + int(word(data, size, 20) % 60);
    const int legacyProcess = 1 + process % count;
    const int legacyBundle = 1 + bundle % 9000;
    TicketCode legacy = parseTicketCode(
        QString(QString::number(head) + QLatin1Char('1') +
                QStringLiteral("%1").arg(qint64(legacyBundle) * count + legacyProcess, 7, 10,
                                         QLatin1Char('0'))));
    FUZZ_CHECK(legacy.legacy && legacy.head == head);
    decodeLegacy(legacy, QStringLiteral("订单"), count);
    FUZZ_CHECK(legacy.bundle == legacyBundle && legacy.process == legacyProcess);
    return 0;
}
