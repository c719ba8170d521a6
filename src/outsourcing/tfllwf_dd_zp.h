#pragma once

#include <QDate>
#include <functional>

#include "outsourcing/billlist.h"
#include "outsourcing/billviews.h"

class QLineEdit;

namespace quillon {

// A partner unit and the period its bills are browsed over.
struct UnitPeriod {
    QString code;
    QString name;
    QDate start;
    QDate end;
};

// "浏览外发_订单": the bills of one unit in the period by date and order, beside what each
// order has cut, sent and left unsent; adjacent bills of one order form a run whose 已发合计 is
// shown once. Opens a bill's bundles, the order's unsent bundles or the run's. Prints under
// "LLWF_DD_ZP".
class TFllwf_dd_zp : public BillListWindow {
    Q_OBJECT
public:
    // `openerChanged` reloads the window that opened this one after a bill changed.
    TFllwf_dd_zp(const WindowContext& context, UnitPeriod unit,
                 std::function<void()> openerChanged = {});

    static inline const QString kPrintCode = QStringLiteral("LLWF_DD_ZP");

    // Rebuilds the list; also told by the windows it opens after a bill changed.
    void ShuaXin();
    void YFMXClick();  // 已发明细: the bill's bundles
    void WFMXClick();  // 未发明细: the order's unsent bundles
    void YFHJClick();  // 已发合计: the bundles of the run from the selected row on
    const QList<UnitBillRow>& bills() const { return bills_; }
    // The bill numbers of row `row` and the rows after it in its run.
    QStringList runFrom(int row) const;
    QVariant printValue(const QString& name, const report::Records& at) override;

    QLineEdit* DW = nullptr;
    TXPButton* YFMX = nullptr;
    TXPButton* WFMX = nullptr;
    TXPButton* YFHJ = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    int placeTop(int width) override;
    void restoreValues(const db::LayoutRow& row) override;

private:
    int selectedBill() const;
    void changed();

    UnitPeriod unit_;
    std::function<void()> openerChanged_;
    QList<UnitBillRow> bills_;  // as listed
};

}  // namespace quillon
