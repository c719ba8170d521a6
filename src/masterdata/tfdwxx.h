#pragma once

#include <QList>
#include <QStringList>
#include <functional>

#include "masterdata/partnerunits.h"
#include "masterdata/unitgrid.h"
#include "masterdata/unitopener.h"
#include "printing/printdispatch.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillon {

class TXPButton;

// "单位信息": the partner units one group at a time, with the category tree, the path, a
// search over every group, and the editor for adding, copying, modifying and classifying.
class TFdwxx : public UnitBrowser, public UnitMoveSource, public PrintSource {
    Q_OBJECT
public:
    explicit TFdwxx(const WindowContext& context);

    // UnitOpener
    void LoadBtypeGroup() override;
    // UnitMoveSource
    QStringList checkedUnitCodes() const override;
    // PrintSource: the rows as shown, answering 行号, 单位0…单位9, 拼音码 (list columns 0-11),
    // 列名1…列名11 and 列1…列11 (the shown columns in their order) and 分类路径.
    QString printOwner() const override { return QStringLiteral("TFdwxx"); }
    QString printCaption() const override { return QStringLiteral("单位信息"); }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;

    // Moves a row to another place, as a drag does.
    void moveRow(int from, int to);
    // Makes the row with the code current (and runs the row-selection step); false if none.
    bool selectCode(const QString& code);

    void StringGrid1Click();
    void BuildCategoryTree();
    void TreeView1Click();
    void enterCategory();
    void goUp() override;
    void CXClick();
    void FKClick();
    void ZJClick() { openEditor(QStringLiteral("DWXX_XZ")); }
    void FZZJClick() { openEditor(QStringLiteral("DWXX_XZ__")); }
    void XGClick();
    void FLClick();
    void SCClick();
    void BCPXClick();
    void XXBQClick();
    void DYClick();

    TXPButton* XXBQ = nullptr;
    TXPButton* BCPX = nullptr;
    QSplitter* Left_Panel = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    TXPButton* ZJ = nullptr;
    TXPButton* FZZJ = nullptr;
    TXPButton* XG = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* FL = nullptr;
    TXPButton* DY = nullptr;

    static constexpr int kMoveMarkColumn = 12;

protected:
    void showEvent(QShowEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    void fill(const QList<PartnerUnit>& list) override;
    void openEditor(const QString& mode);
    void setSearching(bool on);

    QList<QStringList> printRows_;  // list columns 0-11 of each row, in the order shown
    QList<int> printColumns_;       // the shown columns among 1-11
    QString templateSettings_;
};

}  // namespace quillon
