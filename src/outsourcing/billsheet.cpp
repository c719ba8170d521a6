/*
 * Shows an outsourcing bill as two grids, the bundles and their cross table, and prints them.
 * showSheet fills both grids and keeps its arguments in rows_ and summary_; printing reads those
 * copies and not the grids, so a change must go through showSheet to reach paper. DYClick runs the
 * dialog through printUnderCode with the form itself as source: printData gives the record counts,
 * and printValue answers by name and record position. A derived window supplies the print code and
 * the heading values, and can add its own fields and buttons.
 */
#include "outsourcing/billsheet.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "capture/captureform.h"
#include "printing/tfprint.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

using captureform::cell;

namespace {

const QColor kFixed(0xF0, 0xF0, 0xF0);
const QColor kFooter(0xA6, 0xCA, 0xF0);
constexpr int kPrintGroup = 3;  // bundles printed abreast

}  // namespace

void fillCrossGrid(QTableWidget* grid, const QList<QStringList>& table, int fixedRows,
                   int fixedColumns) {
    grid->setUpdatesEnabled(false);
    grid->clearContents();
    grid->setRowCount(int(table.size()));
    // The first row sets the column count, so the rows are expected to be equally long; an empty
    // table leaves no columns.
    grid->setColumnCount(table.isEmpty() ? 0 : int(table.first().size()));
    for (int r = 0; r < table.size(); ++r)
        for (int c = 0; c < table[r].size(); ++c) {
            QTableWidgetItem* item =
                cell(table[r][c], c < fixedColumns ? Qt::AlignHCenter : Qt::AlignRight);
            // Headings and the last row and column share one shade: in a table of 5 rows and 6
            // columns with two fixed of each, only rows 2 to 3 of columns 2 to 4 stay plain.
            if (r < fixedRows || c < fixedColumns || r == table.size() - 1 ||
                c == table[r].size() - 1)
                item->setBackground(kFixed);
            grid->setItem(r, c, item);
        }
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnWidth(c, ScaleSize(c == 1 ? 70 : 40));
    grid->setUpdatesEnabled(true);
}

BillSheetForm::BillSheetForm(const WindowContext& context, const QString& title,
                             const QString& layoutKey, const char* objectName)
    : QuillonForm(layoutKey, context.owner), context_(context) {
    kit::setUp(this, objectName, title);
    auto* heading = kit::heading(title);
    heading->setParent(this);
    heading->setObjectName(QStringLiteral("BT"));

    const QStringList headers{QStringLiteral("行号"), QStringLiteral("扎号"),
                              QStringLiteral("颜色"), QStringLiteral("尺码"),
                              QStringLiteral("数量")};
    GroupBox1 = kit::named<QGroupBox>(this, "GroupBox1", QStringLiteral("扎号明细"));
    GroupBox2 = kit::named<QGroupBox>(this, "GroupBox2", QStringLiteral("外发合计"));
    StringGrid1 = kit::grid(GroupBox1, "StringGrid1", {.headers = headers, .numbered = false});
    const QList<int> widths{34, 45, 60, 45, 45};
    for (int c = 0; c < headers.size(); ++c)
        StringGrid1->setColumnWidth(c, ScaleSize(widths[c]));
    StringGrid2 = kit::grid(GroupBox2, "StringGrid2", {.columns = 3, .numbered = false});
    // The headings of this grid are ordinary cells written by fillCrossGrid, so its own header is
    // hidden.
    StringGrid2->horizontalHeader()->hide();
    StringGrid2->setSelectionBehavior(QAbstractItemView::SelectItems);
    for (auto [group, grid] :
         {std::pair{GroupBox1, StringGrid1}, std::pair{GroupBox2, StringGrid2}}) {
        auto* l = new QVBoxLayout(group);
        l->setContentsMargins(1, 4, 1, 1);
        l->addWidget(grid);
    }
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(GroupBox1);
    Splitter1->addWidget(GroupBox2);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setSizes({ScaleSize(300), ScaleSize(500)});

    DY = kit::button<TXPButton>(this, "DY", QStringLiteral("打印(P)"), this,
                                &BillSheetForm::DYClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {DY, TC})
        b->setFixedSize(ScaleSize(71), ScaleSize(23));
    colourButtonsOnHover({DY, TC});
    for (const char* keys : {"Ctrl+P", "Ctrl+F1"})
        kit::shortcut(this, keys, &BillSheetForm::DYClick);
    for (const char* keys : {"Ctrl+Q", "Ctrl+F2"})
        kit::shortcut(this, keys, &QDialog::reject);

    top_ = new QVBoxLayout;
    buttons_ = new QHBoxLayout;
    buttons_->addStretch();
    buttons_->addWidget(DY);
    buttons_->addWidget(TC);
    auto* main = new QVBoxLayout(this);
    main->addWidget(heading);
    main->addLayout(top_);
    main->addWidget(Splitter1, 1);
    main->addLayout(buttons_);

    formLayout().keepGrid(StringGrid1);
    if (QMenu* menu = formLayout().addColumnMenu({1, 2, 3, 4}))
        menu->addAction(QStringLiteral("恢复默认"))->setObjectName(QStringLiteral("N3"));
    // Starts through the same path as real data, so rows_, summary_ and both grids agree from the
    // beginning; the list then holds just its 合计 row.
    showSheet({}, buildBatchView({}, {}, {.withLays = false}));
    resize(ScaleSize(900), ScaleSize(600));
}

TXPButton* BillSheetForm::addButton(const char* name, const QString& caption) {
    auto* b = kit::named<TXPButton>(this, name, caption);
    b->setFixedSize(ScaleSize(71), ScaleSize(23));
    // Inserting at the place of DY keeps the order of the calls: A then B gives A, B, 打印(P),
    // 退出(Q).
    buttons_->insertWidget(buttons_->indexOf(DY), b);
    colourButtonsOnHover({b});
    return b;
}

void BillSheetForm::restoreValues(const db::LayoutRow& row) {
    // No stored width, or a 0, keeps the sizes set in the constructor; the sign of a stored width
    // is ignored.
    if (row.a.contains(0) && row.a.value(0) != 0)
        kit::restoreSplitter(Splitter1, {qAbs(row.a.value(0))});
}

void BillSheetForm::storeValues(db::LayoutRow& row) {
    row.a[0] = Splitter1->sizes().value(0);
}

void BillSheetForm::showSheet(const QList<QStringList>& rows, const BatchView& summary,
                              const QList<bool>& grey) {
    rows_ = rows;
    summary_ = summary;
    StringGrid1->setUpdatesEnabled(false);
    StringGrid1->clearContents();
    StringGrid1->setRowCount(int(rows.size()) + 1);
    Decimal pieces;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            QTableWidgetItem* item = cell(rows[r][c], c == 0   ? Qt::AlignHCenter
                                                      : c == 4 ? Qt::AlignRight
                                                               : Qt::AlignLeft);
            // value gives false past the end, so a short or empty grey list leaves the remaining
            // rows unshaded.
            if (grey.value(r))
                item->setBackground(Qt::lightGray);
            StringGrid1->setItem(r, c, item);
        }
        // Empty pieces are skipped, yet the row still counts as a bundle: "12", "" and "8" give 20
        // pieces over 3 rows.
        if (!rows[r].value(4).isEmpty())
            pieces += Decimal::parse(rows[r].value(4));
    }
    const QStringList footer{
        QStringLiteral("合计"), QString::number(rows.size()), {}, {}, pieces.toString()};
    for (int c = 0; c < footer.size(); ++c) {
        QTableWidgetItem* item = cell(footer[c], c == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
        item->setBackground(kFooter);
        StringGrid1->setItem(int(rows.size()), c, item);
    }
    StringGrid1->setUpdatesEnabled(true);
    fillCrossGrid(StringGrid2, summary.cross, 2, 2);
}

void printUnderCode(QWidget* window, PrintSource& source, const WindowContext& context,
                    const QString& printCode) {
    AppState& st = context.state();
    // The previous mode is kept and put back afterwards, so a print started while another mode is
    // set leaves that mode intact.
    const QString mode = std::exchange(st.BillMode, printCode);
    {
        // The inner block destroys the dialog before BillMode goes back, so even its destructor
        // runs under this print's code.
        TFPrint dialog(&source, printCode, window);
        dialog.exec();
    }
    st.BillMode = mode;
}

report::DataSets bundlePrintCounts(const BatchView& view, int rows) {
    report::DataSets d;
    d.setCount(QStringLiteral("ColorI"), rows);
    // Two rows and two columns of the table are headings: 5 rows give 3 records, and an empty
    // table gives 0 rather than a negative count.
    d.setCount(QStringLiteral("ColorII"), std::max(0, view.crossRows() - 2));
    d.setCount(QStringLiteral("ChiMaII"), std::max(0, view.crossColumns() - 2));
    return d;
}

QVariant crossPrintValue(const BatchView& view, const QString& name, const report::Records& at) {
    const auto is = [&name](const char16_t* other) {
        return name.compare(QString::fromUtf16(other), Qt::CaseInsensitive) == 0;
    };
    // Records count from 0 and skip the two headings: ColorII 0 with ChiMaII 1 reads cross row 2,
    // column 3. Colour captions stand in column 1, size captions in row 1.
    const int r = at.current(QStringLiteral("ColorII")) + 2;
    const int c = at.current(QStringLiteral("ChiMaII")) + 2;
    if (is(u"总汇色码"))
        return view.cross.value(r).value(1);
    if (is(u"总汇尺码"))
        return view.cross.value(1).value(c);
    if (is(u"总汇数量"))
        return view.cross.value(r).value(c);
    if (is(u"总汇扎数"))
        return view.counts.value(r).value(c);
    return {};
}

void BillSheetForm::DYClick() {
    printUnderCode(this, *this, context_, printCode());
}

report::DataSets BillSheetForm::printData(const QString&, PrintAction, const QString&) {
    const int n = int(rows_.size());
    // Rounds up to whole groups of three: 7 bundles give 9 records, 6 stay 6, none give 0.
    return bundlePrintCounts(summary_, (n + kPrintGroup - 1) / kPrintGroup * kPrintGroup);
}

QVariant BillSheetForm::printValue(const QString& name, const report::Records& at) {
    const auto is = [&name](const char16_t* other) {
        return name.compare(QString::fromUtf16(other), Qt::CaseInsensitive) == 0;
    };
    // Heading values come first, so a name answered by the derived window wins over the columns,
    // the cross table and 操作员.
    if (const QVariant heading = headingValue(name); heading.isValid())
        return heading;
    // The order must match the cells of each row given to showSheet, as the index found here picks
    // the cell.
    const char16_t* columns[] = {u"行号", u"扎号", u"颜色", u"尺码", u"数量"};
    for (int c = 0; c < 5; ++c)
        if (is(columns[c]))  // the padding rows are empty
            return rows_.value(at.current(QStringLiteral("ColorI"))).value(c);
    if (const QVariant cross = crossPrintValue(summary_, name, at); cross.isValid())
        return cross;
    if (is(u"操作员"))
        return context_.state().currentUser();
    return {};
}

}  // namespace quillon
