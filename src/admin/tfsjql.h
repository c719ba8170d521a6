#pragma once

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QDateEdit;
class QLabel;

namespace quillon {

class TXPButton;

// "数据清理": removes old or orphaned orders, styles and per-order tables, or repairs the
// orders' capture dates, and writes what it did into a report.
class TFsjql : public QuillonForm {
    Q_OBJECT
public:
    explicit TFsjql(const WindowContext& context);

    void KSClick();

    QCheckBox* DEL1 = nullptr;
    QLabel* Label1 = nullptr;
    QDateEdit* RQ = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* DEL2 = nullptr;
    QCheckBox* DEL3 = nullptr;
    QCheckBox* DEL4 = nullptr;
    QCheckBox* DEL5 = nullptr;
    TXPButton* KS = nullptr;
    TXPButton* TC = nullptr;

private:
    void syncBoxes();

    WindowContext context_;
};

}  // namespace quillon
