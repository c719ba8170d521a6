/*
 * Lists orders with a tick box each and hands the ticked ones to a report window. A radio button
 * decides between recent and all orders; switching it reruns fill(), which reads through
 * readTickOrders and rebuilds the rows with no ticks. The rows of DDH_SELECT are the only record
 * of what is ticked, so ticked() and tickedHidden() read them back each time. No radio button is
 * checked by the constructor, so the list stays empty until setRecent(), fill() or a click.
 */
#include "reports/orderticklist.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/db/connection.h"
#include "reports/orderreports.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/formlayout.h"
#include "shell/guarded.h"

namespace quillon {

// Builds the statement from optional conditions, with the values bound as parameters. The rows are
// sorted here rather than in SQL because internalLast puts the internal orders last.
TickOrders readTickOrders(db::Connection& conn, const std::optional<QDate>& around, int days,
                          StyleNeed need) {
    QString sql = QStringLiteral("SELECT D.DingDanHao, D.KuanHao, D.TiaoMaHead FROM DINGDAN D");
    QStringList where;
    db::Params params;
    if (around) {
        where << QStringLiteral("D.XIADANRIQI BETWEEN ? AND ?");
        // BETWEEN takes both ends: 30 days around 31 March run from 1 March to 30 April. An order
        // without a date matches no range and drops out.
        params << around->addDays(-days) << around->addDays(days);
    }
    // EXISTS only tests the style, so an order appears once even when its style has several STYLE
    // rows; a join would repeat it.
    if (need == StyleNeed::Processes)
        where << QStringLiteral("EXISTS (SELECT 1 FROM STYLE S WHERE S.KuanHao = D.KuanHao)");
    else if (need == StyleNeed::Header)
        where << QStringLiteral("EXISTS (SELECT 1 FROM KuanHao K WHERE K.KuanHao = D.KuanHao)");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    const db::Rows rows = conn.query(sql, params);
    TickOrders out;
    for (int r = 0; r < rows.size(); ++r)
        out.orders << TickOrder{rows.text(r, QStringLiteral("DingDanHao")).trimmed(),
                                rows.text(r, QStringLiteral("KuanHao")).trimmed(),
                                rows.text(r, QStringLiteral("TiaoMaHead")).trimmed()};
    std::sort(out.orders.begin(), out.orders.end(), [](const TickOrder& a, const TickOrder& b) {
        return internalLast(a.number, b.number);
    });
    // The largest head is looked for in the whole table, without the conditions above. The order
    // found may therefore be absent from the list, and current then stays -1.
    const QVariant newest =
        conn.scalar(QStringLiteral("SELECT DingDanHao FROM DINGDAN WHERE TiaoMaHead = "
                                   "(SELECT MAX(TiaoMaHead) FROM DINGDAN)"));
    // Runs after the sort because current is a row index. With the same number in several rows,
    // the last one wins.
    for (int i = 0; i < out.orders.size(); ++i)
        if (out.orders[i].number == newest.toString().trimmed())
            out.current = i;
    return out;
}

OrderTickList::OrderTickList(QWidget* window, QWidget* grid, const WindowContext& context,
                             Options options)
    : QObject(window), context_(context), options_(options) {
    ZJDD = kit::named<QRadioButton>(window, "ZJDD", QStringLiteral("列出最近订单"));
    SYDD = kit::named<QRadioButton>(window, "SYDD", QStringLiteral("列出所有订单"));
    Left_Panel = new QSplitter(Qt::Horizontal, window);
    Left_Panel->setObjectName(QStringLiteral("Left_Panel"));
    left = new QWidget(Left_Panel);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 3, 0);
    auto* searchRow = new QHBoxLayout;
    Edit1 = kit::named<QLineEdit>(left, "Edit1", QString());
    DX = kit::named<TXPButton>(left, "DX", QStringLiteral("多 选"));
    DX->setFixedSize(ScaleSize(50), ScaleSize(23));
    searchRow->addWidget(Edit1);
    searchRow->addWidget(DX);
    column->addLayout(searchRow);
    DDH_SELECT = new QTableWidget(0, 4, left);
    DDH_SELECT->setObjectName(QStringLiteral("DDH_SELECT"));
    DDH_SELECT->setHorizontalHeaderLabels(
        {QStringLiteral("订单号"), QStringLiteral("款号"), QStringLiteral("选"), QString()});
    DDH_SELECT->verticalHeader()->hide();
    DDH_SELECT->setColumnHidden(1, true);
    DDH_SELECT->setColumnHidden(3, true);
    DDH_SELECT->setColumnWidth(2, 31);
    DDH_SELECT->setSelectionBehavior(QAbstractItemView::SelectRows);
    DDH_SELECT->setSelectionMode(QAbstractItemView::SingleSelection);
    DDH_SELECT->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DDH_SELECT->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    column->addWidget(DDH_SELECT);
    // The grid moves from its window into the splitter. The list is added first and the grid
    // second, so index 1 in the stretch factor below means the grid, which takes the extra width.
    grid->setParent(Left_Panel);
    Left_Panel->addWidget(left);
    Left_Panel->addWidget(grid);
    Left_Panel->setStretchFactor(1, 1);
    Left_Panel->setSizes({ScaleSize(180), ScaleSize(600)});

    // A switch toggles both radio buttons, one off and one on. Testing for on gives one fill per
    // switch instead of two.
    connect(ZJDD, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            fill();
    });
    connect(SYDD, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            fill();
    });
    connect(Edit1, &QLineEdit::textChanged, this, &OrderTickList::search);
    connect(DX, &TXPButton::clicked, this, &OrderTickList::toggleAll);
}

void OrderTickList::fill() {
    kit::guarded(
        [this] {
            std::optional<QDate> around;
            if (ZJDD->isChecked()) {
                const QDate working =
                    QDate::fromString(context_.state().workingDate(), QStringLiteral("yyyy-MM-dd"));
                // Without a valid working date the range is centred on today, so the recent list
                // still has a limit.
                around = working.isValid() ? working : QDate::currentDate();
            }
            // The read comes before the rows are cleared, so when it throws, the old rows and
            // their ticks remain.
            const TickOrders list =
                readTickOrders(context_.db(), around, options_.days, options_.need);
            // Going through zero rows drops the old items and the current cell, so nothing of the
            // former list carries over.
            DDH_SELECT->setRowCount(0);
            DDH_SELECT->setRowCount(int(list.orders.size()));
            for (int r = 0; r < list.orders.size(); ++r) {
                const TickOrder& o = list.orders[r];
                DDH_SELECT->setItem(r, 0, new QTableWidgetItem(o.number));
                DDH_SELECT->setItem(r, 1, new QTableWidgetItem(o.style));
                auto* tick = new QTableWidgetItem;
                tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                tick->setCheckState(Qt::Unchecked);
                DDH_SELECT->setItem(r, 2, tick);
                // Column 3 is hidden and holds the value tickedHidden() returns: the head or the
                // style, as the options say.
                DDH_SELECT->setItem(
                    r, 3,
                    new QTableWidgetItem(options_.hidden == Options::Hidden::Head ? o.head
                                                                                  : o.style));
            }
            if (list.current >= 0)
                DDH_SELECT->setCurrentCell(list.current, 0);
            // The new rows are unticked, and toggleAll() takes its direction from this caption, so
            // the two must be reset together.
            DX->setCaption(QStringLiteral("多 选"));
        },
        context_.ui());
}

namespace {

// Collects the text of one column from the ticked rows, top to bottom. A row whose tick item is
// missing counts as unticked.
QStringList tickedColumn(const QTableWidget* list, int column) {
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 2) && list->item(r, 2)->checkState() == Qt::Checked)
            out << list->item(r, column)->text();
    return out;
}

}  // namespace

QStringList OrderTickList::ticked() const {
    return tickedColumn(DDH_SELECT, 0);
}

// Walks the same rows as ticked(), so entry i here belongs to the order at entry i there as long
// as no tick changes between the calls.
QStringList OrderTickList::tickedHidden() const {
    return tickedColumn(DDH_SELECT, 3);
}

void OrderTickList::search(const QString& text) {
    // Every number starts with an empty text, so without this test clearing the box would jump to
    // the first row.
    if (text.isEmpty())
        return;
    for (int r = 0; r < DDH_SELECT->rowCount(); ++r)
        if (DDH_SELECT->item(r, 0)->text().startsWith(text, Qt::CaseInsensitive)) {
            DDH_SELECT->setCurrentCell(r, 0);
            DDH_SELECT->scrollToItem(DDH_SELECT->item(r, 0));
            return;
        }
}

void OrderTickList::toggleAll() {
    // The caption is the button's state: 多 选 means the next click ticks every row, 取 消 that it
    // clears them. Ticks set by hand leave it unchanged.
    const bool tick = DX->caption() == QStringLiteral("多 选");
    for (int r = 0; r < DDH_SELECT->rowCount(); ++r)
        if (QTableWidgetItem* item = DDH_SELECT->item(r, 2))
            item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    DX->setCaption(tick ? QStringLiteral("取 消") : QStringLiteral("多 选"));
}

bool OrderTickList::recent() const {
    return ZJDD->isChecked();
}

void OrderTickList::setRecent(bool recent) {
    QRadioButton* choice = recent ? ZJDD : SYDD;
    // Checking a button that is already checked emits no toggled signal, so the list is filled
    // directly; otherwise the signal does it. Either way it fills once.
    if (choice->isChecked())
        fill();
    else
        choice->setChecked(true);
}

int OrderTickList::splitterPosition() const {
    return Left_Panel->sizes().value(0);
}

void OrderTickList::setSplitterPosition(int x) {
    // With a width of 800, x = 180 gives 180 and 620, while x = 790 is held to 783 on the left.
    // The inner max keeps the upper bound at 40 or more in a narrow splitter, since std::clamp
    // needs its bounds in order.
    const int total = std::max(1, Left_Panel->width());
    Left_Panel->setSizes({std::clamp(x, 40, std::max(40, total - 17)), std::max(1, total - x)});
}

}  // namespace quillon
