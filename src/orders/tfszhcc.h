#pragma once

#include "orders/layform.h"

namespace quillon {

// "删最后床次": removes an order's last lay with its bundles while none of it was captured or
// sent out.
class TFszhcc : public LayForm {
    Q_OBJECT
public:
    explicit TFszhcc(const WindowContext& context);

    void QDClick() override;

    QLineEdit* CC = nullptr;

protected:
    void fillOrder(const std::optional<orderlists::OrderRef>& ref) override;
};

}  // namespace quillon
