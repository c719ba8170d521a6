#pragma once

#include <functional>

#include "outsourcing/billsheet.h"
#include "outsourcing/billviews.h"

class QLineEdit;

namespace quillon {

// A bill as the lists name it: its unit (code and name), order, style and number.
struct BillRef {
    QString unit;
    QString unitName;
    QString order;
    QString style;
    QString number;
};

// "浏览外发_未发" and "浏览外发_合计": the bundles of one order that are on no bill, or on the
// given bills, with their colour × size table. Prints under "LLWF_WF_ZP" or "LLWF_HJ_ZP".
class TFllwf_wf_zp : public BillSheetForm {
    Q_OBJECT
public:
    TFllwf_wf_zp(const WindowContext& context, const QString& order, const QString& style,
                 BundleFilter filter);

    QString printCode() const override;
    QString printOwner() const override { return QStringLiteral("TFllwf_wf_zp"); }

    QLineEdit* DDH = nullptr;
    QLineEdit* KH = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    QVariant headingValue(const QString& name) const override;

private:
    BundleFilter filter_;
};

// "浏览外发_明细": the bundles of one bill, where it is printed again, modified and deleted.
// Prints under "WFD_MX_ZP".
class TFllwf_mx_zp : public BillSheetForm {
    Q_OBJECT
public:
    // `openersChanged` reloads the lists that lead here after the bill changed.
    TFllwf_mx_zp(const WindowContext& context, BillRef bill,
                 std::function<void()> openersChanged = {});

    QString printCode() const override { return QStringLiteral("WFD_MX_ZP"); }
    QString printOwner() const override { return QStringLiteral("TFllwf_mx_zp"); }

    // Reloads the bill's bundles.
    void Shaixin();
    void XGClick();  // 修改(X): the bill form on this bill
    void SCClick();  // 删除(S)

    QLineEdit* DW = nullptr;
    QLineEdit* DDH = nullptr;
    QLineEdit* KH = nullptr;
    QLineEdit* DJBH = nullptr;
    TXPButton* XG = nullptr;
    TXPButton* SC = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    QVariant headingValue(const QString& name) const override;

private:
    BillRef bill_;
    std::function<void()> openersChanged_;
};

}  // namespace quillon
