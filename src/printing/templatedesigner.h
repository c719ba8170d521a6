#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/db/connection.h"
#include "platform/report/layout.h"
#include "platform/report/model.h"
#include "printing/printdispatch.h"

namespace quillon {

namespace report {
class ReportDesigner;
}
class TFPrint;

// What the designer does to the template table, without a widget: opens the chosen template,
// stores saves, saves a style under a new name, deletes a style and lays a design out for
// preview. Every message is for the user, exactly as shown.
class DesignSession {
public:
    // templateName: the print dialog's choice; empty when the group has no template yet.
    // schemaDF: the account set's SchemaTag is "DF" (a style saved from a "2D" template is "2D").
    DesignSession(db::Connection& conn, QString printCode, QString templateName,
                  PrintSource* source, QString reportDir, bool schemaDF);

    const QString& templateName() const { return name_; }
    // The group whose fields the picker offers: the BillName the template is stored under.
    QString fieldGroup() const;

    struct Opened {
        report::Template tpl;
        std::optional<QString> problem;  // the stored template was refused: a blank design
    };
    Opened open();

    struct Outcome {
        bool ok = false;
        QString message;
        bool offerSaveAs = false;  // the template was deleted meanwhile
    };
    // Writes the working file, then stores the design in the template's row.
    Outcome save(const report::Template& tpl);
    // Stores the current design (unsaved changes included) as a new style; name as typed.
    Outcome saveAs(const QString& typedName, const report::Template& tpl, QString* storedName);
    // After the question was answered Yes.
    Outcome deleteStyle();
    // The current design laid out with the opener's data; when the opener has nothing to print,
    // every variable answers its own name over a few records.
    report::Document preview(const report::Template& tpl);

private:
    db::Connection& conn_;
    QString printCode_;
    QString name_;
    PrintSource* source_;
    QString reportDir_;
    bool schemaDF_;
    QString settings_;
};

// Installs the designer into the print dialog ("自定义编辑(D)").
void installTemplateDesigner();
// How the designer window is shown; tests replace the modal run. nullptr: exec().
using DesignerRunner = std::function<void(report::ReportDesigner&)>;
void setDesignerRunner(DesignerRunner runner);
// The designer as the print dialog opens it (what installTemplateDesigner installs).
void openTemplateDesigner(TFPrint& dialog);

}  // namespace quillon
