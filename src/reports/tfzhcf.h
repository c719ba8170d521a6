#pragma once

#include <QAbstractTableModel>

#include "reports/bundlematrix.h"
#include "reports/orderlookupform.h"

class QDateEdit;

namespace quillon {

// The look-up by bundle as the grid shows it: one order's matrix, or in the date-range layout
// a head row and every order's block under 行号, 订单号, 款号, each block followed by an
// empty row.
class BundleMatrixModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BundleMatrixModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setSingle(BundleMatrix matrix);
    void setRange(QList<BundleMatrix> blocks);
    MatrixLayout layout() const { return layout_; }

    int rowCount(const QModelIndex& = {}) const override { return int(rows_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return columns_; }
    QVariant data(const QModelIndex& index, int role) const override;
    QString text(int row, int column) const;

    // Rows merged from mergeFrom() to the last column: the lay rows, and in the date range the
    // head row and the empty rows.
    QList<int> mergedRows() const;
    int mergeFrom() const { return layout_ == MatrixLayout::SingleOrder ? 1 : 4; }

private:
    struct Row {
        int block = -1;  // -1: the date range's head row
        int line = -1;   // -1: the empty row after a block
    };
    QList<BundleMatrix> blocks_;
    QList<Row> rows_;
    int columns_ = 0;
    MatrixLayout layout_ = MatrixLayout::SingleOrder;
};

// "订单扎号查菲": how far an order's tickets are handed in, bundles by processes, with lay
// rows and footers; for the Varnholt firm every order captured within a date range.
class TFzhcf : public OrderLookupForm {
    Q_OBJECT
public:
    explicit TFzhcf(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("ZHCF");

    void ShuaXinClick() override;
    void ShuaXin2Click();
    void BitBtn10Click() override;
    // The grid columns the report prints.
    int PrintColCount() const;
    bool dateRangeLayout() const { return dateRange_; }

    BundleMatrixModel* model() const { return model_; }

    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;

    QLabel* KSRQL = nullptr;
    QDateEdit* KSRQ = nullptr;
    QLabel* JSRQL = nullptr;
    QDateEdit* JSRQ = nullptr;
    TXPButton* ShuaXin2 = nullptr;

protected:
    bool choosesOrder() const override { return !dateRange_; }
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    void showModel();

    BundleMatrixModel* model_ = nullptr;
    bool dateRange_ = false;
    QString order_, style_;  // of the last single-order refresh
};

}  // namespace quillon
