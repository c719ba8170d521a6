#pragma once

#include <memory>

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QLabel;
class QProgressBar;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace quillon {

class TXPButton;
class CollectorLink;
class CollectorTransfer;

// "采集器入菲I": gives the collector its reference files (employees, the ticked orders'
// process names and bundle quantities) and captures the scans it brings back in Data.TXT.
class TFcjqrfi : public QuillonForm {
    Q_OBJECT
public:
    explicit TFcjqrfi(const WindowContext& context);
    ~TFcjqrfi() override;

    void ZJDDClick();
    void SYDDClick();
    void DXClick();
    void GXZLClick();
    void CJRFClick();

    // The folder the collector's files are written to and read from on this computer.
    static QString localFolder();

    QLabel* BT = nullptr;
    QRadioButton* ZJDD = nullptr;
    QRadioButton* SYDD = nullptr;
    QTableWidget* DDH_SELECT = nullptr;
    TXPButton* DX = nullptr;
    QLabel* TSL = nullptr;
    QProgressBar* suiProgressBar3 = nullptr;
    QLabel* RFRL = nullptr;
    TXPButton* GXZL = nullptr;
    TXPButton* CJRF = nullptr;
    TXPButton* TC = nullptr;

protected:
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    enum class Stage { Idle, Uploading, Downloading };
    void fillOrders(bool recent);
    bool ensureLink();
    void setBusy(bool busy);
    void startUpload(int index);
    void poll();
    void downloaded();
    void askForLastFile();
    void captureFile(const QString& path);

    WindowContext context_;
    std::unique_ptr<CollectorLink> link_;
    std::unique_ptr<CollectorTransfer> transfer_;  // after link_: goes first
    QTimer* timer_ = nullptr;
    Stage stage_ = Stage::Idle;
    int upload_ = 0;
};

}  // namespace quillon
