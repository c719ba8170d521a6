/*
 * Lays out the capture list as a table and fills it with the rows and a totals line. makeGrid sets
 * up the columns, and show can then be called repeatedly on the same grid because it clears the
 * old cells first. The headers, the widths and the texts in show are matched by position to the
 * Column enum, so adding or moving a column means changing all of them together.
 */
#include "capture/capturelist.h"

#include <QTableWidget>

#include "capture/captureform.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/formlayout.h"

namespace quillon {

using captureform::cell;

namespace {

Qt::Alignment alignOf(int column) {
    using C = CaptureList::Column;
    if (column == C::cNo || column == C::cProcess)
        return Qt::AlignHCenter;
    if (column == C::cRate || column == C::cBundle)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

}  // namespace

// Widths before scaling, one for each of the 15 columns; makeGrid passes them through ScaleSize.
// The last column, the random number, gets 1, so it is practically hidden although its cells are
// filled.
QList<int> CaptureList::designWidths() {
    return {40, 60, 60, 80, 80, 50, 90, 50, 50, 50, 50, 50, 80, 80, 1};
}

QTableWidget* CaptureList::makeGrid(QWidget* parent, const char* name) {
    const QStringList headers = {
        QStringLiteral("行号"),     QStringLiteral("工号"),   QStringLiteral("姓名"),
        QStringLiteral("订单号"),   QStringLiteral("款号"),   QStringLiteral("工序号"),
        QStringLiteral("工序名称"), QStringLiteral("工价"),   QStringLiteral("扎号"),
        QStringLiteral("颜色"),     QStringLiteral("尺码"),   QStringLiteral("数量"),
        QStringLiteral("日期"),     QStringLiteral("条形码"), QStringLiteral("随机数")};
    QTableWidget* g = kit::grid(parent, name, {.headers = headers, .numbered = false});
    g->setStyleSheet(
        QStringLiteral("QTableWidget { alternate-background-color: rgb(227, 254, 218); }"));
    const QList<int> widths = designWidths();
    for (int c = 0; c < cCount; ++c)
        g->setColumnWidth(c, ScaleSize(widths[c]));
    return g;
}

// Keeps the order of the rows and drops their list numbers.
QList<CapturedRow> CaptureList::captures(const QList<Row>& rows) {
    QList<CapturedRow> out;
    for (const Row& r : rows)
        out << r.row;
    return out;
}

void CaptureList::show(QTableWidget* grid, const QList<Row>& rows, bool byQuantity) {
    // Index of the totals line. Three rows give 3 and a grid of four lines; an empty list gives 1,
    // which leaves one blank line above the totals.
    const int data = std::max<int>(1, int(rows.size()));
    grid->clearContents();
    grid->setRowCount(data + 1);
    Rate rates;
    Decimal pieces;
    for (int r = 0; r < rows.size(); ++r) {
        const CapturedRow& c = rows[r].row;
        // In Column order. By quantity, the process number loses its sign and the bundle, colour
        // and size stay blank.
        const QStringList texts = {QString::number(rows[r].number),
                                   c.worker,
                                   c.workerName,
                                   c.order,
                                   c.style,
                                   QString::number(byQuantity ? std::abs(c.process) : c.process),
                                   c.processName,
                                   c.rate,
                                   byQuantity ? QString() : QString::number(c.bundle),
                                   byQuantity ? QString() : c.colour,
                                   byQuantity ? QString() : c.size,
                                   c.pieces.toString(),
                                   c.date.toString(Qt::ISODate),
                                   QString::number(c.tiaoMa),
                                   QString::number(c.code)};
        for (int col = 0; col < cCount; ++col)
            grid->setItem(r, col, cell(texts[col], alignOf(col)));
        // Adds up the rates themselves, not rate times pieces.
        rates += Rate::parse(c.rate);
        pieces += c.pieces;
    }
    grid->setItem(data, cNo, cell(QStringLiteral("合计"), Qt::AlignHCenter));
    grid->setItem(data, cRate, cell(rows.isEmpty() ? QString() : rates.toString(), Qt::AlignRight));
    // Under the bundle column stands the number of rows, not a sum of bundle numbers; by quantity
    // it is 0.
    grid->setItem(data, cBundle,
                  cell(QString::number(byQuantity ? 0 : rows.size()), Qt::AlignRight));
    // An empty list leaves this cell blank only by quantity; otherwise the starting total is
    // printed.
    grid->setItem(data, cPieces,
                  cell(byQuantity && rows.isEmpty() ? QString() : pieces.toString()));
}

}  // namespace quillon
