#pragma once

#include <QList>

#include "masterdata/stylestore.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QLineEdit;

namespace quillon {

class TXPButton;

// "删除款号": deletes a style that no order uses, with its processes, picture row and size
// ratios. The picture file stays on disk.
class TFsckh : public QuillonForm {
    Q_OBJECT
public:
    explicit TFsckh(const WindowContext& context, QWidget* parent = nullptr);

    // Reads the styles again and chooses the newest.
    void fillList();
    void QDClick();

    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    TXPButton* QD = nullptr;
    TXPButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showOrders();

    WindowContext context_;
};

}  // namespace quillon
