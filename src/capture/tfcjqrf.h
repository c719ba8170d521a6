#pragma once

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QLabel;
class QLineEdit;

namespace quillon {

class TXPButton;

// "采集器入菲": captures the scan table of the collector whose scans arrive as an Access
// file. The file is only read; the ledger remembers the rows already dealt with.
class TFcjqrf : public QuillonForm {
    Q_OBJECT
public:
    explicit TFcjqrf(const WindowContext& context);

    // True when the configured path names an Access file; else the path entry shows.
    bool checkPath(bool promptWhenWrong);
    void XZClick();
    void BCClick();
    void CJRFClick();

    QLabel* BT = nullptr;
    QLabel* XSXXL = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    TXPButton* XZ = nullptr;
    TXPButton* BC = nullptr;
    QLabel* RFRL = nullptr;
    TXPButton* CJRF = nullptr;
    TXPButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPathEntry(bool shown);

    WindowContext context_;
};

}  // namespace quillon
