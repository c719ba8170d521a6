#pragma once

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QComboBox;
class QTableWidget;

namespace quillon {

class TXPButton;

// "节假配置": the weekdays and dates kept as holidays and the switch that honours them.
class TFjjpz : public QuillonForm {
    Q_OBJECT
public:
    explicit TFjjpz(const WindowContext& context);

    void QDClick();
    // Reads the stored holidays into the controls.
    void fill();

    QCheckBox* QYYCF = nullptr;
    QList<QComboBox*> weeks;  // ComboBox1 … ComboBox4
    QTableWidget* StringGrid1 = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void growDates();

    WindowContext context_;
    bool typed_ = false;  // a date or weekday changed and not yet saved
};

}  // namespace quillon
