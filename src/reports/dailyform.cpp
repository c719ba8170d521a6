#include "reports/dailyform.h"

#include <cstdlib>

#include "reports/dailylines.h"

namespace quillon::dailyform {

namespace {

// The cells of the sorted lines of a run, built when read.
class WorkLineSource final : public ReportLineSource {
public:
    WorkLineSource(QList<CapturedLine> lines, QList<WorkField> fields, QHash<QString, QString> lays)
        : lines_(std::move(lines)), fields_(std::move(fields)), lays_(std::move(lays)) {}

    ReportCell cell(int at, int column) const override {
        const CapturedLine& l = lines_[at];
        switch (column) {
            case cEmp:
                return textCell(l.employee);
            case cName:
                return textCell(l.name);
            case cJob:
                return textCell(l.job);
            case cDept:
                return textCell(l.department);
            case cOrder:
                return textCell(l.order);
            case cStyle:
                return textCell(l.style);
            default:
                break;
        }
        switch (fields_.value(column - cFirstOwn, WorkField(-1))) {
            case WorkField::Lays:
                return textCell(lays_.value(l.order));
            case WorkField::Day:
                return textCell(l.day.toString(QStringLiteral("yyyy-MM-dd")));
            case WorkField::Process:
                return textCell(QString::number(l.process));
            case WorkField::ReworkProcess:
                return textCell(QString::number(std::abs(l.process)));
            case WorkField::ProcessName:
                return textCell(l.processName);
            case WorkField::Count:
                return numberCell(Decimal::fromInt(l.count));
            case WorkField::Quantity:
                return numberCell(l.quantity);
            case WorkField::Level:
                return textCell(QString::number(l.level));
            case WorkField::Float:
                return textCell(floatText(l.floatPercent));
            case WorkField::Ratio:
                return textCell(l.ratio ? l.ratio->toString() : QString());
            case WorkField::Price:
                return numberCell(l.unitPrice);
            case WorkField::Amount:
                return moneyCell(l.amount);
        }
        return {};
    }

    // The sums read every line: their numbers without the texts.
    std::optional<Decimal> value(int at, int column) const override {
        const CapturedLine& l = lines_[at];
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

WorkColumn workColumn(WorkField field) {
    using Sum = ReportColumn::Sum;
    constexpr Qt::Alignment kLeft = Qt::AlignLeft;
    constexpr Qt::Alignment kRight = Qt::AlignRight;
    constexpr Qt::Alignment kCentre = Qt::AlignHCenter;
    const auto make = [field](const char16_t* header, Qt::Alignment align, int width,
                              const char16_t* variable, Sum subtotal = Sum::None,
                              Sum total = Sum::None) {
        return WorkColumn{field, column(header, align, subtotal, total), width,
                          QString::fromUtf16(variable)};
    };
    switch (field) {
        case WorkField::Lays:
            return make(u"总床号", kLeft, 80, u"总床号");
        case WorkField::Day:
            return make(u"日期", kLeft, 80, u"日期");
        case WorkField::Process:
        case WorkField::ReworkProcess:
            return make(u"工序号", kCentre, 50, u"工序号");
        case WorkField::ProcessName:
            return make(u"工序名称", kLeft, 80, u"工序名称");
        case WorkField::Count:
            return make(u"扎数", kRight, 45, u"扎数", Sum::Number, Sum::Number);
        case WorkField::Quantity:
            return make(u"数量", kRight, 60, u"数量", Sum::Number, Sum::Number);
        case WorkField::Level:
            return make(u"工价项", kCentre, 45, u"工价项");
        case WorkField::Float:
            return make(u"浮动", kRight, 50, u"浮动");
        case WorkField::Ratio:
            return make(u"尺码比例", kRight, 60, u"尺码比例");
        case WorkField::Price:
            return make(u"元/件", kRight, 60, u"单价");
        case WorkField::Amount:
            return make(u"金额", kRight, 80, u"金额", Sum::Money, Sum::Money);
    }
    return {};
}

std::shared_ptr<const ReportLineSource> workLineSource(QList<CapturedLine> lines,
                                                       QList<WorkField> fields,
                                                       QHash<QString, QString> lays) {
    return std::make_shared<WorkLineSource>(std::move(lines), std::move(fields), std::move(lays));
}

namespace {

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

QHash<QString, int> dayWorkVariables(int first) {
    QHash<QString, int> out;
    int c = first;
    for (WorkField f : dayWorkFields())
        out.insert(workColumn(f).variable, c++);
    return out;
}

ReportRow workerRow(const CapturedLine& line, int columnCount) {
    ReportRow row;
    row.employeeKey = line.employee;
    row.blockKey = line.employee;
    row.cells.resize(columnCount);
    row.cells[cEmp] = textCell(line.employee);
    row.cells[cName] = textCell(line.name);
    row.cells[cJob] = textCell(line.job);
    row.cells[cDept] = textCell(line.department);
    row.cells[cOrder] = textCell(line.order);
    row.cells[cStyle] = textCell(line.style);
    return row;
}

}  // namespace quillon::dailyform
