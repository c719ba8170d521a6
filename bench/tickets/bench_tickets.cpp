// What a ticket print costs: from a checked choice to a PDF file, 10,000 tickets of a real
// order (a style of 10 processes, one lay of 1,000 bundles) through the loader, the builder,
// the marking of the lay and the shipped "打印菲票.qrt" (eight a block, so with their filler
// rows), against laying out and writing the same tickets with the same template from a
// ticket table already in memory (the engine alone), alternated, median of the rounds. Also
// loading, building and marking alone, and the peak memory of the whole run.
//
// Usage: bench_tickets [rounds] [seed]
// PostgreSQL is measured when QUILLON_TEST_PG holds a connection string, as scripts/test sets
// it.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "capture/tickets.h"
#include "capture/ticketsstore.h"
#include "datagen/benchdb.h"
#include "datagen/datagen.h"
#include "datagen/peakmemory.h"
#include "datagen/timing.h"
#include "platform/report/layout.h"
#include "platform/report/painter.h"
#include "platform/report/templatefile.h"
#include "shell/routines.h"

using namespace quillon;

namespace {

const QString kSettings = QStringLiteral("11008045");
const LogAuthor kAuthor{QStringLiteral("Admin"), QStringLiteral("bench")};

double ms(QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

void writeTickets(const std::shared_ptr<const report::Template>& tpl, const TicketRows& rows,
                  const QString& pdf) {
    report::DataSets data;
    data.setCount(QStringLiteral("frUserDataset1"), rows.size());
    const report::Document doc =
        report::layoutReport(tpl, data, [&rows](const QString& name, const report::Records& at) {
            return TicketVariable(rows, at.current(QStringLiteral("frUserDataset1")), name,
                                  kSettings);
        });
    report::writePdf(doc, pdf);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const quint32 seed = argc > 2 ? quint32(atoi(argv[2])) : 18;
    QFile file(QStringLiteral(QUILLON_SOURCE_DIR "/report/打印菲票.qrt"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no ticket template\n");
        return 1;
    }
    auto tpl = std::make_shared<report::Template>(report::readTemplate(file.readAll()));
    tpl->page.values = report::parseSettings(kSettings);
    const int blockSize = tpl->page.values.fixedRows;
    QTemporaryDir out;
    for (const QString& engine : bench::engines()) {
        bench::BenchDatabase bdb(engine);
        bench::DataGenerator gen(bdb.conn(), seed);
        TicketChoice choice;
        choice.order = gen.addTicketOrder(10, 1000, &choice.style);
        choice.lays = {1};
        choice.startProcess = QStringLiteral("10");
        choice.endProcess = QStringLiteral("100");
        choice.startBundle = QStringLiteral("1");
        choice.endBundle = QStringLiteral("1000");
        TicketStore store(bdb.conn());
        TicketRange range;
        if (store.validate(choice, &range)) {
            std::fprintf(stderr, "the choice was refused\n");
            return 1;
        }
        // The engine's baseline reads this table, built once.
        const TicketRows table =
            LoadTicketRows(store, choice, range, TicketSequence::ByBundle, blockSize);
        std::vector<double> full, engineOnly, prepared;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            const TicketRows rows =
                LoadTicketRows(store, choice, range, TicketSequence::ByBundle, blockSize);
            store.markPrinted(choice, rows, kAuthor);
            prepared.push_back(ms(t));
            writeTickets(tpl, rows, out.filePath(QStringLiteral("full.pdf")));
            full.push_back(ms(t));
            t.restart();
            writeTickets(tpl, table, out.filePath(QStringLiteral("engine.pdf")));
            engineOnly.push_back(ms(t));
        }
        const double f = bench::median(full), e = bench::median(engineOnly),
                     p = bench::median(prepared);
        std::printf("%s: %d tickets in %d rows, PDF %.1f MB\n", qPrintable(bdb.label()),
                    table.tickets(), table.size(),
                    QFileInfo(out.filePath(QStringLiteral("full.pdf"))).size() / 1e6);
        std::printf("  choice to PDF        %8.0f ms  (target < 10000 ms)\n", f);
        std::printf("  engine alone         %8.0f ms  ratio %.2f (target <= 1.30)\n", e, f / e);
        std::printf("  load, build and mark %8.0f ms  (target < 500 ms)\n", p);
    }
    std::printf("peak memory %.0f MB (target < 400 MB)\n", bench::peakMb());
    return 0;
}
