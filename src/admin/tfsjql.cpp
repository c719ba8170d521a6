/*
 * Lets the user tick cleanup jobs, runs them in the background on a database connection and then
 * opens the report they wrote. The four removal jobs and the repair job exclude each other:
 * syncBoxes enforces this in the controls and switches the start button's caption, from which
 * KSClick tells the two modes apart. KSClick copies the controls into plain values before the run,
 * so the job's lambda reads no widgets. A failed run leaves the window open; a finished one closes
 * it, even when it counted failures.
 */
#include "admin/tfsjql.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "admin/cleanup.h"
#include "platform/core/error.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/ui.h"

namespace quillon {

TFsjql::TFsjql(const WindowContext& context)
    : QuillonForm(QStringLiteral("数据清理"), context.owner), context_(context) {
    kit::setUp(this, "Fsjql", QStringLiteral("数据清理"));
    DEL1 = kit::named<QCheckBox>(this, "DEL1", QStringLiteral("删除[落单日期]小于"));
    RQ = new QDateEdit(context_.ui().now().date(), this);
    RQ->setObjectName(QStringLiteral("RQ"));
    RQ->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    RQ->setCalendarPopup(true);
    Label1 = kit::named<QLabel>(this, "Label1", QStringLiteral("日期之前"));
    Label2 = kit::named<QLabel>(this, "Label2", QStringLiteral("的订单/裁床/入菲的数据"));
    DEL2 = kit::named<QCheckBox>(this, "DEL2", QStringLiteral("删除没有订单号关联的款号"));
    DEL3 = kit::named<QCheckBox>(this, "DEL3", QStringLiteral("删除没有订单号的C表和T表"));
    DEL4 = kit::named<QCheckBox>(this, "DEL4", QStringLiteral("删除没有C表或T表的订单号"));
    DEL5 = kit::named<QCheckBox>(this, "DEL5",
                                 QStringLiteral("修复【明细查菲】修改后开始日期与结束日期"));
    KS = kit::button<TXPButton>(this, "KS", QStringLiteral("开始清理(K)"), this, &TFsjql::KSClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(C)"), this, &QDialog::reject);
    for (TXPButton* b : {KS, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(100), ScaleSize(30));
    }
    colourButtonsOnHover({KS, TC});
    connect(DEL1, &QCheckBox::toggled, this, [this] { syncBoxes(); });
    connect(DEL5, &QCheckBox::toggled, this, [this] { syncBoxes(); });

    auto* first = new QHBoxLayout;
    first->addWidget(DEL1);
    first->addWidget(RQ);
    first->addWidget(Label1);
    first->addWidget(Label2);
    first->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(first);
    for (QCheckBox* box : {DEL2, DEL3, DEL4, DEL5})
        layout->addWidget(box);
    layout->addStretch();
    layout->addLayout(kit::buttonBar({KS, TC}));
    kit::shortcut(this, "Ctrl+K", [this] { KS->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    resize(ScaleSize(520), ScaleSize(260));
    // Sets the first state by hand, as no toggled signal has fired yet: with DEL1 clear, the date
    // starts disabled.
    syncBoxes();
}

// Clearing DEL1 here emits toggled and enters this method again; the inner call sees the same DEL5
// state and finds DEL1 already clear, so the recursion ends after one level.
void TFsjql::syncBoxes() {
    const bool repair = DEL5->isChecked();
    for (QCheckBox* box : {DEL1, DEL2, DEL3, DEL4}) {
        if (repair)
            box->setChecked(false);
        box->setEnabled(!repair);
    }
    Label1->setEnabled(!repair);
    Label2->setEnabled(!repair);
    RQ->setEnabled(!repair && DEL1->isChecked());
    KS->setCaption(repair ? QStringLiteral("开始修复(K)") : QStringLiteral("开始清理(K)"));
}

void TFsjql::KSClick() {
    admin::CleanupJobs jobs;
    jobs.oldOrders = DEL1->isChecked();
    jobs.before = RQ->date();
    jobs.unusedStyles = DEL2->isChecked();
    jobs.orphanTables = DEL3->isChecked();
    jobs.ordersNoTables = DEL4->isChecked();
    jobs.captureDates = DEL5->isChecked();
    if (!jobs.any()) {
        kit::prompt(QStringLiteral("请先选择清理项目"), context_.ui());
        return;
    }
    if (!kit::confirm(QStringLiteral("清理前请先备份数据，确认要清理钩选项的数据吗？"),
                      context_.ui()))
        return;
    // Must match the caption set in syncBoxes to the letter, or a repair would be announced with
    // the text for a cleanup.
    const bool repair = KS->caption() == QLatin1String("开始修复(K)");
    const QString reportFile = admin::cleanupReportFile();
    const LogAuthor author = LogAuthor::of(context_.state());
    const std::optional<int> failures = ActionRunner(context_).result(
        {.failureText = QStringLiteral("清理不成功"),
         .withReason = true,
         .transaction = false,
         .background = true},
        [&](db::Connection& conn, ActionControl& control) {
            // The report is opened before any job runs, so an unwritable file stops the run with
            // the data untouched. It replaces the previous report and is closed when the lambda
            // returns, before the default program opens it.
            QFile report(reportFile);
            if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw Error(QStringLiteral("无法建立报告文件%1：%2")
                                .arg(report.fileName(), report.errorString()));
            admin::Cleanup cleanup(conn, author, report,
                                   [&](int value, int max) { control.progress(value, max); });
            cleanup.run(jobs);
            return cleanup.failures();
        });
    // No value means the run itself failed; a count above zero still goes on to the report and the
    // closing message.
    if (!failures)
        return;
    context_.ui().openWithDefaultProgram(reportFile);
    kit::prompt(admin::cleanupDoneText(repair, *failures), context_.ui());
    accept();
}

}  // namespace quillon
