#pragma once

#include "outsourcing/billlist.h"

class QTimer;

namespace quillon {

class CollectorBillExchange;

// "浏览外发_单位": the bills of the period summed per partner unit, by unit code; 厂家明细(O)
// opens the unit's bills by order. Prints under "LLWF_DW_ZP".
class TFllwf_dw_zp : public BillListWindow {
    Q_OBJECT
public:
    explicit TFllwf_dw_zp(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("LLWF_DW_ZP");

    // Rebuilds the list for the period shown.
    void ShuaXin();
    // Opens the bills of the selected unit.
    void CJMXClick();
    // The selected row's unit code and name; empty on the 合计 row.
    QString selectedCode() const;
    QString selectedName() const;

    TXPButton* CJMX = nullptr;
    // The exchange with the hand-held collector: 采集数据(C) fetches its scans into bills,
    // 更新外发厂名 sends it the units' names; TSL tells how it goes.
    TXPButton* CJSJ = nullptr;
    TXPButton* GXWFCM = nullptr;
    QLabel* TSL = nullptr;
    CollectorBillExchange* exchange = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    int placeTop(int width) override;
};

}  // namespace quillon
