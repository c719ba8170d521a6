#pragma once

#include "capture/deduction.h"
#include "capture/deductionlist.h"
#include "capture/quantityform.h"

namespace quillon {

// "数量扣菲" / "返工扣菲": takes back work captured by quantity for one worker, day, process and
// price level; lists it, and keeps it taken or gives the amounts back when the window closes.
class TFslkf : public QuantityForm {
    Q_OBJECT
public:
    explicit TFslkf(const WindowContext& context);

    void GHSClick() override;
    void GXHEnter() override;
    void SLEnter() override;
    void SCClick() override;
    void BCClick() override;

    void done(int result) override;

    const QList<CapturedRow>& deductions() const { return list_.rows(); }

protected:
    void showEvent(QShowEvent* e) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    DeductionList::Undo undo() const;

    DeductionList list_;
};

}  // namespace quillon
