#pragma once

#include "reports/reportwindow.h"
#include "reports/tickreportwindow.h"

class QDateEdit;
class QLabel;

namespace quillon {

// The cutting reports over a period: 开始日期, 结束日期 and 刷 新 under the title, the range
// kept in Memory and printed as the period read.
class CuttingRangeWindow : public ReportWindow {
    Q_OBJECT
public:
    CuttingRangeWindow(const WindowContext& context, Spec spec);

    void ShuaXinClick();
    QVariant printValue(const QString& name, const report::Records& at) override;

    QLabel* KSRQL = nullptr;
    QDateEdit* KSRQ = nullptr;
    QLabel* JSRQL = nullptr;
    QDateEdit* JSRQ = nullptr;
    TXPButton* ShuaXin = nullptr;

protected:
    // The window's read of the period; runs off the window's thread (see showReport).
    virtual OrderReport read(db::Connection& conn, const QDate& start, const QDate& end,
                             const Progress& progress) = 0;
    int placeTop(int width) override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
    QList<std::pair<int, QString>> workbookRow2(bool standard) const override;

    // The period of the table shown (the pickers' before the first refresh), which print and
    // export name.
    std::pair<QDate, QDate> period() const;

private:
    QDate readStart_, readEnd_;
};

// 裁床日报表: every lay cut in the period with its bundles, pieces and cutting amount.
class TFccrbb : public CuttingRangeWindow {
    Q_OBJECT
public:
    static constexpr const char* kPrintCode = "CCRBB";
    explicit TFccrbb(const WindowContext& context);

    void exportExcel(const QString& printCode) override;

protected:
    OrderReport read(db::Connection& conn, const QDate& start, const QDate& end,
                     const Progress& progress) override;
    report::DataSets printCounts(const ReportTable& printing) const override;
};

// 裁床色码统计: pieces per lay and colour (a row) and size (a column), a subtotal per order.
class TFccsmtj : public CuttingRangeWindow {
    Q_OBJECT
public:
    static constexpr const char* kPrintCode = "CCSMTJ";
    explicit TFccsmtj(const WindowContext& context);

    QVariant printValue(const QString& name, const report::Records& at) override;

protected:
    OrderReport read(db::Connection& conn, const QDate& start, const QDate& end,
                     const Progress& progress) override;
    report::DataSets printCounts(const ReportTable& printing) const override;
    void restoreValues(const db::LayoutRow& row) override;
    void columnsChanged() override;

private:
    int totalWidth_;  // 合计, kept in A8 and read on opening
};

// 尾部收货明细: what the ticked orders' receiving processes captured, per order and colour
// (a row) and size (a column), a subtotal per order.
class TFwbshmx : public TickReportWindow {
    Q_OBJECT
public:
    static constexpr const char* kPrintCode = "WBSHMX";
    explicit TFwbshmx(const WindowContext& context);

    QVariant printValue(const QString& name, const report::Records& at) override;

protected:
    OrderReport read(db::Connection& conn, const QStringList& orders,
                     const Progress& progress) override;
    report::DataSets printCounts(const ReportTable& printing) const override;
    void columnsChanged() override;
};

// 裁床当日明细_Norvik: the colours of the orders cut on a day with the pieces cut that day and
// so far by ordered size, against the order. The older layout: fixed offsets, no shortcuts.
class TFccdrmx_nrv : public ReportWindow {
    Q_OBJECT
public:
    static constexpr const char* kPrintCode = "CCDRMX_NRV";
    explicit TFccdrmx_nrv(const WindowContext& context);

    void ShuaXinClick();
    QVariant printValue(const QString& name, const report::Records& at) override;

    QLabel* RQL = nullptr;
    QDateEdit* RQ = nullptr;
    TXPButton* ShuaXin = nullptr;

protected:
    void columnsChanged() override;
    void restoreValues(const db::LayoutRow& row) override;
    void storeValues(db::LayoutRow& row) override;
    QList<std::pair<int, QString>> workbookRow2(bool standard) const override;
    report::DataSets printCounts(const ReportTable& printing) const override;
    void sheetWidths(xlsx::Sheet& sheet, const ReportTable& table) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QDate read_;
};

// 件工统计表_Norvik: per order and process of its style the pieces cut, captured in the
// period and so far, and what is still owed. The older layout: fixed offsets, no shortcuts.
class TFjgtjb_nrv : public CuttingRangeWindow {
    Q_OBJECT
public:
    static constexpr const char* kPrintCode = "JGTJB_NRV";
    explicit TFjgtjb_nrv(const WindowContext& context);

    void exportExcel(const QString& printCode) override;

protected:
    OrderReport read(db::Connection& conn, const QDate& start, const QDate& end,
                     const Progress& progress) override;
    void sheetWidths(xlsx::Sheet& sheet, const ReportTable& table) const override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace quillon
