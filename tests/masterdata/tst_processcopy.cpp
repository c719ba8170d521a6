/*
 * Checks copyProcesses, which carries the ticked parts of a loaded style into the editor's grid
 * and cutting price. Source and editor rows are built from short colon-separated specs, and the
 * resulting grid is rendered back to similar text, so a whole grid compares as one string list. An
 * empty result means success; a message means refusal, after which grid and cutting price must be
 * as before. The cases cover everything ticked, names alone, a refused selection, and a source
 * that is absent or has no processes.
 */
#include <QTest>

#include "masterdata/processcopy.h"
#include "support/testregistry.h"

using namespace quillon;

namespace {

// Rows "no:name:rate:fuDong:printType:remarks".
QList<ProcessRow> rowsOf(const QStringList& specs) {
    QList<ProcessRow> out;
    for (const QString& s : specs) {
        // QStringList::value gives an empty string past the end, so short specs work: "20:锁边:0.25"
        // leaves fuDong, printType and remarks empty.
        const QStringList f = s.split(QLatin1Char(':'));
        ProcessRow r;
        r.no = f.value(0);
        r.name = f.value(1);
        r.rates = {f.value(2), {}, {}};
        r.fuDong = f.value(3);
        r.printType = f.value(4);
        r.remarks = f.value(5);
        out << r;
    }
    return out;
}

// Adds a seventh field for the receiving mark, which rowsOf never sets. Only the first rate is
// shown, so these cases do not notice changes in the other two.
QStringList render(const StyleGrid& g) {
    QStringList out;
    for (const ProcessRow& r : g.rows())
        out << QStringList{r.no,
                           r.name,
                           r.rates[0],
                           r.fuDong,
                           r.printType,
                           r.remarks,
                           r.receiving ? QStringLiteral("√") : QString()}
                   .join(QLatin1Char(':'));
    return out;
}

}  // namespace

class ProcessCopyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copy_data() {
        QTest::addColumn<QStringList>("ticked");  // names rates fuDong fanGong receiving type…
        QTest::addColumn<int>("editorRows");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("cut");
        QTest::newRow("all, renumbered")
            << QStringList{"names",     "rates", "fuDong",  "fanGong",
                           "receiving", "type",  "remarks", "cut"}
            << 1 << QString()
            << QStringList{"1:合缝:0.5:10:不打印工序:r1:", "2:锁边:0.25::::√", "3:包装:1::::"}
            << "1.5";
        // Five into eight: three rows go, unticked columns keep the editor's values.
        QTest::newRow("names only into more rows")
            << QStringList{"names"} << 8 << QString()
            << QStringList{"1:合缝:9:5:留空工序:old:", "2:锁边:9:5:留空工序:old:",
                           "3:包装:9:5:留空工序:old:"}
            << "2";
        QTest::newRow("type alone is refused") << QStringList{"type", "remarks", "receiving", "cut"}
                                               << 2 << "请选择要复制的项目" << QStringList{} << "2";
    }
    void copy() {
        QFETCH(QStringList, ticked);
        QFETCH(int, editorRows);
        QFETCH(QString, refusal);
        QFETCH(QStringList, rows);
        QFETCH(QString, cut);
        LoadedStyle source;
        source.rows = rowsOf({"10:合缝:0.5:10:不打印工序:r1", "20:锁边:0.25", "30:包装:1"});
        // A position counted from 1, not a process number: 2 means 锁边, numbered 20 in the source,
        // and the first case expects the √ there.
        source.header.shGongXu = 2;
        source.header.caiJia = QStringLiteral("1.5");
        StyleGrid grid;
        QList<ProcessRow> before;
        for (int i = 0; i < editorRows; ++i)
            before << rowsOf({QStringLiteral("%1:x:9:5:留空工序:old").arg(i + 1)});
        grid.setRows(before);
        // Copied before the call, so a refused case is compared with the rows as they stood.
        const StyleGrid unchanged = grid;
        // Filled by position, so the arguments must follow the member order of CopyChoices; two
        // swapped bools would still compile.
        const CopyChoices c{ticked.contains("names"),     ticked.contains("rates"),
                            ticked.contains("fuDong"),    ticked.contains("fanGong"),
                            ticked.contains("receiving"), ticked.contains("type"),
                            ticked.contains("remarks"),   ticked.contains("cut")};
        QString cutPrice = QStringLiteral("2");
        QCOMPARE(copyProcesses(source, c, grid, cutPrice), refusal);
        QCOMPARE(render(grid), refusal.isEmpty() ? rows : render(unchanged));
        QCOMPARE(cutPrice, cut);
    }

    // A style without processes, or none at all, is refused and changes nothing.
    void missingSource() {
        StyleGrid grid;
        QString cut;
        QCOMPARE(copyProcesses(std::nullopt, {}, grid, cut), QStringLiteral("款号不存在"));
        QCOMPARE(copyProcesses(LoadedStyle{}, {}, grid, cut), QStringLiteral("款号不存在"));
        QCOMPARE(grid.size(), 1);
    }
};

QUILLON_TEST(ProcessCopyTest);

#include "tst_processcopy.moc"
