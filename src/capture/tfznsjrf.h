#pragma once

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QLabel;
class QLineEdit;

namespace quillon {

class TXPButton;

// "智能手机入菲": captures the scan files a phone left in a folder, each line once, and
// keeps every file it read in BackUp_RF.
class TFznsjrf : public QuillonForm {
    Q_OBJECT
public:
    explicit TFznsjrf(const WindowContext& context);

    void XZWJJClick();
    void CJRFClick();

    QLabel* BT = nullptr;
    QLineEdit* Edit1 = nullptr;  // the folder
    TXPButton* XZWJJ = nullptr;
    QLabel* Label2 = nullptr;  // the result line
    QLabel* RFRL = nullptr;
    TXPButton* CJRF = nullptr;
    TXPButton* TC = nullptr;

protected:
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    WindowContext context_;
    int captured_ = 0;  // captures since the window opened
};

}  // namespace quillon
