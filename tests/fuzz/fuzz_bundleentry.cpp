// The bundle-number entry of capture: a typed process or bundle is taken only as 1 to n ASCII
// digits (blanks around them aside) and then reads as that number; the order entry's order
// number is the text before its first "*".
#include "domain/orders.h"
#include "domain/ticketcode.h"
#include "fuzzsupport.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int maxDigits = 1 + data[0] % 9;
    const QString typed = QString::fromUtf8(fuzz::bytesOf(data + 1, size - 1));
    const std::optional<int> n = typedTicketNumber(typed, maxDigits);
    const QString digits = typed.trimmed();
    bool plain = !digits.isEmpty() && digits.size() <= maxDigits;
    for (const QChar c : digits)
        plain = plain && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    FUZZ_CHECK(n.has_value() == plain);
    if (n)
        FUZZ_CHECK(*n == digits.toInt());

    const QString order = OrderPart(typed);
    FUZZ_CHECK(typed.startsWith(order) && !order.contains(QLatin1Char('*')));
    FUZZ_CHECK(order.size() == typed.size() || typed.at(order.size()) == QLatin1Char('*'));
    return 0;
}
