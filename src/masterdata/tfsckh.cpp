/*
 * Lets the user pick or type a style name, shows the orders that use it and deletes the style
 * after a confirmation. Each show by the program runs fillList(), which reloads the names and
 * picks one; a change of the combo text runs showOrders(), which fills Edit1. QDClick() leaves it
 * to StyleStore::remove() whether the style may go and refills the list on success, so the dialog
 * stays open for the next deletion.
 */
#include "masterdata/tfsckh.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include "masterdata/confirmbuttons.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

TFsckh::TFsckh(const WindowContext& context, QWidget* parent)
    : QuillonForm(QStringLiteral("删除款号"), parent ? parent : context.owner), context_(context) {
    kit::setUp(this, "Fsckh", QStringLiteral("删除款号"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // A typed name is used as it stands and never becomes a list entry.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    Edit1 = kit::edit(this, "Edit1");
    Edit1->setReadOnly(true);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { showOrders(); });

    std::tie(QD, TC) = addConfirmButtons(this, &TFsckh::QDClick);

    auto* title = kit::heading(QStringLiteral("删除款号"));
    title->setParent(this);
    auto* fields = new QGridLayout;
    kit::FormGrid(fields)
        .row(QStringLiteral("款号名称"), {ComboBox1})
        .row(QStringLiteral("相关定单"), {Edit1});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(fields);
    layout->addLayout(kit::buttonBar({QD, TC}));
    resize(ScaleSize(380), ScaleSize(170));
}

void TFsckh::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    // A spontaneous show, such as a restore from minimised, must not reload the list over the
    // user's choice.
    if (e->spontaneous())
        return;
    fillList();
}

void TFsckh::fillList() {
    QList<StyleEntry> entries;
    if (!kit::guarded(context_, [&](db::Connection& conn) { entries = StyleStore(conn).all(); }))
        return;
    // clear(), addItem() and setCurrentIndex() can change the text and would query the orders each
    // time; with signals blocked, the call to showOrders() below does it once.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    for (const StyleEntry& s : entries)
        ComboBox1->addItem(s.name);
    ComboBox1->setCurrentIndex(newestStyle(entries));
    showOrders();
}

// Edit1 goes blank for an empty name or a failed query. Numbers are trimmed, so "A1 " and "A2"
// show as "A1,A2".
void TFsckh::showOrders() {
    const QString name = ComboBox1->currentText().trimmed();
    QStringList numbers;
    if (!name.isEmpty()) {
        kit::guarded(context_, [&](db::Connection& conn) {
            for (const StyleOrder& o : StyleStore(conn).orders(name))
                numbers << o.number.trimmed();
        });
    }
    Edit1->setText(numbers.join(QLatin1Char(',')));
}

void TFsckh::QDClick() {
    const QString name = ComboBox1->currentText().trimmed();
    if (name.isEmpty()) {
        kit::prompt(QStringLiteral("款号不能为空"), context_.ui());
        return;
    }
    if (!kit::confirm(QStringLiteral("确认要删除该款号吗?"), context_.ui()))
        return;
    StyleOutcome out;
    if (!kit::guarded(context_, [&](db::Connection& conn) {
            out = StyleStore(conn).remove(name, LogAuthor::of(context_.state()));
        }))
        return;
    if (!out.done()) {
        kit::prompt(out.message, context_.ui());
        return;
    }
    fillList();
}

}  // namespace quillon
