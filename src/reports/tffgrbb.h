#pragma once

#include "reports/pieceworkform.h"

namespace quillon {

// "返工日报表": the rework of the chosen employees per order, process (shown positive) and
// level, priced with the rework surcharge. Prints under "FGRBB".
class TFfgrbb : public PieceWorkForm {
    Q_OBJECT
public:
    explicit TFfgrbb(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("FGRBB");

protected:
    void prepare(CapturedWorkRequest& request) override;
    QList<LineKey> sortKeys() const override;
};

}  // namespace quillon
