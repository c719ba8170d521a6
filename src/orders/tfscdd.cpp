#include "orders/tfscdd.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "orders/orderapproval.h"
#include "orders/orderlists.h"
#include "shell/appstate.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/routines.h"

namespace quillon {

TFscdd::TFscdd(const WindowContext& context)
    : QuillonForm(QStringLiteral("删除订单"), context.owner), context_(context) {
    kit::setUp(this, "Fscdd", QStringLiteral("删除订单"));
    DDH = new QComboBox(this);
    DDH->setObjectName(QStringLiteral("DDH"));
    DDH->setEditable(true);
    KH = new QComboBox(this);
    KH->setObjectName(QStringLiteral("KH"));
    CC = kit::edit(this, "CC");
    CC->setReadOnly(true);
    ZCC = kit::edit(this, "ZCC");
    ZCC->setReadOnly(true);
    QD = kit::button(this, "QD", QStringLiteral("确认(D)"), this, &TFscdd::QDClick);
    TC = kit::button(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    kit::shortcut(this, "Ctrl+D", &TFscdd::QDClick);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    auto* grid = new QGridLayout(this);
    kit::FormGrid(grid)
        .row(QStringLiteral("订 单 号"), {DDH})
        .row(QStringLiteral("款    号"), {KH})
        .row(QStringLiteral("床    次"), {CC})
        .row(QStringLiteral("总 床 次"), {ZCC})
        .stretch();
    grid->addLayout(kit::buttonBar({QD, TC}), 5, 0, 1, 2);
    connect(DDH, &QComboBox::currentTextChanged, this, [this] {
        if (!filling_)
            orderChosen();
    });
    connect(KH, &QComboBox::currentTextChanged, this, [this] {
        if (!filling_)
            styleChosen();
    });
    resize(ScaleSize(360), ScaleSize(240));
}

bool TFscdd::styleFirst() const {
    return StyleFirst(context_.state().ConfiguredFlags);
}

void TFscdd::showEvent(QShowEvent* e) {
    QuillonForm::showEvent(e);
    if (!e->spontaneous())
        rebuild();
}

void TFscdd::rebuild() {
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
            KH->addItems(orderlists::styles(conn, true));
            const auto latest = orderlists::latestOrder(conn, false);
            KH->setCurrentText(latest ? latest->style : QString());
            DDH->addItems(orderlists::ordersOfStyle(conn, KH->currentText()));
            DDH->setCurrentText(latest ? latest->number : QString());
        } else {
            DDH->addItems(orderlists::orders(conn, true));
            const auto latest = orderlists::latestOrder(conn, true);
            DDH->setCurrentText(latest ? latest->number : QString());
        }
        filling_ = false;
        orderChosen();
    } catch (const Error& e) {
        filling_ = false;
        kit::prompt(e.message(), context_.ui());
    }
}

void TFscdd::orderChosen() {
    try {
        db::Connection& conn = context_.db();
        const auto ref = orderlists::findOrder(conn, DDH->currentText());
        if (!styleFirst()) {
            filling_ = true;
            KH->clear();
            KH->addItem(ref ? ref->style : QString());
            filling_ = false;
        }
        const auto lays = OrderDeletion(conn).lays(ref ? ref->number : QString());
        CC->setText(lays.first);
        ZCC->setText(lays.second);
    } catch (const Error& e) {
        filling_ = false;
        kit::prompt(e.message(), context_.ui());
    }
}

void TFscdd::styleChosen() {
    try {
        filling_ = true;
        DDH->clear();
        DDH->addItems(orderlists::ordersOfStyle(context_.db(), KH->currentText()));
        DDH->setCurrentIndex(DDH->count() - 1);
        filling_ = false;
        CC->clear();
        ZCC->clear();
    } catch (const Error& e) {
        filling_ = false;
        kit::prompt(e.message(), context_.ui());
    }
}

void TFscdd::QDClick() {
    const QString order = DDH->currentText().trimmed();
    try {
        OrderDeletion deletion(context_.db());
        const DeletionCheck check = deletion.check(order);
        const QString first = check.firstQuestion();
        if (!first.isEmpty() && !kit::confirm(first, context_.ui()))
            return;
        if (kit::confirm(QStringLiteral("确认要删除吗？"), context_.ui()))
            deletion.remove(check.order, KH->currentText(), LogAuthor::of(context_.state()));
    } catch (const Error& e) {
        kit::prompt(e.message(), context_.ui());
    }
    rebuild();
}

}  // namespace quillon
