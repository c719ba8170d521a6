// PDF writing: a template that lays out gives a complete PDF file with one page per laid-out
// page.
#include <QFile>

#include "fuzzsupport.h"
#include "platform/report/painter.h"

using namespace quillon;
using namespace quillon::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ensureApp();
    const std::optional<Document> doc = fuzz::layoutFromInput(fuzz::bytesOf(data, size));
    // Many pages only make a run slow; the layout target covers them.
    if (!doc || doc->pageCount() > 4)
        return 0;
    const QString path = fuzz::scratchDir() + QStringLiteral("/out.pdf");
    try {
        writePdf(*doc, path, QStringLiteral("报表"));
    } catch (const ReportError& e) {
        fuzz::fail("a laid-out document writes", e.message());
    }
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    FUZZ_CHECK(pdf.startsWith("%PDF-"));
    FUZZ_CHECK(pdf.trimmed().endsWith("%%EOF"));
    FUZZ_CHECK(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page/") ==
               doc->pageCount());
    return 0;
}
