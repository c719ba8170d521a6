#pragma once

#include <QAbstractTableModel>

#include "printing/printdispatch.h"
#include "reports/coloursize.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QFrame;
class QLabel;
class QTableView;

namespace quillon {

class OrderChoice;
class TXPButton;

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
class TFsmcf : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    explicit TFsmcf(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("SMCF");

    void ShuaXinClick();
    void DYClick();
    void BitBtn10Click();

    ColourSizeModel* model() const { return model_; }

    QString printOwner() const override { return QStringLiteral("TFsmcf"); }
    QString printCaption() const override { return windowTitle(); }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;
    void exportExcel(const QString& printCode) override;

    QLabel* DDHL = nullptr;
    QComboBox* DDH = nullptr;
    QLabel* KHL = nullptr;
    QComboBox* KH = nullptr;
    TXPButton* ShuaXin = nullptr;
    QTableView* StringGrid1 = nullptr;
    QFrame* SG_Panel = nullptr;
    TXPButton* DY = nullptr;
    TXPButton* TC = nullptr;
    TXPButton* BitBtn10 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The line above the total row.
    void PlaceFooterLine();

    WindowContext context_;
    ColourSizeModel* model_ = nullptr;
    OrderChoice* orders_ = nullptr;
    QString templateSettings_;
};

}  // namespace quillon
