#pragma once

#include <QAbstractItemView>
#include <QHash>

#include "orders/cutgrid.h"
#include "orders/cutsheetform.h"
#include "orders/cuttinglist.h"
#include "orders/namelists.h"
#include "printing/printdispatch.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace quillon {

namespace kit {
class EntryGrid;
}

class FrozenPanes;

// "新增裁单" / "修改裁单": one lay of an order as a colour × size grid, every filled cell a
// bundle. XZCD saves a new lay (BT2 "新扎": of a new order, "连扎": of an existing one), XGCD
// changes a stored lay. The cells live in a CutGrid; the table only shows them.
class TFxzcd : public CutSheetForm {
    Q_OBJECT
public:
    explicit TFxzcd(const WindowContext& context);

    const CutGrid& grid() const { return grid_; }

    void addColour(const QString& colour);
    void addSize(const QString& size);
    void deleteColour();
    void deleteSize();
    // Sets a size cell as typed (digits, clamped to 32768 with the message).
    void typeCell(int col, int row, const QString& text);
    void selectCell(int col, int row);
    void recount();
    void copyColumns();
    // Loads the lay chosen in CC_XG (XGCD).
    void loadChosenLay();
    // Runs the order change (DDH).
    void orderChanged();
    // Runs the style change (KH, style first): the style's orders, the newest one chosen.
    void styleChanged();
    // "清空选中": empties the selected cells (the numbering stays).
    void clearSelection();
    // While a range is dragged: the copy fields give way to a hint and editing is off, until
    // the next key in the grid.
    void setRangeMode(bool on);
    bool rangeMode() const { return rangeMode_; }
    bool BCClick() override;
    // Prints through the common dialog under CCBB_XZCD, then saves whatever was done there.
    void DYClick();
    // Builds the summary and reads the style's and order's values the templates ask for.
    void preparePrint();
    void BitBtn20Click() override;
    CuttingListHead listHead() const override;

    QString printOwner() const override { return QStringLiteral("TFxzcd"); }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;

    // Ctrl+C / Ctrl+V in the grid: the selected range as tab-separated lines; a paste is
    // refused whole with its message.
    void copySelection();
    bool pasteText(const QString& text);

    // The tools of the bottom bar.
    void TJClick();
    void BLClick();
    void FZCCClick();
    // Fills the grid by ratios (the ratio window); false with the refusal shown.
    bool applyRatios(const QStringList& ratios);
    struct CopiedParts {
        bool totalLay = false, group = false, date = false, dyeBatch = false, remark = false;
        bool bundles = false;
    };
    // Takes the ticked parts of a stored lay (the lay copy); the lay's numbers stay the sheet's.
    void takeCopy(const Lay& lay, bool listMade, const CopiedParts& parts);
    db::Connection& connection() const { return context_.db(); }
    QChar layNumberingFlag() const { return layNumbering(); }
    void tell(const QString& message) { showError(message); }

    // The lay the sheet would save, header and bundles.
    Lay currentLay() const;

    QLineEdit *DQZH = nullptr, *Edit1 = nullptr, *chima = nullptr, *C = nullptr, *D = nullptr;
    NameListBox *ListBox1 = nullptr, *ListBox2 = nullptr;
    QPushButton *CRS = nullptr, *CRC = nullptr;
    QSplitter* Left_Panel = nullptr;  // between the pickers and the grid
    QTableWidget* StringGrid1 = nullptr;
    QPushButton *TC = nullptr, *BC = nullptr, *FZ = nullptr, *TJ = nullptr, *DY = nullptr;
    QPushButton *BitBtn20 = nullptr, *BL = nullptr, *FZCC = nullptr;

protected:
    void restoreValues(const db::LayoutRow& row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void storeValues(db::LayoutRow& row) override;

private:
    void prepare() override;
    void clearSheet();
    void render();
    void showError(const QString& message);
    // The colour and size lists for the sheet's mode, order and OrderNeedsDetail.
    void fillLists(bool masters);
    void buildColumnMenu();
    void showColumnMenu(const QPoint& pos);

    CutGrid grid_;
    // Built when a print starts.
    CutSummary summary_;
    int curCol_ = 2, curRow_ = 1;  // the current size column and colour row
    int selCol_ = 0, selRow_ = 0;  // the cell selected last
    bool rendering_ = false;
    bool typed_ = false;  // cells typed since the sheet was last cleared or loaded
    bool refilling_ = false;
    bool rangeMode_ = false;
    QLabel *copyFrom_ = nullptr, *copyTo_ = nullptr;
    QAbstractItemView::EditTriggers
        editTriggers_;  // the order list is being refilled: no order change per entry
    FrozenPanes* panes_ = nullptr;
    QMenu* columnMenu_ = nullptr;
    kit::EntryGrid* entry_ = nullptr;  // the grid's typing
};

}  // namespace quillon
