#pragma once

#include <QAbstractTableModel>
#include <QVector>

#include "capture/limits.h"
#include "printing/printdispatch.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QComboBox;
class QLabel;
class QMenu;
class QTableView;

namespace quillon {

class TXPButton;

// The limits grid as the window shows it: row 0 the process numbers, row 1 the order's cut,
// then per lay its "n床次" row and its bundles; column 0 the bundle, column 1 its cut, then one
// column per process. A void is a mark of the cell, kept beside its number.
class LimitsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LimitsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void reset(LimitsGrid grid, bool withBundles);
    const LimitsGrid& grid() const { return grid_; }

    int rowCount(const QModelIndex& = {}) const override { return int(lines_.size()); }
    int columnCount(const QModelIndex& = {}) const override {
        return int(grid_.processes.size()) + 2;
    }
    QVariant data(const QModelIndex& index, int role) const override;
    // The grid's text of a cell, as printed and exported.
    QString text(int row, int column) const;

    // Bundle and process of a cell; -1 when the cell is no bundle × process cell.
    int bundleIndex(int row) const;
    int processIndex(int column) const { return column >= 2 ? column - 2 : -1; }
    // The lay rows, for the view's spans.
    QList<int> layRows() const;

    void setAllowed(int row, int column, qint64 value);
    void setVoided(int row, int column, bool on);

private:
    using Line = BundleLine;
    LimitsGrid grid_;
    QList<Line> lines_;
};

// "限制入菲数量": one order's bundles by processes; a supervisor limits what a bundle may still
// capture of a process, voids its printed ticket, and lifts either again.
class TFxzrfsl : public QuillonForm, public PrintSource {
    Q_OBJECT
public:
    explicit TFxzrfsl(const WindowContext& context);

    static inline const QString kPrintCode = QStringLiteral("ZHCF");

    void ShuaXinClick();
    void XZSLClick();
    void N2Click();
    void ZFTMClick();
    void N5Click();
    void DYClick();
    // "导出Excel(E)": the grid to a chosen workbook.
    void BitBtn10Click();

    LimitsModel* model() const { return model_; }

    QString printOwner() const override { return QStringLiteral("TFxzrfsl"); }
    QString printCaption() const override { return windowTitle(); }
    report::DataSets printData(const QString& printCode, PrintAction action,
                               const QString& templateSettings) override;
    QVariant printValue(const QString& name, const report::Records& at) override;
    void exportExcel(const QString& printCode) override;

    QComboBox* KH = nullptr;
    QComboBox* DDH = nullptr;
    TXPButton* ShuaXin = nullptr;
    QTableView* StringGrid1 = nullptr;
    TXPButton* XZSL = nullptr;
    TXPButton* ZFTM = nullptr;
    QLabel* TS = nullptr;
    TXPButton* DY = nullptr;
    TXPButton* BitBtn10 = nullptr;
    TXPButton* TC = nullptr;
    QMenu* SG_PopupMenu = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N4 = nullptr;
    QAction* N5 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    struct Target {
        int row = -1, column = -1;
        int bundle = 0, process = 0;
        qint64 cut = 0;
    };
    std::optional<Target> currentTarget() const;
    void cellChanged();
    void report(const LimitResult& r);
    // One step on the limits through the window's runner; nullopt when it failed (the user
    // was told).
    template <typename F>
    auto withLimits(F&& step) const;
    // A change of one cell: `show` once it is done; the result is reported either way.
    void change(const std::function<LimitResult(CaptureLimits&)>& step,
                const std::function<void(const LimitResult&)>& show);

    WindowContext context_;
    LimitsModel* model_ = nullptr;
    QString order_, style_;  // of the last refresh
    QString templateSettings_;
    class OrderChoice* orders_ = nullptr;
};

}  // namespace quillon
