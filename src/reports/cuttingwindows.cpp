/*
 * Gives each cutting report its window: a spec function describes columns, captions and widths, a
 * refresh reads the table through CuttingReports, and overrides answer for print and export. A
 * refresh notes the dates on the window and hands showReport a lambda that does the read off the
 * window's thread; columnsChanged then sets widths for the columns that came with it. Print,
 * workbook row and captions use the noted dates, so they name the table shown even after the
 * pickers move. The cross tables depend on a fixed count of leading columns, which must agree
 * between specs, widths and print code.
 */
#include "reports/cuttingwindows.h"

#include <QDateEdit>
#include <QLabel>
#include <QTableView>

#include "platform/xlsx/workbookwriter.h"
#include "reports/cuttingreports.h"
#include "reports/reportkit.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/exportbook.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

// Used to show, print and store dates and to parse them back. TFccdrmx_nrv::restoreValues cuts
// stored text to this pattern's ten characters, so the two change together.
const QString kDate = QStringLiteral("yyyy-MM-dd");

bool named(const QString& name, const char16_t* n) {
    return name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0;
}

// Row variables named by their headers, from column 1.
QHash<QString, int> headerVariables(const QList<ReportColumn>& columns) {
    QHash<QString, int> out;
    // Column 0 gets no variable. If two columns share a header, the later one wins, as insert
    // replaces the value of an existing key.
    for (int c = 1; c < columns.size(); ++c)
        out.insert(columns[c].header, c);
    return out;
}

// A grid printed as a cross table: rows of ColorI, the size columns and 合计 as ChiMaI.
constexpr int kFirstSize = 8;

// The columns a refresh adds, one per size, start narrow.
void sizeWidths(QTableView* grid, int first, int end) {
    // The end is exclusive: callers with one total column pass its index, so it keeps its own
    // width.
    for (int c = first; c < end; ++c)
        grid->setColumnWidth(c, ScaleSize(40));
}

// The row total after the sizes.
const int kTotalWidth = 50;

// The row total counts as one more ChiMaI record. A table of 8 fixed columns, 5 sizes and 合计 has
// 14 columns and gives 14 - 8 = 6 records; the last one, number 5, is column 13.
report::DataSets crossCounts(const ReportTable& printing) {
    report::DataSets data;
    data.setCount(QStringLiteral("ColorI"), printing.rowCount());
    data.setCount(QStringLiteral("ChiMaI"), printing.columnCount() - kFirstSize);
    return data;
}

// A variable of the cross table; invalid for names it does not know.
QVariant crossValue(const ReportTable& printing, const QString& name, const report::Records& at) {
    // Both record numbers count from 0, so the first ChiMaI record lands on column 8, the first
    // after the fixed ones.
    const int r = at.current(QStringLiteral("ColorI"));
    const int c = at.current(QStringLiteral("ChiMaI")) + kFirstSize;
    // Subtotal and total rows print 合计 in place of their row number. The bound is tested first, so
    // row(r) is asked only for rows the table has.
    if (named(name, u"行号"))
        return r < printing.rowCount() && printing.row(r).kind != RowKind::Line
                   ? QStringLiteral("合计")
                   : printing.text(r, 0);
    // Fixed columns answer to their own headers and are tried before 尺码 and 数量, so a fixed column
    // with such a header would win. value(i) gives a default column when the table has fewer.
    for (int i = 1; i < kFirstSize; ++i)
        if (name.compare(printing.columns().value(i).header, Qt::CaseInsensitive) == 0)
            return printing.text(r, i);
    // For the last record this is the header of the total column, so sizes and total print through
    // the same two names.
    if (named(name, u"尺码"))
        return printing.columns().value(c).header;
    if (named(name, u"数量"))
        return printing.text(r, c);
    // Only an unknown name gets here. An empty cell still comes back as a valid variant holding an
    // empty string, so callers can tell the two apart and pass only unknown names on.
    return {};
}

ReportWindow::Spec tailSpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFwbshmx");
    s.title = QStringLiteral("尾部收货明细");
    s.printCode = QString::fromLatin1(TFwbshmx::kPrintCode);
    s.columns = CuttingReports::tailColumns();
    s.trailing = {{QStringLiteral("合计")}};
    // One width for each column before kFirstSize. The total column has none here because its
    // place moves with the number of sizes; the constructor and columnsChanged set it.
    s.widths = {40, 90, 90, 60, 80, 55, 60, 45};
    s.exportCaption = QStringLiteral("尾部收货明细_导出到Excel");
    s.exportTitle = QStringLiteral("尾部收货明细");
    return s;
}

// The older layout of the customer reports: the grid from `top` at fixed offsets, down to the
// line above 打 印 and 退 出 near the right edge (our title is taller than the older one).
void placeOlder(ReportWindow& w, int top) {
    // The grid ends 72 above the window's bottom, just over the panel at 65, and is never taller
    // than the height less 120 unless the floor of 40 applies. With height 600 and top 80 it gets
    // min(480, 448) = 448 and ends at 528, the panel starting at 535. The floor keeps a very small
    // window from giving a negative height.
    const int width = w.width();
    const int height = w.height();
    w.StringGrid1->setGeometry(4, top, width - 22,
                               std::max(40, std::min(height - 120, height - 72 - top)));
    w.DownPanel->setGeometry(0, height - 65, width, 40);
    w.DY->move(width - 162, 0);
    // Placed from where 打 印 now stands, so that button must be moved first.
    w.TC->move(w.DY->geometry().right() + 2, 0);
}

ReportWindow::Spec dayDetailSpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFccdrmx_nrv");
    s.title = QStringLiteral("裁床当日明细_Norvik");
    s.printCode = QString::fromLatin1(TFccdrmx_nrv::kPrintCode);
    s.columns = CuttingReports::dayDetailColumns();
    // isCutSum and columnsChanged find these columns by header text; a renamed header has to be
    // changed there too.
    s.trailing = {
        {QStringLiteral("当天裁数")}, {QStringLiteral("累计裁数")}, {QStringLiteral("欠数")}};
    s.widths = {40, 90, 90, 60, 60, 60, 55};
    // No exportCaption is set here: it carries the day, and ShuaXinClick fills it in on each
    // refresh.
    s.exportTitle = QStringLiteral("裁 床 明 细 表");
    s.exportEveryColumn = true;
    // sheetWidths adds the same one to its grid column numbers, so the shift and those widths
    // belong together.
    s.exportShift = 1;
    s.shortcuts = false;
    s.starter = QStringLiteral("裁床当日明细_Norvik");
    return s;
}

ReportWindow::Spec dailySpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFccrbb");
    s.title = QStringLiteral("裁床日报表");
    s.printCode = QString::fromLatin1(TFccrbb::kPrintCode);
    s.columns = CuttingReports::dailyColumns();
    s.widths = {40, 90, 90, 70, 70, 45, 50, 80, 60, 60, 70, 90};
    s.exportCaption = QStringLiteral("裁床日报表_导出到Excel");
    s.exportTitle = QStringLiteral("裁床日报表");
    // Names the workbook of the plain format, which TFccrbb::exportExcel writes itself.
    s.exportFile = QStringLiteral("裁床日报表_导出到Excel");
    s.rowVariables = headerVariables(s.columns);
    // A second name for column 9, beside the one its header gives.
    s.rowVariables.insert(QStringLiteral("总数量"), 9);
    s.sortable = true;
    return s;
}

ReportWindow::Spec colourSizeSpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFccsmtj");
    s.title = QStringLiteral("裁床色码统计");
    s.printCode = QString::fromLatin1(TFccsmtj::kPrintCode);
    s.columns = CuttingReports::colourSizeColumns();
    s.trailing = {{QStringLiteral("合计")}};
    s.widths = {40, 90, 90, 45, 50, 80, 60, 45};
    s.exportCaption = QStringLiteral("裁床色码统计_导出到Excel");
    s.exportTitle = QStringLiteral("裁床色码统计");
    return s;
}

// exportCaption stays unset because it names the period; TFjgtjb_nrv::exportExcel builds it before
// each export.
ReportWindow::Spec pieceWorkSpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFjgtjb_nrv");
    s.title = QStringLiteral("件工统计表_Norvik");
    s.printCode = QString::fromLatin1(TFjgtjb_nrv::kPrintCode);
    s.columns = CuttingReports::pieceWorkColumns();
    s.widths = {40, 90, 90, 50, 90, 60, 60, 60, 50};
    s.exportTitle = QStringLiteral("件 工 统 计 表");
    s.exportEveryColumn = true;
    s.exportShift = 1;
    s.shortcuts = false;
    s.starter = QStringLiteral("件工统计表_Norvik");
    s.rowVariables = headerVariables(s.columns);
    return s;
}

}  // namespace

// A refresh must not be started from here: read is pure virtual, and the derived window that
// implements it is not yet constructed.
CuttingRangeWindow::CuttingRangeWindow(const WindowContext& context, Spec spec)
    : ReportWindow(context, std::move(spec)) {
    KSRQL = kit::named<QLabel>(this, "KSRQL", QStringLiteral("开始日期"));
    JSRQL = kit::named<QLabel>(this, "JSRQL", QStringLiteral("结束日期"));
    std::tie(KSRQ, JSRQ) = reportkit::monthRange(this, context_);
    ShuaXin = kit::named<TXPButton>(this, "ShuaXin", QStringLiteral("刷 新"));
    ShuaXin->setFixedSize(ScaleSize(71), ScaleSize(23));
    connect(ShuaXin, &TXPButton::clicked, this, &CuttingRangeWindow::ShuaXinClick);
}

void CuttingRangeWindow::ShuaXinClick() {
    const QDate start = KSRQ->date();
    const QDate end = JSRQ->date();
    readStart_ = start;
    readEnd_ = end;
    // The dates go into the lambda by value since it runs on another thread, where the pickers
    // must not be touched. The same holds for every read override: it works from its arguments,
    // not from widgets.
    showReport([this, start, end](db::Connection& conn, const Progress& progress) {
        return read(conn, start, end, progress);
    });
}

// Works downwards from the title: its bottom edge gives the row's y, placeRange gives the button's
// x, and the result lies 8 under the end picker. The picker's geometry is therefore read last.
int CuttingRangeWindow::placeTop(int) {
    const int y = BT->geometry().bottom() + 6;
    ShuaXin->move(reportkit::placeRange(KSRQL, KSRQ, JSRQL, JSRQ, 8, y), y - 1);
    return JSRQ->geometry().bottom() + 8;
}

void CuttingRangeWindow::restoreValues(const db::LayoutRow& row) {
    reportkit::restoreRange(row, KSRQ, JSRQ);
}

void CuttingRangeWindow::storeValues(db::LayoutRow& row) {
    reportkit::storeRange(row, KSRQ, JSRQ);
}

std::pair<QDate, QDate> CuttingRangeWindow::period() const {
    // The period of the table shown, not what the pickers show since.
    return {readStart_.isValid() ? readStart_ : KSRQ->date(),
            readEnd_.isValid() ? readEnd_ : JSRQ->date()};
}

// The period's names are answered first and everything else goes to the base. Derived windows that
// override this try their own names before calling it.
QVariant CuttingRangeWindow::printValue(const QString& name, const report::Records& at) {
    const auto [start, end] = period();
    if (named(name, u"开始日期"))
        return start.toString(kDate);
    if (named(name, u"结束日期"))
        return end.toString(kDate);
    if (named(name, u"日期范围"))
        return QStringLiteral("从%1到%2").arg(start.toString(kDate), end.toString(kDate));
    return ReportWindow::printValue(name, at);
}

// Pairs of column and text: labels in 1 and 3, their dates in 2 and 4. The flag is ignored, so the
// row is the same for either value.
QList<std::pair<int, QString>> CuttingRangeWindow::workbookRow2(bool) const {
    const auto [start, end] = period();
    return {{1, QStringLiteral("开始日期")},
            {2, start.toString(kDate)},
            {3, QStringLiteral("结束日期")},
            {4, end.toString(kDate)}};
}

TFccrbb::TFccrbb(const WindowContext& context) : CuttingRangeWindow(context, dailySpec()) {
    // Red on yellow for a cutting price of exactly "0" over price and amount; an empty price
    // is not marked.
    model->setPriceColumn(10);
}

report::DataSets TFccrbb::printCounts(const ReportTable& printing) const {
    // The lay rows and the total row.
    report::DataSets data;
    data.setCount(QStringLiteral("RowDataset"), printing.rowCount());
    return data;
}

OrderReport TFccrbb::read(db::Connection& conn, const QDate& start, const QDate& end,
                          const Progress&) {
    // CuttingReports only keeps a reference to the connection, so one is made for each read and
    // dropped with it.
    return CuttingReports(conn).daily(start, end);
}

void TFccrbb::exportExcel(const QString& printCode) {
    // Yes takes the base's standard layout; any other answer falls through to the plain one below.
    if (context_.ui().showPrompt(PromptKind::Question, QStringLiteral("是否标准格式导出到Excel"))) {
        CuttingRangeWindow::exportExcel(printCode);
        return;
    }
    // The lambda below holds this copy by reference, so it must outlive the ExportWorkbook call
    // that fills the book.
    const ReportTable copy = model->table();
    ExportWorkbook(
        spec_.exportFile,
        [this, &copy](xlsx::WorkbookWriter& book) { fillPlain(book, copy, false); }, context_.ui(),
        false);
}

TFccsmtj::TFccsmtj(const WindowContext& context)
    : CuttingRangeWindow(context, colourSizeSpec()), totalWidth_(ScaleSize(kTotalWidth)) {
    // Before the first refresh there are no sizes and the total stands directly after the fixed
    // columns, at kFirstSize.
    StringGrid1->setColumnWidth(kFirstSize, totalWidth_);
}

void TFccsmtj::restoreValues(const db::LayoutRow& row) {
    CuttingRangeWindow::restoreValues(row);
    // A8 is the 合计 column of the empty grid; it is read, never written. It cannot be
    // hidden: no menu item would show it again.
    const int kept = row.a.value(8);
    // Zero or less leaves the default width from the constructor in place.
    if (kept > 0) {
        // Remembered as well as applied, because a refresh moves the total column and
        // columnsChanged has to set the width again at its new place.
        totalWidth_ = kept;
        StringGrid1->setColumnWidth(model->columnCount() - 1, kept);
    }
}

// With 14 columns the sizes 8 to 12 become narrow and column 13 gets the total's width. With no
// sizes the count is 9, the loop does nothing and column 8 is the total.
void TFccsmtj::columnsChanged() {
    const int n = model->columnCount();
    sizeWidths(StringGrid1, kFirstSize, n - 1);
    StringGrid1->setColumnWidth(n - 1, totalWidth_);
}

OrderReport TFccsmtj::read(db::Connection& conn, const QDate& start, const QDate& end,
                           const Progress&) {
    return CuttingReports(conn).colourSize(start, end);
}

report::DataSets TFccsmtj::printCounts(const ReportTable& printing) const {
    return crossCounts(printing);
}

// Cell names come from the table being printed; names crossValue does not know, such as the
// period's, go on to the range window.
QVariant TFccsmtj::printValue(const QString& name, const report::Records& at) {
    const QVariant v = crossValue(printing_, name, at);
    return v.isValid() ? v : CuttingRangeWindow::printValue(name, at);
}

TFwbshmx::TFwbshmx(const WindowContext& context)
    : TickReportWindow(context, tailSpec(), [] {
          // The options are built in a lambda called on the spot, since the base constructor needs
          // them before this body runs.
          OrderTickList::Options options;
          options.days = 90;
          options.hidden = OrderTickList::Options::Hidden::Style;
          options.need = StyleNeed::Header;
          return options;
      }()) {
    StringGrid1->setColumnWidth(kFirstSize, ScaleSize(kTotalWidth));
}

OrderReport TFwbshmx::read(db::Connection& conn, const QStringList& orders, const Progress&) {
    return CuttingReports(conn).tailReceiving(orders);
}

// Sets the same widths each time, so one dragged by hand does not survive the next change of
// columns.
void TFwbshmx::columnsChanged() {
    const int n = model->columnCount();
    sizeWidths(StringGrid1, kFirstSize, n - 1);
    StringGrid1->setColumnWidth(n - 1, ScaleSize(kTotalWidth));
}

report::DataSets TFwbshmx::printCounts(const ReportTable& printing) const {
    return crossCounts(printing);
}

QVariant TFwbshmx::printValue(const QString& name, const report::Records& at) {
    const QVariant v = crossValue(printing_, name, at);
    return v.isValid() ? v : ReportWindow::printValue(name, at);
}

TFjgtjb_nrv::TFjgtjb_nrv(const WindowContext& context)
    : CuttingRangeWindow(context, pieceWorkSpec()) {
    DY->setCaption(QStringLiteral("打 印"));
    TC->setCaption(QStringLiteral("退 出"));
}

OrderReport TFjgtjb_nrv::read(db::Connection& conn, const QDate& start, const QDate& end,
                              const Progress& progress) {
    // Passes progress on, which the other reads here ignore.
    return CuttingReports(conn).pieceWork(start, end, progress);
}

void TFjgtjb_nrv::exportExcel(const QString& printCode) {
    // Taken from the period read, so the caption matches the rows exported even if the pickers
    // have moved since.
    const auto [start, end] = period();
    spec_.exportCaption = QStringLiteral("件工统计表_开始日期[%1]，结束日期[%2]导出到Excel")
                              .arg(start.toString(kDate), end.toString(kDate));
    CuttingRangeWindow::exportExcel(printCode);
}

// The table is not consulted: this report has no size columns, so its sheet widths are fixed.
void TFjgtjb_nrv::sheetWidths(xlsx::Sheet& sheet, const ReportTable&) const {
    sheet.columnWidth(0, 4);
    sheet.columnWidth(1, 7, 8.38);
}

void TFjgtjb_nrv::resizeEvent(QResizeEvent* event) {
    // The base lays out first, and the moves after it replace its positions. Each step reads
    // geometry set by the one before: title, date row, grid and buttons.
    CuttingRangeWindow::resizeEvent(event);
    BT->move(8, 2);
    const int y = BT->geometry().bottom() + 6;
    ShuaXin->move(reportkit::placeRange(KSRQL, KSRQ, JSRQL, JSRQ, 8, y), y - 1);
    placeOlder(*this, JSRQ->geometry().bottom() + 10);
    placeBar();
}

TFccdrmx_nrv::TFccdrmx_nrv(const WindowContext& context) : ReportWindow(context, dayDetailSpec()) {
    RQL = kit::named<QLabel>(this, "RQL", QStringLiteral("日    期"));
    // An empty working date, or one in another format, parses as invalid and today's date is taken
    // instead.
    QDate day = QDate::fromString(context_.state().workingDate(), kDate);
    if (!day.isValid())
        day = context_.ui().now().date();
    RQ = new QDateEdit(day, this);
    RQ->setObjectName(QStringLiteral("RQ"));
    RQ->setDisplayFormat(kDate);
    RQ->setCalendarPopup(true);
    ShuaXin = kit::named<TXPButton>(this, "ShuaXin", QStringLiteral("刷 新"));
    ShuaXin->setFixedSize(ScaleSize(71), ScaleSize(23));
    connect(ShuaXin, &TXPButton::clicked, this, &TFccdrmx_nrv::ShuaXinClick);
    DY->setCaption(QStringLiteral("打 印"));
    TC->setCaption(QStringLiteral("退 出"));
    // Highlight without banding; 合计 rows money green.
    StringGrid1->setAlternatingRowColors(false);
    model->colours = [](const ReportRow& row, int, int role) -> QVariant {
        // Tests for anything but Line, so order subtotals and the final total are coloured alike.
        if (role == Qt::BackgroundRole && row.kind != RowKind::Line)
            return QColor(0xC0, 0xDC, 0xC0);
        return {};
    };
}

// Fixes the day in three places at once: read_ for print and the workbook row, the export caption,
// and the lambda's own copy for the read off this thread.
void TFccdrmx_nrv::ShuaXinClick() {
    const QDate day = RQ->date();
    read_ = day;
    spec_.exportCaption = QStringLiteral("裁床明细表_日期[%1]导出到Excel").arg(day.toString(kDate));
    showReport([day](db::Connection& conn, const Progress&) {
        return CuttingReports(conn).dayDetail(day);
    });
}

namespace {

bool isCutSum(const QString& header) {
    return header == u"当天裁数" || header == u"累计裁数";
}

}  // namespace

void TFccdrmx_nrv::columnsChanged() {
    // The sizes start narrow; the sums get their widths back on every refresh.
    const QList<ReportColumn>& columns = model->table().columns();
    // Covers everything after the fixed columns, sums included, so it must run before the loop
    // that widens the sums.
    sizeWidths(StringGrid1, fixedColumns(), int(columns.size()));
    for (int c = fixedColumns(); c < columns.size(); ++c) {
        if (isCutSum(columns[c].header))
            StringGrid1->setColumnWidth(c, 55);
        else if (columns[c].header == u"欠数")
            StringGrid1->setColumnWidth(c, 40);
    }
}

void TFccdrmx_nrv::sheetWidths(xlsx::Sheet& sheet, const ReportTable& table) const {
    // Grid column c lands in sheet column c + 1: the sums wide, from grid column 8 the
    // sizes narrow.
    sheet.columnWidth(0, 4);
    sheet.columnWidth(1, 6, 8.38);
    // 欠数 is not a cut sum, so it gets the narrow width of the sizes.
    for (int c = 8; c < table.columnCount(); ++c)
        sheet.columnWidth(c + 1, isCutSum(table.columns()[c].header) ? 8.38 : 4.38);
}

void TFccdrmx_nrv::restoreValues(const db::LayoutRow& row) {
    // Only the first ten characters count, so longer stored text still works if it begins with a
    // date. Otherwise the picker keeps the day set by the constructor.
    const QDate day = QDate::fromString(row.memory.left(10), kDate);
    if (day.isValid())
        RQ->setDate(day);
}

void TFccdrmx_nrv::storeValues(db::LayoutRow& row) {
    // Keeps the day in the picker, which need not be the day last read.
    row.memory = RQ->date().toString(kDate);
}

QList<std::pair<int, QString>> TFccdrmx_nrv::workbookRow2(bool) const {
    return {{1, QStringLiteral("日期")},
            {2, (read_.isValid() ? read_ : RQ->date()).toString(kDate)}};
}

report::DataSets TFccdrmx_nrv::printCounts(const ReportTable& printing) const {
    report::DataSets data;
    data.setCount(QStringLiteral("ColorI"), printing.rowCount());
    // This report has 7 fixed columns, one fewer than kFirstSize, and its three sums count as
    // records: 7 fixed, 5 sizes and 3 sums make 15 columns and 8 records. printValue uses the same
    // 7 for its offset and its loop.
    data.setCount(QStringLiteral("ChiMaI"), printing.columnCount() - 7);
    return data;
}

// Follows crossValue with 7 fixed columns, and answers 日期 with the day read, or the picker's day
// before any refresh.
QVariant TFccdrmx_nrv::printValue(const QString& name, const report::Records& at) {
    const int r = at.current(QStringLiteral("ColorI"));
    const int c = at.current(QStringLiteral("ChiMaI")) + 7;
    if (named(name, u"日期"))
        return (read_.isValid() ? read_ : RQ->date()).toString(kDate);
    if (named(name, u"行号"))
        return r < printing_.rowCount() && printing_.row(r).kind != RowKind::Line
                   ? QStringLiteral("合计")
                   : printing_.text(r, 0);
    for (int i = 1; i < 7; ++i)
        if (name.compare(printing_.columns().value(i).header, Qt::CaseInsensitive) == 0)
            return printing_.text(r, i);
    if (named(name, u"尺码"))
        return printing_.columns().value(c).header;
    if (named(name, u"数量"))
        return printing_.text(r, c);
    return ReportWindow::printValue(name, at);
}

void TFccdrmx_nrv::resizeEvent(QResizeEvent* event) {
    ReportWindow::resizeEvent(event);
    BT->move(8, 2);
    RQL->adjustSize();
    // The date row at its fixed place unless the title reaches it.
    const int y = std::max(28, BT->geometry().bottom() + 6);
    RQL->move(8, y);
    // Label, picker and button are placed left to right, each from the right edge of the one just
    // moved; the label was sized beforehand so that its edge is right.
    RQ->move(RQL->geometry().right() + 2, y - 3);
    ShuaXin->move(RQ->geometry().right() + 8, y - 4);
    placeOlder(*this, RQ->geometry().bottom() + 10);
    placeBar();
}

}  // namespace quillon
