/*
 * Shows orders in two sides, unapproved and approved, and moves the selected one across through
 * OrderApproval. fillLists loads the style lists or, when the system puts orders first, the order
 * lists directly; in style mode a style click loads its orders. Both buttons and double clicks end
 * in move, which saves through ActionRunner and then brings the lists up to date. Searching in a
 * box imitates a click, so it runs the same loading path.
 */
#include "orders/tfhddd.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "domain/orders.h"
#include "orders/orderapproval.h"
#include "orders/orderlists.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/routines.h"

namespace quillon {

TFhddd::TFhddd(const WindowContext& context)
    : QuillonForm(QStringLiteral("核定订单"), context.owner), context_(context) {
    kit::setUp(this, "Fhddd", QStringLiteral("核定订单"));
    // Read once for captions and layout; the other methods ask styleFirst() again when they run.
    const bool byStyle = styleFirst();
    RadioButton1 = kit::named<QRadioButton>(
        this, "RadioButton1",
        byStyle ? QStringLiteral("列出最近款号") : QStringLiteral("列出最近订单"));
    RadioButton2 = kit::named<QRadioButton>(
        this, "RadioButton2",
        byStyle ? QStringLiteral("列出所有款号") : QStringLiteral("列出所有订单"));
    RadioButton1->setChecked(true);
    // Connected to clicked, which setChecked does not emit, so restoring the stored choice does
    // not query the database; showEvent loads the lists afterwards.
    connect(RadioButton1, &QRadioButton::clicked, this, &TFhddd::fillLists);
    connect(RadioButton2, &QRadioButton::clicked, this, &TFhddd::fillLists);

    Edit1 = kit::edit(this, "Edit1");
    Edit2 = kit::edit(this, "Edit2");
    Edit3 = kit::edit(this, "Edit3");
    Edit4 = kit::edit(this, "Edit4");
    ListBox1 = kit::listBox(this, "ListBox1");
    ListBox2 = kit::listBox(this, "ListBox2");
    ListBox3 = kit::listBox(this, "ListBox3");
    ListBox4 = kit::listBox(this, "ListBox4");
    Button1 = kit::button(this, "Button1", QStringLiteral("-->"), this, &TFhddd::approveClick);
    Button2 = kit::button(this, "Button2", QStringLiteral("<--"), this, &TFhddd::revokeClick);
    // Both start disabled because no order is selected. orderClicked enables the one for its side.
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    TC = kit::button(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);

    connect(ListBox1, &QListWidget::itemClicked, this,
            [this] { styleClicked(ListBox1, ListBox2, false); });
    connect(ListBox3, &QListWidget::itemClicked, this,
            [this] { styleClicked(ListBox3, ListBox4, true); });
    connect(ListBox2, &QListWidget::itemClicked, this, [this] { orderClicked(false); });
    connect(ListBox4, &QListWidget::itemClicked, this, [this] { orderClicked(true); });
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, &TFhddd::approveClick);
    connect(ListBox4, &QListWidget::itemDoubleClicked, this, &TFhddd::revokeClick);
    connect(Edit1, &QLineEdit::textEdited, this, [this] { search(Edit1, ListBox1); });
    connect(Edit2, &QLineEdit::textEdited, this, [this] { search(Edit2, ListBox2); });
    connect(Edit3, &QLineEdit::textEdited, this, [this] { search(Edit3, ListBox3); });
    connect(Edit4, &QLineEdit::textEdited, this, [this] { search(Edit4, ListBox4); });

    // One side: a style column and an order column, each with its search box, under a bar.
    auto side = [this, byStyle](const QString& heading, QLineEdit* styleBox, QListWidget* styles,
                                QLineEdit* orderBox, QListWidget* orders, const char* name) {
        auto* splitter = new QSplitter(this);
        splitter->setObjectName(QLatin1String(name));
        for (auto [box, list] : {std::pair{styleBox, styles}, std::pair{orderBox, orders}}) {
            auto* column = new QWidget(splitter);
            auto* l = new QVBoxLayout(column);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(box);
            l->addWidget(list);
            splitter->addWidget(column);
        }
        // Order first: the order lists take the whole width.
        if (!byStyle) {
            // The style column is hidden rather than left out, so widget indexes stay the same in
            // both modes. Handle 1 is the bar between the two columns and has to go with it.
            splitter->widget(0)->hide();
            splitter->handle(1)->hide();
        }
        auto* box = new QVBoxLayout;
        QLabel* title = kit::heading(heading);
        title->setAlignment(Qt::AlignCenter);
        box->addWidget(title);
        box->addWidget(splitter, 1);
        return std::pair{box, splitter};
    };
    auto [left, s1] = side(QStringLiteral("未核定"), Edit1, ListBox1, Edit2, ListBox2, "Splitter1");
    auto [right, s2] =
        side(QStringLiteral("已核定"), Edit3, ListBox3, Edit4, ListBox4, "Splitter2");
    Splitter1 = s1;
    Splitter2 = s2;

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(Button1);
    middle->addWidget(Button2);
    middle->addStretch();

    auto* radios = new QHBoxLayout;
    radios->addWidget(RadioButton1);
    radios->addWidget(RadioButton2);
    radios->addStretch();
    auto* sides = new QHBoxLayout;
    sides->addLayout(left, 1);
    sides->addLayout(middle);
    sides->addLayout(right, 1);
    auto* note = new QLabel(QStringLiteral("注：核定后将不能再进行入菲操作"), this);
    note->setStyleSheet(QStringLiteral("color: #C00000;"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(TC);
    auto* main = new QVBoxLayout(this);
    main->addLayout(radios);
    main->addLayout(sides, 1);
    main->addLayout(bottom);
    resize(ScaleSize(640), ScaleSize(420));
}

bool TFhddd::styleFirst() const {
    return StyleFirst(context_.state().ConfiguredFlags);
}

QDate TFhddd::workingDate() const {
    return QDate::fromString(context_.state().workingDate(), QStringLiteral("yyyy-MM-dd"));
}

// The base call comes first because fillLists reads the restored radio button. Spontaneous shows,
// such as returning from minimised, do not reload the lists.
void TFhddd::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);  // restores the stored choice
    if (!e->spontaneous())
        fillLists();
}

void TFhddd::restoreValues(const db::LayoutRow& row) {
    if (row.a.contains(0)) {
        // storeValues writes -1 for recent and 0 for all; the absolute value also accepts 1.
        // Without a stored value the constructor's choice of recent stays.
        const bool recent = qAbs(row.a.value(0)) == 1;
        RadioButton1->setChecked(recent);
        RadioButton2->setChecked(!recent);
    }
    if (styleFirst()) {
        for (auto [splitter, n] : {std::pair{Splitter1, 31}, std::pair{Splitter2, 32}})
            kit::restoreSplitter(splitter, {row.a.value(n)});
    }
}

void TFhddd::storeValues(db::LayoutRow& row) {
    row.a[0] = RadioButton1->isChecked() ? -1 : 0;
    // Widths are kept in style mode only; with orders first the style column is hidden and has no
    // useful width.
    if (styleFirst()) {
        row.a[31] = Splitter1->sizes().value(0);
        row.a[32] = Splitter2->sizes().value(0);
    }
}

void TFhddd::fillLists() {
    try {
        OrderApproval a(context_.db(), workingDate());
        const bool recent = RadioButton1->isChecked();
        if (styleFirst()) {
            // The order lists change only when a style is clicked.
            ListBox1->clear();
            ListBox1->addItems(a.styles(false, recent));
            ListBox3->clear();
            ListBox3->addItems(a.styles(true, recent));
        } else {
            ListBox2->clear();
            ListBox2->addItems(a.orders(false, recent));
            ListBox4->clear();
            ListBox4->addItems(a.orders(true, recent));
            // In order mode the approve button is ready as soon as there is an order on the left,
            // while revoking waits for a click on the right.
            Button1->setEnabled(ListBox2->count() > 0);
            Button2->setEnabled(false);
        }
    } catch (const Error& e) {
        kit::prompt(failureShown(e, {}), context_.ui());
    }
}

void TFhddd::styleClicked(QListWidget* styles, QListWidget* orders, bool approved) {
    try {
        db::Connection& conn = context_.db();
        const QStringList numbers =
            OrderApproval(conn, workingDate()).ordersOfStyle(kit::selectedText(styles), approved);
        // With this flag the entries carry lay text besides the order number, which is why move
        // passes them through orderlists::entryOrder before saving.
        const bool withLays = ShowOrderLays(context_.state().ConfiguredFlags);
        orders->clear();
        orders->addItems(withLays ? OrdersWithLays(conn, numbers) : numbers);
    } catch (const Error& e) {
        kit::prompt(failureShown(e, {}), context_.ui());
    }
}

void TFhddd::orderClicked(bool approved) {
    // Exactly one button is enabled after a click, the one that moves an order away from the side
    // clicked.
    Button1->setEnabled(!approved);
    Button2->setEnabled(approved);
    if (!approved)
        return;
    // The hint over the approved styles reads the row named like the style shown.
    const QString style = kit::selectedText(ListBox3);
    // With orders first the approved style list is never filled, so no style is selected and the
    // hint is skipped.
    if (style.isEmpty())
        return;
    try {
        const db::Rows rows = context_.db().query(
            QStringLiteral("SELECT kaicairiqi, wanchengriqi FROM DINGDAN WHERE DingDanHao = ?"),
            {style});
        auto day = [&](const char* col) {
            // If the query finds no row, both dates are left blank in the hint.
            return rows.size() ? rows.date(0, QLatin1String(col)).toString(u"yyyy-MM-dd")
                               : QString();
        };
        ListBox3->setToolTip(QStringLiteral("订单") + style + QStringLiteral(" 开裁日期") +
                             day("kaicairiqi") + QStringLiteral(" 完成日期") + day("wanchengriqi"));
    } catch (const Error& e) {
        kit::prompt(failureShown(e, {}), context_.ui());
    }
}

void TFhddd::approveClick() {
    move(true);
}

void TFhddd::revokeClick() {
    move(false);
}

// Takes the order from the side it is leaving: approving reads the left lists, revoking the right
// ones. Without a selected order nothing is saved, which covers a button pressed while its list
// has no selection.
void TFhddd::move(bool approve) {
    QListWidget* orders = approve ? ListBox2 : ListBox4;
    QListWidget* styles = approve ? ListBox1 : ListBox3;
    const QString entry = kit::selectedText(orders);
    if (entry.isEmpty())
        return;
    const bool saved = ActionRunner(context_).run(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false},
        [&](db::Connection& conn, ActionControl&) {
            OrderApproval(conn, workingDate())
                .setApproved(orderlists::entryOrder(entry), approve, kit::selectedText(styles),
                             LogAuthor::of(context_.state()));
        });
    if (!saved) {
        // After a refused or failed save the entry stays in its order list, and the reload shows
        // what the database holds.
        fillLists();
        return;
    }
    // takeItem hands the item to the caller, hence the delete. In style mode fillLists leaves the
    // order lists alone, so the moved entry has to be removed here; in order mode both lists are
    // read again anyway.
    delete orders->takeItem(orders->currentRow());
    fillLists();
}

// Selects the first entry that starts with the typed text, respecting case. Empty text matches the
// first entry, and without a match the selection stays as it was.
void TFhddd::search(QLineEdit* box, QListWidget* list) {
    const QString text = box->text();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().startsWith(text)) {
            list->setCurrentRow(i);
            // Selecting a row from code does not emit itemClicked, so it is sent here to load the
            // orders or set the buttons as a real click would.
            emit list->itemClicked(list->item(i));
            return;
        }
    }
}

}  // namespace quillon
