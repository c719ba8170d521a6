#pragma once

#include <QList>
#include <QPair>

#include "capture/tickets.h"
#include "capture/ticketsstore.h"
#include "printing/printdispatch.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QComboBox;
class QTableWidget;

namespace quillon {

class TLineEdit;
class TXPButton;

// "打印菲票": choose an order and its lays, a process range and (for one lay) a bundle range,
// and print the bundle tickets under the code "YF" with itself as the print source. The lays
// printed are marked once the pages are laid out.
class TFdyfp : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    explicit TFdyfp(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("YF");
    static inline const QString kTitle = QStringLiteral("打印菲票");

    void DDHChange();
    void KHChange();
    void ResetTicketRanges();
    void CheckBox1Click(bool checked);
    void CheckBox2Click(bool checked);
    // Validates the choice and opens the print dialog; false when a check refused it.
    bool DYClick();
    // The checks of "打印(P)" in their order, each refusal shown (and its field corrected);
    // true when all passed and the choice is kept for the print.
    bool checkChoice();

    QList<int> checkedLays() const;
    // Ticks or unticks lay n (from 1) as a click in its check box does.
    void setLayChecked(int lay, bool on);
    // The choice as the fields hold it now.
    TicketChoice choice() const;
    // What the last print or preview built.
    const TicketRows& ticketRows() const { return rows_; }

    // The print source.
    QString printOwner() const override { return QStringLiteral("TFdyfp"); }
    QString printCaption() const override { return kTitle; }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;
    void printLaidOut(const QString& printCode, PrintAction action) override;

    QComboBox* DDH = nullptr;
    QComboBox* KH = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    TLineEdit* QSGX = nullptr;
    TLineEdit* ZZGX = nullptr;
    TLineEdit* QSZH = nullptr;
    TLineEdit* ZZZH = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    TXPButton* DY = nullptr;
    TXPButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    void FormShow();
    void fillLays(const QList<TicketLay>& lays);
    void clearLays();
    void setOrderItems(db::Connection& conn, const QStringList& orders, const QString& select);
    // The first and last process of the style under `filter` into QSGX and ZZGX.
    void showProcessRange(ProcessFilter filter);
    void StringGrid1Click();
    void setProgress(int value, int max);

    WindowContext context_;
    bool styleFirst_ = false;
    bool showOrderLays_ = false;
    bool shown_ = false;
    bool filling_ = false;                        // the form itself changes the lay grid
    QList<QPair<QString, QString>> orderStyles_;  // order first: every order with its style
    TicketChoice printing_;                       // the choice that passed the checks
    TicketRange range_;
    TicketRows rows_;
    QString settings_;
};

}  // namespace quillon
