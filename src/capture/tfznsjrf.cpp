/*
 * Lets the user pick a folder of phone scan files and captures them into the database in one run.
 * The folder text is restored and stored with the window's layout row. A capture run goes through
 * ActionRunner, which reports progress and hands back the counts and warnings, or nothing on
 * failure. The total shown adds up over the runs made while the window is open.
 */
#include "capture/tfznsjrf.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "capture/batchimport.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

const QString kTitle = QStringLiteral("智能手机入菲");

}  // namespace

TFznsjrf::TFznsjrf(const WindowContext& context)
    : QuillonForm(kTitle, context.owner), context_(context) {
    kit::setUp(this, "Fznsjrf", kTitle);
    BT = kit::heading(kTitle);
    BT->setObjectName(QStringLiteral("BT"));
    Edit1 = kit::edit(this, "Edit1");
    XZWJJ = kit::button<TXPButton>(this, "XZWJJ", QStringLiteral("选择文件夹"), this,
                                   &TFznsjrf::XZWJJClick);
    Label2 = kit::named<QLabel>(this, "Label2", QString());
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setStyleSheet(QStringLiteral("color: grey"));
    RFRL = kit::named<QLabel>(this, "RFRL",
                              QStringLiteral("入菲人 ") + context_.state().currentUser());
    CJRF = kit::button<TXPButton>(this, "CJRF", QStringLiteral("采集入菲"), this,
                                  &TFznsjrf::CJRFClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    colourButtonsOnHover({XZWJJ, CJRF, TC});
    for (TXPButton* b : {XZWJJ, CJRF, TC})
        b->setFixedSize(ScaleSize(80), ScaleSize(28));

    auto* folder = new QHBoxLayout;
    folder->addWidget(kit::named<QLabel>(this, "Label1", QStringLiteral("文件目录")));
    folder->addWidget(Edit1, 1);
    folder->addWidget(XZWJJ);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RFRL);
    bottom->addStretch();
    bottom->addWidget(CJRF);
    bottom->addWidget(TC);
    auto* main = new QVBoxLayout(this);
    main->addWidget(BT);
    main->addLayout(folder);
    main->addWidget(Label2);
    main->addStretch();
    main->addLayout(bottom);
    resize(ScaleSize(520), ScaleSize(200));
}

void TFznsjrf::restoreValues(const db::LayoutRow& row) {
    Edit1->setText(row.memory);
}

// Writes the folder to the same field that restoreValues reads, so it is there when the layout is
// next restored.
void TFznsjrf::storeValues(db::LayoutRow& row) {
    row.memory = Edit1->text();
}

void TFznsjrf::XZWJJClick() {
    const QString chosen =
        context_.ui().existingDirectory(QStringLiteral("选择文件夹"), Edit1->text());
    // A cancelled dialog returns an empty string and keeps the former folder. A new choice clears
    // the result line, but captured_ goes on counting.
    if (!chosen.isEmpty()) {
        Edit1->setText(QDir::toNativeSeparators(chosen));
        Label2->clear();
    }
    // The test also runs after a cancel, on whatever the box holds. The separate empty test is
    // needed because QDir takes an empty path as the current directory, which exists.
    if (!QDir(Edit1->text()).exists() || Edit1->text().isEmpty())
        kit::prompt(QStringLiteral("文件目录不存在，请重新选择存放离线文件的目录"), context_.ui());
}

void TFznsjrf::CJRFClick() {
    Ui& ui = context_.ui();
    if (!kit::confirm(QStringLiteral("数据采集过程中，请先不要操作电脑。"), ui))
        return;
    // One time is read for the whole run, so the settings, the captures and the warning file share
    // it.
    const QDateTime now = ui.now();
    const OfflineSettings settings = BatchSettings(context_, now);
    // Copied out of the edit box before the run, so the background step does not touch a widget.
    const QString folder = Edit1->text();
    // Runs in the background and asks the runner for no transaction around the run.
    const std::optional<PhoneRun> run = ActionRunner(context_).result(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false, .background = true},
        [&](db::Connection& conn, ActionControl& control) {
            return RunPhoneFolder(conn, folder, settings, now,
                                  [&](int done, int total) { control.progress(done, total); });
        });
    // Without a result, the total and the result line stay as they were.
    if (!run)
        return;
    // The line shows the sum, not the last run: 12 captures followed by a run with none still
    // reads 12. The "nothing to capture" text appears while the sum is 0.
    captured_ += run->counts.captured;
    Label2->setText(captured_ > 0 ? QStringLiteral("已成功入菲%1条").arg(captured_)
                                  : QStringLiteral("没有可入菲的数据"));
    ShowWarningFile(ui, run->warnings, run->counts, now);
}

}  // namespace quillon
