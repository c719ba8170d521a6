#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/db/connection.h"
#include "platform/report/model.h"

namespace quillon {

// The template group under which a print code's templates are stored: codes that share a
// group share their templates (CCBB_LLDD and CCBB_XZCD both list CCBB).
QString TemplateGroupCode(const QString& printCode);
// A template name ending in "2D" (exactly: digit two, capital D).
bool IsTemplate2D(const QString& templateName);
// The BillName a template is stored under: the full ticket code for ticket templates named
// "…2D", the group code otherwise. Extraction and the designer's saves both follow it.
QString storedBillName(const QString& printCode, const QString& templateName);
// A style name as typed: trimmed; the message when it cannot be a name (empty, or wider than
// the column's 40 GBK bytes).
std::optional<QString> styleNameProblem(const QString& trimmedName);
// Bundle-ticket codes: every code that begins with "YF".
bool isTicketPrintCode(const QString& printCode);

// One template that ships with the program in its report folder.
struct BuiltInTemplate {
    int code;
    QString configured;
    QString billName;
    QString reportName;
};
const QList<BuiltInTemplate>& builtInTemplates();
// The file of a built-in template in the report folder.
QString builtInTemplateFile(const QString& reportDir, const QString& reportName);
// The file whose presence shows that this copy of the program can seed the templates.
QString seedTicketFile(const QString& reportDir);

struct SeedResult {
    QStringList inserted;  // names of the templates stored
    QStringList failed;    // "name: reason" for files that exist but could not be stored
};

struct ExtractedTemplate {
    QString name;
    QString settings;  // Report.Configured: the template setting string
    QByteArray file;   // the template file, byte for byte
    report::Template tpl;
};

// The account set's template table (Report).
class TemplateStore {
public:
    explicit TemplateStore(db::Connection& conn) : conn_(conn) {}

    bool isEmpty();
    // Built-in templates whose file ships in reportDir but whose (group, name) has no row.
    QList<BuiltInTemplate> missingBuiltIns(const QString& reportDir);
    // Stores the missing built-in templates in one transaction, under a lock so that two
    // desktops seeding at once store each template once. A file that cannot be read or is not
    // a template of ours is reported, and the others are still stored.
    SeedResult seed(const QString& reportDir);

    // Template names of the print code's group in list order.
    QStringList names(const QString& printCode);
    // The chosen template, read and checked; nullopt when the group holds no such name.
    // Throws report::ReportError when the stored file is not a usable template.
    std::optional<ExtractedTemplate> extract(const QString& printCode, const QString& name);

    // A designer's save: the template's file and positions 2-8 of its setting string (position
    // 1, the built-in flag, is kept). False when the row is gone.
    bool storeDesign(const QString& printCode, const QString& name, const QByteArray& file,
                     const report::PageValues& values);
    // "样式另存为...": a new user style of the group. The name check, the new Code (highest + 1,
    // 0 on an empty table) and the insert happen under one lock, so two desktops saving at once
    // get distinct codes and never the same name twice. False: the name exists.
    bool saveAsStyle(const QString& printCode, const QString& name, const QByteArray& file,
                     const report::PageValues& values);
    enum class DeleteResult { Deleted, BuiltIn, Missing };
    // Deletes a user style; built-in templates stay.
    DeleteResult deleteStyle(const QString& printCode, const QString& name);

private:
    db::Connection& conn_;
};

// The working file that receives the extracted template (the designer opens it).
QString workingTemplateFile(const QString& reportDir);
// Writes the extracted bytes to the working file (exactly those bytes); false on failure.
bool writeWorkingFile(const QString& reportDir, const QByteArray& bytes, QString* error);

}  // namespace quillon
