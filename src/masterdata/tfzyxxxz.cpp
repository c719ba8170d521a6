/*
 * Shows the dialog that adds an employee or changes an existing one, and lets the user maintain
 * the list of jobs from it. The request decides the title, the first values of the fields and
 * whether the dialog closes after a save or is cleared for the next entry. While the number is
 * typed, numberChanged() shows or hides Label5, and QDClick() takes that label's visibility as its
 * duplicate check before it hands the fields to Employees. The reload callback then lets the
 * opener refresh its own list.
 */
#include "masterdata/tfzyxxxz.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "masterdata/departments.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"
#include "shell/mainhost.h"

namespace quillon {

TFzyxxxz::TFzyxxxz(const WindowContext& context, const EmployeeEditorRequest& request,
                   std::function<void()> reload, QWidget* parent)
    : QuillonForm(request.modify ? QStringLiteral("职员修改") : QStringLiteral("职员新增"), parent),
      context_(context),
      request_(request),
      reload_(std::move(reload)) {
    const QString title = request.modify ? QStringLiteral("职员修改") : QStringLiteral("职员新增");
    kit::setUp(this, "Fzyxxxz", title, {ScaleSize(420), ScaleSize(300)});
    BT = kit::named<QLabel>(this, "BT", title);
    QFont big = BT->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    BT->setFont(big);
    BT->setAlignment(Qt::AlignCenter);
    Edit1 = kit::edit(this, "Edit1");
    Label5 = kit::named<QLabel>(
        this, "Label5",
        request.modify ? QStringLiteral("工号重复1      ") : QStringLiteral("工号重复      "));
    Label5->setStyleSheet(QStringLiteral("color: red"));
    Label5->hide();
    Edit2 = kit::edit(this, "Edit2");
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->setToolTip(QStringLiteral("点右键可新增《职务》"));
    ComboBox2->setContextMenuPolicy(Qt::ActionsContextMenu);
    N1 = new QAction(QStringLiteral("添加职务"), ComboBox2);
    N1->setObjectName(QStringLiteral("N1"));
    N2 = new QAction(QStringLiteral("删除职务"), ComboBox2);
    N2->setObjectName(QStringLiteral("N2"));
    ComboBox2->addActions({N1, N2});
    connect(N1, &QAction::triggered, this, &TFzyxxxz::N1Click);
    connect(N2, &QAction::triggered, this, &TFzyxxxz::N2Click);
    QD = kit::button<TXPButton>(this, "QD", QStringLiteral("确认(D)"), this, &TFzyxxxz::QDClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {QD, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(75), ScaleSize(30));
    }
    colourButtonsOnHover({QD, TC});
    // Going through click() makes the key obey the button: a disabled button ignores it.
    kit::shortcut(this, "Ctrl+D", [this] { QD->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    // Connected before the fields are filled, so setting the number further down already runs
    // numberChanged(). In modify mode that text equals the employee's own number, and the label
    // stays hidden.
    connect(Edit1, &QLineEdit::textChanged, this, &TFzyxxxz::numberChanged);
    // Enter walks the fields to 确认(D).
    kit::enterWalks({Edit1, Edit2, ComboBox1, ComboBox2, QD});
    // Unlike textChanged, textEdited fires only for the user's typing, so filling or clearing the
    // fields from code does not count as input. Changes in the two combo boxes do not set typed_
    // either.
    for (QLineEdit* e : {Edit1, Edit2})
        connect(e, &QLineEdit::textEdited, this, [this] { typed_ = true; });
    askBeforeEscape([this] { return typed_; }, context_.ui());

    auto* grid = new QGridLayout;
    kit::FormGrid(grid, 3)
        .row(QStringLiteral("工   号："), {Edit1, Label5})
        .row(QStringLiteral("姓   名："), {Edit2})
        .row(QStringLiteral("部   门："), {ComboBox1})
        .row(QStringLiteral("职   务："), {ComboBox2});
    auto* root = new QVBoxLayout(this);
    root->addWidget(BT);
    root->addLayout(grid);
    root->addStretch(1);
    root->addLayout(kit::buttonBar({QD, TC}));

    // The lists must be loaded before the values are set, because loading them moves the boxes to
    // an entry of their own. Both boxes are editable, so a department or job missing from the list
    // is still shown.
    loadLists();
    if (request.modify) {
        Edit1->setText(request.employee.number);
        Edit2->setText(request.employee.name);
        ComboBox1->setCurrentText(request.employee.department);
        ComboBox2->setCurrentText(request.employee.job);
    } else {
        ComboBox1->setCurrentText(request.department);
        ComboBox2->setCurrentIndex(ComboBox2->count() > 0 ? 0 : -1);
    }
}

bool TFzyxxxz::guarded(const std::function<void()>& action) {
    return kit::guarded(action, context_.ui());
}

void TFzyxxxz::loadLists() {
    guarded([this] {
        // Employees go only into departments without sub-departments.
        QList<Department> rows = Departments(context_.db()).read();
        // If department 2 lies under 1 and nothing lies under 2, only 2 is offered.
        QList<Department> leaves;
        for (const Department& d : rows)
            if (!hasSubDepartments(rows, d.deptNo))
                leaves << d;
        // Sorts by headDept, then location: (2, 1), (1, 3), (1, 2) become (1, 2), (1, 3), (2, 1).
        // Equal pairs keep the order in which they were read.
        std::stable_sort(
            leaves.begin(), leaves.end(), [](const Department& a, const Department& b) {
                return std::pair(a.headDept, a.location) < std::pair(b.headDept, b.location);
            });
        if (!leaves.isEmpty()) {
            ComboBox1->clear();
            for (const Department& d : leaves)
                ComboBox1->addItem(d.name);
        }
    });
    // A guarded step of its own, so the jobs are still read when reading the departments failed.
    loadJobs();
}

void TFzyxxxz::loadJobs() {
    guarded([this] {
        const QStringList jobs = Employees(context_.db()).jobs();
        ComboBox2->clear();
        ComboBox2->addItems(jobs);
        // The first job becomes current and replaces what the box showed, also after N1Click() and
        // N2Click(). With no jobs, -1 leaves nothing selected.
        ComboBox2->setCurrentIndex(jobs.isEmpty() ? -1 : 0);
    });
}

void TFzyxxxz::numberChanged() {
    const QString typed = Edit1->text();
    // The employee's own number is already in use by that employee, so a lookup would report it as
    // taken; it passes without one.
    if (request_.modify && typed == request_.employee.number) {
        Label5->hide();
        return;
    }
    bool taken = false;
    guarded([&] { taken = Employees(context_.db()).numberTaken(typed.trimmed()); });
    Label5->setVisible(taken);
}

void TFzyxxxz::QDClick() {
    const QString number = Edit1->text().trimmed();
    if (number.isEmpty()) {
        kit::prompt(QStringLiteral("工号不能为空"), context_.ui());
        return;
    }
    if (Edit2->text().trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("姓名不能为空"), context_.ui());
        return;
    }
    if (Label5->isVisible()) {
        kit::prompt(QStringLiteral("工号不能重复"), context_.ui());
        return;
    }
    // Only a changed number in modify mode asks: 1001 turned into 1002 does, 1001 left alone does
    // not.
    if (request_.modify && number != request_.employee.number &&
        !kit::confirm(QStringLiteral("工号已更改，是否保存？"), context_.ui()))
        return;
    EmployeeResult result;
    const bool ran = guarded([&] {
        MainHost* host = context_.host;
        // The original number goes along with the typed one, since after a change the fields no
        // longer tell which employee is meant. The text of BT is passed on as well, so rewording
        // the title also changes what save() receives.
        result = Employees(context_.db())
                     .save({request_.modify, request_.employee.number, Edit1->text(), Edit2->text(),
                            ComboBox1->currentText(), ComboBox2->currentText()},
                           BT->text(), LogAuthor::of(context_.state()), [host](int v, int max) {
                               if (host)
                                   host->setProgress(v, max);
                           });
    });
    // Two results are kept apart: ran is false when the step itself failed, while done is false
    // when save() ran but refused and left its reason in message.
    if (ran && !result.done) {
        // A refusal keeps the dialog as it is.
        kit::prompt(result.message, context_.ui());
        return;
    }
    if (!ran)
        kit::prompt(QStringLiteral("保存不成功"), context_.ui());
    else
        kit::prompt(QStringLiteral("保存成功"), context_.ui());
    if (reload_)
        reload_();
    Edit1->clear();
    Edit2->clear();
    // Clearing the fields emits textChanged but not textEdited, so typed_ has to be reset by hand,
    // or Escape would still ask about an entry already dealt with.
    typed_ = false;
    if (request_.modify) {
        accept();
        return;
    }
    // Add mode stays open with department and job as they were, so several employees of one
    // department can be entered in a row.
    Edit1->setFocus();
}

void TFzyxxxz::N1Click() {
    const auto title = context_.ui().inputText(QStringLiteral("提示"),
                                               QStringLiteral("请输入【职务名称】          "));
    if (!title || title->trimmed().isEmpty())
        return;
    QString refusal;
    // A failure or a refusal returns before loadJobs(), so the box keeps its list and its current
    // text.
    if (!guarded([&] { refusal = Employees(context_.db()).addJob(*title); }))
        return;
    if (!refusal.isEmpty()) {
        kit::prompt(refusal, context_.ui());
        return;
    }
    loadJobs();
}

void TFzyxxxz::N2Click() {
    // Goes by the text in the box, picked or typed, not by the index of an entry.
    guarded([this] { Employees(context_.db()).removeJob(ComboBox2->currentText()); });
    loadJobs();
}

}  // namespace quillon
