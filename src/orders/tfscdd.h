#pragma once

#include "orders/layform.h"

namespace quillon {

// "删除订单": one order with its detail, lays, bills and tables, after the questions.
class TFscdd : public LayForm {
    Q_OBJECT
public:
    explicit TFscdd(const WindowContext& context);

    void QDClick() override;

    QLineEdit* CC = nullptr;

protected:
    void fillOrder(const std::optional<orderlists::OrderRef>& ref) override;
    // Lists the style's orders on its last one; the lays wait for an order to be chosen.
    void styleChosen() override;
};

}  // namespace quillon
