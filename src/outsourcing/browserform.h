#pragma once

#include "outsourcing/batches.h"
#include "outsourcing/tfxgcpsl.h"
#include "printing/printdispatch.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSplitter;
class QTableWidget;

namespace quillon {

class TXPButton;

// "浏览外发" and "浏览收货": the records of one direction by order, process and batch, with the
// bundle grid, the colour × size cross table and the batch operations. The two differ in the
// direction, the entry window they open, the 查片数量 column and its dialog, and the print code.
class BrowserForm : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    BrowserForm(const WindowContext& context, Direction direction);

    Direction direction() const { return direction_; }
    QString title() const;
    QString printCode() const;
    // What is shown, as loaded.
    const ShownView& shown() const { return shown_; }
    // A copy of the view for the inspected-quantity dialog.
    InspectedSheet inspectedSheet() const;
    // Loads the selected batch-list entry's view again (no merge is completed).
    void reloadEntry();

    // Step by step as the user goes: the order list, an order, a process, a batch-list entry.
    void fillOrders();
    void ListBox1Click();
    void ListBox2Click();
    void ListBox3Click();
    void Edit1Change();

    void CPWFClick();
    void XGCPSLClick();
    void XDPCClick();
    void FPCClick();
    void HBPCClick();
    void SCClick();
    void DYClick();
    void StringGrid2Click();

    QString printOwner() const override;
    QString printCaption() const override { return title(); }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;

    QLabel* BT = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QListWidget* ListBox3 = nullptr;
    QLineEdit* DDH = nullptr;
    QLineEdit* KH = nullptr;
    QLineEdit* GXH = nullptr;
    QLineEdit* PCBH = nullptr;
    QLineEdit* CC = nullptr;
    QLineEdit* DW = nullptr;
    QGroupBox* GroupBox1 = nullptr;  // "扎号明细"
    QGroupBox* GroupBox2 = nullptr;  // "外发合计"
    QTableWidget* StringGrid1 = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    QSplitter* Left_Panel = nullptr;
    QSplitter* Left_Panel2 = nullptr;
    TXPButton* CPWF = nullptr;
    TXPButton* HBPC = nullptr;
    TXPButton* FPC = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* XDPC = nullptr;
    TXPButton* XGCPSL = nullptr;  // receiving only
    TXPButton* DY = nullptr;
    TXPButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool out() const { return direction_ == Direction::Out; }
    QString selectedOrder() const;
    int process() const { return GXH->text().toInt(); }
    void clearView();
    void showView();
    void setBatchButtons(bool batchShown);
    void loadEntry(const QString& entry);
    // Runs a batch operation; on success the batch list is rebuilt.
    bool operate(const std::function<void(BatchBrowsing&)>& operation);
    void completeMerge(const QString& clicked);

    WindowContext context_;
    Direction direction_;
    ShownView shown_;
    int printRows_ = 0;
};

}  // namespace quillon
