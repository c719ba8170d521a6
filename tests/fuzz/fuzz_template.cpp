// Template files: whatever the reader takes, writing it and reading it back gives the same
// template, and writing that again gives the same bytes.
#include "fuzzsupport.h"
#include "platform/report/templatefile.h"

using namespace quillon;
using namespace quillon::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Template t;
    try {
        t = readTemplate(fuzz::bytesOf(data, size));
    } catch (const ReportError&) {
        return 0;
    }
    const QByteArray written = writeTemplate(t);
    Template back;
    try {
        back = readTemplate(written);
    } catch (const ReportError& e) {
        fuzz::fail("a written template reads back", e.message());
    }
    FUZZ_CHECK(back == t);
    FUZZ_CHECK(writeTemplate(back) == written);
    return 0;
}
