/*
 * Runs the print dialog: it fills the template list when first shown, reads the chosen template
 * for printing or preview, and stores the last choice when it closes. The first show runs
 * FormShow(), which seeds the table and then calls refreshList(). Print and preview go through
 * extractChosen() and hand its result to runPrint(). Keys pressed in the dialog and in the
 * template box meet in shortcut(), and listed_ tells done() whether there is a choice to store.
 */
#include "printing/tfprint.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/apppaths.h"
#include "platform/db/dberror.h"
#include "shell/actionrunner.h"
#include "shell/datamodule.h"
#include "shell/formkit.h"
#include "shell/formlayout.h"
#include "shell/routines.h"
#include "shell/ui.h"

namespace quillon {

namespace {

// One designer serves all dialogs. The function-local static is built on first use, so
// setDesigner() does not depend on the order of static initialisation. An empty function means
// that no designer is installed.
TFPrint::Designer& designer() {
    static TFPrint::Designer d;
    return d;
}

QString failureText(const QString& head, const QStringList& failed) {
    return head + QLatin1Char('\n') + failed.join(QLatin1Char('\n'));
}

}  // namespace

void TFPrint::setDesigner(Designer d) {
    designer() = std::move(d);
}

TFPrint::TFPrint(PrintSource* source, const QString& printCode, QWidget* parent)
    : QDialog(parent), source_(source), printCode_(printCode) {
    kit::setUp(this, "FPrint", QStringLiteral("打印"));
    Label1 = kit::named<QLabel>(this, "Label1", QStringLiteral("切换样式(&S)"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    // The box receives its key presses before the dialog does, so they have to be caught in
    // eventFilter().
    ComboBox1->installEventFilter(this);
    Label1->setBuddy(ComboBox1);
    Image1 = kit::named<QLabel>(this, "Image1");
    Image1->setAlignment(Qt::AlignCenter);
    const QPixmap picture(paths::pictureFile(QStringLiteral("Print.bmp")));
    if (picture.isNull())
        Image1->hide();
    else
        Image1->setPixmap(picture.scaled(150, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    KSDY = kit::button(this, "KSDY", QStringLiteral("开始打印(&P)"), this, &TFPrint::KSDYClick);
    DYYL = kit::button(this, "DYYL", QStringLiteral("打印预览(&V)"), this, &TFPrint::DYYLClick);
    DCExcel =
        kit::button(this, "DCExcel", QStringLiteral("导出Excel(&E)"), this, &TFPrint::DCExcelClick);
    ZDYBJ =
        kit::button(this, "ZDYBJ", QStringLiteral("自定义编辑(&D)"), this, &TFPrint::ZDYBJClick);
    TCDY = kit::button(this, "TCDY", QStringLiteral("退出打印(&Q)"), this, &TFPrint::TCDYClick);
    // Blue buttons with white text; the one under the mouse turns yellow with black text.
    setStyleSheet(QStringLiteral(
        "QPushButton { background: rgb(37,143,245); color: white; border: 1px solid "
        "rgb(20,100,190);"
        " border-radius: 3px; padding: 4px 10px; }"
        "QPushButton:hover { background: rgb(234,220,43); color: black; }"
        "QPushButton:disabled { background: rgb(170,190,215); color: rgb(235,235,235); }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    layout->addWidget(Label1);
    layout->addWidget(ComboBox1);
    layout->addWidget(Image1);
    layout->addSpacing(4);
    for (QPushButton* b : {KSDY, DYYL, DCExcel, ZDYBJ, TCDY}) {
        b->setMinimumHeight(30);
        layout->addWidget(b);
    }
    layout->addStretch();
    // Not resizable by the user.
    setFixedSize(ScaleSize(180), ScaleSize(309));
}

bool TFPrint::IsTemplate2D() const {
    return quillon::IsTemplate2D(ComboBox1->currentText());
}

void TFPrint::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt sends a show event each time the window is shown again, while seeding and listing must
    // run only once.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TFPrint::setActionsEnabled(bool on) {
    // TCDY is left out, so the dialog can still be closed with its button after seeding was
    // refused.
    for (QPushButton* b : {KSDY, DYYL, ZDYBJ, DCExcel})
        b->setEnabled(on);
    if (on && !designer())
        ZDYBJ->setEnabled(false);
}

void TFPrint::FormShow() {
    setActionsEnabled(true);
    try {
        if (!seedTemplates()) {
            setActionsEnabled(false);
            return;
        }
        refreshList();
    } catch (const db::DbError& e) {
        kit::prompt(failureShown(e, {}));
    }
}

// Fills the template table from the report folder: all of it on an empty table (after asking),
// and whatever built-in template is missing otherwise. False: the dialog cannot be used.
bool TFPrint::seedTemplates() {
    TemplateStore store(dm().db());
    const QString dir = paths::reportDir();
    // An empty table needs the ticket file and a Yes from the user. A table with rows has its gaps
    // filled without a question, and without gaps the method returns before seed() takes its lock.
    const bool first = store.isEmpty();
    if (first) {
        if (!QFile::exists(seedTicketFile(dir))) {
            kit::prompt(
                QStringLiteral("您使用的程序是旧版本（蓝色羽毛图标），不能把打印格式上传到"
                               "数据库，请打电话给技术支持人员协助。"));
            return false;
        }
        if (!kit::confirm(
                QStringLiteral("您电脑是否用来打菲的吗？如果不是请按否后到打菲的电脑更新软件")))
            return false;
    } else if (store.missingBuiltIns(dir).isEmpty()) {
        return true;
    }
    const SeedResult r = store.seed(dir);
    // Failures take precedence over the success message. Both lists are empty when another desktop
    // filled the gaps after the check above, and then nothing is shown. The dialog stays usable in
    // each case.
    if (!r.failed.isEmpty()) {
        kit::prompt(failureText(QStringLiteral("以下打印格式未能装入数据库："), r.failed));
    } else if (!r.inserted.isEmpty()) {
        kit::prompt(first ? QStringLiteral("初始化打印格式成功")
                          : QStringLiteral("2012-08-20更新打印格式成功"));
    }
    return true;
}

void TFPrint::refreshList() {
    ComboBox1->clear();
    ComboBox1->addItems(TemplateStore(dm().db()).names(printCode_));
    std::optional<db::PrintLastRow> last;
    if (db::LayoutFile* layout = dm().layout())
        last = layout->readPrintLast(printCode_);
    LastPrinterName = last ? last->lastPrinter : QString();
    // findText() gives -1 when the remembered template is no longer in the list; the first entry
    // is then chosen, or none (-1) when the list is empty. If the remembered name is second of
    // three, the index is 1.
    const int index = last ? ComboBox1->findText(last->memory) : -1;
    ComboBox1->setCurrentIndex(index >= 0 ? index : (ComboBox1->count() > 0 ? 0 : -1));
    // Set last: an exception above leaves listed_ as it was, so a failed first listing does not
    // make done() overwrite the stored choice.
    listed_ = true;
}

std::optional<ExtractedTemplate> TFPrint::extractChosen() {
    if (ComboBox1->count() == 0 || ComboBox1->currentIndex() < 0) {
        kit::prompt(QStringLiteral("没有可用的打印样式，不能打印"));
        return std::nullopt;
    }
    const QString name = ComboBox1->currentText();
    try {
        // Another desktop may have deleted the row since the list was read, so an absent template
        // is an expected outcome here.
        auto t = TemplateStore(dm().db()).extract(printCode_, name);
        if (!t) {
            kit::prompt(QStringLiteral("打印样式[%1]已不存在，不能打印").arg(name));
            return std::nullopt;
        }
        templateSettings_ = t->settings;
        // The working file serves the designer; printing uses the bytes read, so a folder
        // that cannot be written does not stop it.
        QString ignored;
        writeWorkingFile(paths::workingReportDir(), t->file, &ignored);
        return t;
    } catch (const report::ReportError& e) {
        kit::prompt(e.message());
    } catch (const db::DbError& e) {
        kit::prompt(failureShown(e, {}));
    }
    return std::nullopt;
}

void TFPrint::KSDYClick() {
    if (auto t = extractChosen())
        runPrint(PrintAction::Print, printCode_, source_, *t, LastPrinterName, this);
}

void TFPrint::DYYLClick() {
    if (auto t = extractChosen())
        runPrint(PrintAction::Preview, printCode_, source_, *t, LastPrinterName, this);
}

void TFPrint::DCExcelClick() {
    // The export takes no template, so it runs even when the list is empty.
    runExport(printCode_, source_);
}

void TFPrint::ZDYBJClick() {
    // This method is public and can be reached without the button; calling an empty std::function
    // would throw.
    if (!designer())
        return;
    designer()(*this);
    try {
        // The name is read after the designer has returned, so the log holds the choice as the
        // designer left it.
        WriteOperationLog(QStringLiteral("菲票管理"), QStringLiteral("报表设计"),
                          QStringLiteral("报表名称:") + ComboBox1->currentText());
    } catch (const db::DbError& e) {
        kit::prompt(failureShown(e, {}));
    }
}

// Qt routes accept(), reject() and the window's close button through done(), so the choice is
// stored on each of these ways out. A failed write is shown but does not keep the dialog open.
void TFPrint::done(int result) {
    // The choice is remembered for the full print code, whether or not anything was printed;
    // a show that never listed (seeding refused, database error) keeps the stored choice.
    db::LayoutFile* layout = listed_ ? dm().layout() : nullptr;
    if (layout) {
        try {
            layout->writePrintLast({printCode_, ComboBox1->currentText(), LastPrinterName});
        } catch (const db::DbError& e) {
            kit::prompt(failureShown(e, {}));
        }
    }
    QDialog::done(result);
}

// Ctrl with a caption's letter, from the dialog and from inside the template box; a disabled
// button's key does nothing.
bool TFPrint::shortcut(QKeyEvent* e) {
    // QPushButton::click() has no effect on a disabled button, so these keys obey
    // setActionsEnabled(). Ctrl+Q calls TCDYClick() directly.
    const auto click = [](QPushButton* b) { return [b] { b->click(); }; };
    const QList<kit::KeyAction> keys{
        {Qt::Key_C, Qt::ControlModifier,
         [this] { QApplication::clipboard()->setText(ComboBox1->currentText()); }},
        {Qt::Key_D, Qt::ControlModifier, click(ZDYBJ)},
        {Qt::Key_E, Qt::ControlModifier, click(DCExcel)},
        {Qt::Key_P, Qt::ControlModifier, click(KSDY)},
        {Qt::Key_Q, Qt::ControlModifier, [this] { TCDYClick(); }},
        {Qt::Key_V, Qt::ControlModifier, click(DYYL)},
    };
    return kit::runKeyAction(keys, e);
}

void TFPrint::keyPressEvent(QKeyEvent* e) {
    if (!shortcut(e))
        QDialog::keyPressEvent(e);
}

// The template box takes a choice only: typed text never selects or changes a name.
bool TFPrint::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ComboBox1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Shortcuts are tried first and stop here once handled; passed on, the key could reach
        // keyPressEvent() and run the action twice.
        if (shortcut(k))
            return true;
        // A box that is not editable jumps to the entry matching a typed letter, and this blocks
        // it. Arrow keys carry no text and still move through the list.
        if (!k->text().isEmpty() && k->text().at(0).isPrint())
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace quillon
