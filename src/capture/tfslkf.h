#pragma once

#include "capture/deduction.h"
#include "capture/deductionlist.h"
#include "masterdata/tfzyxxsl.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace quillon {

class TXPButton;

// "数量扣菲" / "返工扣菲": takes back work captured by quantity for one worker, day, process and
// price level; lists it, and keeps it taken or gives the amounts back when the window closes.
class TFslkf : public QuillonForm, public EmployeeChooserClient {
    Q_OBJECT
public:
    explicit TFslkf(const WindowContext& context);

    void GHEnter();
    void GXHEnter();
    void SLEnter();
    void SCClick();
    void BCClick();
    void GHSClick();
    void ADRFClick();

    void employeeChosen(const ChosenEmployee& chosen) override;
    void done(int result) override;

    const QList<CapturedRow>& deductions() const { return list_.rows(); }

    QLabel* BT = nullptr;
    QLineEdit* GH = nullptr;
    TXPButton* GHS = nullptr;
    QLineEdit* XM = nullptr;
    QLineEdit* BM = nullptr;
    QDateEdit* RQ = nullptr;
    QComboBox* KH = nullptr;
    QComboBox* DDH = nullptr;
    QLineEdit* GXH = nullptr;
    QLineEdit* D = nullptr;
    QLabel* DL = nullptr;
    QLineEdit* SL = nullptr;
    QCheckBox* ADRF = nullptr;
    QGroupBox* GJ_Group = nullptr;
    QRadioButton* GJ1 = nullptr;
    QRadioButton* GJ2 = nullptr;
    QRadioButton* GJ3 = nullptr;
    QGroupBox* KC_Group = nullptr;
    QRadioButton* KC_GH = nullptr;
    QRadioButton* KC_DDH = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* BC = nullptr;
    TXPButton* TC = nullptr;
    QTableWidget* StringGrid1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QuantityDeduction deduction() const;
    DeductionList::Undo undo() const;
    void setQuantityEnabled(bool on);
    void focusNextEntry();
    bool guarded(const std::function<void()>& step);

    WindowContext context_;
    bool rework_ = false;
    DeductionList list_;
    class OrderChoice* orders_ = nullptr;
};

}  // namespace quillon
