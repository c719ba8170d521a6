#pragma once

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QLineEdit;

namespace quillon {

class TXPButton;

// "数据备份": backs the open account set up under a typed name, optionally copied to a folder.
class TFBackup : public QuillonForm {
    Q_OBJECT
public:
    explicit TFBackup(const WindowContext& context);

    void QDClick();
    void XZClick();

    QLineEdit* FileName = nullptr;
    QCheckBox* CopyTo = nullptr;
    QLineEdit* CopyPath = nullptr;
    TXPButton* XZ = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;

private:
    void syncCopyFields();

    WindowContext context_;
};

}  // namespace quillon
