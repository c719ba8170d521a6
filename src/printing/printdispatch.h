#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <optional>

#include "platform/report/layout.h"
#include "printing/templatestore.h"

class QWidget;

namespace quillon::report {
class PreviewWindow;
}

namespace quillon {

enum class PrintAction { Print, Preview };

// What a window that prints offers the print dialog. The window that opens the dialog hands
// itself over as its print source; the dialog reaches it only through this interface.
class PrintSource {
public:
    virtual ~PrintSource() = default;

    // The class name of the window ("TFdyfp"); the dispatch entry of the print code names it
    // among its owners.
    virtual QString printOwner() const = 0;
    // The window's caption ("打印菲票").
    virtual QString printCaption() const = 0;
    // Rebuilds what the window prints (its call-backs) and returns the record count of each of
    // its datasets for this print code; preview may count differently from print.
    virtual report::DataSets printData(const QString& printCode, PrintAction action,
                                       const QString& templateSettings) = 0;
    // Answers a template variable by name (compare without regard to case) for the current
    // records. An invalid QVariant: the window does not know the name.
    virtual QVariant printValue(const QString& name, const report::Records& at) = 0;
    // The picture for a picture object of the template, asked by object name before the page
    // is drawn; a null image keeps the picture stored in the template.
    virtual QImage printPicture(const QString& objectName) {
        Q_UNUSED(objectName);
        return {};
    }
    // Writes the window's Excel workbook (print codes whose entry exports through the window).
    virtual void exportExcel(const QString& printCode) { Q_UNUSED(printCode); }
    // Told once the pages of a print or preview are laid out, before the printer is chosen or
    // the preview shows (never by the designer's preview): what a window records about a print
    // is written here, so that a layout error records nothing. An Error thrown stops the print
    // with its message.
    virtual void printLaidOut(const QString& printCode, PrintAction action) {
        Q_UNUSED(printCode);
        Q_UNUSED(action);
    }
};

// The window classes that print a code: one, or several that share it.
class PrintOwners : public QStringList {
public:
    PrintOwners() = default;
    PrintOwners(const QString& one) : QStringList{one} {}
    PrintOwners(std::initializer_list<QString> several) : QStringList(several) {}
};

// One entry of the dispatch table.
struct PrintDispatchEntry {
    enum class Export { None, Window, NotAvailable };
    QString code;
    bool prefix = false;  // true: every code that begins with `code` (the ticket codes, "YF")
    PrintOwners owners;   // the window classes that print the code
    Export exportKind = Export::None;

    bool ownedBy(const QString& windowClass) const { return owners.contains(windowClass); }
};

// The table keyed by print code. Each window adds the entries of its codes when it is built;
// adding a code again replaces its entry.
void addPrintEntry(const PrintDispatchEntry& entry);
void removePrintEntry(const QString& code);
// Adds one more window class to a code's owners, making the entry (with `exportKind`) when the
// code has none yet: for codes that windows of several areas print.
void addPrintOwner(const QString& code, const QString& windowClass,
                   PrintDispatchEntry::Export exportKind);
std::optional<PrintDispatchEntry> findPrintEntry(const QString& printCode);

// The three layout values of the setting string, answered for every window (固定打印 as a
// Boolean, 固定行数 and 数据行高 as integers); an invalid QVariant for any other name.
QVariant settingsVariable(const QString& name, const QString& templateSettings);

// Prints or previews the extracted template through the window's print source. Every refusal
// and error is shown to the user; true when the pages were printed or shown.
// lastPrinter: preselected in the printer choice and updated by it (also on cancel).
bool runPrint(PrintAction action, const QString& printCode, PrintSource* source,
              const ExtractedTemplate& tpl, QString& lastPrinter, QWidget* parent);
// Lays the template out for the window; throws report::ReportError or db::DbError.
report::Document layoutFor(PrintAction action, const QString& printCode, PrintSource& source,
                           const ExtractedTemplate& tpl);
// How the preview window is shown; tests replace the modal run. nullptr: exec().
using PreviewRunner = std::function<void(report::PreviewWindow&)>;
void setPreviewRunner(PreviewRunner runner);
// Shows a preview window through the installed runner (modal when none).
void execPreview(report::PreviewWindow& preview);

// "导出Excel(E)": hands the export to the window, or says that tickets have none.
void runExport(const QString& printCode, PrintSource* source);

}  // namespace quillon
