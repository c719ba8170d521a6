#pragma once

#include <QList>
#include <functional>
#include <optional>

#include "masterdata/departments.h"
#include "masterdata/tfbmsztj.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QLabel;
class QTreeWidget;

namespace quillon {

class TXPButton;

// "部门设置": the department tree with add beside, add below, rename, move and delete.
// Everything it needs comes from its context; the rules live in Departments.
class TFbmsz : public QuillonForm {
    Q_OBJECT
public:
    explicit TFbmsz(const WindowContext& context);

    // The selected department's DEPT_NO; nullopt for the root.
    std::optional<int> selectedDepartment() const;
    // Reads the departments again and selects the root.
    void rebuildTree();

    void CJTJBMClick() { openNameDialog(TFbmsztj::Action::AddBeside); }
    void CJXJBMClick() { openNameDialog(TFbmsztj::Action::AddBelow); }
    void XGClick();
    void UpClick() { move(true); }
    void DownClick() { move(false); }
    void SCClick();

    QLabel* BT = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    TXPButton* CJTJBM = nullptr;
    TXPButton* CJXJBM = nullptr;
    TXPButton* XG = nullptr;
    TXPButton* Up = nullptr;
    TXPButton* Down = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void openNameDialog(TFbmsztj::Action action);
    void move(bool up);
    void selectionChanged();
    // Runs an action; a database error is shown and the window goes on.
    // A step through the window\'s runner (a failure is shown and logged).
    void guarded(const std::function<void(db::Connection&)>& action);
    // Shows a refusal; true when there was one.
    bool refused(const DepartmentResult& r);

    WindowContext context_;
    QList<Department> rows_;  // as last read, for the test of sub-departments
};

}  // namespace quillon
