#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include "masterdata/tfzyxxsl.h"
#include "printing/printdispatch.h"
#include "reports/capturedwork.h"
#include "reports/reporttable.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QDateEdit;
class QFrame;
class QLabel;
class QTableView;

namespace quillon::xlsx {
class WorkbookWriter;
}

namespace quillon {

class TXPButton;

// A report grid: a view over a ReportTable with the report colours (合计 rows sky blue, a zero
// unit price red on yellow, rework red). An empty report shows two empty rows.
class ReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setTable(ReportTable table);
    const ReportTable& table() const { return table_; }
    void setHeader(int column, const QString& text);
    void setPriceColumn(int column) { priceColumn_ = column; }
    void setMarkRework(bool on) { markRework_ = on; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ReportTable table_;
    int priceColumn_ = -1;
    bool markRework_ = true;
};

// The base of the employee daily reports: title, period, result grid over a model, the bottom
// panel (选择职员, the report's own buttons, 打印, 退出), the column menu and remembered
// layout, the employee chooser, printing through RowDataset and the exports. A report gives
// its columns, codes and texts, and turns the captured lines into its table.
class ReportForm : public QuillonForm, public PrintSource, public EmployeeChooserClient {
    Q_OBJECT
public:
    struct Spec {
        QString owner;  // the window class
        QString title;  // BT, the layout key
        QString chooserCode;
        QString printCode;
        QList<ReportColumn> columns;
        QList<int> widths;     // design widths, one per column
        int levelColumn = -1;  // 工价项
        int priceColumn = -1;  // the unit-price column, headed 元/件 or 元/打
        bool markRework = true;
        QString exportCaption, exportTitle, exportFile;
        int plainTitleColumn = 7;      // where the plain workbook's first row holds the title
        int standardPeriodColumn = 1;  // where the standard workbook's period row begins
        QList<int> keys;               // hidden key columns: never shown, not in the column menu
        // Widths of the standard workbook's first columns; empty: 4, then 8.38 up to column 14.
        QList<double> standardWidths;
        // Row variables of the print: name → column (工号 is the hidden key).
        QHash<QString, int> rowVariables;
    };

    ReportForm(const WindowContext& context, Spec spec);

    void XZZYClick();
    void DYClick();
    void employeesChosen(const QStringList& numbers) override;
    // Runs the report for the chosen numbers and the period; a window with a read of its own
    // replaces it.
    virtual void run();
    const QStringList& chosen() const { return chosen_; }
    const Spec& spec() const { return spec_; }
    // The unit text of the price header: 元/件 or 元/打.
    QString unitText() const;

    QString printOwner() const override { return spec_.owner; }
    QString printCaption() const override { return spec_.title; }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;
    void exportExcel(const QString& printCode) override;

    // The standard workbook: title A1:Q1, the period in row 2, the visible columns packed.
    void fillStandard(xlsx::WorkbookWriter& book, const ReportTable& table, bool everyColumn) const;
    // The plain workbook: every column, with or without the two title rows.
    void fillPlain(xlsx::WorkbookWriter& book, const ReportTable& table, bool titleRows) const;

    QLabel* BT = nullptr;
    QLabel* KSRQL = nullptr;
    QDateEdit* KSRQ = nullptr;
    QLabel* JSRQL = nullptr;
    QDateEdit* JSRQ = nullptr;
    QTableView* StringGrid1 = nullptr;
    QFrame* SG_Panel = nullptr;
    QWidget* DownPanel = nullptr;
    TXPButton* XZZY = nullptr;
    TXPButton* DY = nullptr;
    TXPButton* TC = nullptr;
    ReportModel* model = nullptr;

protected:
    // Adjusts the request of a run (grouping, options).
    virtual void prepare(CapturedWorkRequest& request) { Q_UNUSED(request); }
    // Turns the lines into the report's table, subtotals and total included.
    virtual ReportTable tableOf(QList<CapturedLine> lines) {
        Q_UNUSED(lines);
        return ReportTable(spec_.columns);
    }
    // What the print walks through; the screen's table unless a report prints otherwise.
    virtual ReportTable printTable() const { return model->table(); }
    // Buttons of the report between 选择职员 and 打印.
    void addPanelButton(TXPButton* button);

    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void designWidths();

    WindowContext context_;
    Spec spec_;

private:
    void placeBar();

    QStringList chosen_;
    QList<TXPButton*> rightButtons_;
    QString templateSettings_;
    ReportTable printing_;
};

}  // namespace quillon
