#pragma once

#include "masterdata/tfdwxxsl.h"
#include "reports/reportform.h"

namespace quillon {

// "收货日报表": the work received back from the chosen partner units in a period, per unit,
// day, order, process and price level, valued at the style's rates, with a subtotal per unit.
// Prints under "SHRBB".
class TFshrbb : public ReportForm, public UnitChooserClient {
    Q_OBJECT
public:
    explicit TFshrbb(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("SHRBB");

    void XZZYClick() override;
    void fillUnitList(const QStringList& codes) override;
    void runUnitReport() override;
    const QStringList& units() const { return units_; }

    QVariant printValue(const QString& name, const report::Records& at) override;

protected:
    Fetched fetch(const Progress& progress) override;

private:
    QStringList units_;
};

}  // namespace quillon
