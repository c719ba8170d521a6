#pragma once

#include <QDialog>
#include <QPointer>

class QTableWidget;

namespace quillon {

class TFxzcd;

// "裁床比例": fills the sheet's grid from one ratio per size, based on the first size column.
// One window for the run, so typed ratios stay; it serves the sheet that showed it last, hides
// when that sheet closes and never writes into a closed sheet.
class TFccbl : public QDialog {
    Q_OBJECT
public:
    // The run's window, shown for `sheet` with the sheet's sizes afresh.
    static TFccbl& showFor(TFxzcd& sheet);
    static TFccbl* existing();

    TFxzcd* sheet() const { return sheet_; }
    // The typed ratios, one per size column.
    QStringList ratios() const;
    void setRatio(int sizeColumn, const QString& text);
    // 确认(D): true when the sheet's grid was filled.
    bool confirm();

    QTableWidget* StringGrid1 = nullptr;

private:
    TFccbl();
    void takeSizes();

    QPointer<TFxzcd> sheet_;
};

}  // namespace quillon
