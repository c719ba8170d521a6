#pragma once

#include <QString>

#include "masterdata/tfzyxxsl.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace quillon {

class OrderChoice;
class TXPButton;

// What the quantity windows share ("数量入菲" / "返工入菲" and "数量扣菲" / "返工扣菲"): the
// worker, style, order, process and quantity fields with their keys, the price levels, where
// Enter goes after an entry, and the buttons. Each window adds its list and its actions.
class QuantityForm : public QuillonForm, public EmployeeChooserClient {
    Q_OBJECT
public:
    void GHEnter();
    void ADRFClick();
    void employeeChosen(const ChosenEmployee& chosen) override;

    virtual void GHSClick() = 0;
    virtual void GXHEnter() = 0;
    virtual void SLEnter() = 0;
    virtual void SCClick() = 0;
    virtual void BCClick() = 0;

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
    QTableWidget* StringGrid1 = nullptr;  // made by the window

protected:
    struct Kind {
        const char* objectName;  // "Fslrf"
        QString layoutKey;       // both modes of a window keep one layout row
        QString title, reworkTitle;
        QString reworkMode;             // the context mode that means rework ("FGRF")
        QString processPattern;         // what GXH takes
        bool workerUnknownSelects;      // Enter on an unknown worker selects GH
        bool orderNeedsStyle;           // Enter in DDH moves on only once KH has a text
        bool rememberedDateUnlessZero;  // the remembered date applies unless CaptureDateMode '0'
    };
    QuantityForm(const WindowContext& context, const Kind& kind);

    // Call once StringGrid1 exists: the keys, the order choice and the field links.
    void wire();
    // The entry row: style, order and process with their captions.
    QHBoxLayout* entryRow(const QString& styleCaption);
    // Shows the window's common state: the date, the orders, the price levels, ADRF.
    void showFields();
    void restoreFields(const db::LayoutRow& row);
    void storeFields(db::LayoutRow& row);
    bool eventFilter(QObject* watched, QEvent* event) override;

    void setQuantityEnabled(bool on);
    void focusNextEntry();

    WindowContext context_;
    bool rework_ = false;
    OrderChoice* orders_ = nullptr;

private:
    Kind kind_;
};

}  // namespace quillon
