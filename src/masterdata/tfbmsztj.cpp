#include "masterdata/tfbmsztj.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

#include "masterdata/departments.h"
#include "masterdata/masterdata.h"
#include "platform/db/connection.h"
#include "shell/controls.h"
#include "shell/formlayout.h"
#include "shell/routines.h"
#include "shell/ui.h"

namespace quillon {

QString TFbmsztj::titleOf(Action action) {
    switch (action) {
        case Action::AddBeside:
            return QStringLiteral("添加同级部门");
        case Action::AddBelow:
            return QStringLiteral("添加下级部门");
        case Action::Rename:
            break;
    }
    return QStringLiteral("修改部门");
}

TFbmsztj::TFbmsztj(const WindowContext& context, Action action, std::optional<int> selected,
                   const QString& name, QWidget* parent)
    : QDialog(parent), context_(context), action_(action), selected_(selected) {
    setObjectName(QStringLiteral("Fbmsztj"));
    BT = new QLabel(titleOf(action), this);
    BT->setObjectName(QStringLiteral("BT"));
    QFont title = BT->font();
    title.setPointSize(title.pointSize() + 4);
    title.setBold(true);
    BT->setFont(title);
    BT->setAlignment(Qt::AlignCenter);
    BML = new QLabel(QStringLiteral("部门名称"), this);
    BML->setObjectName(QStringLiteral("BML"));
    BM = new TLineEdit(this);
    BM->setObjectName(QStringLiteral("BM"));
    if (action == Action::Rename)
        BM->setText(name);
    BML->setBuddy(BM);
    QD = new TXPButton(QStringLiteral("确认(D)"), this);
    QD->setObjectName(QStringLiteral("QD"));
    TC = new TXPButton(QStringLiteral("退出(Q)"), this);
    TC->setObjectName(QStringLiteral("TC"));
    for (TXPButton* b : {QD, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(75), ScaleSize(30));
    }
    masterdata::colourButtonsOnHover({QD, TC});
    QD->setDefault(true);  // Enter in the name confirms
    connect(QD, &TXPButton::clicked, this, &TFbmsztj::QDClick);
    connect(TC, &TXPButton::clicked, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this), &QShortcut::activated, QD,
            &TXPButton::click);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this,
            &QDialog::reject);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(BML);
    nameRow->addWidget(BM, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(QD);
    buttons->addSpacing(1);
    buttons->addWidget(TC);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(ScaleSize(16), ScaleSize(10), ScaleSize(16), ScaleSize(10));
    layout->addWidget(BT);
    layout->addSpacing(ScaleSize(10));
    layout->addLayout(nameRow);
    layout->addSpacing(ScaleSize(10));
    layout->addLayout(buttons);
    resize(ScaleSize(320), ScaleSize(160));
}

void TFbmsztj::showEvent(QShowEvent* e) {
    setWindowTitle(BT->text());
    QDialog::showEvent(e);
    BM->setFocus();
}

void TFbmsztj::QDClick() {
    DepartmentResult r;
    try {
        db::Connection& conn = context_.db();
        // The department and its log row are stored together or not at all.
        db::Transaction t(conn);
        Departments departments(conn);
        const QString name = BM->text();
        switch (action_) {
            case Action::AddBeside:
                r = departments.addBeside(selected_, name);
                break;
            case Action::AddBelow:
                r = departments.addBelow(selected_, name);
                break;
            case Action::Rename:
                r = departments.rename(selected_, name);
                break;
        }
        if (r.done()) {
            WriteOperationLog(QStringLiteral("菲票管理"), BT->text(),
                              QStringLiteral("部门名称:") + name);
            t.commit();
        }
    } catch (const db::DbError& e) {
        // Shown after the transaction has ended, so no lock is held while the prompt waits.
        context_.ui().showPrompt(PromptKind::Asterisk, e.message());
        return;
    }
    if (r.done() || r.outcome == DepartmentOutcome::Unchanged) {
        accept();
        return;
    }
    context_.ui().showPrompt(PromptKind::Asterisk, r.message);
    BM->setFocus();
}

}  // namespace quillon
