#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <functional>

#include "domain/valuation.h"
#include "printing/printdispatch.h"
#include "reports/reporttable.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QFrame;
class QLabel;
class QTableView;

namespace quillon::xlsx {
class Sheet;
class WorkbookWriter;
}  // namespace quillon::xlsx

namespace quillon {

class TXPButton;
struct OrderReport;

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
    // Cells the user may change on screen: an edit changes only this table, which print and
    // export read; the next table replaces it.
    void setEditable(bool on) { editable_ = on; }
    // Sorts the lines of the table shown; print and export follow.
    void sortLines(int column, bool ascending);
    // A window's own colours: a valid answer wins over the report colours.
    std::function<QVariant(const ReportRow& row, int column, int role)> colours;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    ReportTable table_;
    int priceColumn_ = -1;
    bool markRework_ = true;
    bool editable_ = false;
};

// The base of the report windows: title, result grid over a model, the bottom panel with the
// window's buttons, 打印 and 退出, the column menu over the fixed leading columns with 恢复默认,
// the remembered layout, printing and the workbook exports. A window places its own controls
// under the title and fills the model with each refresh's table.
class ReportWindow : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    struct Spec {
        QString owner;  // the window class
        QString title;  // BT, the layout key
        QString chooserCode;
        QString printCode;
        QList<ReportColumn> columns;   // the fixed leading columns (all of them without a refresh)
        QList<int> widths;             // design widths, one per fixed column
        QList<ReportColumn> trailing;  // columns after the fixed ones in an empty grid
        int levelColumn = -1;          // 工价项
        int priceColumn = -1;          // the unit-price column, headed 元/件 or 元/打
        bool markRework = true;
        QString exportCaption, exportTitle, exportFile;
        // Row variables of the print: name → column (工号 is the hidden key).
        QHash<QString, int> rowVariables;
        bool columnMenu = true;
        // Menu items for these columns only; empty: every fixed column from 1.
        QList<int> menuColumns;
        // Columns 恢复默认 shows besides those of the menu.
        QList<int> resetColumns;
        // The standard workbook: every column rather than the visible ones packed, and how
        // many sheet columns the grid moves to the right.
        bool exportEveryColumn = false;
        int exportShift = 0;
        int plainTitleColumn = 7;  // where the plain workbook's first row holds the title
        bool shortcuts = true;     // Ctrl+P/F1 and Ctrl+Q/F2
        bool editable = false;
        // A template of the report folder stored as a user style when the print code has
        // none, so that a report without a built-in template prints at once.
        QString starter;
        bool sortable = false;  // a header click sorts the lines by that column
    };

    ReportWindow(const WindowContext& context, Spec spec);

    void DYClick();
    // Stores the starter template as the print code's user style while the code has none.
    void storeStarter();
    const Spec& spec() const { return spec_; }
    // The unit text of the price header: 元/件 or 元/打.
    QString unitText() const;
    RateUnit rateUnit() const;
    // Shows a refresh's table with its own columns; the fixed leading columns keep their
    // widths and hidden state.
    void setResult(ReportTable table);
    // An empty grid of the fixed columns.
    void clearResult();
    // A refresh: empties the grid, runs the read through the operations runner on a worker
    // with a connection of its own and the main window's progress, and shows its table, its
    // message, or the error that ended it (the grid stays empty). The read runs off the
    // window's thread: it takes the widgets' values before, never the widgets.
    using Progress = std::function<void(int value, int max)>;
    using Read = std::function<OrderReport(db::Connection& conn, const Progress& progress)>;
    void showReport(const Read& read);

    QString printOwner() const override { return spec_.owner; }
    QString printCaption() const override { return spec_.title; }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;
    void exportExcel(const QString& printCode) override;

    // The standard workbook: title A1:Q1, row 2 from the window, the visible columns packed
    // (or every column).
    void fillStandard(xlsx::WorkbookWriter& book, const ReportTable& table, bool everyColumn) const;
    // The plain workbook: every column, with or without the two title rows.
    void fillPlain(xlsx::WorkbookWriter& book, const ReportTable& table, bool titleRows) const;

    QLabel* BT = nullptr;
    QTableView* StringGrid1 = nullptr;
    QFrame* SG_Panel = nullptr;
    QWidget* DownPanel = nullptr;
    TXPButton* DY = nullptr;
    TXPButton* TC = nullptr;
    ReportModel* model = nullptr;

protected:
    // Places the window's own controls under the title; returns where the grid starts.
    virtual int placeTop(int width);
    // Told when a refresh's table brought other columns: a window sizes its run-time ones.
    virtual void columnsChanged() {}
    // Gives the grid (or what holds it) the area under the window's controls.
    virtual void placeGrid(const QRect& area);
    // Row 2 of a workbook as (column, text) pairs.
    virtual QList<std::pair<int, QString>> workbookRow2(bool standard) const {
        Q_UNUSED(standard);
        return {};
    }
    // The standard workbook's column widths: A 4, B to N 8.38, O 10.
    virtual void sheetWidths(xlsx::Sheet& sheet, const ReportTable& table) const;
    // The record counts of the print's datasets over what it walks through; RowDataset is
    // every row but the total.
    virtual report::DataSets printCounts(const ReportTable& printing) const;
    // What the print walks through; the screen's table unless a report prints otherwise.
    virtual ReportTable printTable() const { return model->table(); }
    // Said instead of printing an empty grid.
    virtual QString emptyPrintText() const;
    // Buttons of the report left of 打印.
    void addPanelButton(TXPButton* button);
    // Buttons of the report at the panel's left.
    void addLeftButton(TXPButton* button);
    // A button of the bottom panel, sized and styled as the others.
    TXPButton* panelButton(const char* name, const QString& caption);

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void designWidths();
    int fixedColumns() const { return int(spec_.columns.size()); }

    WindowContext context_;
    Spec spec_;
    QString templateSettings_;
    ReportTable printing_;

    // Keeps SG_Panel along the grid's columns.
    void placeBar();

private:
    int sortColumn_ = -1;
    bool ascending_ = true;
    QList<TXPButton*> leftButtons_;
    QList<TXPButton*> rightButtons_;
};

}  // namespace quillon
