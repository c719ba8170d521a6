/*
 * Edits copies of captured rows in a table of texts and saves them together. Single cells change
 * through EditDelegate, whole columns through the buttons below the grid; nothing is written to
 * the database until BCClick turns each table row into a DetailCorrection. Table row r belongs to
 * rows_[r] and numbers_[r] throughout, so the table must not be sorted and no row added or
 * removed. After a successful save the rows are read again into corrected_, which the opener
 * collects once the dialog is accepted.
 */
#include "reports/tfmxcf_xg.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "reports/detaillookup.h"
#include "reports/stylerates.h"
#include "reports/tfmxcf.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/routines.h"

namespace quillon {

namespace {

using C = TFmxcf::Column;
// The dates in the cells are written by TFmxcf::rowTexts and parsed here again, so this format has
// to equal the one there.
const QString kDate = QStringLiteral("yyyy-MM-dd");

// The editors of the editable columns: 工号 with a button to the chooser, 工序号 a list of the
// style's processes, 日期 a date editor; 工价项, 扎号 and 数量 plain text.
class EditDelegate : public QStyledItemDelegate {
public:
    explicit EditDelegate(TFmxcf_xg* form) : QStyledItemDelegate(form), form_(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        switch (index.column()) {
            case C::cWorker: {
                auto* box = new QWidget(parent);
                auto* line = new QLineEdit(box);
                // setEditorData and setModelData find the line edit by this name. A default text
                // editor is itself the editor and has no such child, so it falls through to the
                // base class.
                line->setObjectName(QStringLiteral("editor"));
                auto* more = new QToolButton(box);
                more->setText(QStringLiteral("…"));
                auto* h = new QHBoxLayout(box);
                h->setContentsMargins(0, 0, 0, 0);
                h->setSpacing(0);
                h->addWidget(line);
                h->addWidget(more);
                // Focus given to the box lands in the line, so typing works at once.
                box->setFocusProxy(line);
                const int row = index.row();
                // The editor is closed first, and the chooser opens through the event queue, after
                // the click handler of a button inside that editor has returned. The row number is
                // copied because a model index should not be kept beyond this call. The cast is
                // needed as closeEditor is a non-const signal.
                connect(more, &QToolButton::clicked, box, [this, box, row] {
                    auto* self = const_cast<EditDelegate*>(this);
                    Q_EMIT self->closeEditor(box, QAbstractItemDelegate::NoHint);
                    QMetaObject::invokeMethod(
                        form_, [form = form_, row] { form->chooseWorker(row); },
                        Qt::QueuedConnection);
                });
                return box;
            }
            case C::cProcess: {
                auto* combo = new QComboBox(parent);
                combo->addItems(form_->processesOf(index.row()));
                return combo;
            }
            case C::cDate: {
                auto* date = new QDateEdit(parent);
                date->setDisplayFormat(kDate);
                date->setCalendarPopup(true);
                return date;
            }
            default:
                return QStyledItemDelegate::createEditor(parent, option, index);
        }
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data().toString();
        // The sign is dropped for the match in the list: -5 selects 5. setModelData puts it back.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(QString::number(std::abs(text.toInt())));
        else if (auto* date = qobject_cast<QDateEdit*>(editor))
            date->setDate(QDate::fromString(text, kDate));
        else if (auto* line = editor->findChild<QLineEdit*>(QStringLiteral("editor")))
            line->setText(text);
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // A rework row keeps its sign.
            const int p = combo->currentText().toInt();
            // Read from the cell before it is overwritten: with -5 in the cell, choosing 7 stores
            // -7.
            const bool rework = index.data().toString().startsWith(QLatin1Char('-'));
            model->setData(index, QString::number(rework ? -p : p));
        } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
            model->setData(index, date->date().toString(kDate));
        } else if (auto* line = editor->findChild<QLineEdit*>(QStringLiteral("editor"))) {
            model->setData(index, line->text().trimmed());
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

private:
    TFmxcf_xg* form_;
};

}  // namespace

// rows and numbers run in parallel: numbers holds the line numbers of the look-up grid, which
// appear in column 0 and go along with each correction.
TFmxcf_xg::TFmxcf_xg(const WindowContext& context, QList<CapturedDetail> rows, QList<int> numbers,
                     QWidget* parent)
    : QuillonForm(QStringLiteral("明细查菲_修改"), parent),
      context_(context),
      rows_(std::move(rows)),
      numbers_(std::move(numbers)) {
    kit::setUp(this, "Fmxcf_xg", QStringLiteral("明细查菲_修改"));
    StringGrid1 = new QTableWidget(0, C::cCount, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("行号"), QStringLiteral("工号"), QStringLiteral("姓名"),
         QStringLiteral("职务"), QStringLiteral("部门"), QStringLiteral("订单号"),
         QStringLiteral("款号"), QStringLiteral("床号"), QStringLiteral("工序号"),
         QStringLiteral("工序名称"), QStringLiteral("工价项"), QStringLiteral("扎号"),
         QStringLiteral("颜色"), QStringLiteral("尺码"), QStringLiteral("数量"),
         QStringLiteral("日期"), QStringLiteral("条形码"), QStringLiteral("入菲人"),
         QStringLiteral("随机数")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(ScaleSize(20));
    StringGrid1->setItemDelegate(new EditDelegate(this));
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    // 18 widths for 19 columns, since the last one, cCode, is hidden below. The date column gets
    // its wider value separately.
    const QList<int> widths{36, 38, 38, 38, 38, 52, 38, 38, 38, 66, 52, 38, 38, 38, 38, 38, 52, 52};
    for (int c = 0; c < widths.size(); ++c)
        StringGrid1->setColumnWidth(c, ScaleSize(widths[c]));
    StringGrid1->setColumnWidth(C::cDate, ScaleSize(80));
    StringGrid1->setColumnHidden(C::cCode, true);
    // These are the columns BCClick reads back. A further editable column has to be read there
    // too, or what is typed into it is lost.
    const QList<int> editable{C::cWorker, C::cProcess,  C::cLevel,
                              C::cBundle, C::cQuantity, C::cDate};
    StringGrid1->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        const QStringList texts = TFmxcf::rowTexts(rows_[r], numbers_.value(r));
        // Every cell gets an item; setColumn and employeeChosen rely on this when they use item()
        // without a null check.
        for (int c = 0; c < C::cCount; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            if (!editable.contains(c))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c == 0 || c == C::cProcess || c == C::cLevel || c == C::cBundle ||
                c == C::cQuantity)
                item->setTextAlignment(Qt::AlignCenter);
            StringGrid1->setItem(r, c, item);
        }
    }
    formLayout().keepGrid(StringGrid1);
    QList<int> hideable;
    for (int c = 1; c < C::cCode; ++c)
        hideable << c;
    formLayout().addColumnMenu(hideable);
    QHeaderView* header = StringGrid1->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& p) {
        formLayout().execColumnMenu(header->logicalIndexAt(p), header->mapToGlobal(p));
    });

    DownPanel = new QWidget(this);
    DownPanel->setObjectName(QStringLiteral("DownPanel"));
    // The slot is a generic parameter because TC is given QDialog::reject while the other buttons
    // get methods of this class.
    const auto button = [this](const char* name, const QString& caption, auto slot) {
        auto* b = kit::button<TXPButton>(DownPanel, name, caption, this, slot);
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(71), ScaleSize(23));
        return b;
    };
    PLGH = button("PLGH", QStringLiteral("修改工号"), &TFmxcf_xg::PLGHClick);
    PLRQ = button("PLRQ", QStringLiteral("修改日期"), &TFmxcf_xg::PLRQClick);
    PLGJ = button("PLGJ", QStringLiteral("修改工价项"), &TFmxcf_xg::PLGJClick);
    BC = button("BC", QStringLiteral("保存(S)"), &TFmxcf_xg::BCClick);
    TC = button("TC", QStringLiteral("退出(Q)"), &QDialog::reject);
    colourButtonsOnHover({PLGH, PLRQ, PLGJ, BC, TC});
    kit::shortcut(this, "Ctrl+S", [this] { BC->click(); });
    kit::shortcut(this, "Ctrl+Q", [this] { TC->click(); });

    PLRQ_Group = new QGroupBox(this);
    PLRQ_Group->setObjectName(QStringLiteral("PLRQ_Group"));
    RQ = new QCalendarWidget(PLRQ_Group);
    RQ->setObjectName(QStringLiteral("RQ"));
    // A working date that does not parse gives way to the current date.
    QDate day = QDate::fromString(context_.state().workingDate(), kDate);
    RQ->setSelectedDate(day.isValid() ? day : context_.ui().now().date());
    PLRQ_QD = kit::button(PLRQ_Group, "PLRQ_QD", QStringLiteral("确认(D)"), this,
                          &TFmxcf_xg::PLRQ_QDClick);
    PLRQ_QX = kit::button(PLRQ_Group, "PLRQ_QX", QStringLiteral("取消(C)"), this,
                          &TFmxcf_xg::PLRQ_QXClick);
    auto* v = new QVBoxLayout(PLRQ_Group);
    v->addWidget(RQ);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(PLRQ_QD);
    h->addWidget(PLRQ_QX);
    v->addLayout(h);
    PLRQ_Group->hide();
    resize(ScaleSize(980), ScaleSize(460));
}

QString TFmxcf_xg::cell(int row, int column) const {
    const QTableWidgetItem* item = StringGrid1->item(row, column);
    return item ? item->text() : QString();
}

// Writes to all rows, selected or not, and into the table only.
void TFmxcf_xg::setColumn(int column, const QString& text) {
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        StringGrid1->item(r, column)->setText(text);
}

// Sorted as numbers, so 2 stands before 10. Without a result from the database the list is empty.
QStringList TFmxcf_xg::processesOf(int row) {
    const QString style = rows_.value(row).style.trimmed();
    const std::optional<QList<int>> numbers = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return readStyleProcesses(conn, style).names.keys();
        });
    QList<int> sorted = numbers.value_or(QList<int>());
    std::sort(sorted.begin(), sorted.end());
    QStringList out;
    for (int n : sorted)
        out << QString::number(n);
    return out;
}

// The row is noted before the chooser opens, because the answer comes back through employeeChosen,
// which is not told the row.
void TFmxcf_xg::chooseWorker(int row) {
    choosingRow_ = row;
    ShowEmployeeChooser(QStringLiteral("XGSC"), *this);
}

// Uses the current row when no row was noted; the range check also covers -1, no current row. The
// name is filled in for display, as BCClick reads the number alone.
void TFmxcf_xg::employeeChosen(const ChosenEmployee& chosen) {
    const int r = choosingRow_ >= 0 ? choosingRow_ : StringGrid1->currentRow();
    if (r < 0 || r >= StringGrid1->rowCount())
        return;
    StringGrid1->item(r, C::cWorker)->setText(chosen.number.trimmed());
    StringGrid1->item(r, C::cName)->setText(chosen.name.trimmed());
    StringGrid1->setCurrentCell(r, C::cLay);
}

void TFmxcf_xg::PLGHClick() {
    const auto answer =
        context_.ui().inputText(QStringLiteral("提示"), QStringLiteral("请输入【工号】          "));
    if (!answer || answer->trimmed().isEmpty())
        return;
    const QString number = *answer;
    // Two levels: the outer optional is empty when the action gave no result, the inner one when
    // the number was not found. Otherwise it holds the text for the name column.
    const std::optional<std::optional<QString>> found = ActionRunner(context_).result(
        {.transaction = false},
        [&](db::Connection& conn, ActionControl&) { return numberInUse(conn, number); });
    if (!found)
        return;
    const std::optional<QString>& name = *found;
    if (!name) {
        kit::prompt(QStringLiteral("输入的【工号】不存在，请重新输入"), context_.ui());
        return;
    }
    setColumn(C::cWorker, answer->trimmed());
    setColumn(C::cName, *name);
}

void TFmxcf_xg::PLGJClick() {
    const auto answer = context_.ui().inputText(QStringLiteral("提示"),
                                                QStringLiteral("请输入【工价】[1,2,3]          "));
    if (!answer || answer->isEmpty())
        return;
    // The text has to match exactly, without trimming: 2 is accepted, 2 with a space before it is
    // not.
    if (*answer != u"1" && *answer != u"2" && *answer != u"3") {
        kit::prompt(QStringLiteral("工【工价】只能为1,2,3"), context_.ui());
        return;
    }
    setColumn(C::cLevel, *answer);
}

void TFmxcf_xg::PLRQClick() {
    PLRQ_Group->show();
    PLRQ_Group->raise();
}

// The date goes into the cells as text in kDate form, which BCClick parses again.
void TFmxcf_xg::PLRQ_QDClick() {
    setColumn(C::cDate, RQ->selectedDate().toString(kDate));
    PLRQ_Group->hide();
}

void TFmxcf_xg::PLRQ_QXClick() {
    PLRQ_Group->hide();
}

// The dialog closes only through accept() at the end; each earlier return keeps it open with the
// texts as entered.
void TFmxcf_xg::BCClick() {
    if (!kit::confirm(QStringLiteral("确认要保存列表里的菲？"), context_.ui()))
        return;
    // An open editor hands its text over when it loses the focus.
    if (QWidget* focus = QApplication::focusWidget();
        focus && StringGrid1->viewport()->isAncestorOf(focus))
        StringGrid1->setFocus();
    // Built after the focus change above, as the text of a cell still being edited would otherwise
    // be missing.
    QList<DetailCorrection> rows;
    for (int r = 0; r < rows_.size(); ++r) {
        DetailCorrection c;
        // The original row travels with the new values. Level, bundle and quantity go on as the
        // text in the cell; a process that is no number becomes 0, and a date that does not parse
        // becomes an invalid QDate.
        c.shown = rows_[r];
        c.number = numbers_.value(r);
        c.worker = cell(r, C::cWorker);
        c.process = cell(r, C::cProcess).toInt();
        c.level = cell(r, C::cLevel);
        c.bundle = cell(r, C::cBundle);
        c.quantity = cell(r, C::cQuantity);
        c.date = QDate::fromString(cell(r, C::cDate), kDate);
        rows << c;
    }
    const LogAuthor author = LogAuthor::of(context_.state());
    const std::optional<DetailCorrectionResult> done = ActionRunner(context_).result(
        {.failureText = QStringLiteral("修改不成功"), .transaction = false},
        [&](db::Connection& conn, ActionControl&) {
            // All rows go in one call. The reread uses the same connection and runs only when the
            // correction was done, so a refused save leaves corrected_ untouched.
            const DetailCorrectionResult r = CaptureCorrections(conn).correctRows(rows, author);
            if (r.done)
                corrected_ = DetailLookup(conn).reread(rows_);
            return r;
        });
    if (!done)
        return;
    const DetailCorrectionResult& result = *done;
    if (!result.done) {
        kit::prompt(result.message, context_.ui());
        // failedRow is used as a table row, and a negative value marks none. max(1, ...) moves the
        // cursor to 工号 when it stood in column 0 or nowhere (-1), and otherwise keeps its column.
        if (result.failedRow >= 0)
            StringGrid1->setCurrentCell(result.failedRow,
                                        std::max(1, StringGrid1->currentColumn()));
        return;
    }
    kit::prompt(QStringLiteral("修改成功"), context_.ui());
    accept();
}

void TFmxcf_xg::resizeEvent(QResizeEvent* event) {
    QuillonForm::resizeEvent(event);
    constexpr int kPanel = 40;
    // At a height of 460 the grid covers 4 to 416 and the panel starts at 420.
    StringGrid1->setGeometry(4, 4, width() - 8, height() - kPanel - 8);
    DownPanel->setGeometry(0, height() - kPanel, width(), kPanel);
    // At scale 1 the five buttons take 5 * 71 + 4 * 2 = 363, so starting 379 from the right leaves
    // 16 free at the edge.
    int x = width() - ScaleSize(379);
    for (TXPButton* b : {PLGH, PLRQ, PLGJ, BC, TC}) {
        b->move(x, 10);
        x += b->width() + 2;
    }
    const QSize box(ScaleSize(300), ScaleSize(240));
    // Half of 300 centres the box across. With 100 above the middle and 140 below, it hangs 20
    // lower than centred.
    PLRQ_Group->setGeometry(width() / 2 - ScaleSize(150), height() / 2 - ScaleSize(100),
                            box.width(), box.height());
}

}  // namespace quillon
