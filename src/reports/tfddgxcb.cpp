#include "reports/tfddgxcb.h"

#include <QLabel>
#include <QRadioButton>
#include <QSplitter>

#include "platform/db/layoutfile.h"
#include "reports/orderreports.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

ReportWindow::Spec windowSpec() {
    ReportWindow::Spec s;
    s.owner = QStringLiteral("TFddgxcb");
    s.title = QStringLiteral("订单工序成本");
    s.printCode = QString::fromLatin1(TFddgxcb::kPrintCode);
    s.columns = OrderReports::processCostColumns();
    s.widths = {40, 90, 90, 50, 55, 55, 55, 60, 60, 45, 60, 70, 70, 80};
    // Columns 5, 6, 8 and 11 have no item; 恢复默认 brings them back too.
    s.menuColumns = {1, 2, 3, 4, 7, 9, 10, 12, 13};
    s.resetColumns = {5, 6, 8, 11};
    s.exportCaption = QStringLiteral("订单工序成本_导出到Excel");
    s.exportTitle = QStringLiteral("订单工序成本");
    const QList<std::pair<const char16_t*, int>> variables{
        {u"订单号", 1}, {u"款号", 2},      {u"工序号", 3},    {u"工价", 4},      {u"浮动", 7},
        {u"人数", 9},   {u"生产天数", 10}, {u"入菲数量", 11}, {u"返工数量", 12}, {u"金额", 13}};
    for (const auto& [name, column] : variables)
        s.rowVariables.insert(QString::fromUtf16(name), column);
    return s;
}

}  // namespace

TFddgxcb::TFddgxcb(const WindowContext& context) : ReportWindow(context, windowSpec()) {
    list = new OrderTickList(this, StringGrid1, context_, {});
    ShuaXin = kit::named<TXPButton>(this, "ShuaXin", QStringLiteral("刷 新"));
    ShuaXin->setFixedSize(ScaleSize(71), ScaleSize(23));
    connect(ShuaXin, &TXPButton::clicked, this, &TFddgxcb::ShuaXinClick);
    resize(ScaleSize(1100), ScaleSize(600));
}

void TFddgxcb::showEvent(QShowEvent* event) {
    ReportWindow::showEvent(event);
    if (!restored_) {
        restored_ = true;
        if (!list->ZJDD->isChecked() && !list->SYDD->isChecked())
            list->setRecent(true);
    }
}

void TFddgxcb::ShuaXinClick() {
    const QStringList orders = list->ticked();
    showReport([this, orders](const Progress& progress) {
        return OrderReports(context_.db(), rateUnit()).processCost(orders, progress);
    });
}

int TFddgxcb::placeTop(int) {
    const int y = BT->geometry().bottom() + 6;
    list->ZJDD->adjustSize();
    list->SYDD->adjustSize();
    list->ZJDD->move(4, y);
    list->SYDD->move(list->ZJDD->geometry().right() + 8, y);
    ShuaXin->move(list->SYDD->geometry().right() + 12, y - 2);
    return ShuaXin->geometry().bottom() + 4;
}

void TFddgxcb::placeGrid(const QRect& area) {
    list->Left_Panel->setGeometry(area);
}

void TFddgxcb::restoreValues(const db::LayoutRow& row) {
    restored_ = true;
    if (row.a.contains(0))
        list->setSplitterPosition(std::abs(row.a.value(0)));
    list->setRecent(std::abs(row.a.value(31)) == 1);
}

void TFddgxcb::storeValues(db::LayoutRow& row) {
    row.a[0] = list->splitterPosition();
    row.a[31] = list->recent() ? -1 : 0;
}

}  // namespace quillon
