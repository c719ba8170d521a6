/*
 * Moves files between this computer and the hand-held collector and feeds what comes back to the
 * bill import. Both directions have one shape: make sure of a link, reconnect, start transfer_ and
 * a 200 ms timer, then return; the timer's slot finishes the job once transferEnded reports the
 * end. busy_ is set for the length of a transfer and makes sendUnits and collect return at once,
 * so the two cannot overlap on the one link. Downloaded bytes and a re-read of the last data.txt
 * both end in importData.
 */
#include "outsourcing/collectorexchange.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include "capture/batchimport.h"
#include "capture/collectorlink.h"
#include "outsourcing/collectorbills.h"
#include "platform/core/apppaths.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/formkit.h"
#include "shell/mainhost.h"
#include "shell/ui.h"

namespace quillon {

namespace {

// The first two names serve on both sides, for the file on the collector and for its local copy;
// the third is used on this computer alone.
const QString kUnits = QStringLiteral("units.txt");
const QString kData = QStringLiteral("data.txt");
const QString kWarnings = QStringLiteral("Warning.TXT");

QString local(const QString& name) {
    return QDir(CollectorBillExchange::localFolder()).filePath(name);
}

}  // namespace

CollectorBillExchange::CollectorBillExchange(const WindowContext& context, QObject* parent)
    : QObject(parent), context_(context) {
    // The timers are only prepared here. Each is started right after its transfer and stopped by
    // transferEnded, so neither ticks while nothing runs.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    for (QTimer* t : {Timer1, Timer2})
        t->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &CollectorBillExchange::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &CollectorBillExchange::Timer2Timer);
}

CollectorBillExchange::~CollectorBillExchange() {
    // Closing stops a running transfer, waits for its worker and lets the collector go.
    transfer_.reset();
}

QString CollectorBillExchange::localFolder() {
    return paths::inHome(QStringLiteral("collector-bills"));
}

void CollectorBillExchange::useLink(std::unique_ptr<CollectorLink> link, int attempts,
                                    int pauseMs) {
    // The old transfer must go before its link is replaced: it was built on *link_, and its worker
    // may still be using that link.
    transfer_.reset();
    link_ = std::move(link);
    transfer_ = std::make_unique<CollectorTransfer>(*link_, attempts, pauseMs);
}

// Builds the folder link on first need and then keeps it, so a link given through useLink wins
// over the settings. False means no folder is set; the callers then stop before touching the
// status.
bool CollectorBillExchange::ensureLink() {
    if (link_)
        return true;
    const QString folder = CollectorFolder(context_);
    if (folder.isEmpty())
        return false;
    useLink(std::make_unique<FolderCollectorLink>(folder));
    return true;
}

bool CollectorBillExchange::reconnect() {
    // Any earlier connection is dropped first, so the answer tells whether the device can be
    // reached now. link_ must exist, which is why callers go through ensureLink before this.
    link_->disconnect();
    const bool connected = link_->connect();
    setStatus(connected ? QStringLiteral("NSL-PT853 连接成功")
                        : QStringLiteral("NSL-PT853 连接失败"));
    return connected;
}

void CollectorBillExchange::setStatus(const QString& text) {
    status_ = text;
    emit statusChanged(text);
}

void CollectorBillExchange::setBusy(bool busy) {
    busy_ = busy;
    emit busyChanged(busy);
}

void CollectorBillExchange::sendUnits() {
    Ui& ui = context_.ui();
    if (busy_ || !ensureLink())
        return;
    if (!reconnect()) {
        kit::prompt(QStringLiteral("采集器连接不成功，不能更新资料"), ui);
        return;
    }
    setStatus(QStringLiteral("正在生成外发厂名称"));
    // Without a result nothing is written or sent, and the status returns to its idle text.
    const std::optional<QByteArray> bytes = ActionRunner(context_).result(
        {.transaction = false},
        [](db::Connection& conn, ActionControl&) { return CollectorUnitsFile(conn); });
    if (!bytes) {
        setStatus(QStringLiteral("显示信息"));
        return;
    }
    QDir().mkpath(localFolder());
    // QSaveFile writes beside the target and replaces it on commit, so a short write or a failed
    // commit leaves no half-written units.txt to upload.
    QSaveFile out(local(kUnits));
    if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size() || !out.commit()) {
        setStatus(QStringLiteral("显示信息"));
        kit::prompt(QStringLiteral("文件写入失败：") + kUnits, ui);
        return;
    }
    setStatus(QStringLiteral("正在上传") + kUnits);
    setBusy(true);
    transfer_->start(CollectorLink::Direction::Upload, local(kUnits), kUnits);
    Timer1->start();
}

bool CollectorBillExchange::transferEnded(QTimer* timer) {
    MainHost* host = context_.host;
    if (transfer_->busy()) {
        if (host)
            host->setProgress(qBound(0, transfer_->progress(), 100), 100);
        return false;
    }
    // Stopped before anything else, because the slots open dialogs next and a timer still ticking
    // in a dialog's event loop would handle the same end twice. The worker is waited for before
    // the caller asks succeeded().
    timer->stop();
    transfer_->wait();
    if (host)
        host->setProgress(0, 0);
    setBusy(false);
    return true;
}

void CollectorBillExchange::Timer1Timer() {
    if (!transferEnded(Timer1))
        return;
    // units.txt lives only for its upload.
    QFile::remove(local(kUnits));
    Ui& ui = context_.ui();
    if (!transfer_->succeeded()) {
        setStatus(QStringLiteral("上传units.txt失败"));
        kit::prompt(QStringLiteral("上传units.txt失败"), ui);
        return;
    }
    kit::prompt(QStringLiteral("更新资料成功"), ui);
    setStatus(QStringLiteral("显示信息"));
}

void CollectorBillExchange::collect() {
    if (busy_ || !ensureLink())
        return;
    setStatus(QStringLiteral("正在连接采集器"));
    if (!reconnect()) {
        // An earlier download stays on disk as data.txt, so it can be read in again without the
        // device.
        if (kit::confirm(QStringLiteral("NSL-PT853连接失败,是否重新读入上次采集的菲"),
                         context_.ui()))
            importLast();
        return;
    }
    // Nothing is started here, so the local data.txt stays as it was and busy_ stays false.
    if (!link_->fileExists(kData)) {
        setStatus(QStringLiteral("采集器端文件data.txt不存在，不能下载入菲数据"));
        return;
    }
    QDir().mkpath(localFolder());
    setStatus(QStringLiteral("正在下载采集器文件"));
    setBusy(true);
    // Written under a temporary name and renamed when whole: a failed download keeps the last.
    transfer_->start(CollectorLink::Direction::Download, kData, local(kData));
    Timer2->start();
}

void CollectorBillExchange::Timer2Timer() {
    if (!transferEnded(Timer2))
        return;
    Ui& ui = context_.ui();
    if (!transfer_->succeeded()) {
        setStatus(QStringLiteral("下载data.txt失败"));
        kit::prompt(QStringLiteral("下载data.txt失败"), ui);
        return;
    }
    // Archived before the device may be cleared: the scans are never only on the collector.
    QByteArray bytes;
    QString why;
    // On failure this return also skips the question about clearing the device, so the scans stay
    // there.
    if (!ReadAndArchive(local(kData), ui.now(), bytes, nullptr, &why)) {
        setStatus(QStringLiteral("显示信息"));
        kit::prompt(why, ui);
        return;
    }
    // The answer decides only about the file on the device; the import below runs from the bytes
    // already read, even when the deletion is declined or fails.
    if (kit::confirm(QStringLiteral("下载资料成功，按确定将清空采集器"), ui))
        setStatus(link_->deleteFile(kData) ? QStringLiteral("数据文件[data.txt]删除完成")
                                           : QStringLiteral("数据文件[data.txt]删除失败"));
    importData(bytes);
}

void CollectorBillExchange::importLast() {
    QFile f(local(kData));
    if (!f.exists()) {
        kit::prompt(QStringLiteral("没有上次采集的文件data.txt"), context_.ui());
        return;
    }
    // Checked before reading, so an oversized file is not loaded into memory. importData checks
    // again because a download reaches it without passing here.
    if (f.size() > kMaxCollectorDataBytes) {
        kit::prompt(collectorDataTooLarge(), context_.ui());
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        kit::prompt(QStringLiteral("文件读取失败：") + kData, context_.ui());
        return;
    }
    importData(f.readAll());
}

void CollectorBillExchange::importData(const QByteArray& bytes) {
    Ui& ui = context_.ui();
    if (bytes.size() > kMaxCollectorDataBytes) {
        kit::prompt(collectorDataTooLarge(), ui);
        return;
    }
    const int lines = CollectorDataLines(bytes);
    setStatus(QStringLiteral("共采集条码：%1条").arg(lines));
    kit::prompt(QStringLiteral("共采集条码：%1条菲").arg(lines), ui);
    const QString user = context_.state().currentUser();
    // No transaction is opened around the import, since each bill has its own and must be able to
    // roll back alone. The call returns only when the work is over, so the lambda may hold bytes
    // and user by reference.
    const std::optional<CollectorImport> result = ActionRunner(context_).result(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false, .background = true},
        [&](db::Connection& conn, ActionControl& control) {
            return ImportCollectorBills(
                conn, bytes, user, [&](int done, int total) { control.progress(done, total); });
        });
    if (!result)
        return;
    QDir().mkpath(localFolder());
    const QString path = local(kWarnings);
    if (!WriteCollectorWarnings(path, *result))
        kit::prompt(QStringLiteral("文件写入失败：") + kWarnings, ui);
    else
        ui.openWithDefaultProgram(path);
    // Sent even when the warnings file could not be written, because the bills are stored by then.
    emit imported();
}

}  // namespace quillon
