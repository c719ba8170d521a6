#pragma once

#include <QList>

#include "capture/capturelist.h"
#include "capture/quantitycapture.h"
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

// "数量入菲" / "返工入菲": captures work by quantity for one worker, one row per process of
// the entry, lists what was captured since the window opened and keeps or takes it back when
// the window closes.
class TFslrf : public QuillonForm, public EmployeeChooserClient {
    Q_OBJECT
public:
    explicit TFslrf(const WindowContext& context);

    using Column = CaptureList::Column;
    using enum CaptureList::Column;

    void GHEnter();
    void GXHEnter();
    void SLEnter();
    void SCClick();
    void BCClick();
    void JSTJClick();
    void GHSClick();
    void ADRFClick();

    void employeeChosen(const ChosenEmployee& chosen) override;
    void done(int result) override;

    QList<CapturedRow> captures() const { return CaptureList::captures(rows_); }
    bool rework() const { return rework_; }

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
    QLineEdit* SY = nullptr;
    QCheckBox* ADRF = nullptr;
    QGroupBox* GJ_Group = nullptr;
    QRadioButton* GJ1 = nullptr;
    QRadioButton* GJ2 = nullptr;
    QRadioButton* GJ3 = nullptr;
    QGroupBox* KC_Group = nullptr;
    QRadioButton* KC_GH = nullptr;
    QRadioButton* KC_DDH = nullptr;
    TXPButton* JSTJ = nullptr;
    QLabel* KSRQ = nullptr;
    QLabel* JSRQ = nullptr;
    QLabel* RFRL = nullptr;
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
    CaptureRequest request() const;
    QuantityCapture capturer() const;
    void setQuantityEnabled(bool on);
    void focusNextEntry();
    void focusField(CaptureField f);
    void showList();
    bool guarded(const std::function<void()>& step);

    WindowContext context_;
    bool rework_ = false;
    QList<int> processes_;          // GXH_Grid: the processes of the last confirmed entry
    QList<CaptureList::Row> rows_;  // newest first
    class OrderChoice* orders_ = nullptr;
};

}  // namespace quillon
