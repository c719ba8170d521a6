#pragma once

#include <functional>

#include "orders/orderbrowser.h"
#include "printing/printdispatch.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSplitter;
class QTableWidget;

namespace quillon {

class TFPrint;
class TXPButton;

// "浏览订单": styles and orders by period, the order's and the style's headers, the lays of the
// order (all together, or one as a matrix or a list) beside the order's detail, four prints and
// their workbooks. Reads only; its own writes are its two layout rows.
class TFlldd : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    explicit TFlldd(const WindowContext& context);

    void ComboBox1Change();
    void ListBox1Click();
    void ListBox2Click();
    void ListBox3Click();
    void Edit1Change();
    void Edit2Change();
    // Selects the order (or style) entry whose order part is `text` and runs its click.
    bool chooseOrder(const QString& order);
    bool chooseStyle(const QString& style);
    bool chooseLay(int lay);  // 0: "全部..."

    void DYDDClick();
    void DYSCClick();
    void DDSCClick();
    void DYCDClick();
    void BitBtn10Click();

    // How the print dialog is run; tests replace the modal run.
    using DialogRunner = std::function<void(TFPrint&)>;
    static void setDialogRunner(DialogRunner runner);

    QString printOwner() const override { return QStringLiteral("TFlldd"); }
    QString printCaption() const override { return windowTitle(); }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;
    void exportExcel(const QString& printCode) override;

    // What the last print started with (tests, the export).
    const browser::PrintSnapshot& snapshot() const { return snapshot_; }
    const browser::TextGrid& shownGrid1() const { return grid1_; }
    const browser::TextGrid& shownGrid2() const { return grid2_; }
    const browser::LayView& layView() const { return lay_; }
    bool laySelected() const { return laySelected_; }

    QComboBox* ComboBox1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QListWidget *ListBox1 = nullptr, *ListBox2 = nullptr, *ListBox3 = nullptr, *SC_List = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;
    QGroupBox *GroupBox4 = nullptr, *GroupBox5 = nullptr;
    QLineEdit *KH = nullptr, *KH_KS = nullptr, *KH_ZYBH = nullptr, *KH_CF = nullptr;
    QLineEdit *KH_CCDJ = nullptr, *KH_BZ = nullptr, *KH_BuZhong = nullptr, *KH_KHRQ = nullptr;
    QLineEdit *KH_XGRQ = nullptr, *KH_SCSL = nullptr;
    QLineEdit *DDH = nullptr, *DD_SDRQ = nullptr, *DD_KHMC = nullptr, *DD_KHKH = nullptr;
    QLineEdit *DD_LDRQ = nullptr, *DD_DDS = nullptr, *DD_CHRQ = nullptr, *DD_WCRQ = nullptr;
    QLineEdit *DD_SCZB = nullptr, *DD_DDTM = nullptr, *DD_SCZQ = nullptr, *DD_BZ = nullptr;
    QLineEdit *DD_CPDJ = nullptr, *DD_KS = nullptr, *DD_ZYBH = nullptr, *DD_BuZhong = nullptr;
    QLineEdit *CCRQ = nullptr, *CCZB = nullptr, *ZCC = nullptr, *ZY = nullptr, *ZDGH = nullptr;
    QLabel* CZYL = nullptr;
    QTableWidget *StringGrid1 = nullptr, *StringGrid2 = nullptr, *StringGrid3 = nullptr;
    QTableWidget *StringGrid4 = nullptr, *StringGrid5 = nullptr, *DDH_Grid = nullptr;
    TXPButton *DYDD = nullptr, *DYSC = nullptr, *DDSC = nullptr, *DYCD = nullptr;
    TXPButton *TC = nullptr, *BitBtn10 = nullptr;
    QSplitter* Left_Panel = nullptr;
    QMenu *SG_PopupMenu = nullptr, *SG_PopupMenu2 = nullptr;

protected:
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildMenus();
    bool styleFirst() const;
    bool detailKept() const;
    QHash<QString, QString> fieldTexts() const;
    void setButtons(bool dd, bool sc, bool ddsc, bool cd);
    void showStyle(const QString& style);
    void showOrderLays(const QString& order);
    void render(QTableWidget* table, const browser::TextGrid& grid);
    void renderAll();
    void openPrint(const QString& code);
    void fail(const QString& message);
    void setListColumn(int n, int width);

    WindowContext context_;
    browser::TextGrid grid1_, grid2_, grid3_;
    browser::LayView lay_;
    browser::PrintSnapshot snapshot_;
    QString czylOrder_;  // the order whose lay gave CZYL its operator
    bool allLaysShown_ = false;
    bool laySelected_ = false;
    bool shown_ = false;
    int filterIndex_ = 0;
    int dyeWidth_ = 40;
    QList<int> listWidths_;
};

}  // namespace quillon
