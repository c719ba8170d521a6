/*
 * Decides whether a window may print a code, lays the template out with that window's answers and
 * sends the pages to the printer or a preview. The entries sit in one table shared by the whole
 * program, so a code has to be registered before runPrint or runExport accepts it. Both pass
 * through checkSource first. runPrint then goes on to layoutFor, reports back through
 * printLaidOut, and after that opens the printer choice or the preview window.
 */
#include "printing/printdispatch.h"

#include <QList>

#include "platform/db/dberror.h"
#include "platform/report/painter.h"
#include "platform/report/previewwindow.h"
#include "shell/ui.h"

namespace quillon {

namespace {

QList<PrintDispatchEntry>& table() {
    // Created on the first call, so entries can be added during start-up whatever order the source
    // files are initialised in.
    static QList<PrintDispatchEntry> entries;
    return entries;
}

// True when positions 2-8 all hold digits: then the string, not the file, sets the page values.
bool settingsComplete(const QString& s) {
    if (s.size() < 8)
        return false;
    // Index 0 is skipped and not checked: "01234567" passes, "0" already fails on its length, and
    // "0123 567" fails on the blank.
    for (int i = 1; i < 8; ++i)
        if (!s.at(i).isDigit())
            return false;
    return true;
}

// The window that handed itself over must be one of the windows the entry names.
bool checkSource(const QString& printCode, PrintSource* source, PrintDispatchEntry* entry) {
    const auto found = findPrintEntry(printCode);
    if (!found) {
        ShowPrompt(PromptKind::Asterisk,
                   QStringLiteral("打印代码[%1]没有登记打印方式，不能打印").arg(printCode));
        return false;
    }
    // The null test has to come first, because printOwner() is called on the source. Both cases
    // share one message, which lists the owners the entry allows.
    if (!source || !found->ownedBy(source->printOwner())) {
        ShowPrompt(PromptKind::Asterisk,
                   QStringLiteral("打印代码[%1]只能从窗口%2打印，该窗口没有打开")
                       .arg(printCode, found->owners.join(QStringLiteral("、"))));
        return false;
    }
    *entry = *found;
    return true;
}

}  // namespace

void addPrintEntry(const PrintDispatchEntry& entry) {
    // Removing first keeps one entry per code. The new entry goes to the end of the table, which
    // matters to findPrintEntry when prefixes overlap.
    removePrintEntry(entry.code);
    table().append(entry);
}

void removePrintEntry(const QString& code) {
    table().removeIf([&](const PrintDispatchEntry& e) { return e.code == code; });
}

void addPrintOwner(const QString& code, const QString& windowClass,
                   PrintDispatchEntry::Export exportKind) {
    // An entry that is found keeps its own export kind; the argument counts when the entry is made
    // here.
    PrintDispatchEntry entry =
        findPrintEntry(code).value_or(PrintDispatchEntry{code, false, {}, exportKind});
    if (!entry.ownedBy(windowClass))
        entry.owners << windowClass;
    addPrintEntry(entry);
}

// Exact codes are tried before prefixes, so one code under a prefix such as "YF" can have an entry
// of its own. Among prefixes that both match, the one added earlier wins.
std::optional<PrintDispatchEntry> findPrintEntry(const QString& printCode) {
    for (const PrintDispatchEntry& e : table())
        if (!e.prefix && e.code == printCode)
            return e;
    for (const PrintDispatchEntry& e : table())
        if (e.prefix && printCode.startsWith(e.code))
            return e;
    return std::nullopt;
}

QVariant settingsVariable(const QString& name, const QString& templateSettings) {
    const report::PageValues v = report::parseSettings(templateSettings);
    if (name == QStringLiteral("固定打印"))
        return v.fixedPrint;
    if (name == QStringLiteral("固定行数"))
        return v.fixedRows;
    if (name == QStringLiteral("数据行高"))
        return v.dataRowHeight;
    return {};
}

report::Document layoutFor(PrintAction action, const QString& printCode, PrintSource& source,
                           const ExtractedTemplate& tpl) {
    // Works on a copy, since the page values may be replaced below and the layout takes the
    // pointer over.
    auto t = std::make_shared<report::Template>(tpl.tpl);
    // The variables answer from the setting string, so the layout follows it too.
    if (settingsComplete(tpl.settings))
        t->page.values = report::parseSettings(tpl.settings);
    // Has to run before the layout, which asks printValue about the data rebuilt here.
    const report::DataSets data = source.printData(printCode, action, tpl.settings);
    const QString settings = tpl.settings;
    report::Document doc = report::layoutReport(
        std::move(t), data, [&source, settings](const QString& name, const report::Records& at) {
            // The three layout names are answered from the setting string before the window is
            // asked. A value of false or 0 is still a valid QVariant and counts as an answer.
            const QVariant v = settingsVariable(name, settings);
            return v.isValid() ? v : source.printValue(name, at);
        });
    for (auto it = doc.pictures.begin(); it != doc.pictures.end(); ++it) {
        const QImage own = source.printPicture(it.key()->name);
        if (!own.isNull())
            it.value() = own;
    }
    return doc;
}

namespace {
PreviewRunner& previewRunner() {
    static PreviewRunner runner;
    return runner;
}
}  // namespace

void setPreviewRunner(PreviewRunner runner) {
    previewRunner() = std::move(runner);
}

void execPreview(report::PreviewWindow& preview) {
    if (previewRunner())
        previewRunner()(preview);
    else
        preview.exec();
}

bool runPrint(PrintAction action, const QString& printCode, PrintSource* source,
              const ExtractedTemplate& tpl, QString& lastPrinter, QWidget* parent) {
    PrintDispatchEntry entry;
    if (!checkSource(printCode, source, &entry))
        return false;
    auto show = [](const QString& message) { ShowPrompt(PromptKind::Asterisk, message); };
    try {
        const report::Document doc = layoutFor(action, printCode, *source, tpl);
        source->printLaidOut(printCode, action);
        if (action == PrintAction::Print)
            return report::printWithDialog(doc, lastPrinter, parent);
        report::PreviewHooks hooks;
        hooks.print = [&](const report::Document& d) {
            // Caught inside the hook, because an exception must not pass through Qt's event loop
            // to reach the outer try.
            try {
                return report::printWithDialog(d, lastPrinter, parent);
            } catch (const report::ReportError& e) {
                show(e.message());
                return false;
            }
        };
        hooks.askPdfFile = [] {
            return ui().saveFileName(QStringLiteral("存为PDF文件"),
                                     QStringLiteral("PDF文件 (*.pdf)"));
        };
        hooks.message = show;
        report::PreviewWindow preview(doc, hooks, parent);
        preview.setWindowTitle(QStringLiteral("打印预览 - %1").arg(tpl.name));
        execPreview(preview);
        // A preview counts as done once its window has closed, whether or not anything was printed
        // from it.
        return true;
    } catch (const report::ReportError& e) {
        show(e.message());
    } catch (const db::DbError& e) {
        show(e.message());
    } catch (const Error& e) {
        // A window's own refusal of the print.
        show(e.message());
    }
    return false;
}

void runExport(const QString& printCode, PrintSource* source) {
    PrintDispatchEntry entry;
    if (!checkSource(printCode, source, &entry))
        return;
    switch (entry.exportKind) {
        case PrintDispatchEntry::Export::NotAvailable:
            ShowPrompt(PromptKind::Question,
                       source->printCaption() + QStringLiteral("暂没有导出功能"));
            break;
        case PrintDispatchEntry::Export::Window:
            source->exportExcel(printCode);
            break;
        // Codes without an export end here with no message.
        case PrintDispatchEntry::Export::None:
            break;
    }
}

}  // namespace quillon
