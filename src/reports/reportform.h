#pragma once

#include <QStringList>

#include "masterdata/tfzyxxsl.h"
#include "reports/capturedwork.h"
#include "reports/reportwindow.h"

class QDateEdit;
class QLabel;

namespace quillon {

// The base of the employee daily reports: a report window with the period, 选择职员 and the
// employee chooser, running CapturedWorkQuery for the chosen numbers. A report gives its
// columns, codes and texts, and turns the captured lines into its table.
class ReportForm : public ReportWindow, public EmployeeChooserClient {
    Q_OBJECT
public:
    using Spec = ReportWindow::Spec;

    ReportForm(const WindowContext& context, Spec spec);

    // Opens the chooser of what the report runs for (the employee chooser unless a report
    // chooses otherwise).
    virtual void XZZYClick();
    void employeesChosen(const QStringList& numbers) override;
    // Runs the report for the chosen numbers and the period; a window with a read of its own
    // replaces it.
    virtual void run();
    const QStringList& chosen() const { return chosen_; }

    QVariant printValue(const QString& name, const report::Records& at) override;
    void exportExcel(const QString& printCode) override;

    QLabel* KSRQL = nullptr;
    QDateEdit* KSRQ = nullptr;
    QLabel* JSRQL = nullptr;
    QDateEdit* JSRQ = nullptr;
    TXPButton* XZZY = nullptr;

protected:
    // What a run read: no order met the period, or the table (empty: nothing in the period).
    struct Fetched {
        bool noOrders = false;
        ReportTable table;
    };
    using Progress = std::function<void(int value, int max)>;
    // The period shown and how the settings value it.
    struct Period {
        QDate start;
        QDate end;
        bool skipHolidays = false;  // leave out the dates of HideDate
        RateUnit unit = RateUnit::Piece;
    };
    Period period() const;
    // Reads the period and builds the table; by default the chosen employees' captured work
    // through prepare and tableOf, the read on a worker (the progress shows on the main
    // window's bar). Throws Error with the message to show. Runs on the window's runner.
    virtual Fetched fetch(const Progress& progress);
    // Adjusts the request of a run (grouping, options).
    virtual void prepare(CapturedWorkRequest& request) { Q_UNUSED(request); }
    // Turns the lines into the report's table, subtotals and total included.
    virtual ReportTable tableOf(QList<CapturedLine> lines) {
        Q_UNUSED(lines);
        return ReportTable(spec_.columns);
    }

    int placeTop(int width) override;
    QList<std::pair<int, QString>> workbookRow2(bool standard) const override;
    QString emptyPrintText() const override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;

private:
    QStringList chosen_;
};

}  // namespace quillon
