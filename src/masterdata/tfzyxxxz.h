#pragma once

#include <functional>

#include "masterdata/employees.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QAction;

namespace quillon {

class TXPButton;

// What the editor is opened for: a new employee below a default department, or one employee.
struct EmployeeEditorRequest {
    bool modify = false;
    QString department;  // add: the department name proposed
    Employee employee;   // modify: the employee as the opener's list shows it
};

// "职员新增" / "职员修改": one employee, and the list of job titles. After every save attempt
// it calls `reload` so the opener shows the lists again; the rules live in Employees.
class TFzyxxxz : public QuillonForm {
    Q_OBJECT
public:
    TFzyxxxz(const WindowContext& context, const EmployeeEditorRequest& request,
             std::function<void()> reload, QWidget* parent = nullptr);

    void QDClick();
    void N1Click();  // 添加职务
    void N2Click();  // 删除职务

    QLabel* BT = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;

private:
    void loadLists();
    void loadJobs();
    void numberChanged();
    bool guarded(const std::function<void()>& action);

    WindowContext context_;
    bool typed_ = false;  // a number or name typed and not yet saved
    EmployeeEditorRequest request_;
    std::function<void()> reload_;
};

}  // namespace quillon
