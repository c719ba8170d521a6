#pragma once

#include <QAbstractTableModel>

#include "reports/coloursize.h"
#include "reports/orderlookupform.h"

class QFrame;

namespace quillon {

// The colour and size table: the head row, one row per pair, the total row.
class ColourSizeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ColourSizeModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setTable(ColourSizeTable table);
    const ColourSizeTable& table() const { return table_; }

    int rowCount(const QModelIndex& = {}) const override { return int(table_.lines.size()) + 2; }
    int columnCount(const QModelIndex& = {}) const override {
        return int(table_.processes.size()) + 4;
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QString text(int row, int column) const;

private:
    ColourSizeTable table_;
};

// "订单色码查菲": what an order asked for by colour and size beside what its bundles of each
// pair have handed in, in all and per process.
class TFsmcf : public OrderLookupForm {
    Q_OBJECT
public:
    explicit TFsmcf(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("SMCF");

    void ShuaXinClick() override;
    void BitBtn10Click() override;

    ColourSizeModel* model() const { return model_; }

    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;

    QFrame* SG_Panel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The line above the total row.
    void PlaceFooterLine();

    ColourSizeModel* model_ = nullptr;
};

}  // namespace quillon
