#pragma once

#include <QList>
#include <optional>

#include "capture/capturecore.h"
#include "capture/capturecorrections.h"
#include "capture/capturelist.h"
#include "masterdata/tfzyxxsl.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace quillon {

class TXPButton;

// "条码入菲" / "扎号入菲": captures handed-in tickets for one worker at a time, by scan,
// bundle number or whole lay, lists what was captured since the window opened and what was
// refused, and corrects the newest capture or moves an earlier one to the current worker.
class TFtmrf : public QuillonForm, public EmployeeChooserClient {
    Q_OBJECT
public:
    explicit TFtmrf(const WindowContext& context);

    // Capture-list columns.
    using Column = CaptureList::Column;
    using enum CaptureList::Column;

    void Button1Click();  // Enter in TM
    void GHEnter();
    void GXHEnter();
    void ZHEnter();
    void TMRFClick();
    void SCClick();
    void BCClick();
    void XSCWClick();
    void YCClick();
    void QKClick();
    void JSTJClick();
    void GWDQZYClick();
    void BC_SLClick();
    void FQ_SLClick();
    void GHSClick();
    // "恢复默认": the design widths, every column shown.
    void restoreDesignWidths();

    void employeeChosen(const ChosenEmployee& chosen) override;
    void done(int result) override;

    // The captures listed, newest first.
    QList<CapturedRow> captures() const;
    bool barcodeMode() const { return barcode_; }
    bool editingQuantity() const { return editing_; }

    QLineEdit* GH = nullptr;
    TXPButton* GHS = nullptr;
    QLineEdit* XM = nullptr;
    QLineEdit* BM = nullptr;
    QDateEdit* RQ = nullptr;
    QComboBox* KH = nullptr;
    QComboBox* DDH = nullptr;
    QLineEdit* GXH = nullptr;
    QLineEdit* ZH = nullptr;
    QLabel* TML = nullptr;
    QLineEdit* TM = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QLineEdit* XGSL = nullptr;
    TXPButton* BC_SL = nullptr;
    TXPButton* FQ_SL = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    QLabel* Label1 = nullptr;
    TXPButton* GWDQZY = nullptr;
    TXPButton* YC = nullptr;
    TXPButton* QK = nullptr;
    QLabel* RFRL = nullptr;
    TXPButton* TMRF = nullptr;
    TXPButton* XSCW = nullptr;
    TXPButton* JSTJ = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* BC = nullptr;
    TXPButton* TC = nullptr;
    QGroupBox* GJ_Group = nullptr;
    QRadioButton* GJ1 = nullptr;
    QRadioButton* GJ2 = nullptr;
    QRadioButton* GJ3 = nullptr;
    QLabel* KSRQ = nullptr;  // settlement range, yyyy-MM-dd
    QLabel* JSRQ = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using ListRow = CaptureList::Row;
    struct ErrorLine {
        QString message;
        std::optional<EarlierCapture> earlier;
        int number = 0;
    };

    CaptureRequest request() const;
    void apply(const CaptureOutcome& o);
    void addCapture(const CapturedRow& row);
    void showList();
    void showErrors();
    void report(const QString& message);
    void listEarlier(const QList<EarlierCapture>& rows);
    QLineEdit* fieldOf(CaptureField f) const;
    void focusField(CaptureField f, bool clear);
    void focusNextInput();
    void setBarcodeMode(bool on);
    void setEditState(bool on);
    void placeQuantityBox();
    int priceLevel() const;
    // Runs a correction of a listed capture; false (the user told) when it failed or was
    // refused.
    bool corrected(const QString& failureText,
                   const std::function<CorrectionResult(CaptureCorrections&)>& correction);

    WindowContext context_;
    QList<ListRow> rows_;      // newest first
    QList<ErrorLine> errors_;  // newest first
    QList<int> designWidths_;
    bool barcode_ = true;
    bool editing_ = false;
    class OrderChoice* orders_ = nullptr;
};

}  // namespace quillon
