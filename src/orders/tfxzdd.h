#pragma once

#include <functional>

#include "orders/ordermatrix.h"
#include "orders/orderstore.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTableWidget;

namespace quillon {

namespace kit {
class EntryGrid;
}

class NameListBox;

// "新增订单" / "修改订单": an order's header, its colour × size matrix when orders keep a
// detail, and the save. The mode (XZDD or XGDD) is fixed when the window opens.
class TFxzdd : public QuillonForm {
    Q_OBJECT
public:
    explicit TFxzdd(const WindowContext& context);

    bool modifyMode() const;
    bool matrixShown() const;
    const OrderMatrix& matrix() const { return matrix_; }
    // The matrix written again from its model (after a change of the model).
    void renderMatrix();

    void BCClick();  // 保存(S) / 下一步(S)
    void colourAdd();
    void colourInsert();
    void colourDelete();
    void sizeAdd();
    void sizeInsert();
    void sizeDelete();
    void customerClick();
    // Loads the order chosen in DDH_XG (modify mode).
    void loadChosenOrder();
    void copyMatrix();
    void pasteMatrix(const QString& text);
    void clearSelection();

    QLabel* BT = nullptr;
    QLineEdit *DDH = nullptr, *ZYBH = nullptr, *KHKH = nullptr, *KHMC = nullptr, *BZ = nullptr;
    QLineEdit *DDS = nullptr, *KS = nullptr, *BeiZhu = nullptr, *CPDJ = nullptr, *SCZQ = nullptr;
    QLineEdit *DDTM = nullptr, *DDTM_XG = nullptr, *Edit1 = nullptr, *Edit2 = nullptr;
    QComboBox *KH = nullptr, *SCZB = nullptr, *DDH_XG = nullptr;
    QDateEdit *SDRQ = nullptr, *LDRQ = nullptr, *WCRQ = nullptr, *CHRQ = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QPushButton* KHMCButton = nullptr;
    QGroupBox* Group1 = nullptr;
    QGroupBox* ColourGroup = nullptr;
    QGroupBox* SizeGroup = nullptr;
    NameListBox* ColourList = nullptr;
    NameListBox* SizeList = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;  // 回车向左
    QRadioButton* RadioButton2 = nullptr;  // 回车向右
    QLabel* RangeHint = nullptr;
    QPushButton* BC = nullptr;
    QPushButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepare();
    OrderFields fields() const;
    void showFields(const StoredOrder& order);
    // Recomputes the totals; false (after the message) when a cell holds no whole number.
    bool totals();
    // A typed value, once its editor has closed; false (after the message) when refused.
    bool cellEdited(int row, int col, const QString& text);
    void afterColourOrSize(int row, int col, QWidget* focus);
    void refuse(const OrderRefusal& r);
    void saveNew();
    void saveModify();
    bool guarded(const std::function<void()>& action);
    // A write of the order through the runner; a refusal is told as guarded() tells it.
    bool runSave(const std::function<void(OrderStore& store)>& write);
    void fillOrderChooser();

    WindowContext context_;
    OrderMatrix matrix_;
    bool rendering_ = false;
    bool typed_ = false;  // input since the window opened or an order was loaded
    bool prepared_ = false;
    kit::EntryGrid* entry_ = nullptr;  // the grid's typing
};

}  // namespace quillon
