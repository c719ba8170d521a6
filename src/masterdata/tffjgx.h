#pragma once

#include "masterdata/processcopy.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QComboBox;

namespace quillon {

class TXPButton;

// "复制工序": copies chosen fields of another style's processes into the style editor. Without
// the right to edit rates, or with the editor's 核定工价 ticked, the rate choices stay off.
class TFfjgx : public QuillonForm {
    Q_OBJECT
public:
    TFfjgx(const WindowContext& context, StyleEditorAccess& editor, bool ratesAllowed,
           QWidget* parent = nullptr);

    CopyChoices choices() const;
    void QDClick();

    QComboBox* KH = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // 工序名称
    QCheckBox* CheckBox2 = nullptr;  // 工价
    QCheckBox* CheckBox3 = nullptr;  // 浮动比例
    QCheckBox* CheckBox4 = nullptr;  // 返工比例
    QCheckBox* CheckBox5 = nullptr;  // 收货工序
    QCheckBox* CheckBox6 = nullptr;  // 类型
    QCheckBox* CheckBox7 = nullptr;  // 备注
    QCheckBox* CheckBox8 = nullptr;  // 裁床单价
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;

private:
    WindowContext context_;
    StyleEditorAccess& editor_;
};

}  // namespace quillon
