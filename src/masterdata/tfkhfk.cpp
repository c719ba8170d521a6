/*
 * A modal dialog that turns the orders of one style into a SplitPlan: a second style name plus the
 * numbers of the ticked orders. choose() has fill() read the orders through StyleStore, runs the
 * dialog and answers with plan(), which reads the widgets directly, so the grid and JKKH hold the
 * choice. QDClick() stands between the OK button and accept() and keeps the dialog open while
 * checkSplit() returns a refusal.
 */
#include "masterdata/tfkhfk.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "masterdata/confirmbuttons.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

namespace {

// These values index the header captions and the texts in fill(), so a new column needs its place
// in both lists; Count must stay last.
enum Column { RowNo, Order, Lays, TotalLays, Ticked, Count };

const QColor kTint(227, 254, 218);

}  // namespace

TFkhfk::TFkhfk(const WindowContext& context, QWidget* parent)
    : QuillonForm(QStringLiteral("款号分款"), parent), context_(context) {
    kit::setUp(this, "Fkhfk", QStringLiteral("款号分款"));
    KH = kit::edit(this, "KH");
    KH->setReadOnly(true);
    JKKH = kit::edit(this, "JKKH", 40);
    auto* note = kit::named<QLabel>(
        this, "Label3",
        QStringLiteral("此款号有多个订单号(或床号)正使用,钩选的订单号(或床号)\n"
                       "将被修改,其它将使用旧款号的单价和工序数,旧款号名称可以修改"));
    note->setStyleSheet(QStringLiteral("color: blue"));

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(Count);
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("行号"), QStringLiteral("订单号"),
                                            QStringLiteral("床号"), QStringLiteral("总床号"),
                                            QStringLiteral("钩选")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->horizontalHeader()->setSectionResizeMode(Lays, QHeaderView::Stretch);
    formLayout().keepGrid(StringGrid1);

    std::tie(QD, TC) = addConfirmButtons(this, &TFkhfk::QDClick);

    auto* names = new QHBoxLayout;
    names->addWidget(new QLabel(QStringLiteral("款号"), this));
    names->addWidget(KH, 1);
    names->addWidget(new QLabel(QStringLiteral("旧款款号"), this));
    names->addWidget(JKKH, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(names);
    layout->addWidget(note);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(kit::buttonBar({QD, TC}));
    resize(ScaleSize(560), ScaleSize(360));
}

void TFkhfk::fill(db::Connection& conn, const QString& style) {
    StyleStore store(conn);
    KH->setText(style);
    JKKH->setText(store.secondNameFor(style));
    const QList<SplitOrder> orders = store.splitOrders(style);
    // Dropping to zero rows first deletes the old items, so no tick from an earlier style survives
    // into this one.
    StringGrid1->setRowCount(0);
    StringGrid1->setRowCount(int(orders.size()));
    for (int r = 0; r < orders.size(); ++r) {
        const QStringList texts{QString::number(r + 1), orders[r].number, orders[r].lays,
                                orders[r].totalLays, QString()};
        for (int c = 0; c < Count; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // Each order starts ticked, so OK on an untouched list splits nothing off. The flag
            // lets the user toggle the box although the grid has NoEditTriggers.
            if (c == Ticked) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Checked);
            }
            if (r % 2 == 0)
                item->setBackground(kTint);
            StringGrid1->setItem(r, c, item);
        }
    }
    if (!orders.isEmpty())
        StringGrid1->setCurrentCell(0, Ticked);
}

// A failed load answers nullopt as well, without showing the dialog, so the caller sees it as a
// cancel.
std::optional<SplitPlan> TFkhfk::choose(const QString& style) {
    if (!kit::guarded(context_, [&](db::Connection& conn) { fill(conn, style); }))
        return std::nullopt;
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return plan();
}

SplitPlan TFkhfk::plan() const {
    SplitPlan p;
    p.secondName = JKKH->text().trimmed();
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        if (StringGrid1->item(r, Ticked)->checkState() == Qt::Checked)
            p.ticked << StringGrid1->item(r, Order)->text();
    return p;
}

void TFkhfk::QDClick() {
    const SplitPlan p = plan();
    // With 3 orders and 3 ticks this accepts without looking at the name or the database. An empty
    // list has 0 ticks and 0 rows, which also compare equal, so the second test sends it on to
    // checkSplit().
    if (p.ticked.size() == StringGrid1->rowCount() && !p.ticked.isEmpty()) {
        accept();  // every order follows: nothing to split
        return;
    }
    QString refusal;
    if (!kit::guarded(context_,
                      [&](db::Connection& conn) { refusal = StyleStore(conn).checkSplit(p); }))
        return;
    if (!refusal.isEmpty()) {
        kit::prompt(refusal, context_.ui());
        // Without a tick the grid needs the user's attention; otherwise the cursor goes to the
        // name.
        if (p.ticked.isEmpty())
            StringGrid1->setFocus();
        else
            kit::focusAll(JKKH);
        return;
    }
    accept();
}

}  // namespace quillon
