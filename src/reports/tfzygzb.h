#pragma once

#include "printing/printdispatch.h"
#include "reports/wagegrid.h"
#include "reports/wagesheets.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace quillon::xlsx {
class WorkbookWriter;
}

namespace quillon {

namespace kit {
class EntryGrid;
}

class TXPButton;

// "职员工资表": the wage sheets in a list, the chosen sheet in a grid with department
// subtotals and a total row, typed amounts saved back, piece and time wages computed for a
// period. Prints under "ZYGZB".
class TFzygzb : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    explicit TFzygzb(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("ZYGZB");
    enum class BoxMode { Closed, Add, Rename, Compute };

    // Sheet list.
    void GZ_TJClick() { openBox(BoxMode::Add); }
    void GZ_XGClick();
    void GZ_SCClick();
    void GZ_BCPXClick();
    void ListBox1Click();
    void Edit1Change(const QString& text);
    // Sheet box.
    void GXClick() { openBox(BoxMode::Compute); }
    void Group_QDClick();
    void Group_QXClick() { closeBox(); }
    BoxMode boxMode() const { return mode_; }
    // Grid.
    void BCClick();
    void DYClick();
    // "修改列名" on a grid column.
    void N6Click(int column);
    // A typed cell: stored in the table, totals refreshed.
    void setCell(int row, int column, const QString& text);

    QString currentSheet() const;
    void selectSheet(const QString& name);
    const WageTable& table() const { return table_; }
    QStringList headers() const;

    // The print source.
    QString printOwner() const override { return QStringLiteral("TFzygzb"); }
    QString printCaption() const override { return QStringLiteral("职员工资表"); }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;
    void exportExcel(const QString& printCode) override;
    void fillWorkbook(xlsx::WorkbookWriter& book) const;

    QLabel* BT = nullptr;
    QLineEdit* Edit1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    TXPButton* XZ = nullptr;
    TXPButton* GX = nullptr;
    TXPButton* DY = nullptr;
    TXPButton* BC = nullptr;
    TXPButton* TC = nullptr;
    QLineEdit* KSRQ = nullptr;
    QLineEdit* JSRQ = nullptr;
    QComboBox* BM = nullptr;
    QLineEdit* ZY = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QTableWidget* Footer = nullptr;  // the total row, fixed below the grid
    QSplitter* Left_Panel = nullptr;
    QGroupBox* Group = nullptr;
    QLineEdit* Group_GZBM = nullptr;
    QLineEdit* Group_BZ = nullptr;
    QDateEdit* Group_KSRQ = nullptr;
    QDateEdit* Group_JSRQ = nullptr;
    QPushButton* Group_QD = nullptr;
    QPushButton* Group_QX = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    WageSheets sheets();
    void refillList(const QString& select = {});
    void loadSheet();
    void showTable();
    void refreshCells();
    void applyColumnNames();
    void openBox(BoxMode mode);
    void closeBox();
    void placeBox();
    void compute();
    bool guarded(const std::function<void()>& action);

    WindowContext context_;
    WageTable table_;
    QStringList headers_;
    BoxMode mode_ = BoxMode::Closed;
    QDate periodStart_;
    QDate periodEnd_;
    bool filling_ = false;
    bool edited_ = false;  // cells changed since the sheet was loaded or saved
    bool opened_ = false;
    QString templateSettings_;
    kit::EntryGrid* entry_ = nullptr;  // the grid's typing
};

}  // namespace quillon
