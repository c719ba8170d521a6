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

namespace quillon {

TFsckh::TFsckh(const WindowContext& context, QWidget* parent)
    : QuillonForm(QStringLiteral("删除款号"), parent ? parent : context.owner), context_(context) {
    kit::setUp(this, "Fsckh", QStringLiteral("删除款号"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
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
    if (e->spontaneous())
        return;
    try {
        fillList();
    } catch (const Error& err) {
        kit::prompt(err.message(), context_.ui());
    }
}

void TFsckh::fillList() {
    const QList<StyleEntry> entries = StyleStore(context_.db()).all();
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    for (const StyleEntry& s : entries)
        ComboBox1->addItem(s.name);
    ComboBox1->setCurrentIndex(newestStyle(entries));
    showOrders();
}

void TFsckh::showOrders() {
    const QString name = ComboBox1->currentText().trimmed();
    QStringList numbers;
    if (!name.isEmpty()) {
        try {
            for (const StyleOrder& o : StyleStore(context_.db()).orders(name))
                numbers << o.number.trimmed();
        } catch (const Error& e) {
            kit::prompt(e.message(), context_.ui());
        }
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
    try {
        const StyleOutcome out =
            StyleStore(context_.db()).remove(name, LogAuthor::of(context_.state()));
        if (!out.done()) {
            kit::prompt(out.message, context_.ui());
            return;
        }
        fillList();
    } catch (const Error& e) {
        kit::prompt(e.message(), context_.ui());
    }
}

}  // namespace quillon
