/*
 * Builds the page options dialog and the text editor dialog in code, without form files. The page
 * dialog loads a PageSetup into its fields, corrects two number fields while they are typed in,
 * and on OK checks everything again before it replaces its result; until then page() returns the
 * setup it was given. Its complaints go through the caller's message hook, and an empty hook only
 * silences them. The text dialog has one field, whose contents the caller's buttons may replace.
 */
#include "platform/report/designerdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/report/designdocument.h"

namespace quillon::report {

namespace {
// The range is set before the value, because a new QDoubleSpinBox ends at 99.99 and would cut a
// width of 210. One decimal means that 12.34 is shown, and later read back, as 12.3; values above
// max become max.
QDoubleSpinBox* millimetres(QWidget* parent, const char* name, double value, double max = 2000) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, max);
    s->setDecimals(1);
    s->setSuffix(QStringLiteral(" mm"));
    s->setValue(value);
    return s;
}
}  // namespace

PageOptionsDialog::PageOptionsDialog(const PageSetup& page, MessageHook message, QWidget* parent)
    : QDialog(parent), result_(page), message_(std::move(message)) {
    setObjectName(QStringLiteral("TfrPgoptForm"));
    setWindowTitle(QStringLiteral("页面设置"));
    Paper = new QComboBox(this);
    Paper->setObjectName(QStringLiteral("Paper"));
    Paper->addItems({QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("A3"),
                     QStringLiteral("B5"), QStringLiteral("Letter"), QStringLiteral("Custom")});
    // A name missing from the list leaves the first entry, A4, chosen, while the size fields below
    // still take the page's own numbers.
    Paper->setCurrentText(page.paper);
    PageWidth = millimetres(this, "PageWidth", page.width);
    PageHeight = millimetres(this, "PageHeight", page.height);
    Orientation = new QComboBox(this);
    Orientation->setObjectName(QStringLiteral("Orientation"));
    Orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    // Before "::" the compiler looks only for types and namespaces, so this finds the enum
    // although the field has the same name.
    Orientation->setCurrentIndex(page.orientation == Orientation::Landscape ? 1 : 0);
    // Connected after the fields are filled, so loading a page does not replace its stored size
    // with the standard one. A name without a size leaves width and height as they are.
    connect(Paper, &QComboBox::currentTextChanged, this, [this](const QString& p) {
        const QSizeF s = paperSize(p);
        if (!s.isEmpty()) {
            PageWidth->setValue(s.width());
            PageHeight->setValue(s.height());
        }
    });
    MarginLeft = millimetres(this, "MarginLeft", page.marginLeft);
    MarginTop = millimetres(this, "MarginTop", page.marginTop);
    MarginRight = millimetres(this, "MarginRight", page.marginRight);
    MarginBottom = millimetres(this, "MarginBottom", page.marginBottom);
    Columns = new QSpinBox(this);
    Columns->setObjectName(QStringLiteral("Columns"));
    // A page with more than 20 columns is shown as 20, and OK then stores 20.
    Columns->setRange(1, 20);
    Columns->setValue(page.columnCount());
    ColumnWidth = millimetres(this, "ColumnWidth", page.columnWidth);
    // Qt shows this text at the minimum of the range, so a width of 0 reads 平分 instead of "0.0
    // mm".
    ColumnWidth->setSpecialValueText(QStringLiteral("平分"));
    ColumnGap = millimetres(this, "ColumnGap", page.columnGap);
    GDDY = new QCheckBox(QStringLiteral("固定打印"), this);
    GDDY->setObjectName(QStringLiteral("GDDY"));
    GDDY->setChecked(page.values.fixedPrint);
    GDHS = new QLineEdit(QString::number(page.values.fixedRows), this);
    GDHS->setObjectName(QStringLiteral("GDHS"));
    SJHG = new QLineEdit(QString::number(page.values.dataRowHeight), this);
    SJHG->setObjectName(QStringLiteral("SJHG"));
    // textEdited is sent for the user's typing but not for setText(), so the correction in
    // capAt999() does not call itself.
    connect(GDHS, &QLineEdit::textEdited, this,
            [this] { capAt999(GDHS, QStringLiteral("固定行数")); });
    connect(SJHG, &QLineEdit::textEdited, this,
            [this] { capAt999(SJHG, QStringLiteral("数据行高")); });

    auto* paperBox = new QGroupBox(QStringLiteral("纸张"), this);
    // Adding the fields to a form moves them from the dialog to the group box. findChild()
    // searches downwards through all levels, so they can still be found by object name.
    auto* pf = new QFormLayout(paperBox);
    pf->addRow(QStringLiteral("纸张"), Paper);
    pf->addRow(QStringLiteral("宽度"), PageWidth);
    pf->addRow(QStringLiteral("高度"), PageHeight);
    pf->addRow(QStringLiteral("方向"), Orientation);
    auto* marginBox = new QGroupBox(QStringLiteral("页边距"), this);
    auto* mf = new QFormLayout(marginBox);
    mf->addRow(QStringLiteral("左"), MarginLeft);
    mf->addRow(QStringLiteral("上"), MarginTop);
    mf->addRow(QStringLiteral("右"), MarginRight);
    mf->addRow(QStringLiteral("下"), MarginBottom);
    auto* columnBox = new QGroupBox(QStringLiteral("分栏"), this);
    auto* cf = new QFormLayout(columnBox);
    cf->addRow(QStringLiteral("栏数"), Columns);
    cf->addRow(QStringLiteral("栏宽"), ColumnWidth);
    cf->addRow(QStringLiteral("栏距"), ColumnGap);
    auto* valueBox = new QGroupBox(QStringLiteral("打印设置"), this);
    auto* vf = new QFormLayout(valueBox);
    vf->addRow(GDDY);
    vf->addRow(QStringLiteral("固定行数"), GDHS);
    vf->addRow(QStringLiteral("数据行高"), SJHG);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // OK leads to the checks in accept(), whereas Cancel closes the dialog with result_ untouched.
    connect(buttons, &QDialogButtonBox::accepted, this, &PageOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PageOptionsDialog::reject);
    auto* grid = new QHBoxLayout;
    auto* leftCol = new QVBoxLayout;
    leftCol->addWidget(paperBox);
    leftCol->addWidget(marginBox);
    auto* rightCol = new QVBoxLayout;
    rightCol->addWidget(columnBox);
    rightCol->addWidget(valueBox);
    rightCol->addStretch();
    grid->addLayout(leftCol);
    grid->addLayout(rightCol);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

// As the value is typed: a number above 999 becomes 999 with a message; other text waits for OK.
void PageOptionsDialog::capAt999(QLineEdit* edit, const QString& label) {
    bool ok = false;
    // Read as 64 bits, so that 5000000000, which no int can hold, is still seen as too large and
    // capped. Digits beyond 64 bits fail to parse and are left for wholeNumber() to refuse.
    const qlonglong v = edit->text().trimmed().toLongLong(&ok);
    if (ok && v > 999) {
        edit->setText(QStringLiteral("999"));
        if (message_)
            message_(QStringLiteral("[%1]最大只能999").arg(label));
    }
}

// An empty field counts as 0. "12.5", "-1" and "abc" give a message, put the focus on the field
// and return nullopt.
std::optional<int> PageOptionsDialog::wholeNumber(QLineEdit* edit, const QString& label) {
    const QString text = edit->text().trimmed();
    bool ok = false;
    const int v = text.isEmpty() ? 0 : text.toInt(&ok);
    // The empty text is tested by itself, because ok stays false when toInt() is not called.
    if (text.isEmpty() || (ok && v >= 0 && v <= 999))
        return v;
    if (message_)
        message_(QStringLiteral("[%1]只能是0到999的整数").arg(label));
    edit->setFocus();
    return std::nullopt;
}

void PageOptionsDialog::accept() {
    // Capped once more, since text put in by setText() never passed through the textEdited
    // handler.
    capAt999(GDHS, QStringLiteral("固定行数"));
    capAt999(SJHG, QStringLiteral("数据行高"));
    const auto rows = wholeNumber(GDHS, QStringLiteral("固定行数"));
    if (!rows)
        return;
    const auto height = wholeNumber(SJHG, QStringLiteral("数据行高"));
    if (!height)
        return;
    // Starts from the former result, so that settings without a field here carry over unchanged.
    PageSetup p = result_;
    p.paper = Paper->currentText();
    p.width = PageWidth->value();
    p.height = PageHeight->value();
    p.orientation =
        Orientation->currentIndex() == 1 ? Orientation::Landscape : Orientation::Portrait;
    p.marginLeft = MarginLeft->value();
    p.marginTop = MarginTop->value();
    p.marginRight = MarginRight->value();
    p.marginBottom = MarginBottom->value();
    p.columns = Columns->value();
    p.columnWidth = ColumnWidth->value();
    p.columnGap = ColumnGap->value();
    // Filled by position: flag, row count, row height. The two numbers would change places without
    // a compiler error if their order were mixed up.
    p.values = {GDDY->isChecked(), *rows, *height};
    // DesignDocument::setPage() applies this same check, so a page accepted here is not refused
    // there.
    if (const auto problem = DesignDocument::pageProblem(p)) {
        if (message_)
            message_(*problem);
        return;
    }
    result_ = p;
    QDialog::accept();
}

TextEditorDialog::TextEditorDialog(const QString& text, const QList<EditorButton>& buttons,
                                   QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfrxMemoEditorForm"));
    setWindowTitle(QStringLiteral("文本编辑"));
    Memo = new QPlainTextEdit(text, this);
    Memo->setObjectName(QStringLiteral("Memo"));
    auto* bar = new QHBoxLayout;
    for (const EditorButton& b : buttons) {
        auto* button = new QPushButton(b.caption, this);
        button->setObjectName(b.objectName);
        // Buttons in a QDialog are auto-default, and without this line one of the caller's buttons
        // could answer Enter in place of OK.
        button->setAutoDefault(false);
        // Copied, because b refers into the caller's list, which may be gone by the time of a
        // click. It must hold a function: calling an empty std::function throws.
        const auto run = b.run;
        connect(button, &QPushButton::clicked, this, [this, button, run] {
            // Keeps the button looking pressed for as long as run() is busy.
            button->setDown(true);
            // nullopt leaves the text alone, but an empty string clears it. setPlainText()
            // replaces everything and also drops the field's own undo history.
            if (const auto picked = run(this))
                Memo->setPlainText(*picked);
            button->setDown(false);
        });
        bar->addWidget(button);
    }
    bar->addStretch();
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bar->addWidget(box);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo);
    layout->addLayout(bar);
    resize(480, 260);
}

// Reads the live field, so after Cancel it still returns the edited text; the caller has to go by
// the dialog's result.
QString TextEditorDialog::text() const {
    return Memo->toPlainText();
}

}  // namespace quillon::report
