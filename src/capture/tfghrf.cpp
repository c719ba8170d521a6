/*
 * Runs ticket capture as a loop between two fields: Enter in the code field checks the ticket and
 * moves on, Enter in the worker field resolves one employee and stores the capture at once through
 * LegacyCapture. The newest stored row stays in buffer_ and its one-row grid; the next capture
 * pushes it into list_ and the grid below, whose last row is the total. Row i of that grid and
 * list_[i] must stay the same capture, since deleting goes by row number. An edited buffer
 * quantity is written only by Button2Click, which therefore runs before a capture, a delete, a
 * save and the closing question.
 */
#include "capture/tfghrf.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"

namespace quillon {

namespace {

const QString kTitle = QStringLiteral("工号入菲_Corvet");
const QString kGone = QStringLiteral("已找不到此菲,可能已修改或已删除");
// Used both to parse the working date and to show dates, so the state's text must have this form
// to be accepted.
const QString kDate = QStringLiteral("yyyy-MM-dd");

// Both grids come from here so that their columns match and one header can serve the two. Editing
// is off by default; the constructor turns it on again for the buffer grid alone.
QTableWidget* captureGrid(QWidget* parent, const char* name, int rows) {
    auto* g = new QTableWidget(rows, TFghrf::kColumns, parent);
    g->setObjectName(QLatin1String(name));
    g->verticalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(ScaleSize(22));
    g->setColumnHidden(TFghrf::cCode, true);
    return g;
}

// The grid owns the item, and setting a new one deletes the item it replaces. New items are
// editable by default, so the flag has to be taken away unless the caller asks for it.
void setCell(QTableWidget* g, int row, int column, const QString& text, bool editable = false) {
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    g->setItem(row, column, item);
}

}  // namespace

TFghrf::TFghrf(const WindowContext& context)
    : QuillonForm(kTitle, context.owner), context_(context) {
    kit::setUp(this, "Fghrf", kTitle);
    setModal(false);
    gonghao = kit::named<QLineEdit>(this, "gonghao");
    Edit2 = kit::named<QLineEdit>(this, "Edit2");
    bument = kit::named<QLineEdit>(this, "bument");
    Edit2->setReadOnly(true);
    bument->setReadOnly(true);
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(kDate);
    DateTimePicker1->setCalendarPopup(true);
    // An empty or unreadable working date parses to an invalid QDate, in which case the current
    // date is shown instead.
    const QDate working = QDate::fromString(context_.state().workingDate(), kDate);
    DateTimePicker1->setDate(working.isValid() ? working : context_.ui().now().date());
    tiaomat = kit::named<QLineEdit>(this, "tiaomat");

    AdvStringGrid1 = captureGrid(this, "AdvStringGrid1", 1);
    AdvStringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("行号"), QStringLiteral("工号"), QStringLiteral("条码"),
         QStringLiteral("订单号"), QStringLiteral("款号"), QStringLiteral("工序号"),
         QStringLiteral("扎号"), QStringLiteral("色码"), QStringLiteral("尺码"),
         QStringLiteral("数量"), QStringLiteral("日期"), QStringLiteral("随机数")});
    AdvStringGrid1->setToolTip(QStringLiteral("缓存区数量可修改！"));
    AdvStringGrid1->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    AdvStringGrid1->setFixedHeight(AdvStringGrid1->horizontalHeader()->sizeHint().height() +
                                   ScaleSize(24));
    AdvStringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list scrolls both grids across: the buffer's header heads the list's columns too.
    AdvStringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1 = captureGrid(this, "StringGrid1", 1);
    StringGrid1->horizontalHeader()->hide();
    setCell(StringGrid1, 0, cNo, QStringLiteral("合计"));
    // Must be connected before the width loop below: the list gets its column widths only through
    // this signal, both at the start and when the user drags a header section.
    connect(AdvStringGrid1->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { StringGrid1->setColumnWidth(column, width); });
    // A scroll bar that is switched off still scrolls its view when its value is set, so the
    // buffer follows the list without showing a bar of its own.
    connect(StringGrid1->horizontalScrollBar(), &QScrollBar::valueChanged,
            AdvStringGrid1->horizontalScrollBar(), &QScrollBar::setValue);
    for (int c = 0; c < kColumns; ++c)
        AdvStringGrid1->setColumnWidth(c, ScaleSize(c == cNo                                 ? 48
                                                    : c == cKey || c == cDate || c == cOrder ? 90
                                                                                             : 72));
    // Fires for changes made by code as well as by the user, so code that fills the buffer row
    // sets filling_ around its work.
    connect(AdvStringGrid1, &QTableWidget::cellChanged, this, &TFghrf::bufferEdited);

    RadioButton1 = kit::named<QRadioButton>(this, "RadioButton1", QStringLiteral("价格一"));
    RadioButton2 = kit::named<QRadioButton>(this, "RadioButton2", QStringLiteral("价格二"));
    RadioButton3 = kit::named<QRadioButton>(this, "RadioButton3", QStringLiteral("价格三"));
    RadioButton1->setChecked(true);
    // This desk enables the other price levels by position 51 of the flags.
    const bool levels = SkipHolidays(context_.state().ConfiguredFlags);
    // With both disabled, the first button stays checked and captures go out with price level 1.
    RadioButton2->setEnabled(levels);
    RadioButton3->setEnabled(levels);
    Label11 = kit::named<QLabel>(this, "Label11",
                                 QStringLiteral("入菲人 ") + context_.state().currentUser());
    SC = kit::button<TXPButton>(this, "SC", QStringLiteral("删 除"), this, &TFghrf::SCClick);
    BC = kit::button<TXPButton>(this, "BC", QStringLiteral("保 存"), this, &TFghrf::BCClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退 出"), this, &QDialog::reject);
    for (TXPButton* b : {SC, BC, TC})
        b->setFixedSize(ScaleSize(80), ScaleSize(28));
    colourButtonsOnHover({SC, BC, TC});

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("工号"), this), 0, 0);
    fields->addWidget(gonghao, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("姓名"), this), 0, 2);
    fields->addWidget(Edit2, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("部门"), this), 0, 4);
    fields->addWidget(bument, 0, 5);
    fields->addWidget(new QLabel(QStringLiteral("日期"), this), 0, 6);
    fields->addWidget(DateTimePicker1, 0, 7);
    fields->addWidget(new QLabel(QStringLiteral("条码"), this), 1, 0);
    fields->addWidget(tiaomat, 1, 1, 1, 3);
    auto* bottom = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{RadioButton1, RadioButton2, RadioButton3})
        bottom->addWidget(w);
    bottom->addWidget(Label11, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{SC, BC, TC})
        bottom->addWidget(w);
    auto* main = new QVBoxLayout(this);
    main->addWidget(kit::heading(kTitle));
    main->addLayout(fields);
    main->setSpacing(ScaleSize(4));
    main->addWidget(AdvStringGrid1);
    main->addWidget(StringGrid1, 1);
    main->addLayout(bottom);

    tiaomat->installEventFilter(this);
    gonghao->installEventFilter(this);
    // textEdited comes from typing only, not from setText, so the name filled in by gonghaoEnter
    // survives. Once the number is edited the name is blank, and Button1Click refuses until the
    // worker is looked up again.
    connect(gonghao, &QLineEdit::textEdited, Edit2, &QLineEdit::clear);
    // Qt names the main key Return and the keypad key Enter, so both need a shortcut.
    kit::shortcut(this, "Ctrl+Return", &TFghrf::SCClick);
    kit::shortcut(this, "Ctrl+Enter", &TFghrf::SCClick);
    formLayout().keepGrid(AdvStringGrid1);
    resize(ScaleSize(960), ScaleSize(560));
}

TFghrf::~TFghrf() = default;

// Enter is consumed here with true; passed on, it could reach the dialog and press its default
// button.
bool TFghrf::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QuillonForm::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == tiaomat) {
        if (kit::isEnterPress(event)) {
            tiaomatEnter();
            return true;
        }
        // Only digits are typed into a code; any other key first selects the text.
        const QString t = key->text();
        // The key itself still goes on to the field and replaces the selection: with 12345 in it,
        // typing A leaves just A. Backspace and Ctrl combinations give no printable text and leave
        // the selection alone.
        if (!t.isEmpty() && t[0].isPrint() && !t[0].isDigit())
            tiaomat->selectAll();
    } else if (watched == gonghao && kit::isEnterPress(event)) {
        gonghaoEnter();
        return true;
    }
    return QuillonForm::eventFilter(watched, event);
}

// A normalized code replaces the typed one whatever the verdict, so the user sees the form that
// was checked. Only an Ok verdict moves to the worker field; the two unreadable cases select the
// code for retyping.
void TFghrf::tiaomatEnter() {
    QString normalized;
    const QString typed = tiaomat->text();
    const std::optional<LegacyCapture::TicketCheck> check =
        legacy([&](LegacyCapture& c) { return c.checkTicket(typed, &normalized); });
    if (!check)
        return;
    if (!normalized.isEmpty())
        tiaomat->setText(normalized);
    switch (*check) {
        case LegacyCapture::TicketCheck::NotACode:
        case LegacyCapture::TicketCheck::UnknownHead:
            kit::focusAll(tiaomat);
            return;
        case LegacyCapture::TicketCheck::Approved:
            kit::prompt(QStringLiteral("该订单已经核定完成,不能再进行入菲操作"), context_.ui());
            return;
        case LegacyCapture::TicketCheck::Ok:
            kit::focusAll(gonghao);
            return;
    }
}

// No match and several matches are treated alike: the text is selected for another try. With
// exactly one, the fields are filled first, because Button1Click reads the worker and the name
// from them.
void TFghrf::gonghaoEnter() {
    if (gonghao->text().trimmed().isEmpty())
        return;
    if (tiaomat->text().trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("请先输入条码"), context_.ui());
        tiaomat->setFocus();
        return;
    }
    const QString typed = gonghao->text();
    const std::optional<QList<Employee>> found =
        legacy([&](LegacyCapture& c) { return c.findWorkers(typed); });
    if (!found)
        return;
    // Only one employee may take the capture: an exact number or the one name so beginning.
    if (found->size() != 1) {
        kit::focusAll(gonghao);
        return;
    }
    gonghao->setText(found->at(0).number);
    Edit2->setText(found->at(0).name);
    bument->setText(found->at(0).department);
    Button1Click();
}

// Focus goes to the worker field before the checks, so an early return leaves it ready for typing.
void TFghrf::Button1Click() {
    kit::focusAll(gonghao);
    // The buffer quantity has to be stored now, because a successful capture moves the row into
    // the list, where cells cannot be edited. If storing fails, no new capture is made.
    if (!Button2Click())
        return;
    if (context_.state().currentUser().trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("请输入入菲人"), context_.ui());
        return;
    }
    if (Edit2->text().trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("无效的工号"), context_.ui());
        return;
    }
    if (tiaomat->text().trimmed().isEmpty())
        return;
    LegacyRequest r;
    r.worker = gonghao->text().trimmed();
    r.date = DateTimePicker1->date();
    r.workingDate = QDate::fromString(context_.state().workingDate(), kDate);
    if (!r.workingDate.isValid())
        r.workingDate = context_.ui().now().date();
    r.today = context_.ui().now().date();
    // Level 3 is tested first, then 2; anything else means 1.
    r.priceLevel = RadioButton3->isChecked() ? 3 : RadioButton2->isChecked() ? 2 : 1;
    r.user = context_.state().currentUser();
    r.blockUnnamed = BlockUnnamedProcess(context_.state().ConfiguredFlags);
    const QString code = tiaomat->text();
    // nullopt means the step itself failed and was already reported; business refusals arrive as
    // an outcome kind instead.
    const std::optional<LegacyOutcome> done =
        legacy([&](LegacyCapture& c) { return c.capture(code, r); }, QStringLiteral("保存不成功"));
    if (!done)
        return;
    const LegacyOutcome& o = *done;
    switch (o.kind) {
        case LegacyOutcome::Silent:
            return;
        case LegacyOutcome::Refused:
        case LegacyOutcome::SaveFailed:
            kit::prompt(o.message, context_.ui());
            if (o.selectCode)
                kit::focusAll(tiaomat);
            return;
        // Here no row enters the buffer or the list. Confirming hands the earlier capture to the
        // worker just entered; either answer moves on to the next code.
        case LegacyOutcome::FullyCaptured:
            if (kit::confirm(o.question, context_.ui()))
                changed([&](LegacyCapture& c) { return c.reassign(o.earlier, r.worker); });
            tiaomat->setText(o.nextCode);
            kit::focusAll(gonghao);
            return;
        case LegacyOutcome::Stored:
            break;
    }
    // Filling the buffer's cells would otherwise run bufferEdited, which queries the database and
    // may correct the cell.
    filling_ = true;
    if (buffer_) {
        list_ << *buffer_;
        // Inserting at the total's index pushes the total down. With two listed rows the total is
        // at index 2; the new row takes index 2, is numbered 3, and the total moves to 3.
        const int row = StringGrid1->rowCount() - 1;
        StringGrid1->insertRow(row);
        showRow(StringGrid1, row, *buffer_, QString::number(list_.size()));
        StringGrid1->setCurrentCell(row, cWorker);
    }
    buffer_ = o.row;
    showRow(AdvStringGrid1, 0, o.row, QStringLiteral("缓存"));
    AdvStringGrid1->setCurrentCell(0, cPieces);
    filling_ = false;
    showTotal();
    tiaomat->setText(o.nextCode);
    kit::focusAll(gonghao);
}

// The cells must stand in the order of the Column enum, as the loop index is the column. Ticket
// keys are padded to eight digits, so 1234 shows as 00001234. Only the buffer's quantity becomes
// editable.
void TFghrf::showRow(QTableWidget* grid, int row, const LegacyRow& r, const QString& first) {
    const QStringList cells = {first,
                               r.worker,
                               QStringLiteral("%1").arg(r.ticketKey, 8, 10, QLatin1Char('0')),
                               r.order,
                               r.style,
                               QString::number(r.gx),
                               QString::number(r.bundle),
                               r.colour,
                               r.size,
                               QString::number(r.pieces),
                               r.date.toString(kDate),
                               QString::number(r.code)};
    for (int c = 0; c < cells.size(); ++c)
        setCell(grid, row, c, cells[c], grid == AdvStringGrid1 && c == cPieces);
}

// Counts list_ alone, not the buffer. Listed rows of 20 and 30 pieces give 2 in the worker column
// and 50 in the quantity column.
void TFghrf::showTotal() {
    const int last = StringGrid1->rowCount() - 1;
    qint64 pieces = 0;
    for (const LegacyRow& r : list_)
        pieces += r.pieces;
    setCell(StringGrid1, last, cNo, QStringLiteral("合计"));
    setCell(StringGrid1, last, cWorker, QString::number(list_.size()));
    setCell(StringGrid1, last, cPieces, QString::number(pieces));
}

// Only checks and corrects the cell; nothing is written and buffer_ keeps its old quantity, which
// is how Button2Click later detects the change.
void TFghrf::bufferEdited(int row, int column) {
    if (filling_ || !buffer_ || row != 0 || column != cPieces)
        return;
    const QString text = AdvStringGrid1->item(0, cPieces)->text().trimmed();
    const std::optional<qint64> left =
        legacy([&](LegacyCapture& c) { return c.storedPieces(*buffer_); });
    if (!left)
        return;
    const qint64 stored = *left;
    // Nine digits at most keep the conversion far from overflow. isDigit also accepts digits of
    // other scripts, hence the ASCII test; a minus sign or an empty cell is refused too.
    bool ok = !text.isEmpty() && text.size() <= 9;
    for (QChar c : text)
        ok = ok && c.isDigit() && c.unicode() < 128;
    const qint64 value = ok ? text.toLongLong() : -1;
    QString message;
    if (!ok)
        message = QStringLiteral("数量只能为数字");
    else if (stored >= 0 && value > stored)
        message = QStringLiteral("数量不能大于剩余入菲数：%1").arg(stored);
    if (message.isEmpty())
        return;
    filling_ = true;
    // With 30 from storedPieces, typing 35 or 3a puts 30 back. When that number is negative there
    // is no upper limit to test against, and a bad entry falls back to the buffer's own quantity.
    AdvStringGrid1->item(0, cPieces)
        ->setText(QString::number(stored >= 0 ? stored : buffer_->pieces));
    filling_ = false;
    kit::prompt(message, context_.ui());
}

// True also when there is nothing to store: no buffer, or a cell equal to the known quantity. The
// buffer test comes first because the quantity cell does not exist until a capture has filled it.
bool TFghrf::Button2Click() {
    if (!buffer_)
        return true;
    const qint64 shown = AdvStringGrid1->item(0, cPieces)->text().trimmed().toLongLong();
    if (shown == buffer_->pieces)
        return true;
    if (!changed([&](LegacyCapture& c) { return c.setPieces(*buffer_, shown); }))
        return false;
    // Updated only after the write succeeded, so after a failure the cell still differs and the
    // next call tries again.
    buffer_->pieces = shown;
    return true;
}

void TFghrf::SCClick() {
    const int row = StringGrid1->currentRow();
    // The total row has index list_.size() and is excluded here, as is an empty selection. The
    // buffer row cannot be deleted this way.
    if (row < 0 || row >= list_.size() || !Button2Click())
        return;
    // The database comes first; if the removal fails, list and grid stay as they were and still
    // match.
    if (!changed([&](LegacyCapture& c) { return c.remove({list_[row]}); }))
        return;
    list_.removeAt(row);
    StringGrid1->removeRow(row);
    for (int r = 0; r < list_.size(); ++r)
        setCell(StringGrid1, r, cNo, QString::number(r + 1));
    if (row > 0)
        StringGrid1->setCurrentCell(row - 1, cWorker);
    showTotal();
}

// The listed rows were stored when captured, so this only writes a pending buffer quantity and
// empties the list. The buffer stays, and the closing question will still cover it.
void TFghrf::BCClick() {
    if (!Button2Click())
        return;
    list_.clear();
    StringGrid1->setRowCount(1);
    showTotal();
    kit::focusAll(gonghao);
}

// Testing the buffer is enough: rows enter the list only out of the buffer, which is never emptied
// again, so a filled list implies a filled buffer.
void TFghrf::closingQuestion() {
    if (!buffer_)
        return;
    Button2Click();
    const QString question =
        list_.isEmpty()
            ? QStringLiteral("您是否保存当前缓存区1条菲")
            : QStringLiteral("您是否保存当前缓存区1条菲和列表%1条菲？").arg(list_.size());
    if (kit::confirm(question, context_.ui()))
        return;
    // Declining removes the buffer's row and the listed ones in a single call; rows cleared
    // earlier by BCClick are no longer included and stay stored.
    const QList<LegacyRow> shown = QList<LegacyRow>{*buffer_} + list_;
    changed([&](LegacyCapture& c) { return c.remove(shown); });
}

// Separates two failures: nullopt was already reported by the runner, while false from the step
// means the row was not found and is reported here. Callers see false for both and must leave
// their rows unchanged.
bool TFghrf::changed(const std::function<bool(LegacyCapture&)>& change) {
    const std::optional<bool> done = legacy(change, QStringLiteral("保存不成功"));
    if (done && !*done)
        kit::prompt(kGone, context_.ui());
    return done.value_or(false);
}

void TFghrf::done(int result) {
    // The flag is set before asking, so another call to done, even while the question is open,
    // does not ask or delete a second time.
    if (!closed_) {
        closed_ = true;
        closingQuestion();
    }
    QuillonForm::done(result);
}

}  // namespace quillon
