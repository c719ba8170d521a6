#pragma once

#include <QList>
#include <QStringList>

#include "outsourcing/batchview.h"
#include "printing/printdispatch.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QGroupBox;
class QHBoxLayout;
class QSplitter;
class QTableWidget;
class QVBoxLayout;

namespace quillon {

class TXPButton;

// Writes a table of texts into a grid whose first `fixedRows` rows and `fixedColumns` columns,
// last row and last column are shaded as headings.
void fillCrossGrid(QTableWidget* grid, const QList<QStringList>& table, int fixedRows,
                   int fixedColumns);

// Runs the print dialog for a window under its print code, with BillMode set to the code
// meanwhile.
void printUnderCode(QWidget* window, PrintSource& source, const WindowContext& context,
                    const QString& printCode);
// The record counts of a print of bundles beside their colour × size table: ColorI walks
// `rows` bundle rows, ColorII and ChiMaII the table's colours and sizes.
report::DataSets bundlePrintCounts(const BatchView& view, int rows);
// 总汇色码, 总汇尺码, 总汇数量 and 总汇扎数 of the table for the current records; invalid for any
// other name.
QVariant crossPrintValue(const BatchView& view, const QString& name, const report::Records& at);

// The windows of an outsourcing bill: the bundle list "扎号明细" with its 合计 row beside the
// colour × size table "外发合计", a splitter between them, 打印(P) and 退出(Q). A print walks a
// copy of the list padded to whole rows of three; the list itself never changes.
class BillSheetForm : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    BillSheetForm(const WindowContext& context, const QString& title, const QString& layoutKey,
                  const char* objectName);

    // The rows as listed: 行号, 扎号, 颜色, 尺码, 数量.
    const QList<QStringList>& rows() const { return rows_; }
    const BatchView& summary() const { return summary_; }
    virtual QString printCode() const = 0;
    void DYClick();

    QString printCaption() const override { return windowTitle(); }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;

    QGroupBox* GroupBox1 = nullptr;  // "扎号明细"
    QGroupBox* GroupBox2 = nullptr;  // "外发合计"
    QTableWidget* StringGrid1 = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    QSplitter* Splitter1 = nullptr;
    TXPButton* DY = nullptr;
    TXPButton* TC = nullptr;

protected:
    // Shows the rows with their 合计 and the summary; `grey` marks rows drawn on gray.
    void showSheet(const QList<QStringList>& rows, const BatchView& summary,
                   const QList<bool>& grey = {});
    // The window's heading values for the print (外发单位, 订单号, …); invalid: not one of them.
    virtual QVariant headingValue(const QString& name) const = 0;
    // A button of the bottom row, placed before 打印(P).
    TXPButton* addButton(const char* name, const QString& caption);
    // The fields above the two groups.
    QVBoxLayout* top() const { return top_; }
    // The row of buttons; anything added at its start stays left of them.
    QHBoxLayout* buttonRow() const { return buttons_; }

    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

    WindowContext context_;

private:
    QVBoxLayout* top_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    QList<QStringList> rows_;
    BatchView summary_;
};

}  // namespace quillon
