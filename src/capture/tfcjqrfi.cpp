/*
 * Exchanges files with a collector through a folder link and captures the scans that come back.
 * Uploading builds three reference files from the database and sends them one at a time;
 * downloading fetches Data.TXT, archives it, offers to clear the collector and captures the local
 * copy. Transfers run beside the window: a start method sets stage_ and starts timer_, and poll
 * follows the progress and takes the next step once the transfer is idle. If the collector or its
 * file cannot be reached, the previously downloaded Data.TXT can be captured again.
 */
#include "capture/tfcjqrfi.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "capture/batchimport.h"
#include "capture/collectorfiles.h"
#include "capture/collectorlink.h"
#include "platform/core/apppaths.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/mainhost.h"

namespace quillon {

namespace {

const QString kTitle = QStringLiteral("采集器入菲I");
const QString kData = QStringLiteral("Data.TXT");
// The position in this list is the upload index, and GXZLClick pairs its byte arrays with it by
// position. A new name needs its contents at the same place there.
const QStringList kUploads = {QStringLiteral("Employee.TXT"), QStringLiteral("GongXuMing.TXT"),
                              QStringLiteral("ZhaHao.TXT")};
const QString kTick = QStringLiteral("√");

// cStyle and cHead are hidden columns; they carry what GXZLClick needs to rebuild a CollectorOrder
// from a ticked row.
enum Column { cOrder, cStyle, cTick, cHead };

struct UploadFiles {
    QByteArray employees, processes, bundles;
};

}  // namespace

QString TFcjqrfi::localFolder() {
    return paths::inHome(QStringLiteral("collector"));
}

TFcjqrfi::TFcjqrfi(const WindowContext& context)
    : QuillonForm(kTitle, context.owner), context_(context) {
    kit::setUp(this, "Fcjqrfi", kTitle);
    BT = kit::heading(kTitle);
    BT->setObjectName(QStringLiteral("BT"));
    ZJDD = kit::named<QRadioButton>(this, "ZJDD", QStringLiteral("列出最近订单"));
    SYDD = kit::named<QRadioButton>(this, "SYDD", QStringLiteral("列出所有订单"));
    connect(ZJDD, &QRadioButton::clicked, this, &TFcjqrfi::ZJDDClick);
    connect(SYDD, &QRadioButton::clicked, this, &TFcjqrfi::SYDDClick);
    DDH_SELECT = new QTableWidget(this);
    DDH_SELECT->setObjectName(QStringLiteral("DDH_SELECT"));
    DDH_SELECT->setColumnCount(4);
    DDH_SELECT->setHorizontalHeaderLabels(
        {QStringLiteral("订单号"), QStringLiteral("款号"), QString(), QString()});
    DDH_SELECT->verticalHeader()->hide();
    DDH_SELECT->setSelectionBehavior(QAbstractItemView::SelectRows);
    DDH_SELECT->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DDH_SELECT->setColumnWidth(cOrder, ScaleSize(220));
    DDH_SELECT->setColumnHidden(cStyle, true);
    DDH_SELECT->setColumnHidden(cHead, true);
    connect(DDH_SELECT, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Clicks in other columns only select the row. The item can be used without a null test
        // because fillOrders puts one in every cell.
        if (column != cTick)
            return;
        QTableWidgetItem* item = DDH_SELECT->item(row, cTick);
        item->setText(item->text() == kTick ? QString() : kTick);
    });
    DX = kit::button<TXPButton>(this, "DX", QStringLiteral("多 选"), this, &TFcjqrfi::DXClick);
    DDH_SELECT->setColumnWidth(cTick, ScaleSize(60));
    TSL = kit::named<QLabel>(this, "TSL", QStringLiteral("显示信息"));
    suiProgressBar3 = new QProgressBar(this);
    suiProgressBar3->setObjectName(QStringLiteral("suiProgressBar3"));
    suiProgressBar3->setRange(1, 100);
    suiProgressBar3->hide();
    RFRL = kit::named<QLabel>(this, "RFRL",
                              QStringLiteral("入菲人 ") + context_.state().currentUser());
    GXZL = kit::button<TXPButton>(this, "GXZL", QStringLiteral("更新资料"), this,
                                  &TFcjqrfi::GXZLClick);
    CJRF = kit::button<TXPButton>(this, "CJRF", QStringLiteral("采集入菲"), this,
                                  &TFcjqrfi::CJRFClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    colourButtonsOnHover({DX, GXZL, CJRF, TC});
    for (TXPButton* b : {DX, GXZL, CJRF, TC})
        b->setFixedSize(ScaleSize(80), ScaleSize(28));
    timer_ = new QTimer(this);
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, &TFcjqrfi::poll);

    auto* choice = new QHBoxLayout;
    choice->addWidget(ZJDD);
    choice->addWidget(SYDD);
    choice->addWidget(TSL, 1);
    choice->addWidget(DX);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RFRL);
    bottom->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{GXZL, CJRF, TC})
        bottom->addWidget(w);
    auto* main = new QVBoxLayout(this);
    main->addWidget(BT);
    main->addLayout(choice);
    main->addWidget(DDH_SELECT, 1);
    main->addWidget(suiProgressBar3);
    main->addLayout(bottom);
    resize(ScaleSize(420), ScaleSize(520));
    ZJDD->setChecked(true);
    // setChecked does not emit clicked, so the list has to be filled here explicitly.
    fillOrders(true);
}

TFcjqrfi::~TFcjqrfi() {
    // Closing stops a running transfer, waits for its worker and lets the collector go.
    transfer_.reset();
}

// Slot 31 holds -1 for recent orders and 0 for all; 1 is accepted as recent as well. A row without
// the slot reads as 0 and so lists all orders.
void TFcjqrfi::restoreValues(const db::LayoutRow& row) {
    const bool recent = qAbs(row.a.value(31)) == 1;
    (recent ? ZJDD : SYDD)->setChecked(true);
    fillOrders(recent);
}

void TFcjqrfi::storeValues(db::LayoutRow& row) {
    row.a[31] = ZJDD->isChecked() ? -1 : 0;
}

void TFcjqrfi::ZJDDClick() {
    fillOrders(true);
}

void TFcjqrfi::SYDDClick() {
    fillOrders(false);
}

// Recent passes the working date, or today when that text is no ISO date; all orders passes a null
// date. Refilling makes new items, so earlier ticks are gone.
void TFcjqrfi::fillOrders(bool recent) {
    const QDate day = QDate::fromString(context_.state().workingDate(), Qt::ISODate);
    const std::optional<QList<CollectorOrder>> orders = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return CollectorOrders(conn,
                                   recent ? (day.isValid() ? day : QDate::currentDate()) : QDate());
        });
    // Emptied before the result is tested, so a failed load shows no orders instead of stale ones.
    DDH_SELECT->setRowCount(0);
    if (!orders)
        return;
    DDH_SELECT->setRowCount(int(orders->size()));
    int newest = -1;
    qint64 newestHead = -1;
    for (int r = 0; r < orders->size(); ++r) {
        const CollectorOrder& o = orders->at(r);
        const QStringList cells = {o.order, o.style, QString(), QString::number(o.head)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == cTick)
                item->setTextAlignment(Qt::AlignCenter);
            DDH_SELECT->setItem(r, c, item);
        }
        // Selects the row with the highest head: heads 12, 40, 31 select row 1. With equal heads
        // the first row stays chosen, and an empty list selects nothing.
        if (o.head > newestHead) {
            newestHead = o.head;
            newest = r;
        }
    }
    if (newest >= 0)
        DDH_SELECT->selectRow(newest);
}

// The caption holds the mode: "多 选" ticks every row and turns into "取 消", which clears every row
// and turns back. Ticks set by hand do not change it.
void TFcjqrfi::DXClick() {
    const bool all = DX->caption() == QStringLiteral("多 选");
    for (int r = 0; r < DDH_SELECT->rowCount(); ++r)
        DDH_SELECT->item(r, cTick)->setText(all ? kTick : QString());
    DX->setCaption(all ? QStringLiteral("取 消") : QStringLiteral("多 选"));
}

// The link and its transfer are made on first use and kept for the window's life. Without a folder
// nothing is kept, so the next click asks for it again.
bool TFcjqrfi::ensureLink() {
    if (link_)
        return true;
    const QString folder = CollectorFolder(context_);
    if (folder.isEmpty())
        return false;
    link_ = std::make_unique<FolderCollectorLink>(folder);
    // The transfer works on *link_, so the link must be made first and outlive it.
    transfer_ = std::make_unique<CollectorTransfer>(*link_);
    return true;
}

void TFcjqrfi::setBusy(bool busy) {
    GXZL->setEnabled(!busy);
    CJRF->setEnabled(!busy);
}

void TFcjqrfi::GXZLClick() {
    Ui& ui = context_.ui();
    if (!ensureLink())
        return;
    // Drops a connection left from an earlier action, so that connect starts afresh.
    link_->disconnect();
    if (!link_->connect()) {
        TSL->setText(QStringLiteral("NSL-PT853 连接失败"));
        kit::prompt(QStringLiteral("采集器连接不成功，不能更新资料"), ui);
        return;
    }
    TSL->setText(QStringLiteral("NSL-PT853 连接成功"));
    QList<CollectorOrder> ticked;
    for (int r = 0; r < DDH_SELECT->rowCount(); ++r)
        if (DDH_SELECT->item(r, cTick)->text() == kTick)
            ticked << CollectorOrder{DDH_SELECT->item(r, cOrder)->text(),
                                     DDH_SELECT->item(r, cStyle)->text(),
                                     DDH_SELECT->item(r, cHead)->text().toLongLong()};
    TSL->setText(QStringLiteral("正在生成职员姓名"));
    // All three files are built in one action before anything is written, so a database failure
    // leaves the local files and the collector untouched.
    const std::optional<UploadFiles> files = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return UploadFiles{EmployeeFileBytes(conn), ProcessFileBytes(conn, ticked),
                               BundleFileBytes(conn, ticked)};
        });
    if (!files)
        return;
    QDir().mkpath(localFolder());
    const QList<QByteArray> bytes = {files->employees, files->processes, files->bundles};
    for (int i = 0; i < kUploads.size(); ++i) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write cannot leave half a file under the real name. A short write counts as failure, and
        // no upload starts until all three files are committed.
        QSaveFile out(QDir(localFolder()).filePath(kUploads[i]));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes[i]) != bytes[i].size() ||
            !out.commit()) {
            kit::prompt(QStringLiteral("文件写入失败：") + kUploads[i], ui);
            return;
        }
    }
    startUpload(0);
}

// Returns as soon as the transfer is started; poll finishes the job and calls this again for the
// next index. Both buttons are off meanwhile, so no second transfer can start on the same link.
void TFcjqrfi::startUpload(int index) {
    upload_ = index;
    stage_ = Stage::Uploading;
    TSL->setText(QStringLiteral("正在上传") + kUploads[index]);
    setBusy(true);
    transfer_->start(CollectorLink::Direction::Upload,
                     QDir(localFolder()).filePath(kUploads[index]), kUploads[index]);
    timer_->start();
}

void TFcjqrfi::CJRFClick() {
    if (!ensureLink())
        return;
    link_->disconnect();
    TSL->setText(QStringLiteral("正在连接采集器"));
    if (!link_->connect()) {
        TSL->setText(QStringLiteral("NSL-PT853 连接失败"));
        askForLastFile();
        return;
    }
    if (!link_->fileExists(kData)) {
        TSL->setText(QStringLiteral("采集器端文件Data.TXT不存在，不能下载入菲数据"));
        askForLastFile();
        return;
    }
    QDir().mkpath(localFolder());
    TSL->setText(QStringLiteral("正在下载采集器文件"));
    // The bar belongs to downloads; uploads show their progress through the main host.
    suiProgressBar3->show();
    setBusy(true);
    stage_ = Stage::Downloading;
    transfer_->start(CollectorLink::Direction::Download, kData,
                     QDir(localFolder()).filePath(kData));
    timer_->start();
}

// Runs every 200 ms while a transfer is on. Progress is held within the bar's range of 1 to 100,
// so 0 shows as 1.
void TFcjqrfi::poll() {
    const int progress = qBound(1, transfer_->progress(), 100);
    if (stage_ == Stage::Downloading)
        suiProgressBar3->setValue(progress);
    else if (MainHost* host = context_.host)
        host->setProgress(progress, 100);
    if (transfer_->busy())
        return;
    // Stopped before any prompt below: a modal dialog keeps handling events, and a running timer
    // would enter poll again behind it.
    timer_->stop();
    transfer_->wait();
    // Copied before the reset, because the rest of the method still needs to know which kind of
    // transfer ended, while startUpload may set stage_ anew.
    const Stage stage = stage_;
    stage_ = Stage::Idle;
    suiProgressBar3->hide();
    if (MainHost* host = context_.host)
        host->setProgress(0, 0);
    setBusy(false);
    const QString name = stage == Stage::Downloading ? kData : kUploads.value(upload_);
    if (!transfer_->succeeded()) {
        TSL->setText(QStringLiteral("采集器文件传输失败：") + name);
        return;
    }
    if (stage == Stage::Downloading) {
        downloaded();
        return;
    }
    // With three files, upload_ 0 and 1 lead to the next one; at 2 the sum 3 is not below the size
    // and the update is complete.
    if (upload_ + 1 < kUploads.size()) {
        startUpload(upload_ + 1);
        return;
    }
    kit::prompt(QStringLiteral("更新资料成功"), context_.ui());
    TSL->setText(QStringLiteral("显示信息"));
    // The reference files go only after all uploads succeeded. Data.TXT is not in the list and
    // stays for askForLastFile.
    for (const QString& f : kUploads)
        QFile::remove(QDir(localFolder()).filePath(f));
}

void TFcjqrfi::downloaded() {
    Ui& ui = context_.ui();
    const QString path = QDir(localFolder()).filePath(kData);
    // Archived before the collector may be cleared: the scans are never only on the device.
    QByteArray bytes;
    QString why;
    // A failed archive ends here, before the collector is cleared or anything is captured, so the
    // scans stay on the device. The archive's path is not needed, hence nullptr.
    if (!ReadAndArchive(path, ui.now(), bytes, nullptr, &why)) {
        kit::prompt(why, ui);
        return;
    }
    // Declining only leaves Data.TXT on the collector. The capture below works on the local copy
    // and goes ahead whatever was answered or however the deletion went.
    if (kit::confirm(QStringLiteral("下载资料成功，按确定将清空采集器"), ui))
        TSL->setText(link_->deleteFile(kData) ? QStringLiteral("数据文件[data.txt]删除完成")
                                              : QStringLiteral("数据文件[data.txt]删除失败"));
    captureFile(path);
}

// Works on the local Data.TXT of the last download, which this class never removes after a
// capture.
void TFcjqrfi::askForLastFile() {
    Ui& ui = context_.ui();
    if (!kit::confirm(QStringLiteral("NSL-PT853连接失败,是否重新读入上次采集的菲"), ui))
        return;
    const QString path = QDir(localFolder()).filePath(kData);
    if (!QFile::exists(path)) {
        kit::prompt(QStringLiteral("没有上次采集的文件Data.TXT"), ui);
        return;
    }
    captureFile(path);
}

void TFcjqrfi::captureFile(const QString& path) {
    Ui& ui = context_.ui();
    const QDateTime now = ui.now();
    QByteArray bytes;
    QFile f(path);
    // The size is tested before reading, so an oversized file is never loaded into memory; one of
    // exactly kMaxImportBytes still passes. A missing file has size 0 and is caught by open.
    if (f.size() > kMaxImportBytes || !f.open(QIODevice::ReadOnly)) {
        kit::prompt(QStringLiteral("文件读取失败：") + kData, ui);
        return;
    }
    bytes = f.readAll();
    int lines = 0;
    // Counts lines with something other than white space: three lines with one blank give 2. This
    // is for the message only; the capture receives all the bytes.
    for (const SourceLine& l : splitSourceLines(QString(), bytes))
        lines += l.bytes.trimmed().isEmpty() ? 0 : 1;
    TSL->setText(QStringLiteral("共采集条码：%1条").arg(lines));
    kit::prompt(QStringLiteral("共采集条码：%1条菲").arg(lines), ui);
    const OfflineSettings settings = BatchSettings(context_, now);
    QStringList warnings;
    const std::optional<BatchCounts> counts = ActionRunner(context_).result(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false, .background = true},
        [&](db::Connection& conn, ActionControl& control) {
            OfflineCapture capture(conn, OfflineVariant::Nsl853, settings);
            return CaptureTextSource(capture, OfflineVariant::Nsl853, kData, bytes,
                                     parseCollectorLine, warnings,
                                     [&](int done, int total) { control.progress(done, total); });
        });
    if (!counts)
        return;
    // Counts can come back although saving failed. That is reported here, and the warnings
    // gathered up to then are still shown.
    if (counts->saveFailed)
        kit::prompt(QStringLiteral("保存不成功"), ui);
    ShowWarningFile(ui, warnings, *counts, now);
}

}  // namespace quillon
