// Lays out 10,000 bundle tickets (two across, a Code 128 bar code and eight text fields each)
// and writes them to a PDF file. Run under /usr/bin/time -v for the peak memory.
//   bench_report [tickets] [output.pdf]

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/report/layout.h"
#include "platform/report/painter.h"

using namespace quillon::report;

namespace {

// Times a report from template to PDF without a database. ticketTemplate builds one data band
// whose texts hold names in square brackets, and layoutReport is given `value` to supply them from
// the record number alone. main sets only the number of records, then times the layout and the PDF
// writing, and the exit status tells whether the total stayed under ten seconds.
std::shared_ptr<Template> ticketTemplate() {
    auto t = std::make_shared<Template>();
    t->page.marginLeft = t->page.marginRight = t->page.marginTop = t->page.marginBottom = 8;
    t->page.columns = 2;
    t->page.columnGap = 6;
    t->page.values = {true, 10, 0};
    Band b;
    b.type = BandType::Data;
    b.dataset = QStringLiteral("frUserDataset1");
    b.pageColumns = true;
    b.height = 55;
    const char* fields[] = {"订单号", "款号", "扎号", "色码", "尺码", "数量", "工序号", "工序名称"};
    for (int i = 0; i < 8; ++i) {
        ReportObject o;
        // Both %1 take the same name, giving for example "[BT扎号]：[扎号]": the first bracket becomes
        // the caption and the second the bundle number.
        o.text = QStringLiteral("[BT%1]：[%1]").arg(QString::fromUtf8(fields[i]));
        // Two columns by four rows: i = 5 lands at x 46, y 14. The last row ends at 28, clear of
        // the bar code at 30.
        o.rect = QRectF((i % 2) * 46, (i / 2) * 7, 46, 7);
        o.fontSize = 9;
        b.objects << o;
    }
    ReportObject bar;
    bar.type = ObjectType::Barcode;
    bar.text = QStringLiteral("[条形码]");
    bar.rect = QRectF(1, 30, 70, 18);
    bar.fontSize = 8;
    b.objects << bar;
    t->bands << b;
    return t;
}

QVariant value(const QString& name, const Records& at) {
    const int r = at.current(QStringLiteral("frUserDataset1"));
    // Twelve processes make up a bundle: record 25 gives bundle 3, process 2.
    const int bundle = r / 12 + 1, process = r % 12 + 1;
    if (name.startsWith(QStringLiteral("BT")))
        return name.mid(2);
    if (name == QStringLiteral("订单号"))
        return QStringLiteral("DD20161208");
    if (name == QStringLiteral("款号"))
        return QStringLiteral("KH-3021");
    if (name == QStringLiteral("扎号"))
        return bundle;
    if (name == QStringLiteral("色码"))
        return QStringLiteral("藏青");
    if (name == QStringLiteral("尺码"))
        return QStringLiteral("XL");
    if (name == QStringLiteral("数量"))
        return 20;
    if (name == QStringLiteral("工序号"))
        return process;
    if (name == QStringLiteral("工序名称"))
        return QStringLiteral("上领子");
    // Bundle 3, process 2 gives "1001" + "502" + "00003". The padding keeps the code at 12 digits
    // up to bundle 99999, so the bars stay equally long.
    if (name == QStringLiteral("条形码"))
        return QStringLiteral("1001%1%2").arg(500 + process).arg(bundle, 5, 10, QLatin1Char('0'));
    // An unknown name yields an invalid QVariant.
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int tickets = argc > 1 ? atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    // The default file goes away with `dir` when main ends; pass a path to keep the PDF.
    const QString out =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("tickets.pdf"));

    QElapsedTimer total;
    total.start();
    DataSets data;
    data.setCount(QStringLiteral("frUserDataset1"), tickets);
    const Document doc = layoutReport(ticketTemplate(), data, value);
    const qint64 layoutMs = total.elapsed();
    writePdf(doc, out, QStringLiteral("打印菲票"));
    const qint64 totalMs = total.elapsed();
    std::printf("tickets %d, pages %d, layout %lld ms, pdf %lld ms, total %lld ms, file %.1f MB\n",
                tickets, doc.pageCount(), layoutMs, totalMs - layoutMs, totalMs,
                QFileInfo(out).size() / 1048576.0);
    // The limit is fixed at 10 s, whatever number of tickets was asked for.
    return totalMs < 10000 ? 0 : 1;
}
