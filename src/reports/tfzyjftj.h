#pragma once

#include <QAbstractTableModel>

#include "printing/printdispatch.h"
#include "reports/handinstatistics.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QDateEdit;
class QLabel;
class QTableView;

namespace quillon::xlsx {
class WorkbookWriter;
}

namespace quillon {

class TXPButton;

// The cross table of hand-ins: 行号, 工号, 姓名, 职务, 部门, one column per day, 合计. A view
// over the computed table, so a range of years shows at once.
class HandInModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setTable(HandInTable table);
    const HandInTable& table() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QString text(int row, int column) const;
    QString header(int column) const;

private:
    HandInTable table_;
};

// "职员交菲统计": tickets and pieces handed in per employee and day. Prints under "ZYJFTJ".
class TFzyjftj : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    explicit TFzyjftj(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("ZYJFTJ");

    void ShuaXinClick();
    void DYClick();

    QString printOwner() const override { return QStringLiteral("TFzyjftj"); }
    QString printCaption() const override { return QStringLiteral("职员交菲统计"); }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;
    void exportExcel(const QString& printCode) override;
    void fillWorkbook(xlsx::WorkbookWriter& book) const;

    QLabel* BT = nullptr;
    QDateEdit* KSRQ = nullptr;
    QDateEdit* JSRQ = nullptr;
    TXPButton* ShuaXin = nullptr;
    TXPButton* DY = nullptr;
    TXPButton* TC = nullptr;
    QTableView* StringGrid1 = nullptr;
    HandInModel* model = nullptr;

protected:
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    WindowContext context_;
    QString templateSettings_;
};

}  // namespace quillon
