#pragma once

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quillon {

// "删除订单": one order with its detail, lays, bills and tables, after the questions.
class TFscdd : public QuillonForm {
    Q_OBJECT
public:
    explicit TFscdd(const WindowContext& context);

    // The lists as on show.
    void rebuild();
    void QDClick();

    QComboBox* DDH = nullptr;
    QComboBox* KH = nullptr;
    QLineEdit* CC = nullptr;
    QLineEdit* ZCC = nullptr;
    QPushButton* QD = nullptr;
    QPushButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void orderChosen();
    void styleChosen();
    bool styleFirst() const;

    WindowContext context_;
    bool filling_ = false;
};

}  // namespace quillon
