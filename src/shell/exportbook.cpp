/*
 * Writes a workbook to a file the user picks and supplies the common head and widths of report
 * sheets. ExportWorkbook makes the proposed name usable, asks for the path, lets the caller's
 * function fill the book and then finishes it. Only a finished export changes the remembered
 * folder, which is where the next save dialog starts.
 */
#include "shell/exportbook.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quillon {

namespace {

const QString kSuffix = QStringLiteral(".xlsx");

// The folder of the last export in this session, so that a series of exports lands together.
QString& lastFolder() {
    static QString folder;
    return folder;
}

QString startFolder() {
    // The remembered folder may have been removed since, so it is checked each time; then the
    // documents folder is tried, and last the home folder.
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(docs).isDir() ? docs : QDir::homePath();
}

}  // namespace

xlsx::Sheet& TitledSheet(xlsx::WorkbookWriter& book, const QString& title, double firstWidth) {
    xlsx::Sheet& sheet = TitleSheet(book, title);
    StandardWidths(sheet, firstWidth);
    return sheet;
}

void StandardWidths(xlsx::Sheet& sheet, double firstWidth) {
    sheet.columnWidth(0, firstWidth);
    // Columns count from 0: this call covers 1 to 13, which are B to N, and 14 below is O.
    sheet.columnWidth(1, 13, 8.38);
    sheet.columnWidth(14, 10);
}

xlsx::Sheet& TitleSheet(xlsx::WorkbookWriter& book, const QString& title) {
    xlsx::Sheet& sheet = book.addSheet(title);
    xlsx::CellStyle heading;
    heading.fontName = QStringLiteral("宋体");
    heading.fontSize = 28;
    heading.centred = true;
    sheet.merge(QStringLiteral("A1:Q1"), title, heading);
    return sheet;
}

QString SafeFileName(const QString& name) {
    QString safe;
    // Control characters below 32 are replaced as well: "a/b:c" becomes "a_b_c". An empty name
    // stays empty.
    for (QChar ch : name)
        safe +=
            QStringLiteral("/\\:*?\"<>|").contains(ch) || ch.unicode() < 32 ? QLatin1Char('_') : ch;
    return safe.trimmed();
}

QString ExportWorkbook(const QString& proposedName, const FillWorkbook& fill, Ui& u,
                       bool openAfter) {
    QString name = SafeFileName(proposedName);
    if (!name.endsWith(kSuffix, Qt::CaseInsensitive))
        name += kSuffix;
    QString path =
        u.saveFileName(QStringLiteral("导出Excel"), QStringLiteral("Excel工作簿 (*.xlsx)"),
                       QDir(startFolder()).filePath(name));
    if (path.isEmpty())
        return {};
    // The user may type a name without the suffix: "May" becomes "May.xlsx", while "May.XLSX" is
    // kept.
    if (!path.endsWith(kSuffix, Qt::CaseInsensitive))
        path += kSuffix;
    try {
        // The writer lives inside the try block, so it is already destroyed when a handler shows
        // its message.
        xlsx::WorkbookWriter book(path);
        fill(book);
        book.finish();
    } catch (const Error& e) {
        u.showPrompt(PromptKind::Asterisk,
                     QStringLiteral("导出不成功，导出时请不要操作\n") + e.message());
        return {};
    } catch (const std::exception& e) {
        // Exceptions of other types carry a plain char text, which is read as UTF-8.
        u.showPrompt(PromptKind::Asterisk, QStringLiteral("导出不成功，导出时请不要操作\n") +
                                               QString::fromUtf8(e.what()));
        return {};
    }
    // Reached only after finish() has succeeded; a cancelled or failed export keeps the earlier
    // folder.
    lastFolder() = QFileInfo(path).absolutePath();
    if (!openAfter)
        u.showPrompt(PromptKind::Asterisk, QStringLiteral("导出成功"));
    else if (!u.openWithDefaultProgram(path))
        u.showPrompt(PromptKind::Asterisk, QStringLiteral("已导出到") + path);
    // The path is returned even when no program could open the file, because the workbook itself
    // was written.
    return path;
}

}  // namespace quillon
