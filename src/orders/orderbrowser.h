#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "orders/listcut.h"
#include "platform/report/layout.h"

namespace quillon {

namespace db {
class Connection;
}
namespace xlsx {
class Sheet;
}

// What the order browser reads and shows, apart from its window: the lists, the headers and
// the tables of lays, kept as plain grids of texts with the window's indices.
namespace browser {

// A grid of texts addressed as (column, row), both from 0; reads outside give "".
class TextGrid {
public:
    TextGrid(int columns = 0, int rows = 0) { resize(columns, rows); }

    int columns() const { return columns_; }
    int rows() const { return int(cells_.size()); }
    QString cell(int c, int r) const;
    void setCell(int c, int r, const QString& text);
    // Cleared to the new size.
    void resize(int columns, int rows);
    void insertColumn(int at);
    void insertRow(int at);
    void removeColumn(int at);
    void removeRow(int at);
    qint64 number(int c, int r) const { return cell(c, r).trimmed().toLongLong(); }

    bool operator==(const TextGrid& other) const = default;

private:
    int columns_ = 0;
    QList<QStringList> cells_;  // [row][column]
};

inline const QString kAllLays = QStringLiteral("全部...");
inline const QString kLaySuffix = QStringLiteral("床次");
inline const QString kTotal = QStringLiteral("合计");

// The period filter: item 0 all, 1-5 the last month .. year around the working date (both
// bounds inclusive), 6 the stopped ones. Internal names ("_…") are always left out.
std::optional<std::pair<QDate, QDate>> PeriodBounds(int item, const QDate& workingDate);
QStringList PeriodOrders(db::Connection& conn, int item, const QDate& workingDate);
QStringList PeriodStyles(db::Connection& conn, int item, const QDate& workingDate);
// The first entry that begins with `typed` (for orders: its order part), compared as plain
// text; -1 when none does or nothing is typed.
int FirstMatch(const QStringList& entries, const QString& typed);

// The style's fields by control name (KH_KS, KH_ZYBH, KH_CF, KH_CCDJ, KH_BZ, KH_BuZhong,
// KH_KHRQ, KH_XGRQ); nullopt when there is no such style.
std::optional<QHash<QString, QString>> StyleTexts(db::Connection& conn, const QString& style);
// The order's fields by control name (KH, DDH, DD_…); nullopt when there is no such order.
std::optional<QHash<QString, QString>> OrderTexts(db::Connection& conn, const QString& order);
// The pieces cut for all orders of the style: one statement over their bundle tables, a
// missing table or a head that names none counting 0.
qint64 StyleCutQuantity(db::Connection& conn, const QString& style);
// The order's bar-code head; throws Error naming the order when it has none that names tables.
QString OrderHead(db::Connection& conn, const QString& order);

// One colour × size group of bundles (or of order detail lines).
struct CellGroup {
    QString colour;
    QString size;
    qint64 pieces = 0;
    qint64 bundles = 0;
};
// Names in the order of the name list's Code; names it lacks first, in the order given.
QStringList OrderByCode(const QStringList& names, const QHash<QString, qint64>& codes);

// The all-lays table: pieces, and bundle counts in the same cells.
struct AllLaysTable {
    TextGrid pieces;
    TextGrid bundles;
};
// Groups whose trimmed names fall into one cell are added together.
AllLaysTable BuildAllLays(const QList<CellGroup>& groups, const QStringList& sizes,
                          const QStringList& colours);
// Reads and builds the order's all-lays table (from its bundle table) or its detail table
// (DINGDANMINGXI) with sizes and colours in the order of CHIMA and COLOR.
AllLaysTable ReadAllLays(db::Connection& conn, const QString& order);
TextGrid ReadOrderDetail(db::Connection& conn, const QString& order);

// Column sums into the last row, then row sums into the last column; the body starts at
// `firstColumn` and row 2, empty cells count 0.
void FillTotals(TextGrid& grid, int firstColumn);

// One stored bundle of a lay.
struct StoredBundle {
    int number = 0;  // ZhaHao
    QString colour;
    QString size;
    int pieces = 0;
    int col = 0;  // Col_S, 0 when not stored
    int row = 0;  // Row_S
    QString dyeBatch;
};

// The lay's FCut row.
struct LayHead {
    QString totalLay, group, date, remark, dyeBatch, operatorName;
    int sheetCode = 1;  // CCFS: 2 when cut on the list sheet
};

// One lay as shown: the matrix (pieces, with each cell's own bundle number in `numbers`) or
// the list (columns 行号 … 扎号).
struct LayView {
    bool matrix = true;
    TextGrid grid;
    TextGrid numbers;
    QString first, last;  // empty when the lay has no bundles
    qint64 pieces = 0;
    qint64 bundles = 0;
};
// The matrix form; a list-made lay goes through the cutting sheet's compaction. nullopt when
// the bundles carry no usable positions (older rows): such a lay is shown as a list.
std::optional<LayView> BuildMatrixLay(const QList<StoredBundle>& bundles, bool listMade);
LayView BuildListLay(const QList<StoredBundle>& bundles);
// Writes each list row's bundle range from `first`; returns the last bundle numbered, or
// `first` when no row has bundles.
int NumberListBundles(TextGrid& list, int first);
// The lay's bundles by bundle number and its FCut row.
QList<StoredBundle> ReadLayBundles(db::Connection& conn, const QString& order, int lay);
std::optional<LayHead> ReadLayHead(db::Connection& conn, const QString& order, int lay);
// The order's lay numbers, ascending.
QList<int> OrderLays(db::Connection& conn, const QString& order);
// FCut.riqi of lay 1, as a day.
QString FirstLayDate(db::Connection& conn, const QString& order);

// Print preparations, on copies of the shown grids.
// The cut table with empty lines where the order table has sizes or colours that it lacks.
TextGrid AlignCutToOrder(const TextGrid& cut, const TextGrid& order);
struct MatrixPrint {
    CutSummary cut;    // the matrix sheet's summary of the same cells
    TextGrid summary;  // per colour and size, the dye-batch column removed
    TextGrid counts;   // bundles per summary cell
};
MatrixPrint PrepareMatrixPrint(const TextGrid& matrix);
// Two numbers in one cell: pieces padded to 10 characters, then a count or a bundle number.
QString QuantityPair(qint64 pieces, qint64 second);
QString AddQuantityPairs(const QString& a, const QString& b);
TextGrid PrepareListSummary(const TextGrid& list);
// The print layout of a list lay: each list row as lines of n bundle cells, n = 固定行数 of
// the setting string (0 or unreadable counts as 1).
int rowsAsDivisor(const QString& settings);
struct LayoutGrid {
    TextGrid grid;
    int lines = 0;
    QList<ListPrintLine> printLines;  // the same lines as the list sheet prints them
};
// The list's rows (grid columns 1-8, the spare last row left out) as the list sheet holds them.
QList<ListRow> ListRowsOf(const TextGrid& list);
LayoutGrid BuildLayoutGrid(const TextGrid& list, int firstBundle, const QString& settings);

// What a print or an export reads: the window's fields and grids, copied when the print starts.
struct PrintSnapshot {
    QString code;
    QHash<QString, QString> fields;  // control name -> text
    QHash<QString, QString> header;  // the cutting sheets' header variables
    QString lay;                     // the lay number shown
    QString firstBundle, lastBundle, layPieces, layBundles;
    QString operatorName;  // of the last lay shown, when it belongs to this order
    QString currentUser;
    QString settings;
    TextGrid grid1, grid2, grid3, grid4, layout, list;
    // A list lay prints through the list sheet's own layout and summary.
    QList<ListPrintLine> listLayout;
    CutSummary listSummary;
    CutSummary matrixSummary;
};
// Builds what the code prints from the shown grids.
PrintSnapshot PreparePrint(const QString& code, const TextGrid& grid1, const TextGrid& grid2,
                           const TextGrid& grid3, const TextGrid& numbers, const TextGrid& list,
                           int firstBundle);
report::DataSets PrintCounts(PrintSnapshot& s, const QString& settings);
QVariant PrintValue(const PrintSnapshot& s, const QString& name, const report::Records& at);

// The workbook of the code (nothing for the list lay's code).
QString ExportTitle(const QString& code, const QString& order);
bool Exports(const QString& code);
void WriteExportSheet(xlsx::Sheet& sheet, const PrintSnapshot& s);

}  // namespace browser
}  // namespace quillon
