/*
 * Runs a daily report for chosen employees over a period and shows, prints or exports the result.
 * The chooser calls employeesChosen(), which keeps the numbers and starts run(); that calls
 * fetch(), which reads the captured lines and has tableOf() turn them into a table. Derived
 * reports step in at prepare(), tableOf() or fetch(). The model holds the table shown, and exports
 * work from a copy of it, while the date pickers are read anew for each run, print and export.
 */
#include "reports/reportform.h"

#include <QDateEdit>
#include <QLabel>
#include <QTableView>

#include "platform/db/connection.h"
#include "platform/xlsx/workbookwriter.h"
#include "reports/reportkit.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/exportbook.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/mainhost.h"

namespace quillon {

namespace {

const QString kDate = QStringLiteral("yyyy-MM-dd");

}  // namespace

ReportForm::ReportForm(const WindowContext& context, Spec spec)
    : ReportWindow(context, std::move(spec)) {
    KSRQL = kit::named<QLabel>(this, "KSRQL", QStringLiteral("开始日期"));
    JSRQL = kit::named<QLabel>(this, "JSRQL", QStringLiteral("结束日期"));
    std::tie(KSRQ, JSRQ) = reportkit::monthRange(this, context_);
    XZZY = panelButton("XZZY", QStringLiteral("选择职员(Z)"));
    connect(XZZY, &TXPButton::clicked, this, &ReportForm::XZZYClick);
    addLeftButton(XZZY);
    for (const char* keys : {"Ctrl+Z", "Ctrl+F11"})
        kit::shortcut(this, keys, [this] { XZZY->click(); });
}

void ReportForm::restoreValues(const db::LayoutRow& row) {
    reportkit::restoreRange(row, KSRQ, JSRQ);
}

void ReportForm::storeValues(db::LayoutRow& row) {
    reportkit::storeRange(row, KSRQ, JSRQ);
}

int ReportForm::placeTop(int) {
    KSRQL->adjustSize();
    JSRQL->adjustSize();
    // The labels sit 3 pixels lower than the pickers: the pickers start 4 below the title and the
    // labels 7.
    KSRQL->move(8, BT->geometry().bottom() + 4 + 3);
    KSRQ->move(KSRQL->geometry().right() + 2, KSRQL->y() - 3);
    JSRQL->move(KSRQ->geometry().right() + 4, KSRQL->y());
    JSRQ->move(JSRQL->geometry().right() + 2, KSRQ->y());
    int x = JSRQ->geometry().right() + 4;
    // A report adds its own controls to this row by setting the dateRow property on a direct child
    // of the window. They follow the end date from left to right, each 4 pixels after the one
    // before; nested widgets are left to their parents.
    for (QWidget* extra : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (extra->property("dateRow").toBool()) {
            extra->move(x, KSRQL->y() - 1);
            x = extra->geometry().right() + 4;
        }
    return JSRQ->geometry().bottom() + 8;
}

void ReportForm::XZZYClick() {
    ShowEmployeeChooser(spec_.chooserCode, *this);
}

void ReportForm::employeesChosen(const QStringList& numbers) {
    QStringList chosen;  // numbers may be chosen_ itself: running again
    for (const QString& n : numbers)
        chosen << n.trimmed();
    chosen_ = chosen;
    run();
}

ReportForm::Period ReportForm::period() const {
    return {KSRQ->date(), JSRQ->date(), SkipHolidays(context_.state().ConfiguredFlags), rateUnit()};
}

ReportForm::Fetched ReportForm::fetch(const Progress&) {
    // The pickers, the settings and prepare() are all dealt with before the worker starts, so the
    // read itself uses only the finished request and its own connection.
    const Period p = period();
    CapturedWorkRequest q;
    q.start = p.start;
    q.end = p.end;
    q.employees = chosen_;
    q.skipHolidays = p.skipHolidays;
    q.unit = p.unit;
    prepare(q);
    // The read over the period runs on a worker with a connection of its own while the main
    // window shows its progress; the table is built here.
    WorkLines work;
    ActionRunner(context_).perform(
        {.transaction = false, .background = true},
        [&](db::Connection& conn, ActionControl& control) {
            work = CapturedWorkQuery(conn).run(
                q, [&](int value, int max) { control.progress(value, max); });
        });
    Fetched out;
    out.noOrders = work.noOrders;
    // tableOf() is never called without lines. For an empty period the table stays as constructed,
    // and run() tells that apart from noOrders by its second message.
    if (!work.noOrders && !work.lines.isEmpty())
        out.table = tableOf(std::move(work.lines));
    return out;
}

// Ends in one of four ways: a failed fetch returns at once, no orders and no lines each give a
// message, and otherwise the table is shown with its first row selected.
void ReportForm::run() {
    // Emptied before the read, so a run that fails or finds nothing does not leave the former rows
    // under the new period.
    model->setTable(ReportTable(spec_.columns));
    // A new table brings the headings of spec_.columns, so the unit text has to be put over the
    // price column after each setTable.
    model->setHeader(spec_.priceColumn, unitText());
    const auto progress = [](int value, int max) {
        if (MainHost* host = mainHost())
            host->setProgress(value, max);
    };
    // The outer runner needs no connection of its own here; it covers the whole fetch, including
    // the building of the table, so an error there also ends in an empty result.
    std::optional<Fetched> got = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection&, ActionControl&) { return fetch(progress); });
    // Comes before the test of the result, so the progress is set back after a failed run too.
    progress(0, 0);
    if (!got)
        return;
    ReportTable& table = got->table;
    if (got->noOrders) {
        kit::prompt(QStringLiteral("该日期范围没有入菲信息#1"), context_.ui());
        return;
    }
    if (table.isEmpty()) {
        kit::prompt(QStringLiteral("该日期范围没有入菲信息#2"), context_.ui());
        return;
    }
    model->setTable(std::move(table));
    model->setHeader(spec_.priceColumn, unitText());
    StringGrid1->selectRow(0);
    placeBar();
}

QString ReportForm::emptyPrintText() const {
    return QStringLiteral("没有可打印的内容，请先选择职员");
}

QVariant ReportForm::printValue(const QString& name, const report::Records& at) {
    // An invalid value means the name is not one of the range's variables, and the base window
    // answers it.
    const QVariant range = reportkit::rangeVariable(name, KSRQ, JSRQ);
    return range.isValid() ? range : ReportWindow::printValue(name, at);
}

QList<std::pair<int, QString>> ReportForm::workbookRow2(bool standard) const {
    const QString start = KSRQ->date().toString(kDate);
    const QString end = JSRQ->date().toString(kDate);
    // The standard layout fills columns 1 to 4 without a gap; the plain one uses 0, 1, 3 and 4 and
    // leaves column 2 empty.
    if (standard)
        return {
            {1, QStringLiteral("开始日期")}, {2, start}, {3, QStringLiteral("结束日期")}, {4, end}};
    return {{0, QStringLiteral("开始日期")}, {1, start}, {3, QStringLiteral("结束日期")}, {4, end}};
}

// The answer to the question picks the layout: yes writes the standard sheet with the caption as
// its title, no writes the plain one without a title.
void ReportForm::exportExcel(const QString&) {
    // A copy: the grid never changes for an export.
    const ReportTable copy = model->table();
    if (context_.ui().showPrompt(PromptKind::Question, QStringLiteral("是否标准格式导出到Excel")))
        ExportWorkbook(
            spec_.exportFile,
            [this, &copy](xlsx::WorkbookWriter& book) {
                book.setTitle(spec_.exportCaption);
                fillStandard(book, copy, false);
            },
            context_.ui());
    else
        ExportWorkbook(
            spec_.exportFile,
            [this, &copy](xlsx::WorkbookWriter& book) { fillPlain(book, copy, true); },
            context_.ui(), false);
}

}  // namespace quillon
