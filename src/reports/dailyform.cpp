/*
 * Builds what the daily reports by worker share: the fixed worker columns, the work columns that
 * may follow them, and the cells under both. A work column is chosen by its WorkField, which picks
 * its look from one table and its text or number from a captured line. A report can hand its lines
 * to a line source that makes each cell on request, or take ready rows with the worker cells
 * filled. Both ways read the worker texts through one table of member pointers, so column
 * positions must agree with WorkerColumn throughout.
 */
#include "reports/dailyform.h"

#include <cstdlib>
#include <iterator>

#include "reports/dailylines.h"

namespace quillon::dailyform {

namespace {

// The texts of the worker columns 工号 … 款号, by column.
constexpr const QString CapturedLine::*kWorkerTexts[cFirstOwn] = {nullptr,
                                                                  &CapturedLine::employee,
                                                                  &CapturedLine::name,
                                                                  &CapturedLine::job,
                                                                  &CapturedLine::department,
                                                                  &CapturedLine::order,
                                                                  &CapturedLine::style};

// The cells of the sorted lines of a run, built when read.
class WorkLineSource final : public ReportLineSource {
public:
    // The n-th field, counted from 0, stands in column cFirstOwn + n, so `fields` must be in the
    // order of the report's own columns.
    WorkLineSource(QList<CapturedLine> lines, QList<WorkField> fields, QHash<QString, QString> lays)
        : lines_(std::move(lines)), fields_(std::move(fields)), lays_(std::move(lays)) {}

    // The row number column falls through to an empty cell: column 0 gives index -7, for which
    // QList::value returns the fallback field that no case matches. `at` is not checked and must
    // be a valid line.
    ReportCell cell(int at, int column) const override {
        const CapturedLine& l = lines_[at];
        if (column > cNo && column < cFirstOwn)
            return textCell(l.*kWorkerTexts[column]);
        const WorkField field = fields_.value(column - cFirstOwn, WorkField(-1));
        // Numbers come from value(), so a cell and the sums start from the same figure. Only the
        // amount takes the money format; a unit price is a plain number.
        if (const std::optional<Decimal> v = value(at, column))
            return field == WorkField::Amount ? moneyCell(*v) : numberCell(*v);
        switch (field) {
            case WorkField::Lays:
                // An order without an entry in `lays` shows an empty text.
                return textCell(lays_.value(l.order));
            case WorkField::Day:
                return textCell(l.day.toString(QStringLiteral("yyyy-MM-dd")));
            case WorkField::Process:
                return textCell(QString::number(l.process));
            case WorkField::ReworkProcess:
                // Rework carries a negative process number: -12 shows as 12 here, while Process
                // keeps the sign.
                return textCell(QString::number(std::abs(l.process)));
            case WorkField::ProcessName:
                return textCell(l.processName);
            case WorkField::Level:
                return textCell(QString::number(l.level));
            case WorkField::Float:
                return textCell(floatText(l.floatPercent));
            case WorkField::Ratio:
                return textCell(l.ratio ? l.ratio->toString() : QString());
            default:
                return {};
        }
    }

    // The summed columns' numbers, without their texts: the sums read every line.
    std::optional<Decimal> value(int at, int column) const override {
        const CapturedLine& l = lines_[at];
        // Worker columns and columns past the last field get the fallback field here too, and so
        // give no number.
        switch (fields_.value(column - cFirstOwn, WorkField(-1))) {
            case WorkField::Count:
                return Decimal::fromInt(l.count);
            case WorkField::Quantity:
                return l.quantity;
            case WorkField::Price:
                return l.unitPrice;
            case WorkField::Amount:
                return l.amount;
            default:
                return std::nullopt;
        }
    }

private:
    QList<CapturedLine> lines_;
    QList<WorkField> fields_;
    QHash<QString, QString> lays_;
};

}  // namespace

// The WorkerColumn values serve as indexes into this list, so the enum and the list have to change
// together.
QList<ReportColumn> workerColumns() {
    return {column(u"行号", Qt::AlignHCenter),
            column(u"工号"),
            column(u"姓名"),
            column(u"职务"),
            column(u"部门"),
            column(u"订单号"),
            column(u"款号")};
}

QHash<QString, int> workerVariables() {
    return {{QStringLiteral("姓名"), cName},
            {QStringLiteral("职务"), cJob},
            {QStringLiteral("部门"), cDept},
            {QStringLiteral("订单号"), cOrder},
            {QStringLiteral("款号"), cStyle}};
}

// The table is indexed by the enum value, so a new WorkField needs its entry at the same position.
WorkColumn workColumn(WorkField field) {
    using Sum = ReportColumn::Sum;
    constexpr Qt::Alignment kLeft = Qt::AlignLeft;
    constexpr Qt::Alignment kRight = Qt::AlignRight;
    constexpr Qt::Alignment kCentre = Qt::AlignHCenter;
    // By field: header, alignment, width, print variable, sum on subtotal and total rows.
    struct Look {
        const char16_t* header;
        Qt::Alignment align;
        int width;
        const char16_t* variable;
        Sum sum;
    };
    static const Look looks[] = {{u"总床号", kLeft, 80, u"总床号", Sum::None},
                                 {u"日期", kLeft, 80, u"日期", Sum::None},
                                 {u"工序号", kCentre, 50, u"工序号", Sum::None},
                                 {u"工序号", kCentre, 50, u"工序号", Sum::None},
                                 {u"工序名称", kLeft, 80, u"工序名称", Sum::None},
                                 {u"扎数", kRight, 45, u"扎数", Sum::Number},
                                 {u"数量", kRight, 60, u"数量", Sum::Number},
                                 {u"工价项", kCentre, 45, u"工价项", Sum::None},
                                 {u"浮动", kRight, 50, u"浮动", Sum::None},
                                 {u"尺码比例", kRight, 60, u"尺码比例", Sum::None},
                                 {u"元/件", kRight, 60, u"单价", Sum::None},
                                 {u"金额", kRight, 80, u"金额", Sum::Money}};
    // Stops the build when an entry is missing or surplus, as long as Amount stays the last field.
    // It cannot notice two entries in the wrong order.
    static_assert(std::size(looks) == std::size_t(WorkField::Amount) + 1);
    const Look& l = looks[int(field)];
    return {field, column(l.header, l.align, l.sum, l.sum), l.width,
            QString::fromUtf16(l.variable)};
}

std::shared_ptr<const ReportLineSource> workLineSource(QList<CapturedLine> lines,
                                                       QList<WorkField> fields,
                                                       QHash<QString, QString> lays) {
    return std::make_shared<WorkLineSource>(std::move(lines), std::move(fields), std::move(lays));
}

namespace {

// One list drives both the columns and their variables, which keeps the two in step.
const QList<WorkField>& dayWorkFields() {
    static const QList<WorkField> fields{
        WorkField::Day,   WorkField::Process,  WorkField::ProcessName,
        WorkField::Count, WorkField::Quantity, WorkField::Level,
        WorkField::Float, WorkField::Price,    WorkField::Amount};
    return fields;
}

}  // namespace

QList<ReportColumn> dayWorkColumns() {
    QList<ReportColumn> out;
    for (WorkField f : dayWorkFields())
        out << workColumn(f).column;
    return out;
}

// With `first` = 7, 日期 gets 7, 单价 gets 14 and 金额 gets 15. Process and ReworkProcess share the
// variable 工序号, so a list holding both would keep just the later column.
QHash<QString, int> dayWorkVariables(int first) {
    QHash<QString, int> out;
    int c = first;
    for (WorkField f : dayWorkFields())
        out.insert(workColumn(f).variable, c++);
    return out;
}

// 行号 and the report's own columns are left empty. `columnCount` must be at least cFirstOwn (7), or
// the loop would write past the cells.
ReportRow workerRow(const CapturedLine& line, int columnCount) {
    ReportRow row;
    row.employeeKey = line.employee;
    row.blockKey = line.employee;
    row.cells.resize(columnCount);
    for (int c = cEmp; c < cFirstOwn; ++c)
        row.cells[c] = textCell(line.*kWorkerTexts[c]);
    return row;
}

}  // namespace quillon::dailyform
