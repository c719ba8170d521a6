#pragma once

#include <QAbstractTableModel>

#include "platform/db/rows.h"
#include "printing/printdispatch.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace quillon::xlsx {
class WorkbookWriter;
}

namespace quillon {

class TXPButton;

// The log rows as the grid shows them: "行号", then the eleven log columns. A view over the
// rows read, so a range of 200,000 entries shows and scrolls at once.
class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(db::Rows rows);
    const db::Rows& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The text of a cell (column 0 the row number).
    QString text(int row, int column) const;

private:
    db::Rows rows_;
};

// "操作日志": the operation log of a date range, filtered, and its clean-up. Prints under
// the code "CZRZ" with itself as the print source.
class TFczrz : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    explicit TFczrz(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("CZRZ");

    void addCondition();
    void CXClick();
    void DYClick();
    void QKRZClick();

    // The print source: one RowDataset record per result row.
    QString printOwner() const override { return QStringLiteral("TFczrz"); }
    QString printCaption() const override { return QStringLiteral("操作日志"); }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;
    void exportExcel(const QString& printCode) override;
    // The sheet of "导出Excel(E)": title, range, the caption row and the result rows.
    void fillWorkbook(xlsx::WorkbookWriter& book) const;
    // "内容" of a result row: 单据类型, 单据名称 and the events that are not empty.
    QString contentText(int row) const;

    QDateEdit* KSRQ = nullptr;
    QDateEdit* JSRQ = nullptr;
    QComboBox* ZD = nullptr;   // field list
    QComboBox* YSF = nullptr;  // operator list
    QLineEdit* ZHI = nullptr;
    QPushButton* ZJTJ = nullptr;
    QPushButton* QKTJ = nullptr;
    QPlainTextEdit* TJ = nullptr;
    QPushButton* CX = nullptr;
    QTableView* Grid = nullptr;
    LogTableModel* model = nullptr;
    TXPButton* DY = nullptr;
    TXPButton* QKRZ = nullptr;
    TXPButton* TC = nullptr;

protected:
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    WindowContext context_;
};

}  // namespace quillon
