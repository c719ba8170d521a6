/*
 * Captures scans from an Access file whose path is kept in the connection settings. checkPath
 * decides which half of the window shows: the path entry while the path is unusable, the capture
 * button once it points at an Access file. A capture archives the file, reads the rows from the
 * archived copy, shows the counts for confirmation and only then runs the rows through
 * OfflineCapture in the background. The warnings gathered on the way are shown at the end. One
 * time value, taken at the start, serves the archive, the settings and the warning file.
 */
#include "capture/tfcjqrf.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include "capture/batchimport.h"
#include "domain/ticketcode.h"
#include "platform/access/accesstable.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/connectini.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

const QString kTitle = QStringLiteral("采集器入菲");
const QString kWrongPath =
    QStringLiteral("盘点机数据地址错误，请从新输入支持盘点机型号：STK OBM-747");

// The scan table's rows, its columns found by name.
struct ScanTable {
    QList<ScanRow> rows;
    QString problem;  // shown instead
};

// Either rows or problem gets filled: every failure returns before the first row is added, so the
// caller need only test problem.
ScanTable readScanTable(const QString& file) {
    ScanTable out;
    const access::AccessResult r = access::readAccessTable(file, QStringLiteral("ScanInfo"));
    // A file of another type and an Access file without ScanInfo get the same text, since both
    // mean the path names the wrong data. Other read failures carry the reader's own detail
    // instead.
    if (r.status == access::AccessResult::NotAccess || r.status == access::AccessResult::NoTable) {
        out.problem = kWrongPath;
        return out;
    }
    if (!r.ok()) {
        out.problem = QStringLiteral("盘点机数据读取失败：") + r.detail;
        return out;
    }
    QList<int> at;
    // The order of these names fixes at[0] to at[3] and must match the order of ScanRow's fields
    // below. The file's own column order does not matter.
    for (const char* name : {"cBarcode", "cBatch", "nAmount", "dtReceive"}) {
        at << r.table.column(QLatin1String(name));
        if (at.last() < 0) {
            out.problem = QStringLiteral("盘点机数据缺少列：") + QLatin1String(name);
            return out;
        }
    }
    // QStringList::value gives an empty string past the end, so a short row yields empty fields.
    for (const QStringList& row : r.table.rows)
        out.rows << ScanRow{row.value(at[0]), row.value(at[1]), row.value(at[2]), row.value(at[3])};
    return out;
}

}  // namespace

TFcjqrf::TFcjqrf(const WindowContext& context)
    : QuillonForm(kTitle, context.owner), context_(context) {
    kit::setUp(this, "Fcjqrf", kTitle);
    BT = kit::heading(kTitle);
    BT->setObjectName(QStringLiteral("BT"));
    XSXXL = kit::named<QLabel>(this, "XSXXL", QStringLiteral("显示信息"));
    Label1 = kit::named<QLabel>(this, "Label1", QStringLiteral("OBM-747数据库连接地址"));
    Edit1 = kit::edit(this, "Edit1");
    Edit1->setText(context_.state().Conn.CollectorDbPath);
    XZ = kit::button<TXPButton>(this, "XZ", QStringLiteral("..."), this, &TFcjqrf::XZClick);
    BC = kit::button<TXPButton>(this, "BC", QStringLiteral("保存"), this, &TFcjqrf::BCClick);
    RFRL = kit::named<QLabel>(this, "RFRL",
                              QStringLiteral("入菲人 ") + context_.state().currentUser());
    CJRF =
        kit::button<TXPButton>(this, "CJRF", QStringLiteral("采集入菲"), this, &TFcjqrf::CJRFClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    colourButtonsOnHover({XZ, BC, CJRF, TC});
    for (TXPButton* b : {XZ, BC, CJRF, TC})
        b->setFixedSize(ScaleSize(80), ScaleSize(28));
    // Has to follow the loop above, which gives XZ the common button size too.
    XZ->setFixedSize(ScaleSize(28), ScaleSize(24));
    auto* path = new QHBoxLayout;
    path->addWidget(Label1);
    path->addWidget(Edit1, 1);
    path->addWidget(XZ);
    path->addWidget(BC);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RFRL);
    bottom->addStretch();
    bottom->addWidget(CJRF);
    bottom->addWidget(TC);
    auto* main = new QVBoxLayout(this);
    main->addWidget(BT);
    main->addWidget(XSXXL);
    main->addLayout(path);
    main->addStretch();
    main->addLayout(bottom);
    setFixedSize(ScaleSize(520), ScaleSize(180));
}

void TFcjqrf::showEvent(QShowEvent* event) {
    QuillonForm::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window.
    // Skipping them keeps the wrong-path prompt from coming up again each time.
    if (!event->spontaneous())
        checkPath(true);
}

void TFcjqrf::showPathEntry(bool shown) {
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Edit1, XZ, BC})
        w->setVisible(shown);
    CJRF->setVisible(!shown);
}

// An empty path opens the entry without a prompt, whatever promptWhenWrong says, because nothing
// has been set up yet. Each outcome also switches the visible controls, so this is more than a
// query.
bool TFcjqrf::checkPath(bool promptWhenWrong) {
    const QString path = context_.state().Conn.CollectorDbPath;
    if (path.isEmpty()) {
        showPathEntry(true);
        return false;
    }
    if (QFileInfo(path).isFile() && access::looksLikeAccessFile(path)) {
        showPathEntry(false);
        return true;
    }
    if (promptWhenWrong)
        kit::prompt(kWrongPath, context_.ui());
    showPathEntry(true);
    return false;
}

void TFcjqrf::XZClick() {
    // The chosen file only lands in Edit1; BCClick is what stores it. A cancelled dialog returns
    // an empty name and leaves the text as it was.
    const QString file =
        context_.ui().openFileName(QStringLiteral("请选择数据备份文件位置"),
                                   QStringLiteral("数据文件(*.mdb);;所有文件(*.*)"), Edit1->text());
    if (!file.isEmpty())
        Edit1->setText(file);
}

void TFcjqrf::BCClick() {
    const QString path = Edit1->text().trimmed();
    // Saved to the ini first, so a failed save leaves the path in use unchanged.
    if (!SaveConnectIni({{QStringLiteral("PDAddress"), path}})) {
        kit::prompt(QStringLiteral("保存不成功"), context_.ui());
        return;
    }
    context_.state().Conn.CollectorDbPath = path;
    kit::prompt(QStringLiteral("保存成功"), context_.ui());
    // A wrong path is saved too; this check then prompts and keeps the entry open for another try.
    checkPath(true);
}

void TFcjqrf::CJRFClick() {
    Ui& ui = context_.ui();
    // Checked again at each capture, as the file may have been moved since the window opened.
    if (!checkPath(true))
        return;
    const QDateTime now = ui.now();
    // Read once into memory and archived from those bytes; the reader reads the archived copy.
    QByteArray bytes;
    QString archived, why;
    if (!ReadAndArchive(context_.state().Conn.CollectorDbPath, now, bytes, &archived, &why)) {
        kit::prompt(why, ui);
        return;
    }
    // No transaction is asked for, because this step reads the archived file and leaves the
    // connection unused.
    const std::optional<ScanTable> table = ActionRunner(context_).result(
        {.transaction = false, .background = true},
        [&](db::Connection&, ActionControl&) { return readScanTable(archived); });
    if (!table)
        return;
    if (!table->problem.isEmpty()) {
        kit::prompt(table->problem, ui);
        return;
    }
    int workers = 0, tickets = 0;
    for (const ScanRow& r : table->rows) {
        const QString code = r.barcode.trimmed();
        if (code.isEmpty())
            continue;
        // Codes shorter than kTicketCodeMinLength count as workers, the rest as tickets, and blank
        // ones as neither. The counts serve the message only; RunScanRows gets every row, blanks
        // included.
        ++(code.size() < kTicketCodeMinLength ? workers : tickets);
    }
    XSXXL->setText(QStringLiteral("共采集_职员：%1 条码：%2").arg(workers).arg(tickets));
    if (!kit::confirm(XSXXL->text() +
                          QStringLiteral("盘点机数据采集过程中，确认扫完要扫的条码请确认盘点机所有"
                                         "数据上传至电脑"),
                      ui))
        return;
    const OfflineSettings settings = BatchSettings(context_, now);
    QStringList warnings;
    const std::optional<BatchCounts> counts = ActionRunner(context_).result(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false, .background = true},
        [&](db::Connection& conn, ActionControl& control) {
            OfflineCapture capture(conn, OfflineVariant::Obm747, settings);
            return RunScanRows(capture, table->rows, warnings, [&](int done, int total) {
                // Returning false tells RunScanRows that the user has cancelled.
                control.progress(done, total);
                return !control.cancelled();
            });
        });
    if (!counts)
        return;
    ShowWarningFile(ui, warnings, *counts, now);
}

}  // namespace quillon
