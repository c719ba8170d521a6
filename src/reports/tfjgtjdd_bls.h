#pragma once

#include "reports/reportform.h"

namespace quillon {

// "件工统计订单_Balsam": one line per employee and order, all processes and levels added,
// grouped by order with a subtotal of 扎数 after every run of one employee. Prints with the
// templates of "JGRBB".
class TFjgtjdd_bls : public ReportForm {
    Q_OBJECT
public:
    explicit TFjgtjdd_bls(const WindowContext& context);

    void exportExcel(const QString& printCode) override;

protected:
    void prepare(CapturedWorkRequest& request) override;
    ReportTable tableOf(QList<CapturedLine> lines) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace quillon
