/*
 * Lets the user pick an order, one of its lays and the parts to copy, then hands the loaded lay to
 * the open sheet. orderChanged keeps the style box and lay list in step with the order text, and
 * confirm relies on that: an empty style box means the order was not found. The sheet itself takes
 * over the chosen parts in takeCopy.
 */
#include "orders/tffzcc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "orders/lays.h"
#include "orders/orderlists.h"
#include "orders/tfxzcd.h"
#include "platform/db/connection.h"
#include "shell/formkit.h"

namespace quillon {

// The sheet is also the Qt parent, so the dialog is deleted with it at the latest and the
// reference stays valid.
TFfzcc::TFfzcc(TFxzcd& sheet) : QDialog(&sheet), sheet_(sheet) {
    kit::setUp(this, "Ffzcc", QStringLiteral("复制裁床"), QSize(420, 300));
    const auto box = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        return c;
    };
    KH = box("KH");
    DDH = box("DDH");
    CC = box("CC");
    KH->setEnabled(false);
    const auto check = [this](const char* name, const QString& caption) {
        auto* c = kit::named<QCheckBox>(this, name, caption);
        c->setChecked(true);
        return c;
    };
    ZCC = check("ZCC", QStringLiteral("总 床 次"));
    CCZB = check("CCZB", QStringLiteral("裁床组别"));
    CCRQ = check("CCRQ", QStringLiteral("裁床日期"));
    ZDGH = check("ZDGH", QStringLiteral("整单缸号"));
    ZY = check("ZY", QStringLiteral("摘    要"));
    CCMX = check("CCMX", QStringLiteral("裁床明细"));
    // The total lay number can be copied only under numbering flag 2. Unchecking as well as
    // disabling matters, since confirm reads the check state alone.
    if (sheet.layNumberingFlag() != u'2') {
        ZCC->setChecked(false);
        ZCC->setEnabled(false);
    }
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("款    号")), 0, 0);
    form->addWidget(KH, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("订 单 号")), 1, 0);
    form->addWidget(DDH, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("选择床次")), 2, 0);
    form->addWidget(CC, 2, 1);
    int i = 0;
    for (QCheckBox* c : {ZCC, CCZB, CCRQ, ZDGH, ZY, CCMX}) {
        // Two boxes to a row from row 3 on: box 3 goes to row 4, column 1.
        form->addWidget(c, 3 + i / 2, i % 2);
        ++i;
    }
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(kit::buttonBar(
        {kit::button(this, "QR", QStringLiteral("确认(D)"), this, [this] { confirm(); }),
         kit::button(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject)}));
    auto& conn = sheet.connection();
    DDH->addItems(orderlists::orders(conn, false));
    if (const auto latest = orderlists::latestOrder(conn, false))
        DDH->setCurrentText(latest->number);
    // Called once by hand after filling and preselecting; the signal is connected afterwards, so
    // the filling does not query the lays for passing selections.
    orderChanged();
    connect(DDH, &QComboBox::currentTextChanged, this, [this] { orderChanged(); });
}

void TFfzcc::orderChanged() {
    auto& conn = sheet_.connection();
    const auto ref = orderlists::findOrder(conn, orderlists::entryOrder(DDH->currentText()));
    KH->setCurrentText(ref ? ref->style : QString());
    // Cleared before the early return, so an unknown order does not keep the lays of the previous
    // one.
    CC->clear();
    if (!ref)
        return;
    for (int l : LaysOfOrder(conn, ref->number))
        CC->addItem(QString::number(l));
    // Preselects the last lay listed; an empty list gives -1, which is no selection.
    CC->setCurrentIndex(CC->count() - 1);
}

bool TFfzcc::confirm() {
    bool any = false;
    for (QCheckBox* c : {ZCC, CCZB, CCRQ, ZDGH, ZY, CCMX})
        any = any || c->isChecked();
    if (!any) {
        sheet_.tell(QStringLiteral("请选择要复制的项目"));
        return false;
    }
    // The style box is disabled for the user and filled by orderChanged, so blank here means the
    // typed order has no match.
    if (KH->currentText().trimmed().isEmpty()) {
        sheet_.tell(QStringLiteral("订单号【%1】无效").arg(DDH->currentText()));
        return false;
    }
    bool ok = false;
    const int lay = CC->currentText().trimmed().toInt(&ok);
    int code = 1;
    const auto stored =
        ok ? LoadLay(sheet_.connection(), DDH->currentText(), lay, &code) : std::nullopt;
    // The lay box is editable, so a typed number may be absent from the list; the lay must both
    // load and be listed for the order.
    const bool hasRow =
        ok &&
        LaysOfOrder(sheet_.connection(), orderlists::entryOrder(DDH->currentText())).contains(lay);
    if (!stored || !hasRow) {
        sheet_.tell(QStringLiteral("订单没有床次"));
        return false;
    }
    TFxzcd::CopiedParts parts;
    parts.totalLay = ZCC->isChecked();
    parts.group = CCZB->isChecked();
    parts.date = CCRQ->isChecked();
    parts.dyeBatch = ZDGH->isChecked();
    parts.remark = ZY->isChecked();
    parts.bundles = CCMX->isChecked();
    sheet_.takeCopy(*stored, code == 2, parts);
    accept();
    return true;
}

}  // namespace quillon
