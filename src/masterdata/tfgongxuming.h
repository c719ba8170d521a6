#pragma once

#include <QStringList>

#include "masterdata/processcopy.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QTableWidget;

namespace quillon {

class TXPButton;

// "选择工序名称": the process-name dictionary. A chosen name goes into the editor's current
// row; rows can be dragged into another order, which "保存排序(P)" stores.
class TFgongxuming : public QuillonForm {
    Q_OBJECT
public:
    TFgongxuming(const WindowContext& context, StyleEditorAccess& editor,
                 QWidget* parent = nullptr);

    // Reads the dictionary again.
    void fill();
    // The names in the grid's order.
    QStringList names() const;
    // Moves a row as a drag does and numbers the rows 1..n again.
    void moveRow(int from, int to);

    void XZClick();
    void ZJClick();
    void SCClick();
    void BCPXClick();

    QTableWidget* StringGrid1 = nullptr;
    TXPButton* XZ = nullptr;
    TXPButton* ZJ = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* BCPX = nullptr;
    TXPButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setNames(const QStringList& names);

    WindowContext context_;
    StyleEditorAccess& editor_;
    int dragFrom_ = -1;
};

}  // namespace quillon
