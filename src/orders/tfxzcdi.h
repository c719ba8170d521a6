#pragma once

#include <QHash>

#include "orders/cutsheetform.h"
#include "orders/listcut.h"
#include "printing/printdispatch.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quillon {

namespace kit {
class EntryGrid;
}

class NameListBox;

// "新增裁单二" / "修改裁单二": one lay of an order as rows of colour, size, total and pieces per
// bundle, each row cut into its bundles and a remainder bundle. XZCD2 saves a new lay (BT2
// "新扎": of a new order, "连扎": of an existing one), XGCD2 changes a stored lay. The rows live
// in a ListSheet; the table only shows them.
class TFxzcdi : public CutSheetForm {
    Q_OBJECT
public:
    // Grid columns.
    enum Column { Number, Colour, Size, Dye, Total, PerBundle, Bundles, Remainder, Range };

    explicit TFxzcdi(const WindowContext& context);

    const ListSheet& sheet() const { return sheet_; }

    // A cell as typed (row from 0, a grid column 1-5); the recount follows. False when refused
    // (a number of more than nine digits), with the refusal shown.
    bool typeCell(int row, int column, const QString& text);
    // Double-click in a pick list: the entry into the current row.
    void pick(int column, const QString& name);
    void selectCell(int row, int column);
    void recount();
    void FZYHClick();   // "复制一行(R)"
    void QKYHClick();   // "删除一行(C)"
    void DDSFCClick();  // "订单数分裁"
    void setRemainderOnLast(bool on);
    void orderChanged();
    void styleChanged();
    void loadChosenLay();
    bool BCClick() override;
    // Prints through the common dialog under XZCD2, then saves whatever was done there.
    void DYClick();
    // The checks of print and export, then the summary and the header values; false with the
    // refusal shown.
    bool preparePrint();
    void BitBtn20Click() override;
    // "恢复默认": every column shown again at its default width.
    void restoreColumns();

    QString printOwner() const override { return QStringLiteral("TFxzcdi"); }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;
    const QList<ListPrintLine>& printLayout() const { return layout_; }

    QCheckBox* CheckBox1 = nullptr;
    NameListBox *ListBox1 = nullptr, *ListBox2 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton *FZYH = nullptr, *QKYH = nullptr, *DDSFC = nullptr, *DY = nullptr, *BC = nullptr;
    QPushButton *TC = nullptr, *BitBtn20 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    void prepare() override;
    void clearSheet();
    void fillLists(const QString& order);
    void render();
    void placeLists();
    void tell(const QString& message);
    // No order loaded or no lay chosen: the refusal, else empty.
    QString missingLay() const;
    void resetRows(int count);

    ListSheet sheet_;
    CutSummary summary_;
    QList<ListPrintLine> layout_;
    int curRow_ = 0, curCol_ = Dye;
    bool rendering_ = false;
    bool typed_ = false;               // rows typed since the sheet was last loaded
    bool listsShut_ = false;           // the pick list was shut by Esc until the column changes
    kit::EntryGrid* entry_ = nullptr;  // the grid's typing
};

}  // namespace quillon
