#include "reports/tfjgrbb.h"

#include <QCheckBox>
#include <QMap>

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

using Sum = ReportColumn::Sum;
constexpr Qt::Alignment kRight = Qt::AlignRight;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter;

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
    s.columns =
        workerColumns() + QList<ReportColumn>{column(u"总床号"),
                                              column(u"工序号", kCentre),
                                              column(u"工序名称"),
                                              column(u"扎数", kRight, Sum::Number, Sum::Number),
                                              column(u"数量", kRight, Sum::Number, Sum::Number),
                                              column(u"工价项", kCentre),
                                              column(u"浮动", kRight),
                                              column(u"尺码比例", kRight),
                                              column(u"元/件", kRight, Sum::Number),
                                              column(u"金额", kRight, Sum::Money, Sum::Money)};
    s.widths = {40, 50, 60, 50, 60, 80, 80, 80, 50, 80, 45, 60, 45, 50, 60, 60, 80};
    s.levelColumn = cLevel;
    s.priceColumn = cPrice;
    s.exportCaption = QStringLiteral("件工日报表_导出到Excel");
    s.exportTitle = QStringLiteral("件工日报表");
    s.exportFile = QStringLiteral("件工日报表_导出到Excel");
    s.rowVariables = workerVariables();
    s.rowVariables.insert(QHash<QString, int>{{QStringLiteral("总床号"), cLays},
                                              {QStringLiteral("工序号"), cProcess},
                                              {QStringLiteral("工序名称"), cProcessName},
                                              {QStringLiteral("扎数"), cCount},
                                              {QStringLiteral("数量"), cQuantity},
                                              {QStringLiteral("工价项"), cLevel},
                                              {QStringLiteral("浮动"), cFloat},
                                              {QStringLiteral("尺码比例"), cRatio},
                                              {QStringLiteral("单价"), cPrice},
                                              {QStringLiteral("金额"), cAmount},
                                              {QStringLiteral("浮动比例"), cLevel}});
    return s;
}

}  // namespace

TFjgrbb::TFjgrbb(const WindowContext& context) : ReportForm(context, windowSpec()) {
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
    ReportForm::restoreValues(row);
    CheckBox1->setChecked(std::abs(row.a.value(31)) == 1);
    CheckBox2->setChecked(std::abs(row.a.value(32)) == 1);
}

void TFjgrbb::storeValues(db::LayoutRow& row) {
    ReportForm::storeValues(row);
    row.a[31] = CheckBox1->isChecked() ? -1 : 0;
    row.a[32] = CheckBox2->isChecked() ? -1 : 0;
}

void TFjgrbb::prepare(CapturedWorkRequest& q) {
    q.keepUnknownEmployees = true;
    q.byOrder = !CheckBox1->isChecked();
    GRHJ_MQ->setCaption(QStringLiteral("个人合计"));
    lastLines_.clear();
    ranOnce_ = false;
}

ReportTable TFjgrbb::tableOf(QList<CapturedLine> lines) {
    const bool byOrder = kestrin();
    if (byOrder)
        sortLines(lines, {LineKey::Department, LineKey::Order, LineKey::Employee, LineKey::Process,
                          LineKey::Level, LineKey::Ratio});
    else
        sortLines(lines, {LineKey::Department, LineKey::Employee, LineKey::Order, LineKey::Style,
                          LineKey::Process, LineKey::Level, LineKey::Ratio});
    // The latest ten lays of every order shown, in one statement.
    QHash<QString, QStringList> lays;
    if (CheckBox2->isChecked() && !CheckBox1->isChecked()) {
        QStringList marks;
        db::Params params;
        QSet<QString> seen;
        for (const CapturedLine& l : lines)
            if (!l.order.isEmpty() && !seen.contains(l.order)) {
                seen.insert(l.order);
                marks << QStringLiteral("?");
                params << l.order;
            }
        if (!marks.isEmpty()) {
            const db::Rows rows = context_.db().query(
                QStringLiteral("SELECT DingDanHao, ZongChuangCi FROM FCut WHERE DingDanHao IN "
                               "(%1) ORDER BY DingDanHao, RiQi DESC, ChuangHao DESC")
                    .arg(marks.join(QLatin1Char(','))),
                params);
            for (int r = 0; r < rows.size(); ++r) {
                QStringList& list = lays[rows.text(r, QStringLiteral("DingDanHao")).trimmed()];
                if (list.size() < 10)
                    list << rows.text(r, QStringLiteral("ZongChuangCi")).trimmed();
            }
        }
    }
    ReportTable t(spec_.columns);
    for (const CapturedLine& l : lines) {
        ReportRow row = workerRow(l, t.columnCount());
        if (byOrder)
            row.blockKey = l.order + QChar(0x1f) + l.employee;
        row.rework = l.process < 0;
        row.cells[cLays] = textCell(lays.value(l.order).join(QLatin1Char(',')));
        row.cells[cProcess] = textCell(QString::number(l.process));
        row.cells[cProcessName] = textCell(l.processName);
        row.cells[cCount] = numberCell(Decimal::fromInt(l.count));
        row.cells[cQuantity] = numberCell(l.quantity);
        row.cells[cLevel] = textCell(QString::number(l.level));
        row.cells[cFloat] = textCell(floatText(l.floatPercent));
        row.cells[cRatio] = textCell(l.ratio ? l.ratio->toString() : QString());
        row.cells[cPrice] = numberCell(l.unitPrice);
        row.cells[cAmount] = moneyCell(l.amount);
        t.addLine(std::move(row));
    }
    t.addSubtotals();
    t.addTotal();
    lastLines_ = lines;
    ranOnce_ = true;
    return t;
}

ReportTable TFjgrbb::printTable() const {
    // Kestrin prints the result rows alone; the screen keeps its subtotals.
    return kestrin() ? model->table().withoutSubtotals() : model->table();
}

void TFjgrbb::GRHJ_MQClick() {
    if (!ranOnce_ || lastLines_.isEmpty()) {
        kit::prompt(QStringLiteral("该月没有入菲信息"), context_.ui());
        return;
    }
    const bool perDepartment = GRHJ_MQ->caption() == u"部门合计";
    struct Sums {
        QString emp, name, job, dept;
        Decimal count, quantity, amount;
    };
    QMap<QString, Sums> sums;  // by department, then employee
    for (const CapturedLine& l : lastLines_) {
        const QString key = perDepartment ? l.department : l.department + QChar(0x1f) + l.employee;
        Sums& s = sums[key];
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
    model->setHeader(spec_.priceColumn, unitText());
    GRHJ_MQ->setCaption(perDepartment ? QStringLiteral("个人合计") : QStringLiteral("部门合计"));
}

}  // namespace quillon
