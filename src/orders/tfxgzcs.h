#pragma once

#include "orders/layform.h"

namespace quillon {

// "修改扎裁数": changes one bundle's piece count and, with it, the quantity of its captured
// tickets.
class TFxgzcs : public LayForm {
    Q_OBJECT
public:
    explicit TFxgzcs(const WindowContext& context);

    void QDClick() override;

    QComboBox* CC = nullptr;  // the order's lays
    QComboBox* ZH = nullptr;  // the lay's bundles
    QLineEdit* CS = nullptr;  // the bundle's count

protected:
    void fillOrder(const std::optional<orderlists::OrderRef>& ref) override;

private:
    void layChosen();
    void bundleChosen();

    bool fillingLays_ = false;
};

}  // namespace quillon
