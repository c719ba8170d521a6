#pragma once

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QDateEdit;

namespace quillon {

class TXPButton;

// "结算条件": the cutting-date range of the opening capture form and the two capture settings
// every desk shares (no unnamed process, cutting date in range).
class TFjstj : public QuillonForm {
    Q_OBJECT
public:
    // The range as the opener holds it (yyyy-MM-dd texts; not a date: the pickers keep theirs).
    TFjstj(const WindowContext& context, const QString& start, const QString& end);

    // After 确认(D): the range to give the opener.
    QString start() const;
    QString end() const;

    void QDClick();

    QDateEdit* KSRQ = nullptr;
    QDateEdit* JSRQ = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;

private:
    WindowContext context_;
};

}  // namespace quillon
