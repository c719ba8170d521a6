#pragma once

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace quillon {

class TXPButton;

// "数据恢复": restores the account set from a registered backup or a chosen file, and deletes
// registered backups.
class TFRestore : public QuillonForm {
    Q_OBJECT
public:
    explicit TFRestore(const WindowContext& context);

    void reload();
    void HFClick();
    void SCClick();
    void XZClick();

    QTableWidget* DBGrid = nullptr;
    QRadioButton* FromServer = nullptr;
    QRadioButton* FromFile = nullptr;
    QLineEdit* LocalFile = nullptr;
    TXPButton* XZ = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* HF = nullptr;
    TXPButton* TC = nullptr;

private:
    void syncFields();
    // The file of the selected row in this computer's backup folder; empty when none.
    QString selectedFile() const;

    WindowContext context_;
};

}  // namespace quillon
