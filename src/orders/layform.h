#pragma once

#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quillon {

// The order and style fields the two lay corrections share, filled by the system's choice of
// style first or order first. A derived window fills its lay fields when an order is chosen.
class LayForm : public QuillonForm {
    Q_OBJECT
public:
    LayForm(const QString& title, const char* name, const WindowContext& context);

    // The fields as on show.
    void rebuild();
    // The order of the drop-down's entry (its OrderPart).
    QString order() const;
    virtual void QDClick() = 0;

    QComboBox* DDH = nullptr;
    QComboBox* KH = nullptr;
    QLineEdit* ZCC = nullptr;
    QPushButton* QD = nullptr;
    QPushButton* TC = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    // Fills the lay fields of the order shown; errors are prompted by the caller.
    virtual void fillOrder() = 0;
    bool styleFirst() const;
    void prompt(const QString& text);

    WindowContext context_;

private:
    void orderChosen();
    void styleChosen();
    // Lists the style's orders (decorated with their lays where the system shows them) and
    // selects `number`.
    void listOrdersOfStyle(const QString& style, const QString& number);

    bool filling_ = false;
};

}  // namespace quillon
