/*
 * Opens the designer on the style selected in the print dialog and carries out its save, save-as,
 * delete and preview commands. DesignSession does the work on the template store without showing
 * anything and reports refusals as an Outcome; openTemplateDesigner connects it to the designer
 * through hooks that turn outcomes and errors into prompts. open() has to come before save() and
 * preview(), because it loads the setting string both build on. The session keeps the style name
 * it was created with, so a successful save-as or delete closes the designer.
 */
#include "printing/templatedesigner.h"

#include <QComboBox>
#include <QPushButton>

#include "platform/core/apppaths.h"
#include "platform/db/dberror.h"
#include "platform/report/previewwindow.h"
#include "platform/report/reportdesigner.h"
#include "platform/report/templatefile.h"
#include "printing/templatestore.h"
#include "printing/tfprint.h"
#include "printing/tfziduan.h"
#include "shell/datamodule.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/ui.h"

namespace quillon {

namespace {

constexpr int kSampleRecords = 6;

DesignerRunner& designerRunner() {
    // An empty runner means the designer is run with exec(), as for the preview runner.
    static DesignerRunner runner;
    return runner;
}

// A sample value for a variable when the opener has no data: its own name, except for names
// of codes, which must stay encodable as a bar code.
QVariant sampleValue(const QString& name, const report::Records& at, const QString& settings) {
    // The layout values come first, so that a sample layout follows the real settings instead of
    // showing their names.
    const QVariant v = settingsVariable(name, settings);
    if (v.isValid())
        return v;
    // Both endings are needed, since "条形码" does not itself end in "条码".
    if (name.endsWith(QStringLiteral("条形码")) || name.endsWith(QStringLiteral("条码")))
        return QStringLiteral("1001510000%1").arg(at.page(), 3, 10, QLatin1Char('0'));
    // The page number is padded to three digits, so page 7 gives "1001510000007" and the sample
    // codes differ from page to page.
    return name;
}

}  // namespace

DesignSession::DesignSession(db::Connection& conn, QString printCode, QString templateName,
                             PrintSource* source, QString reportDir, bool schemaDF)
    : conn_(conn),
      printCode_(std::move(printCode)),
      name_(std::move(templateName)),
      source_(source),
      reportDir_(std::move(reportDir)),
      schemaDF_(schemaDF) {}

QString DesignSession::fieldGroup() const {
    return storedBillName(printCode_, name_);
}

DesignSession::Opened DesignSession::open() {
    Opened o;
    // Without a style name the designer starts from a default template, and save() later offers a
    // save-as.
    if (name_.isEmpty())
        return o;
    try {
        if (const auto t = TemplateStore(conn_).extract(printCode_, name_)) {
            settings_ = t->settings;
            o.tpl = t->tpl;
            // An error in writing the working file is dropped here: the template is already loaded
            // and can be edited without it. save() does report such an error.
            QString ignored;
            writeWorkingFile(reportDir_, t->file, &ignored);
        }
    } catch (const report::ReportError& e) {
        // An unreadable template becomes a message for the caller, while database errors pass
        // through and stop the opening.
        o.problem = e.message();
    }
    return o;
}

DesignSession::Outcome DesignSession::save(const report::Template& tpl) {
    // The third value sets offerSaveAs. It is given when there is no stored style to write to,
    // here and when the style has vanished from the store, but not when the working file fails.
    if (name_.isEmpty())
        return {false, QStringLiteral("还没有打印样式，请用[样式另存为...]保存"), true};
    const QByteArray bytes = report::writeTemplate(tpl);
    QString error;
    // The working file is written before the store, so a failure here leaves the stored style
    // untouched.
    if (!writeWorkingFile(reportDir_, bytes, &error))
        return {false, error};
    if (!TemplateStore(conn_).storeDesign(printCode_, name_, bytes, tpl.page.values))
        return {false, QStringLiteral("打印样式[%1]已不存在，保存不成功").arg(name_), true};
    // Updated after the store has accepted the design, so a refused save leaves the session's
    // settings as they were.
    settings_ = report::withPageValues(settings_, tpl.page.values);
    return {true, {}};
}

DesignSession::Outcome DesignSession::saveAs(const QString& typedName, const report::Template& tpl,
                                             QString* storedName) {
    QString name = typedName.trimmed();
    if (name.isEmpty())
        return {false, QStringLiteral("[样式名称]不能为空")};
    // A style made from a "2D" ticket template prints as one only with the suffix.
    if (schemaDF_ && IsTemplate2D(name_) && !IsTemplate2D(name))
        name += QStringLiteral("2D");
    if (const auto problem = styleNameProblem(name))
        return {false, *problem};
    if (!TemplateStore(conn_).saveAsStyle(printCode_, name, report::writeTemplate(tpl),
                                          tpl.page.values))
        return {false, QStringLiteral("[样式名称]已存在")};
    // The caller needs the final name to find the style in the list, as trimming and the suffix
    // can make it differ from what was typed.
    if (storedName)
        *storedName = name;
    return {true, QStringLiteral("样式另存为:[%1]成功").arg(name)};
}

DesignSession::Outcome DesignSession::deleteStyle() {
    switch (TemplateStore(conn_).deleteStyle(printCode_, name_)) {
        case TemplateStore::DeleteResult::BuiltIn:
            return {false, QStringLiteral("[默认样式]不能删除")};
        case TemplateStore::DeleteResult::Missing:
            return {false, QStringLiteral("打印样式[%1]已不存在").arg(name_)};
        case TemplateStore::DeleteResult::Deleted:
            // Deletion is the one result that leaves the switch and reaches the success message.
            break;
    }
    return {true, QStringLiteral("样式名称:[%1]删除成功").arg(name_)};
}

report::Document DesignSession::preview(const report::Template& tpl) {
    ExtractedTemplate t;
    t.name = name_;
    // layoutFor prefers the page values of a complete setting string to those in the template. The
    // values being edited are therefore written into the string first; otherwise the preview could
    // show the old ones.
    t.settings = report::withPageValues(settings_.isEmpty() ? QStringLiteral("0") : settings_,
                                        tpl.page.values);
    t.tpl = tpl;
    QStringList datasets;
    for (const report::Band& b : tpl.bands)
        for (const QString& d : {b.dataset, b.crossDataset})
            if (!d.isEmpty())
                datasets << d;
    // A template that names no dataset needs no records, so having a source is enough for it to be
    // laid out with the window's answers.
    bool anyData = datasets.isEmpty();
    if (source_) {
        const report::DataSets data =
            source_->printData(printCode_, PrintAction::Preview, t.settings);
        // One dataset with records is enough: counts of 0 and 3 use the window's data, while 0 and
        // 0 fall through to the samples.
        for (const QString& d : datasets)
            anyData = anyData || data.count(d) > 0;
        if (anyData)
            return layoutFor(PrintAction::Preview, printCode_, *source_, t);
    }
    report::DataSets sample;
    // A name used by several bands just has the same count set again.
    for (const QString& d : datasets)
        sample.setCount(d, kSampleRecords);
    const QString settings = t.settings;
    // Both the template and the settings are copied, so the layout does not depend on the caller's
    // objects.
    return report::layoutReport(std::make_shared<report::Template>(tpl), sample,
                                [settings](const QString& name, const report::Records& at) {
                                    return sampleValue(name, at, settings);
                                });
}

void setDesignerRunner(DesignerRunner runner) {
    designerRunner() = std::move(runner);
}

namespace {

void showMessage(const QString& m) {
    ShowPrompt(PromptKind::Asterisk, m);
}

void runSaveAs(report::ReportDesigner& designer, DesignSession& session, TFPrint& dialog) {
    const auto typed =
        ui().inputText(QStringLiteral("另存为样式"), QStringLiteral("请输入[样式名称]      "));
    if (!typed)
        return;
    QString stored;
    DesignSession::Outcome o;
    try {
        o = session.saveAs(*typed, designer.document().tpl(), &stored);
    } catch (const db::DbError& e) {
        // Turned into a failed outcome, so that refusals and database errors share the message and
        // the early return below.
        o = {false, e.message()};
    }
    showMessage(o.message);
    if (!o.ok)
        return;
    // The list must be refreshed before findText, or the new style would not be found in it. The
    // designer then closes without asking, since the design has just been stored.
    dialog.refreshList();
    dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->findText(stored));
    designer.closeWithoutAsking();
}

void runDelete(report::ReportDesigner& designer, DesignSession& session, TFPrint& dialog) {
    if (session.templateName().isEmpty()) {
        showMessage(QStringLiteral("还没有打印样式，没有可删除的样式"));
        return;
    }
    if (!ShowPrompt(PromptKind::Question,
                    QStringLiteral("您是否要删除样式:[%1]吗?").arg(session.templateName())))
        return;
    DesignSession::Outcome o;
    try {
        o = session.deleteStyle();
    } catch (const db::DbError& e) {
        o = {false, e.message()};
    }
    showMessage(o.message);
    if (!o.ok)
        return;
    dialog.refreshList();
    // Selects the first remaining style, or nothing when the list is empty.
    dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->count() > 0 ? 0 : -1);
    // No question about unsaved changes here: the style they belonged to is gone.
    designer.closeWithoutAsking();
}

}  // namespace

void openTemplateDesigner(TFPrint& dialog) {
    const QString name =
        dialog.ComboBox1->currentIndex() >= 0 ? dialog.ComboBox1->currentText() : QString();
    DesignSession session(dm().db(), dialog.printCode(), name, dialog.source(), paths::reportDir(),
                          SchemaTag() == QStringLiteral("DF"));
    DesignSession::Opened opened;
    try {
        opened = session.open();
    } catch (const db::DbError& e) {
        showMessage(e.message());
        return;
    }
    // The designer still opens after this message, with a default template in place of the
    // unreadable one.
    if (opened.problem)
        showMessage(*opened.problem);

    report::DesignerHooks hooks;
    // The hooks must exist before the designer they refer to. The save hook captures this pointer
    // by reference and so sees the value set after construction; it must not run before then.
    report::ReportDesigner* self = nullptr;
    hooks.message = showMessage;
    hooks.ask = [](const QString& q) { return ShowPrompt(PromptKind::Question, q); };
    hooks.pictureFile = [] {
        return ui().openFileName(QStringLiteral("选择图片"),
                                 QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    };
    hooks.save = [&session, &self, &dialog](const report::Template& tpl) {
        DesignSession::Outcome o;
        try {
            o = session.save(tpl);
        } catch (const db::DbError& e) {
            o = {false, e.message()};
        }
        if (o.ok)
            return true;
        // The question already contains the refusal, so nothing more is shown when the user
        // declines.
        if (o.offerSaveAs &&
            ShowPrompt(PromptKind::Question, o.message + QStringLiteral("，是否[样式另存为...]？")))
            runSaveAs(*self, session, dialog);
        else if (!o.offerSaveAs)
            showMessage(o.message);
        // False even after a successful save-as, in which case runSaveAs has already closed the
        // designer.
        return false;
    };
    hooks.preview = [&session, &dialog](const report::Template& tpl) {
        // Errors are caught within the hook, so that none leaves through Qt's event loop and the
        // design stays open for correction.
        try {
            const report::Document doc = session.preview(tpl);
            report::PreviewWindow preview(
                doc, {.print = {}, .askPdfFile = {}, .message = showMessage}, &dialog);
            preview.setWindowTitle(QStringLiteral("设计预览 - %1").arg(session.templateName()));
            // A design preview prints nothing: printing goes through the print dialog.
            if (auto* print = preview.findChild<QPushButton*>(QStringLiteral("PrintButton")))
                print->hide();
            execPreview(preview);
        } catch (const Error& e) {
            // Layout and database errors, and a window's refusal of its data.
            showMessage(e.message());
        }
    };
    hooks.menuItems = {
        {QStringLiteral("N4"), QStringLiteral("样式另存为..."),
         [&session, &dialog](report::ReportDesigner& d) { runSaveAs(d, session, dialog); }},
        {QStringLiteral("N7"), QStringLiteral("删除样式"),
         [&session, &dialog](report::ReportDesigner& d) { runDelete(d, session, dialog); }}};
    // Taken once and copied into the button's function, which opens a new picker on each use.
    const QString group = session.fieldGroup();
    hooks.editorButtons = {{QStringLiteral("ZiDuan"), QStringLiteral("字段(&Z)"),
                            [group](QWidget* editor) -> std::optional<QString> {
                                TFZiDuan picker(dm().layout(), group, editor);
                                if (runFieldPicker(picker) != QDialog::Accepted)
                                    return std::nullopt;
                                return picker.picked();
                            }}};

    // Declared after the session, the hooks and self, and so destroyed before them; the references
    // held by the hooks stay valid for as long as the designer exists.
    report::ReportDesigner designer(opened.tpl, hooks, &dialog);
    self = &designer;
    designer.setWindowTitle(QStringLiteral("设计器 - ") + name + QLatin1Char('.') +
                            report::kTemplateSuffix);
    if (designerRunner())
        designerRunner()(designer);
    else
        designer.exec();
}

void installTemplateDesigner() {
    // Registers the function with the dialog class, so this has to run before a print dialog can
    // open the designer.
    TFPrint::setDesigner(openTemplateDesigner);
}

}  // namespace quillon
