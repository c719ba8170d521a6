#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

#include "masterdata/employees.h"
#include "masterdata/tfzyxxxz.h"
#include "printing/printdispatch.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCheckBox;
class QLabel;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace quillon {

class TXPButton;

// "职员信息": the department tree beside the current and the departed employees, with add,
// modify, leave, rehire, delete, import from a workbook, print and export. The rules live in
// Employees; the window shows what they return.
class TFzyxx : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    explicit TFzyxx(const WindowContext& context);

    // The departed list is shown (Tab2).
    bool departedMode() const;
    // The selected department's DEPT_NO; nullopt for the root.
    std::optional<int> selectedDepartment() const;
    QString selectedNodeText() const;
    // Reads the list of the selected node again (the tree click).
    void TreeView1Click();

    void XZClick();
    void XGClick();
    void LZClick();
    void CXPYClick();
    void SC1Click();
    void ExcelDYClick();
    void DYClick();
    void BitBtn10Click();

    // What "打印(P)" hands the report: 行号, 工号, 姓名, 部门, 职务 of each marked row.
    const QList<QStringList>& printBuffer() const { return printRows_; }

    QString printOwner() const override { return QStringLiteral("TFzyxx"); }
    QString printCaption() const override { return QStringLiteral("职员信息"); }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;
    void exportExcel(const QString&) override { BitBtn10Click(); }

    QLabel* BT = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QSplitter* Left_Panel = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    QTableWidget* StringGrid3 = nullptr;
    QCheckBox* CXC = nullptr;
    TXPButton* XZ = nullptr;
    TXPButton* XG = nullptr;
    TXPButton* LZ = nullptr;
    TXPButton* ExcelDY = nullptr;
    TXPButton* CXPY = nullptr;
    TXPButton* SC1 = nullptr;
    TXPButton* DY = nullptr;
    TXPButton* TC = nullptr;
    TXPButton* BitBtn10 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    void tabShown();
    void fillGrid(QTableWidget* grid, const QList<Employee>& rows, bool departed);
    // The employee of a list's current row; nullopt for the empty row.
    std::optional<Employee> currentOf(QTableWidget* grid, const QList<Employee>& rows) const;
    void markAll(bool on);
    void placeCXC();
    void openEditor(const EmployeeEditorRequest& request);
    // A step through the window\'s runner; false when it failed (the user was told).
    bool guarded(const std::function<void(db::Connection&)>& action);
    Progress progress() const;

    WindowContext context_;
    QList<Employee> current_;
    QList<Employee> departed_;
    QList<QStringList> printRows_;  // StringGrid4
    QString templateSettings_;
    bool locked_ = false;  // table AB
};

// The export's title line and the workbook name it proposes.
QString employeeExportName(const QString& nodeText);

}  // namespace quillon
