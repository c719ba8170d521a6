#pragma once

#include "admin/systemsettings.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quillon {

class TXPButton;

// "系统配置": the settings of the account set's flag string and, on the database server's own
// computer, the folder that receives copies of the automatic backups.
class TFxtpz : public QuillonForm {
    Q_OBJECT
public:
    explicit TFxtpz(const WindowContext& context);

    // The controls as they stand.
    SystemSettings settings() const;
    // Saves and closes; a failure is shown and the window stays open.
    void BCClick();
    void XZClick();

    QLineEdit* ZDBFTS = nullptr;
    QLineEdit* BJWT = nullptr;
    QCheckBox* LXKD = nullptr;  // 是否连续开单
    QComboBox* SMSB = nullptr;  // 离线扫描入菲设备型号
    QRadioButton* RQ0 = nullptr;
    QRadioButton* RQ1 = nullptr;
    QComboBox* YFFS = nullptr;  // 印菲处理方式
    QRadioButton* ZC0 = nullptr;
    QRadioButton* ZC1 = nullptr;
    QRadioButton* CC0 = nullptr;
    QRadioButton* CC1 = nullptr;
    QRadioButton* CC2 = nullptr;
    QRadioButton* GJ0 = nullptr;
    QRadioButton* GJ1 = nullptr;
    QCheckBox* DDMX = nullptr;  // 新增订单须订单明细
    QCheckBox* DDCC = nullptr;  // 启用订单号*总床号
    QRadioButton* YS0 = nullptr;
    QRadioButton* YS1 = nullptr;
    QCheckBox* DGJ = nullptr;  // 启用多工价模式
    QRadioButton* ZH0 = nullptr;
    QRadioButton* ZH1 = nullptr;
    QLabel* LSaveAs = nullptr;
    QPlainTextEdit* SaveAsPath = nullptr;
    QPushButton* XZ = nullptr;
    TXPButton* BC = nullptr;
    TXPButton* TC = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const SystemSettings& s);
    // The rules between settings, with their effect on the main window at once.
    void applyNumberingRule();
    void applyStyleRule();
    bool saveAsShown() const;

    WindowContext context_;
};

}  // namespace quillon
