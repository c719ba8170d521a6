#pragma once

#include "capture/capturecorrections.h"
#include "masterdata/tfzyxxsl.h"
#include "shell/formlayout.h"
#include "shell/windowcontext.h"

class QCalendarWidget;
class QGroupBox;
class QPushButton;
class QTableWidget;

namespace quillon {

class TXPButton;

// "明细查菲_修改": corrects the worker, process, level, bundle, quantity and date of the rows
// chosen in the detail look-up, one by one or all at once, and saves them together through
// CaptureCorrections::correctRows. A refused or failed save keeps the edits and makes the row
// at fault current.
class TFmxcf_xg : public QuillonForm, public EmployeeChooserClient {
    Q_OBJECT
public:
    // The rows with their numbers in the look-up.
    TFmxcf_xg(const WindowContext& context, QList<CapturedDetail> rows, QList<int> numbers,
              QWidget* parent = nullptr);

    void PLGHClick();
    void PLGJClick();
    void PLRQClick();
    void PLRQ_QDClick();
    void PLRQ_QXClick();
    void BCClick();
    // The button of a 工号 cell.
    void chooseWorker(int row);
    void employeeChosen(const ChosenEmployee& chosen) override;

    // The processes a row's 工序号 may take: those of its style.
    QStringList processesOf(int row);
    // After a save: the corrected rows as stored now.
    const QList<CapturedDetail>& corrected() const { return corrected_; }

    QTableWidget* StringGrid1 = nullptr;
    QWidget* DownPanel = nullptr;
    TXPButton* PLGH = nullptr;
    TXPButton* PLRQ = nullptr;
    TXPButton* PLGJ = nullptr;
    TXPButton* BC = nullptr;
    TXPButton* TC = nullptr;
    QGroupBox* PLRQ_Group = nullptr;
    QCalendarWidget* RQ = nullptr;
    QPushButton* PLRQ_QD = nullptr;
    QPushButton* PLRQ_QX = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setColumn(int column, const QString& text);
    QString cell(int row, int column) const;

    WindowContext context_;
    QList<CapturedDetail> rows_;
    QList<int> numbers_;
    QList<CapturedDetail> corrected_;
    int choosingRow_ = -1;
};

}  // namespace quillon
