#include "fuzzsupport.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "platform/report/templatefile.h"

namespace quillon::fuzz {

void ensureApp() {
    if (QCoreApplication::instance())
        return;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::abort();
        }
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The database drivers' registry is made first, so that it is gone only after the
    // application, whose end still calls on it.
    (void)QSqlDatabase::connectionNames();
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

#ifdef QUILLON_LIBFUZZER
// libFuzzer calls this once before the first input: what Qt keeps for the whole run is made
// here, not charged to the first input as a leak.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ensureApp();
    return 0;
}
#endif

void fail(const char* property, const QString& detail) {
    std::fprintf(stderr, "property does not hold: %s\n%s\n", property, qPrintable(detail));
    std::abort();
}

QString scratchDir() {
    static QTemporaryDir dir;
    return dir.path();
}

QString writeScratch(const QString& name, const QByteArray& bytes) {
    const QString path = scratchDir() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("the scratch file is written", path);
    return path;
}

std::optional<report::Document> layoutFromInput(const QByteArray& input) {
    using namespace report;
    // The first byte sets how many records each dataset has, the rest is the template.
    const int records = input.isEmpty() ? 0 : static_cast<unsigned char>(input[0]) % 8;
    try {
        auto t = std::make_shared<const Template>(readTemplate(input.mid(1)));
        DataSets data;
        for (const Band& b : t->bands) {
            data.setCount(b.dataset, records);
            data.setCount(b.crossDataset, records);
        }
        const VariableSource vars = [](const QString& name, const Records& at) -> QVariant {
            bool number = false;
            const double v = name.toDouble(&number);
            if (number)
                return v;
            if (name.isEmpty())
                return QString();
            return QStringLiteral("%1-%2").arg(name.left(20)).arg(at.page());
        };
        return layoutReport(std::move(t), data, vars);
    } catch (const ReportError&) {
        return std::nullopt;
    }
}

}  // namespace quillon::fuzz
