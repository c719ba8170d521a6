#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "masterdata/employees.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QLabel;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillon {

class TXPButton;
class TFzyxxSL;

struct ChosenEmployee {
    QString number, name, department;
};

// What a window that opens the employee chooser implements; the chooser calls it on 确认(D).
class EmployeeChooserClient {
public:
    virtual ~EmployeeChooserClient() = default;
    // Single modes: write 工号 first (it empties 姓名 and 部门), then 姓名, 部门; move the focus.
    virtual void employeeChosen(const ChosenEmployee&) {}
    // List modes: fill the list of numbers, then run "职员查菲".
    virtual void employeesChosen(const QStringList&) {}
};

// How the chooser answers an opener's mode.
enum class ChooserKind { None, Single, List };
ChooserKind chooserKindOf(const QString& mode);
// Only the piece-work daily report may choose whole departments.
bool chooserOffersDepartments(const QString& mode);

// Sets BillMode to the mode and shows the chooser modally for the opener (created at first
// use, kept hidden afterwards, destroyed before the application object).
void ShowEmployeeChooser(const QString& mode, EmployeeChooserClient& opener);
// The chooser if it was created; for tests and the shutdown.
TFzyxxSL* employeeChooser();
void destroyEmployeeChooser();

// A click on a department's check box: the node's state goes down to every descendant; a
// checked node checks its ancestors; an unchecked one unchecks each parent that has no
// checked child left.
void propagateCheck(QTreeWidgetItem* item);

// "选择职员": picks one employee, several, or whole departments for its opener.
class TFzyxxSL : public QuillonForm {
    Q_OBJECT
public:
    explicit TFzyxxSL(const WindowContext& context);

    // Shows the chooser modally for the opener under the mode; the opener is held only until
    // the chooser closes.
    void choose(const QString& mode, EmployeeChooserClient& opener);

    bool departmentMode() const { return departmentMode_; }
    void setDepartmentMode(bool on);
    // The data rows selected, top to bottom (the footer never counts).
    QList<int> selectedRows() const;
    int employeeCount() const { return int(rows_.size()); }

    void TreeView1Click();
    void QDClick();
    void QXClick();
    void BMClick() { setDepartmentMode(!departmentMode_); }
    void XZClick();

    QTreeWidget* TreeView1 = nullptr;
    QSplitter* Left_Panel = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;
    TXPButton* QX = nullptr;
    TXPButton* BM = nullptr;
    TXPButton* XZ = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    void fill(const QList<Employee>& rows);
    ChosenEmployee rowChoice(int row) const;
    // A step through the window\'s runner; false when it failed (the user was told).
    bool guarded(const std::function<void(db::Connection&)>& action);

    WindowContext context_;
    QList<Employee> rows_;
    QString mode_;
    EmployeeChooserClient* opener_ = nullptr;
    bool departmentMode_ = false;
    bool propagating_ = false;
    int treeWidth_ = 0;  // the tree's width in employee mode
};

}  // namespace quillon
