#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "shell/windowcontext.h"

class QTimer;

namespace quillon {

class CollectorLink;
class CollectorTransfer;

// The outsourcing bills' exchange with the hand-held collector: sends it the partner units'
// names (units.txt), fetches its scans (data.txt), archives them, clears the device when the
// user agrees, and turns the scans into bills. Its link, transfer and files are its own (the
// files in collector-bills/ of the data home), apart from the capture windows' exchange. The
// owner window shows status() in its label, disables its two buttons while busy(), and
// rebuilds its list on imported().
class CollectorBillExchange : public QObject {
    Q_OBJECT
public:
    explicit CollectorBillExchange(const WindowContext& context, QObject* parent = nullptr);
    ~CollectorBillExchange() override;

    // Where units.txt, data.txt and Warning.TXT are kept on this computer.
    static QString localFolder();

    // A link other than the collector folder of the settings (tests); attempts a pause apart.
    void useLink(std::unique_ptr<CollectorLink> link, int attempts = 3, int pauseMs = 1000);

    // "更新外发厂名": writes units.txt and starts its upload.
    void sendUnits();
    // "采集数据(C)": starts the download of data.txt, or offers the last one when the collector
    // cannot be reached.
    void collect();
    // Imports the bytes of a data.txt, writes Warning.TXT and opens it.
    void importData(const QByteArray& bytes);

    bool busy() const { return busy_; }
    QString status() const { return status_; }

    // Poll the upload and the download every 200 ms while one runs.
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

signals:
    void statusChanged(const QString& text);
    void busyChanged(bool busy);
    // Bills may have been written: the owner rebuilds its list.
    void imported();

private:
    bool ensureLink();
    bool reconnect();
    void setStatus(const QString& text);
    void setBusy(bool busy);
    // True when the transfer has ended (the timer is stopped then); false while it runs.
    bool transferEnded(QTimer* timer);
    void Timer1Timer();
    void Timer2Timer();
    void importLast();

    WindowContext context_;
    std::unique_ptr<CollectorLink> link_;
    std::unique_ptr<CollectorTransfer> transfer_;  // after link_: goes first
    bool busy_ = false;
    QString status_ = QStringLiteral("显示信息");
};

}  // namespace quillon
