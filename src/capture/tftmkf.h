#pragma once

#include <functional>
#include <optional>

#include "capture/deduction.h"
#include "capture/deductionlist.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace quillon {

class TXPButton;

// "条码扣菲" / "扎号扣菲": takes captured tickets back by ticket code or by bundle number, lists
// them, and keeps them taken or puts them back when the window closes.
class TFtmkf : public QuillonForm {
    Q_OBJECT
public:
    explicit TFtmkf(const WindowContext& context);

    void Button1Click();  // Enter in TM
    void GXHEnter();
    void ZHEnter();
    void QDClick();
    void QXClick();
    void SCClick();
    void BCClick();
    void TMKFClick();
    void XSCWClick();
    void YCClick();
    void QKClick();
    // Double-click in the choice list: ticks or clears the row.
    void toggleChoice(int row);

    void done(int result) override;

    const QList<CapturedRow>& deductions() const { return list_.rows(); }
    QStringList errors() const { return errors_; }
    bool barcodeMode() const { return barcode_; }

    QLabel* BT = nullptr;
    QLabel* TML = nullptr;
    QLineEdit* TM = nullptr;
    QComboBox* KH = nullptr;
    QComboBox* DDH = nullptr;
    QLineEdit* GXH = nullptr;
    QLineEdit* ZH = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QGroupBox* XZF_Group = nullptr;
    QTableWidget* XZF_Grid = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* QX = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    TXPButton* YC = nullptr;
    TXPButton* QK = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* BC = nullptr;
    TXPButton* TC = nullptr;
    TXPButton* TMKF = nullptr;
    TXPButton* XSCW = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void storeValues(db::LayoutRow& row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One deduction through the runner; nullopt when it failed (the user was told).
    std::optional<DeductionOutcome> deduct(
        const std::function<DeductionOutcome(TicketDeduction&)>& how);
    DeductionList::Undo undo() const;
    void apply(const DeductionOutcome& o, bool viaPrompt);
    void report(const QString& message);
    void showErrors();
    void setBarcodeMode(bool on);

    WindowContext context_;
    DeductionList list_;
    QList<CapturedRow> candidates_;
    QStringList errors_;  // newest first
    bool barcode_ = true;
    class OrderChoice* orders_ = nullptr;
};

}  // namespace quillon
