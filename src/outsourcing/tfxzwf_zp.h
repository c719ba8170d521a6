#pragma once

#include <QStringList>
#include <functional>
#include <optional>

#include "masterdata/tfdwxxsl.h"
#include "outsourcing/billsheet.h"
#include "outsourcing/billviews.h"
#include "outsourcing/tfllwf_mx_zp.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace quillon {

class OrderChoice;

// "新增外发": one outsourcing bill made from scanned bundles of one order for one partner unit,
// with the bundle list, its colour × size table, the error box, print and save. Opened with a
// bill it modifies that bill's bundles ("修改裁单"); choosing the unit anew makes a new bill
// of the list. Prints under "WFD_XZ_ZP".
class TFxzwf_zp : public BillSheetForm, public UnitChooserClient {
    Q_OBJECT
public:
    explicit TFxzwf_zp(const WindowContext& context);
    // The modify mode; `saved` reloads the windows that show the bill after a save.
    TFxzwf_zp(const WindowContext& context, BillRef bill, std::function<void()> saved);

    bool modifying() const { return modify_.has_value(); }
    QString unitCode() const { return unitCode_; }
    // The error-box lines, oldest first.
    const QStringList& errorLines() const { return errors_; }
    // The listed bundles, top to bottom.
    QList<int> listedBundles() const;

    QString printCode() const override { return QStringLiteral("WFD_XZ_ZP"); }
    QString printOwner() const override { return QStringLiteral("TFxzwf_zp"); }

    void DWSClick();
    void ZHEnter();
    void SCClick();
    void BCClick();
    void SetPartnerUnit(const QString& prefix, const QString& code) override;

    QLineEdit* DW = nullptr;
    TXPButton* DWS = nullptr;
    QDateEdit* KDRQ = nullptr;
    QLineEdit* DJBH = nullptr;
    QComboBox* DDH = nullptr;
    QComboBox* KH = nullptr;
    QLineEdit* ZH = nullptr;
    QLineEdit* ZZS = nullptr;
    QLineEdit* ZCS = nullptr;
    QLineEdit* ZY = nullptr;
    QGroupBox* TS_GroupBox = nullptr;
    QTableWidget* TS_Grid = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* BC = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QVariant headingValue(const QString& name) const override;
    void storeValues(db::LayoutRow& row) override;

private:
    void build();
    void openModified();
    // The order box and the style shown beside it, for a new bill.
    void chooseOrders();
    void orderChanged();
    // Proposes the next number of the bill date.
    void proposeNumber();
    void report(const QString& line);
    void showList();

    std::optional<BillRef> modify_;
    std::function<void()> saved_;
    OrderChoice* orders_ = nullptr;
    std::optional<BillOrder> order_;  // the order shown, as read
    QString unitCode_;
    QList<BillBundle> listed_;
    ViewCodes codes_;
    QStringList errors_;
};

}  // namespace quillon
