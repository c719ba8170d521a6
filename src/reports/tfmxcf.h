#pragma once

#include "reports/detaillookup.h"
#include "reports/reportform.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QSplitter;
class QTableWidget;

namespace quillon {

// "明细查菲": the single captured rows of the chosen employees, or of one order, in a period;
// narrowed by employee, order and process, deleted, corrected (TFmxcf_xg), printed under
// "MXCF" and exported. The rows stay in memory; every action goes through the logic classes.
class TFmxcf : public ReportForm {
    Q_OBJECT
public:
    explicit TFmxcf(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("MXCF");
    enum Column {
        cWorker = 1,
        cName,
        cJob,
        cDepartment,
        cOrder,
        cStyle,
        cLay,
        cProcess,
        cProcessName,
        cLevel,
        cBundle,
        cColour,
        cSize,
        cQuantity,
        cDate,
        cTiaoMa,
        cUser,
        cCode,
        cCount
    };

    // The employee look-up (the chooser's BitBtn1).
    void run() override;
    void XDDHClick();
    void ListBox1Click();
    void DDH_QDClick();
    void DDH_QXClick();
    void ApplyLookupFilters();
    void SCClick();
    void XGClick();
    // Sorts the listed rows by a column; the same column again reverses.
    void sortBy(int column);

    // The rows in the grid, in the order shown, and the selected ones among them (indices).
    const QList<CapturedDetail>& shownRows() const { return shown_; }
    QList<int> selectedRows() const;
    bool lookupByEmployees() const { return byEmployees_; }
    // The row texts as the grid shows them (19 columns).
    static QStringList rowTexts(const CapturedDetail& row, int number);

    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;

    TXPButton* XDDH = nullptr;
    TXPButton* SC = nullptr;
    TXPButton* XG = nullptr;
    QGroupBox* Group_GH = nullptr;
    QTableWidget* Grid_GH = nullptr;
    QGroupBox* Group_DDH = nullptr;
    QTableWidget* Grid_DDH = nullptr;
    QGroupBox* Group_GXH = nullptr;
    QTableWidget* Grid_GXH = nullptr;
    QGroupBox* DDH_GROUP = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QSplitter* Left_Panel = nullptr;
    QPushButton* DDH_QD = nullptr;
    QPushButton* DDH_QX = nullptr;

protected:
    ReportTable printTable() const override;
    QList<std::pair<int, QString>> workbookRow2(bool standard) const override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DetailPeriod period() const;
    void showFound(DetailRows found, bool byEmployees);
    void fillTable();
    void fillFilters();
    void popFilters(const QPoint& at);

    QList<CapturedDetail> all_;    // what the last look-up found
    QList<CapturedDetail> shown_;  // what the grid lists, in its order
    bool byEmployees_ = false;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
    int splitter_ = -1;  // A0, the picker's splitter
};

}  // namespace quillon
