#pragma once

#include "reports/reportwindow.h"

class QDateEdit;
class QLabel;

namespace quillon {

// The bill lists over a period (by unit, by order): 开始日期 and 结束日期 under the title,
// printed under the window's own code with `frUserDataset1` walking every grid row (合计
// last), the row variables named by column title and the period and operator variables.
class BillListWindow : public ReportWindow {
    Q_OBJECT
public:
    BillListWindow(const WindowContext& context, Spec spec, const QString& layoutKey);

    QVariant printValue(const QString& name, const report::Records& at) override;

    QLabel* KSRQL = nullptr;
    QDateEdit* KSRQ = nullptr;
    QLabel* JSRQL = nullptr;
    QDateEdit* JSRQ = nullptr;

protected:
    // The line of the grid's current row; nullptr on the 合计 row or none.
    const ReportRow* currentLine() const;
    report::DataSets printCounts(const ReportTable& printing) const override;
    int placeTop(int width) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
    // Where the period starts on its line.
    int periodLeft_ = 8;
};

}  // namespace quillon
