#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "printing/printdispatch.h"
#include "printing/templatestore.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace quillon {

// The common print dialog: lists the templates of the opener's print code, remembers the last
// choice per print code, and prints, previews or exports through the opener's print source.
class TFPrint : public QDialog {
    Q_OBJECT
public:
    // source: the window that opens the dialog. printCode: its print code (BillMode).
    TFPrint(PrintSource* source, const QString& printCode, QWidget* parent = nullptr);

    const QString& printCode() const { return printCode_; }
    // The window that opened the dialog (the designer previews with its data); may be null.
    PrintSource* source() const { return source_; }
    // Setting string of the template extracted last; empty before the first extraction.
    const QString& TemplateSettings() const { return templateSettings_; }
    bool IsTemplate2D() const;

    void KSDYClick();
    void DYYLClick();
    void DCExcelClick();
    void ZDYBJClick();
    void TCDYClick() { reject(); }
    // The list and the last choice, read again (also after a designer changed the list).
    void refreshList();
    // The chosen template, read from the table and written to the working file; refused with
    // a message when the list is empty or the name is gone.
    std::optional<ExtractedTemplate> extractChosen();

    // The template designer, opened by "自定义编辑(D)"; the button is disabled while none is set.
    // The dialog writes the operation log after the designer returns.
    using Designer = std::function<void(TFPrint& dialog)>;
    static void setDesigner(Designer designer);

    QComboBox* ComboBox1 = nullptr;
    QPushButton* KSDY = nullptr;
    QPushButton* DYYL = nullptr;
    QPushButton* DCExcel = nullptr;
    QPushButton* ZDYBJ = nullptr;
    QPushButton* TCDY = nullptr;
    QString LastPrinterName;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormShow();
    bool seedTemplates();
    void setActionsEnabled(bool on);
    bool shortcut(QKeyEvent* e);

    PrintSource* source_;
    QString printCode_;
    QString templateSettings_;
    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    bool shown_ = false;
    bool listed_ = false;  // the list and the last choice were read
};

}  // namespace quillon
