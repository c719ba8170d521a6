#pragma once

#include <initializer_list>
#include <optional>
#include <utility>

#include "orders/orderlists.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quillon {

// What the drop-downs of a LayForm list.
struct LayFormLists {
    bool withInternal = false;  // the "_" orders and styles too
    bool withLays = true;       // a style's orders with their lays, where the system shows them
};

// The order and style fields the windows on one order's lays share (the lay corrections, the
// deletion), filled by the system's choice of style first or order first. A derived window
// fills its lay fields when an order is chosen.
class LayForm : public QuillonForm {
    Q_OBJECT
public:
    LayForm(const QString& title, const char* name, const WindowContext& context,
            LayFormLists lists = {});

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
    // Fills the lay fields of the order shown, `ref` when it exists; errors are prompted by
    // the caller.
    virtual void fillOrder(const std::optional<orderlists::OrderRef>& ref) = 0;
    // A style chosen: lists its orders on its latest one and fills that.
    virtual void styleChosen();
    bool styleFirst() const;
    void prompt(const QString& text);
    // Lays the window out: order, style, `lays` (床次), total lays, then the `more` rows, the
    // buttons at the foot.
    void placeFields(QWidget* lays, std::initializer_list<std::pair<QString, QWidget*>> more = {});

    WindowContext context_;
    // Set while the drop-downs are filled, so that their changes choose nothing.
    bool filling_ = false;

private:
    void orderChosen();
    // Lists the style's orders and selects `number`.
    void listOrdersOfStyle(const QString& style, const QString& number);

    const LayFormLists lists_;
};

}  // namespace quillon
