/*
 * Drives a dialog with linked order and style drop-downs that works in two directions. With style
 * first, a chosen style lists its orders and selects the latest; with order first, a chosen order
 * sets the one style shown. Both paths end in orderChosen, which looks up the order and hands the
 * result to the derived window's fillOrder. Filling starts at the first show, and filling_ keeps
 * the program's own edits of the drop-downs from being taken for the user's choices.
 */
#include "orders/layform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "domain/orders.h"
#include "orders/orderlists.h"
#include "shell/appstate.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

// Creates and connects the widgets but neither lays them out nor fills them. The derived window
// has to call placeFields with its own lay widget, and fillOrder, being pure virtual here, cannot
// run until the derived object exists.
LayForm::LayForm(const QString& title, const char* name, const WindowContext& context,
                 LayFormLists lists)
    : QuillonForm(title, context.owner), context_(context), lists_(lists) {
    kit::setUp(this, name, title);
    DDH = new QComboBox(this);
    DDH->setObjectName(QStringLiteral("DDH"));
    DDH->setEditable(true);
    KH = new QComboBox(this);
    KH->setObjectName(QStringLiteral("KH"));
    ZCC = kit::edit(this, "ZCC");
    ZCC->setReadOnly(true);
    QD = kit::button(this, "QD", QStringLiteral("确认(D)"), this, [this] { QDClick(); });
    TC = kit::button(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    kit::shortcut(this, "Ctrl+D", [this] { QDClick(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    // currentTextChanged also fires for changes made in code and for each edit typed into this
    // editable box. A half-typed number therefore goes through orderChosen too.
    connect(DDH, &QComboBox::currentTextChanged, this, [this] {
        if (!filling_)
            orderChosen();
    });
    connect(KH, &QComboBox::currentTextChanged, this, [this] {
        if (!filling_)
            styleChosen();
    });
}

bool LayForm::styleFirst() const {
    return StyleFirst(context_.state().ConfiguredFlags);
}

void LayForm::prompt(const QString& text) {
    kit::prompt(text, context_.ui());
}

void LayForm::placeFields(QWidget* lays, std::initializer_list<std::pair<QString, QWidget*>> more) {
    auto* grid = new QGridLayout(this);
    kit::FormGrid form(grid);
    form.row(QStringLiteral("订 单 号"), {DDH})
        .row(QStringLiteral("款    号"), {KH})
        .row(QStringLiteral("床    次"), {lays})
        .row(QStringLiteral("总 床 次"), {ZCC});
    // The extra rows come before the stretch and the buttons, and the button bar's row grows with
    // them: two extra rows put it at 5 + 2 = 7.
    for (const auto& [caption, field] : more)
        form.row(caption, {field});
    form.stretch();
    grid->addLayout(kit::buttonBar({QD, TC}), 5 + int(more.size()), 0, 1, 2);
}

QString LayForm::order() const {
    return orderlists::entryOrder(DDH->currentText());
}

void LayForm::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Rebuilding then would throw away the user's selection.
    if (!e->spontaneous())
        rebuild();
}

void LayForm::rebuild() {
    try {
        db::Connection& conn = context_.db();
        filling_ = true;
        DDH->clear();
        KH->clear();
        KH->setEnabled(styleFirst());
        // Order first: the style only shows the order's, on the money-green of a locked field.
        KH->setStyleSheet(styleFirst() ? QString()
                                       : QStringLiteral("QComboBox { background: #C0DCC0; }"));
        if (styleFirst()) {
            KH->addItems(orderlists::styles(conn, lists_.withInternal));
            const auto latest = orderlists::latestOrder(conn, false);
            KH->setCurrentText(latest ? latest->style : QString());
            listOrdersOfStyle(KH->currentText(), latest ? latest->number : QString());
        } else {
            DDH->addItems(orderlists::orders(conn, lists_.withInternal));
            const auto latest = orderlists::latestOrder(conn, true);
            DDH->setCurrentText(latest ? latest->number : QString());
        }
        // The handlers were muted during the fill, so orderChosen has to be called by hand to load
        // the selected order.
        filling_ = false;
        orderChosen();
    } catch (const Error& e) {
        // Left set after an error, the flag would make the form ignore all later choices.
        filling_ = false;
        prompt(e.message());
    }
}

// Needs filling_ set by the caller, as clearing and adding entries changes the current text. The
// entries run parallel to the plain order numbers; the selection compares the plain ones because
// an entry may carry lays as well.
void LayForm::listOrdersOfStyle(const QString& style, const QString& number) {
    db::Connection& conn = context_.db();
    const bool withLays = lists_.withLays && ShowOrderLays(context_.state().ConfiguredFlags);
    DDH->clear();
    const QStringList orders = orderlists::ordersOfStyle(conn, style);
    const QStringList entries = withLays ? OrdersWithLays(conn, orders) : orders;
    for (int i = 0; i < orders.size(); ++i) {
        DDH->addItem(entries[i]);
        if (orders[i].compare(number, Qt::CaseInsensitive) == 0)
            DDH->setCurrentIndex(DDH->count() - 1);
    }
}

void LayForm::orderChosen() {
    try {
        const auto ref = orderlists::findOrder(context_.db(), order());
        if (!styleFirst()) {
            // Without the flag, putting the style in would trigger styleChosen, which relists the
            // orders and could replace the one just chosen.
            filling_ = true;
            KH->clear();
            KH->addItem(ref ? ref->style : QString());
            filling_ = false;
        }
        fillOrder(ref);
    } catch (const Error& e) {
        filling_ = false;
        prompt(e.message());
    }
}

void LayForm::styleChosen() {
    try {
        filling_ = true;
        const auto latest = orderlists::latestOrderOfStyle(context_.db(), KH->currentText());
        listOrdersOfStyle(KH->currentText(), latest ? latest->number : QString());
        filling_ = false;
        orderChosen();
    } catch (const Error& e) {
        filling_ = false;
        prompt(e.message());
    }
}

}  // namespace quillon
