#pragma once

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QLineEdit;

namespace quillon {

class TXPButton;

// "修改密码": the logged-in user changes their own password.
class TFxgmm : public QuillonForm {
    Q_OBJECT
public:
    explicit TFxgmm(const WindowContext& context);

    void QDClick();

    QLineEdit* JMM = nullptr;
    QLineEdit* XMM = nullptr;
    QLineEdit* QRMM = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;

private:
    WindowContext context_;
};

}  // namespace quillon
