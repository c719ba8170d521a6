// Layout and painting: a template that reads lays out the same way twice, and every page paints
// into an image of the page's size.
#include <cmath>

#include "fuzzsupport.h"
#include "platform/report/painter.h"

using namespace quillon;
using namespace quillon::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ensureApp();
    const QByteArray input = fuzz::bytesOf(data, size);
    const std::optional<Document> doc = fuzz::layoutFromInput(input);
    if (!doc)
        return 0;
    FUZZ_CHECK(doc->pageCount() >= 1);
    const std::optional<Document> again = fuzz::layoutFromInput(input);
    FUZZ_CHECK(again && again->pageCount() == doc->pageCount());
    for (int i = 0; i < doc->pageCount(); ++i) {
        const auto& a = doc->pages[size_t(i)].items;
        const auto& b = again->pages[size_t(i)].items;
        FUZZ_CHECK(a.size() == b.size());
        for (size_t j = 0; j < a.size(); ++j)
            FUZZ_CHECK(a[j].kind == b[j].kind && a[j].rect == b[j].rect && a[j].text == b[j].text);
    }
    // A low resolution keeps a page of two metres small.
    constexpr double kDpi = 10;
    const double k = kDpi / 25.4;
    for (int i = 0; i < qMin(doc->pageCount(), 3); ++i) {
        const QImage page = renderPage(*doc, i, kDpi);
        FUZZ_CHECK(page.width() == qMax(1, wholeDots(std::ceil(doc->pageSize.width() * k))));
        FUZZ_CHECK(page.height() == qMax(1, wholeDots(std::ceil(doc->pageSize.height() * k))));
    }
    return 0;
}
