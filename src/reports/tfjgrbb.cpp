/*
 * Configures the daily piece work report and adds summaries computed from the lines already read.
 * prepare() fixes the options of a run, including whether the Kestrin layout applies, and has to
 * come before sortKeys() and blockOf(), which read that stored answer. Sort order and block key
 * belong together: the lines of a block must be neighbours. The summary button works on lines()
 * without another query, and its caption is the only record of which summary comes next.
 */
#include "reports/tfjgrbb.h"

#include <QCheckBox>
#include <QMap>
#include <QSet>

#include "platform/db/connection.h"
#include "reports/dailyform.h"
#include "reports/dailylines.h"
#include "shell/appstate.h"
#include "shell/commands.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

namespace {

using namespace dailyform;

// These are column positions and have to keep the order of ownColumns(), beginning right after the
// shared worker columns.
enum Col {
    cLays = cFirstOwn,
    cProcess,
    cProcessName,
    cCount,
    cQuantity,
    cLevel,
    cFloat,
    cRatio,
    cPrice,
    cAmount
};

ReportForm::Spec windowSpec() {
    ReportForm::Spec s;
    s.owner = QStringLiteral("TFjgrbb");
    s.title = QStringLiteral("件工日报表");
    s.chooserCode = QStringLiteral("JGRBB");
    s.printCode = TFjgrbb::kPrintCode;
    s.exportCaption = QStringLiteral("件工日报表_导出到Excel");
    s.exportTitle = QStringLiteral("件工日报表");
    s.exportFile = QStringLiteral("件工日报表_导出到Excel");
    return s;
}

QList<PieceWorkForm::Column> ownColumns() {
    QList<PieceWorkForm::Column> own = PieceWorkForm::columnsOf(
        {WorkField::Lays, WorkField::Process, WorkField::ProcessName, WorkField::Count,
         WorkField::Quantity, WorkField::Level, WorkField::Float, WorkField::Ratio,
         WorkField::Price, WorkField::Amount});
    // Index 8 is WorkField::Price in the list above, the counterpart of cPrice.
    own[8].column.subtotal = ReportColumn::Sum::Number;  // 元/件, summed per block
    return own;
}

}  // namespace

TFjgrbb::TFjgrbb(const WindowContext& context)
    : PieceWorkForm(context, windowSpec(), ownColumns()) {
    CheckBox1 = kit::named<QCheckBox>(this, "CheckBox1", QStringLiteral("按款号合并"));
    CheckBox2 = kit::named<QCheckBox>(this, "CheckBox2", QStringLiteral("显示总床次"));
    for (QCheckBox* box : {CheckBox1, CheckBox2}) {
        box->setProperty("dateRow", true);
        box->adjustSize();
    }
    GRHJ_MQ = kit::button<TXPButton>(this, "GRHJ_MQ", QStringLiteral("个人合计"), this,
                                     &TFjgrbb::GRHJ_MQClick);
    addPanelButton(GRHJ_MQ);
}

bool TFjgrbb::kestrin() const {
    return companyMatches(context_.state().CompanyName, QStringLiteral("Kestrin服装有限公司"), 40);
}

void TFjgrbb::restoreValues(const db::LayoutRow& row) {
    PieceWorkForm::restoreValues(row);
    // Both 1 and -1 count as checked; storeValues() writes -1. Any other value, a missing one
    // included, leaves the box unchecked.
    CheckBox1->setChecked(std::abs(row.a.value(31)) == 1);
    CheckBox2->setChecked(std::abs(row.a.value(32)) == 1);
}

void TFjgrbb::storeValues(db::LayoutRow& row) {
    PieceWorkForm::storeValues(row);
    row.a[31] = CheckBox1->isChecked() ? -1 : 0;
    row.a[32] = CheckBox2->isChecked() ? -1 : 0;
}

// Merging by style means not splitting by order, hence the negation of CheckBox1. Setting the
// caption back makes the first click after a new run give the employee summary, whatever was shown
// before.
void TFjgrbb::prepare(CapturedWorkRequest& q) {
    q.keepUnknownEmployees = true;
    q.byOrder = !CheckBox1->isChecked();
    kestrinRun_ = kestrin();
    GRHJ_MQ->setCaption(QStringLiteral("个人合计"));
}

// The Kestrin order puts Order before Employee because its blocks are one employee within one
// order; otherwise a block is the whole employee, and Order may follow.
QList<LineKey> TFjgrbb::sortKeys() const {
    if (kestrinRun_)
        return {LineKey::Department, LineKey::Order, LineKey::Employee,
                LineKey::Process,    LineKey::Level, LineKey::Ratio};
    return {LineKey::Department, LineKey::Employee, LineKey::Order, LineKey::Style,
            LineKey::Process,    LineKey::Level,    LineKey::Ratio};
}

// The separator keeps joined keys apart: order "A1" with employee "23" and order "A12" with
// employee "3" would both read "A123" without it.
QString TFjgrbb::blockOf(const CapturedLine& line) const {
    return kestrinRun_ ? line.order + QChar(0x1f) + line.employee : line.employee;
}

QHash<QString, QString> TFjgrbb::laysOf(const QList<CapturedLine>& lines) {
    // The latest ten lays of every order shown, in one statement.
    QHash<QString, QString> out;
    // Lay numbers belong to an order, so none are looked up when the lines are merged by style,
    // even with CheckBox2 checked.
    if (!CheckBox2->isChecked() || CheckBox1->isChecked())
        return out;
    // Each distinct order adds one placeholder and one bound value, so the two lists stay equally
    // long; three lines of two orders give "?,?".
    QStringList marks;
    db::Params params;
    QSet<QString> seen;
    for (const CapturedLine& l : lines)
        if (!l.order.isEmpty() && !seen.contains(l.order)) {
            seen.insert(l.order);
            marks << QStringLiteral("?");
            params << l.order;
        }
    // Without any order the statement would end in an empty "IN ()", which is not valid SQL in
    // general.
    if (marks.isEmpty())
        return out;
    const db::Rows rows = context_.db().query(
        QStringLiteral("SELECT DingDanHao, ZongChuangCi FROM FCut WHERE DingDanHao IN "
                       "(%1) ORDER BY DingDanHao, RiQi DESC, ChuangHao DESC")
            .arg(marks.join(QLatin1Char(','))),
        params);
    QHash<QString, QStringList> lays;
    for (int r = 0; r < rows.size(); ++r) {
        QStringList& list = lays[rows.text(r, QStringLiteral("DingDanHao")).trimmed()];
        // The rows of an order come newest first, so the first ten are the latest. The statement
        // itself sets no limit, and further rows are read and dropped here.
        if (list.size() < 10)
            list << rows.text(r, QStringLiteral("ZongChuangCi")).trimmed();
    }
    for (auto it = lays.cbegin(); it != lays.cend(); ++it)
        out.insert(it.key(), it.value().join(QLatin1Char(',')));
    return out;
}

ReportTable TFjgrbb::printTable() const {
    // Kestrin prints the result rows alone; the screen keeps its subtotals.
    return kestrin() ? model->table().withoutSubtotals() : model->table();
}

// The first click after a run sums per employee, the next per department, and further clicks
// alternate between the two. The detailed lines return to the grid with a new run.
void TFjgrbb::GRHJ_MQClick() {
    if (lines().isEmpty()) {
        kit::prompt(QStringLiteral("该月没有入菲信息"), context_.ui());
        return;
    }
    // The caption names the summary this click will produce, so it is compared before it is
    // changed at the end.
    const bool perDepartment = GRHJ_MQ->caption() == u"部门合计";
    struct Sums {
        QString emp, name, job, dept;
        Decimal count, quantity, amount;
    };
    // QMap iterates in key order, which gives the rows their sorting without a separate step.
    QMap<QString, Sums> sums;  // by department, then employee
    for (const CapturedLine& l : lines()) {
        // Two lines of employee 7 in department A share the key A, separator, 7 and are added up;
        // per department they fall under A together with all colleagues.
        const QString key = perDepartment ? l.department : l.department + QChar(0x1f) + l.employee;
        Sums& s = sums[key];
        // In the department view these three stay empty, since a row then stands for many people.
        if (!perDepartment) {
            s.emp = l.employee;
            s.name = l.name;
            s.job = l.job;
        }
        s.dept = l.department;
        s.count += Decimal::fromInt(l.count);
        s.quantity += l.quantity;
        s.amount += l.amount;
    }
    // The summary uses the full set of report columns; cells without a meaning here, such as
    // process or price, are left unset.
    ReportTable t(spec_.columns);
    for (const Sums& s : sums) {
        ReportRow row;
        row.employeeKey = s.emp;
        row.cells.resize(t.columnCount());
        row.cells[cEmp] = textCell(s.emp);
        row.cells[cName] = textCell(s.name);
        row.cells[cJob] = textCell(s.job);
        row.cells[cDept] = textCell(s.dept);
        row.cells[cCount] = numberCell(s.count);
        row.cells[cQuantity] = numberCell(s.quantity);
        row.cells[cAmount] = moneyCell(s.amount);
        t.addLine(std::move(row));
    }
    t.addTotal();
    model->setTable(std::move(t));
    // The new table starts from the headers in spec_.columns, so the price header has to be set
    // again after it.
    model->setHeader(spec_.priceColumn, unitText());
    // Offers the other summary for the next click.
    GRHJ_MQ->setCaption(perDepartment ? QStringLiteral("个人合计") : QStringLiteral("部门合计"));
}

}  // namespace quillon
