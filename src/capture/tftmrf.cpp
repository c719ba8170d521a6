/*
 * Takes in tickets for one worker, either by scanned code or by style, order, process and bundle
 * number. Enter presses arrive in eventFilter, which calls the entry method for the field; that
 * method runs CaptureCore through ActionRunner, and apply sorts the outcome into the capture list
 * or the error list. Both lists are kept newest first, and the grids are redrawn from them after a
 * change. Changes to captures already stored go through corrected, and the lists follow only when
 * it succeeds, except while the window closes. Closing with captures still listed asks whether to
 * keep them or take them back.
 */
#include "capture/tftmrf.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "capture/capturecorrections.h"
#include "capture/captureform.h"
#include "capture/orderchoice.h"
#include "capture/tfjstj.h"
#include "domain/orders.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/permissions.h"

namespace quillon {

using namespace captureform;

namespace {

const QString kTitle = QStringLiteral("条码入菲");

// The order is shared with kErrorWidthFrom and with the texts built in showErrors, so a column
// added or moved here has to be moved in both of those too.
const QStringList kErrorHeaders = {
    QStringLiteral("行号"),   QStringLiteral("工号"), QStringLiteral("姓名"),
    QStringLiteral("订单号"), QStringLiteral("款号"), QStringLiteral("工序号"),
    QStringLiteral("扎号"),   QStringLiteral("数量"), QStringLiteral("日期")};
// The capture-list column each error-list column shares its width with.
const QList<int> kErrorWidthFrom = {0, 1, 2, 3, 4, 5, 8, 11, 12};

// The hidden values of an error-list row that lists an earlier capture.
enum HiddenRole {
    // These are set on the column 0 item of a row, and only for lines that hold an earlier
    // capture; a plain message line carries none of them.
    BundleTableRole = Qt::UserRole + 1,
    TicketTableRole,
    TiaoMaRole,
    CodeRole,
    PriceLevelRole
};

}  // namespace

TFtmrf::TFtmrf(const WindowContext& context)
    : QuillonForm(kTitle, context.owner), context_(context) {
    kit::setUp(this, "Ftmrf", kTitle);
    GH = kit::edit(this, "GH", 20);
    GHS = kit::button<TXPButton>(this, "GHS", QStringLiteral("..."), this, &TFtmrf::GHSClick);
    XM = kit::edit(this, "XM");
    BM = kit::edit(this, "BM");
    shade({XM, BM});
    RQ = dateEdit(this, "RQ");
    KH = entryBox(this, "KH");
    DDH = entryBox(this, "DDH");
    GXH = digitsEdit(this, "GXH", 3);
    ZH = digitsEdit(this, "ZH", 5);
    TML = kit::named<QLabel>(this, "TML", QStringLiteral("条码"));
    TM = kit::edit(this, "TM");

    StringGrid1 = CaptureList::makeGrid(this, "StringGrid1");
    // Kept unscaled; restoreDesignWidths applies ScaleSize when it puts them back.
    designWidths_ = CaptureList::designWidths();
    // The quantity box and its two buttons are children of the grid's viewport, because
    // placeQuantityBox positions them with visualRect, which answers in viewport coordinates.
    XGSL = kit::edit(StringGrid1->viewport(), "XGSL", 9);
    BC_SL = kit::button<TXPButton>(StringGrid1->viewport(), "BC_SL", QStringLiteral("保存"), this,
                                   &TFtmrf::BC_SLClick);
    FQ_SL = kit::button<TXPButton>(StringGrid1->viewport(), "FQ_SL", QStringLiteral("放弃"), this,
                                   &TFtmrf::FQ_SLClick);
    BC_SL->hide();
    FQ_SL->hide();

    GroupBox1 = kit::named<QGroupBox>(this, "GroupBox1");
    StringGrid2 =
        kit::grid(GroupBox1, "StringGrid2", {.headers = kErrorHeaders, .numbered = false});
    Label1 = kit::named<QLabel>(GroupBox1, "Label1",
                                QStringLiteral("【改为当前职员】后不能恢复\n只能删除后重新入菲。"));
    GWDQZY = kit::button<TXPButton>(GroupBox1, "GWDQZY", QStringLiteral("改为当前职员"), this,
                                    &TFtmrf::GWDQZYClick);
    YC = kit::button<TXPButton>(GroupBox1, "YC", QStringLiteral("隐藏(H)"), this, &TFtmrf::YCClick);
    QK = kit::button<TXPButton>(GroupBox1, "QK", QStringLiteral("清空(C)"), this, &TFtmrf::QKClick);
    auto* errorLayout = new QGridLayout(GroupBox1);
    errorLayout->addWidget(StringGrid2, 0, 0, 1, 4);
    errorLayout->addWidget(Label1, 1, 0);
    errorLayout->addWidget(GWDQZY, 1, 1);
    errorLayout->addWidget(YC, 1, 2);
    errorLayout->addWidget(QK, 1, 3);
    GroupBox1->hide();

    RFRL = kit::named<QLabel>(this, "RFRL");
    TMRF =
        kit::button<TXPButton>(this, "TMRF", QStringLiteral("扎号入菲"), this, &TFtmrf::TMRFClick);
    XSCW =
        kit::button<TXPButton>(this, "XSCW", QStringLiteral("显示错误"), this, &TFtmrf::XSCWClick);
    JSTJ =
        kit::button<TXPButton>(this, "JSTJ", QStringLiteral("结算条件"), this, &TFtmrf::JSTJClick);
    SC = kit::button<TXPButton>(this, "SC", QStringLiteral("删除(Del)"), this, &TFtmrf::SCClick);
    BC = kit::button<TXPButton>(this, "BC", QStringLiteral("保存(S)"), this, &TFtmrf::BCClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    std::tie(GJ_Group, GJ1, GJ2, GJ3) = priceLevels(this);
    // The program's buttons have no size of their own: the design sizes.
    for (TXPButton* b : {TMRF, XSCW, JSTJ, SC, BC, TC, GWDQZY, YC, QK})
        b->setFixedSize(ScaleSize(b == GWDQZY ? 100 : 80), ScaleSize(28));
    GHS->setFixedSize(ScaleSize(24), ScaleSize(22));
    for (TXPButton* b : {BC_SL, FQ_SL})
        b->setFixedSize(ScaleSize(40), ScaleSize(22));
    // These two labels are never meant to be seen: they hold the start and end texts from the
    // terms dialog, which request() passes on and storeValues saves with the layout.
    KSRQ = kit::named<QLabel>(this, "KSRQ");
    JSRQ = kit::named<QLabel>(this, "JSRQ");
    KSRQ->hide();
    JSRQ->hide();

    QHBoxLayout* worker = workerRow(this, GH, GHS, XM, BM, RQ);
    auto* inputs = new QHBoxLayout;
    addTicketInputs(inputs, this,
                    {{QStringLiteral("款号"), KH},
                     {QStringLiteral("订单号"), DDH},
                     {QStringLiteral("工序号"), GXH},
                     {QStringLiteral("扎号"), ZH}},
                    TML, TM);
    auto* bottom = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{TMRF, XSCW, JSTJ, RFRL, GJ_Group})
        bottom->addWidget(w);
    bottom->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{SC, BC, TC})
        bottom->addWidget(w);
    auto* main = new QVBoxLayout(this);
    main->addLayout(worker);
    main->addLayout(inputs);
    main->addWidget(StringGrid1, 3);
    main->addWidget(GroupBox1, 2);
    main->addLayout(bottom);

    formLayout().keepGrid(StringGrid1);
    QList<int> hideable;
    for (int c = cWorker; c <= cTiaoMa; ++c)
        hideable << c;
    if (QMenu* menu = formLayout().addColumnMenu(hideable)) {
        QAction* defaults = menu->addAction(QStringLiteral("恢复默认"));
        defaults->setObjectName(QStringLiteral("RestoreDefault"));
        connect(defaults, &QAction::triggered, this, &TFtmrf::restoreDesignWidths);
    }
    StringGrid1->setColumnHidden(cCode, true);

    kit::shortcut(this, "Ctrl+S", &TFtmrf::BCClick);
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    for (QObject* o : std::initializer_list<QObject*>{GH, TM, GXH, ZH, StringGrid1, KH, DDH})
        o->installEventFilter(this);
    // Editing the number makes the shown name and department stale, so they are cleared at once.
    // Code that fills in a worker must therefore set GH first and XM and BM after it, or this
    // handler wipes them again.
    connect(GH, &QLineEdit::textChanged, this, [this] {
        XM->clear();
        BM->clear();
    });
    orders_ = new OrderChoice(KH, DDH, context_, false, this);
    orders_->newestListed = true;
    // The bundle field is locked again as soon as the order or the process changes, so that a
    // bundle number is not entered against a process that was checked for something else. GXHEnter
    // unlocks it once the process is found.
    orders_->onOrderChanged = [this] { ZH->setEnabled(false); };
    connect(GXH, &QLineEdit::textChanged, this, [this] { ZH->setEnabled(false); });
    // textEdited fires for typing but not for setText, so showList can refill the box without
    // starting an edit. The editing_ test keeps later keystrokes from entering the edit state
    // again.
    connect(XGSL, &QLineEdit::textEdited, this, [this] {
        if (!rows_.isEmpty() && !editing_)
            setEditState(true);
    });
    connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                // Gives the error column that mirrors this one, or -1 if there is none. List
                // column 8, for example, is found at position 6, so error column 6 takes the new
                // width, while list column 6 has no partner.
                const int e = int(kErrorWidthFrom.indexOf(column));
                if (e >= 0)
                    StringGrid2->setColumnWidth(e, width);
                placeQuantityBox();
            });
    connect(StringGrid2->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                // The two grids resize each other, so the width is passed back only when it
                // differs; that ends the exchange after one round.
                if (column < kErrorWidthFrom.size() &&
                    StringGrid1->columnWidth(kErrorWidthFrom[column]) != width)
                    StringGrid1->setColumnWidth(kErrorWidthFrom[column], width);
            });
    // The box is not a cell of the grid, so it has to be moved by hand when the columns scroll
    // sideways.
    connect(StringGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TFtmrf::placeQuantityBox);
    ZH->setEnabled(false);
    resize(ScaleSize(900), ScaleSize(560));
}

// ---- showing --------------------------------------------------------------------------------

void TFtmrf::restoreValues(const db::LayoutRow& row) {
    // The memory text has fixed positions: characters 0 to 9 are the date, 10 to 19 the start text
    // and 20 to 29 the end text. An empty or short memory gives an invalid date, which leaves RQ
    // alone, and empty texts for the labels.
    const QDate remembered = QDate::fromString(row.memory.left(10), Qt::ISODate);
    if (remembered.isValid() && CaptureDateMode(context_.state().ConfiguredFlags) == u'1')
        RQ->setDate(remembered);
    KSRQ->setText(row.memory.mid(10, 10).trimmed());
    JSRQ->setText(row.memory.mid(20, 10).trimmed());
}

// Writes the layout that restoreValues reads. Each label text is padded or cut to exactly ten
// characters, so an empty start date becomes ten blanks and the end date still begins at position
// 20; trimming on the way back turns the blanks into an empty text again.
void TFtmrf::storeValues(db::LayoutRow& row) {
    row.memory = RQ->date().toString(Qt::ISODate) + KSRQ->text().leftJustified(10, u' ', true) +
                 JSRQ->text().leftJustified(10, u' ', true);
    row.a.remove(cCode);
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. They must skip the setup below, which would otherwise reset the date and the entry
// mode in the middle of work.
void TFtmrf::showEvent(QShowEvent* e) {
    if (e->spontaneous()) {
        QuillonForm::showEvent(e);
        return;
    }
    const AppState& st = context_.state();
    // The working day unless the layout remembers a date and the setting keeps it.
    RQ->setDate(QDate::fromString(st.workingDate(), Qt::ISODate));
    QuillonForm::showEvent(e);
    // The sectionResized handlers carry over only changes of width, so the error list is matched
    // to the capture list once here, after the base class has done its part of showing.
    for (int c = 0; c < kErrorWidthFrom.size(); ++c)
        StringGrid2->setColumnWidth(c, StringGrid1->columnWidth(kErrorWidthFrom[c]));
    StringGrid1->setColumnHidden(cCode, true);
    orders_->fill();
    GJ_Group->setVisible(MultiPrice(st.ConfiguredFlags));
    RFRL->setText(QStringLiteral("入菲人 ") + st.currentUser());
    // Only a reminder: the window stays open and usable, and the dates can still be set through
    // JSTJ.
    if (CutDateCheck(st.ConfiguredFlags) && KSRQ->text().isEmpty())
        kit::prompt(QStringLiteral("请先在【结算条件】指定裁床日期"), context_.ui());
    JSTJ->setEnabled(hasRight(st.UserPermission, rights::BarcodeCaptureTerms));
    GWDQZY->setEnabled(hasRight(st.UserPermission, rights::BarcodeCaptureChangeWorker));
    // In this mode the window starts with bundle entry, and hiding TMRF takes away the button that
    // would switch to scanning.
    if (context_.mode == QLatin1String("ZHRF")) {
        setWindowTitle(QStringLiteral("扎号入菲"));
        TMRF->hide();
        setBarcodeMode(false);
    } else {
        setBarcodeMode(true);
        GH->setFocus();
    }
    showList();
}

// The caption names the mode a click would switch to, not the current one: while scanning is on,
// the button offers bundle entry.
void TFtmrf::setBarcodeMode(bool on) {
    barcode_ = on;
    TMRF->setCaption(on ? QStringLiteral("扎号入菲") : QStringLiteral("条码入菲"));
    showScanOrBundle(this, on, {KH, DDH, GXH, ZH}, TML, TM);
}

void TFtmrf::TMRFClick() {
    setBarcodeMode(!barcode_);
    if (barcode_)
        TM->setFocus();
    else
        focusStyleOrOrder(KH, DDH);
}

// ---- keys -----------------------------------------------------------------------------------

bool TFtmrf::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the key. That matters for Enter, which a QDialog would otherwise
    // pass to its default button; keys answered with false go on to the field as usual.
    if (event->type() != QEvent::KeyPress)
        return QuillonForm::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = kit::isEnterPress(event);
    if (watched == StringGrid1) {
        // Delete removes a capture only from the list; in a field it erases a character.
        if (isDeletePress(event)) {
            SCClick();
            return true;
        }
        if (enter) {
            focusField(barcode_ ? CaptureField::TM : CaptureField::GH, false);
            return true;
        }
        return false;
    }
    // A scanner types digits; anything else typed replaces the whole scan.
    if (watched == TM && !enter && !key->text().isEmpty() && key->text().at(0).isPrint() &&
        !key->text().at(0).isDigit())
        TM->selectAll();
    if (!enter)
        return false;
    if (watched == TM) {
        // More than 16 characters, such as two scans run together, are not sent to the core. The
        // text is selected instead, so the next scan overwrites it.
        if (TM->text().trimmed().size() > 16)
            TM->selectAll();
        else
            Button1Click();
        return true;
    }
    if (watched == GH) {
        GHEnter();
        return true;
    }
    if (watched == KH) {
        styleEntered(KH, DDH);
        return true;
    }
    if (watched == DDH) {
        if (!DDH->currentText().trimmed().isEmpty())
            kit::focusAll(GXH);
        return true;
    }
    if (watched == GXH) {
        GXHEnter();
        return true;
    }
    if (watched == ZH) {
        ZHEnter();
        return true;
    }
    return false;
}

// ---- the worker -----------------------------------------------------------------------------

void TFtmrf::GHEnter() {
    // The number of matches decides what happens: none selects the text for retyping, exactly one
    // fills in the worker, and several open the chooser. A failed lookup leaves the fields as they
    // are.
    if (GH->text().trimmed().isEmpty())
        return;
    const QString typed = GH->text();
    const std::optional<QList<Employee>> found = ActionRunner(context_).result(
        {.transaction = false},
        [&](db::Connection& conn, ActionControl&) { return CaptureCore(conn).findWorkers(typed); });
    if (!found)
        return;
    if (found->isEmpty())
        GH->selectAll();
    else if (found->size() == 1)
        employeeChosen({found->at(0).number, found->at(0).name, found->at(0).department});
    else
        GHSClick();
}

void TFtmrf::GHSClick() {
    ShowEmployeeChooser(QStringLiteral("TMRF"), *this);
}

// The number is set first because changing it clears the name and department.
void TFtmrf::employeeChosen(const ChosenEmployee& chosen) {
    GH->setText(chosen.number);
    XM->setText(chosen.name);
    BM->setText(chosen.department);
    focusNextInput();
}

void TFtmrf::focusNextInput() {
    // TM's visibility stands for the entry mode here: scanning continues in TM, bundle entry
    // starts at the style or order.
    if (TM->isVisible())
        kit::focusAll(TM);
    else
        focusStyleOrOrder(KH, DDH);
}

// ---- captures -------------------------------------------------------------------------------

int TFtmrf::priceLevel() const {
    return captureform::priceLevel(GJ_Group, GJ1, GJ2);
}

// Gathers the worker, date, price level, terms and current list at the moment of the call, so a
// scan goes by what the fields hold right then.
CaptureRequest TFtmrf::request() const {
    return captureRequest(context_, GH, XM, RQ, priceLevel(), KSRQ, JSRQ, rows_);
}

// One field takes both worker codes and tickets, and the core tells which was scanned. The text is
// selected before anything else, so that after a failure the next scan still replaces it.
void TFtmrf::Button1Click() {
    kit::focusAll(TM);
    if (TM->text().trimmed().isEmpty())
        return;
    const QString scanned = TM->text();
    const std::optional<CaptureOutcome> done = ActionRunner(context_).result(
        {.transaction = false},  // the core takes the order's lock in its own transaction
        [&](db::Connection& conn, ActionControl&) {
            return CaptureCore(conn).scan(scanned, request());
        });
    if (!done)
        return;
    const CaptureOutcome& o = *done;
    if (!o.scanShown.isEmpty())
        TM->setText(o.scanShown);
    // A worker's code stores no capture; it only changes who the following tickets are entered
    // for. The text is selected again at the end because setText may have dropped the selection.
    if (o.kind == CaptureOutcome::Worker) {
        GH->setText(o.worker.number);
        XM->setText(o.worker.name);
        BM->setText(o.worker.department);
        kit::focusAll(TM);
        return;
    }
    apply(o);
}

void TFtmrf::GXHEnter() {
    if (GXH->text().trimmed().isEmpty())
        return;
    const QString style = KH->currentText(), process = GXH->text();
    const std::optional<bool> known = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return CaptureCore(conn).hasProcess(style, process);
        });
    if (!known)
        return;
    if (!*known) {
        kit::prompt(QStringLiteral("查无工序：") + process.trimmed(), context_.ui());
        kit::focusAll(GXH);
        return;
    }
    // Must come before the focus call, since a disabled widget cannot take the focus.
    ZH->setEnabled(true);
    kit::focusAll(ZH);
}

// Needs a process as well as a bundle number; with either one blank it just leaves the field
// selected. Style and order are passed on as they stand.
void TFtmrf::ZHEnter() {
    kit::focusAll(ZH);
    if (GXH->text().trimmed().isEmpty() || ZH->text().trimmed().isEmpty())
        return;
    const std::optional<CaptureOutcome> done = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return CaptureCore(conn).bundle(KH->currentText(), DDH->currentText(), GXH->text(),
                                            ZH->text(), request());
        });
    if (done)
        apply(*done);
}

// The common end of scanning and bundle entry. Warnings are listed first, even when the capture
// was stored, then the outcome goes to the capture list, the error list or a prompt. An outcome
// with no message shows nothing more. The focus moves last, after the grids and prompts are done.
void TFtmrf::apply(const CaptureOutcome& o) {
    for (const QString& w : o.warnings)
        report(w);
    switch (o.kind) {
        case CaptureOutcome::Stored:
            addCapture(o.row);
            break;
        case CaptureOutcome::Listed:
            listEarlier(o.earlier);
            break;
        default:
            if (o.message.isEmpty())
                break;
            if (o.asPrompt)
                kit::prompt(o.message, context_.ui());
            else
                report(o.message);
    }
    focusField(o.focus, o.clearField);
}

// For the two combo boxes this returns the inner line edit, so that focusField can clear and
// select their text like that of a plain field. None gives a null pointer, which focusField treats
// as leaving the focus where it is.
QLineEdit* TFtmrf::fieldOf(CaptureField f) const {
    switch (f) {
        case CaptureField::TM:
            return TM;
        case CaptureField::GH:
            return GH;
        case CaptureField::GXH:
            return GXH;
        case CaptureField::ZH:
            return ZH;
        case CaptureField::KH:
            return KH->lineEdit();
        case CaptureField::DDH:
            return DDH->lineEdit();
        case CaptureField::None:
            break;
    }
    return nullptr;
}

void TFtmrf::focusField(CaptureField f, bool clear) {
    QLineEdit* e = fieldOf(f);
    // A field that belongs to the other entry mode is hidden; it is then neither cleared nor
    // focused.
    if (!e || !e->isVisible())
        return;
    if (clear)
        e->clear();
    if (e == ZH)
        ZH->setEnabled(true);
    kit::focusAll(e);
}

void TFtmrf::addCapture(const CapturedRow& row) {
    // The number is worked out before the row goes in, so the third capture added to a list of two
    // gets 3 and stands on top. The newest row must be first, because the quantity box edits that
    // one.
    rows_.prepend({row, int(rows_.size()) + 1});
    showList();
    StringGrid1->selectRow(0);
}

QList<CapturedRow> TFtmrf::captures() const {
    return CaptureList::captures(rows_);
}

// Has to be called after a change to rows_. It also refills the quantity box from the newest
// capture, which throws away a number typed but not saved.
void TFtmrf::showList() {
    CaptureList::show(StringGrid1, rows_, false);
    XGSL->setText(rows_.isEmpty() ? QString() : rows_.first().row.pieces.toString());
    placeQuantityBox();
}

// Lays the quantity box over the pieces cell of the first row and puts the two buttons just below
// it. With the cell at x 300 and a save button 40 wide, the cancel button starts at 342. With an
// empty list the box is hidden, so its position does not matter; the buttons are shown and hidden
// by setEditState.
void TFtmrf::placeQuantityBox() {
    const QRect r = StringGrid1->visualRect(StringGrid1->model()->index(0, cPieces));
    XGSL->setGeometry(r.x(), r.y(), r.width() + 2, r.height());
    XGSL->setVisible(!rows_.isEmpty() && !StringGrid1->isColumnHidden(cPieces));
    BC_SL->move(r.x(), r.bottom() + 2);
    FQ_SL->move(r.x() + BC_SL->width() + 2, r.bottom() + 2);
}

// ---- the error list -------------------------------------------------------------------------

void TFtmrf::report(const QString& message) {
    // The empty second value marks a plain message; showErrors and GWDQZYClick tell the two kinds
    // of line apart by it.
    errors_.prepend({message, std::nullopt, int(errors_.size()) + 1});
    showErrors();
}

void TFtmrf::listEarlier(const QList<EarlierCapture>& rows) {
    // Each row goes on top of the one before, so three rows added to an empty list appear as 3, 2,
    // 1.
    for (const EarlierCapture& e : rows)
        errors_.prepend({QString(), e, int(errors_.size()) + 1});
    showErrors();
}

void TFtmrf::showErrors() {
    GroupBox1->show();
    XSCW->setCaption(QStringLiteral("隐藏错误"));
    StringGrid2->clearContents();
    // clearContents removes the items but not the spans. Without this, a capture landing on a row
    // that last held a message would still have its columns merged.
    StringGrid2->clearSpans();
    // An empty list still shows one blank row, so a selected grid row does not prove that there is
    // an entry in errors_; GWDQZYClick checks for this.
    StringGrid2->setRowCount(std::max<int>(1, int(errors_.size())));
    for (int r = 0; r < errors_.size(); ++r) {
        const ErrorLine& line = errors_[r];
        StringGrid2->setItem(r, 0, cell(QString::number(line.number), Qt::AlignHCenter));
        if (!line.earlier) {
            // A message has no columns of its own, so it runs across the eight columns after the
            // line number.
            StringGrid2->setSpan(r, 1, 1, 8);
            StringGrid2->setItem(r, 1, cell(line.message));
            continue;
        }
        const EarlierCapture& e = *line.earlier;
        const QStringList texts = {e.worker,
                                   e.workerName,
                                   e.order,
                                   e.style,
                                   QString::number(e.process),
                                   QString::number(e.bundle),
                                   e.pieces.toString(),
                                   e.date.toString(Qt::ISODate)};
        // Column 0 holds the line number, so the texts are shifted by one: index 3, the style,
        // lands in column 4 centred, and index 4, the process, in column 5 right-aligned.
        for (int c = 0; c < texts.size(); ++c)
            StringGrid2->setItem(r, c + 1,
                                 cell(texts[c], c == 3   ? Qt::AlignHCenter
                                                : c == 4 ? Qt::AlignRight
                                                         : Qt::AlignLeft));
        QTableWidgetItem* key = StringGrid2->item(r, 0);
        key->setData(BundleTableRole, e.bundleTable);
        key->setData(TicketTableRole, e.ticketTable);
        key->setData(TiaoMaRole, e.tiaoMa);
        key->setData(CodeRole, e.code);
        key->setData(PriceLevelRole, e.priceLevel);
    }
}

void TFtmrf::XSCWClick() {
    const bool show = !GroupBox1->isVisible();
    GroupBox1->setVisible(show);
    XSCW->setCaption(show ? QStringLiteral("隐藏错误") : QStringLiteral("显示错误"));
}

void TFtmrf::YCClick() {
    GroupBox1->hide();
    XSCW->setCaption(QStringLiteral("显示错误"));
    focusField(barcode_ ? CaptureField::TM : CaptureField::GH, false);
}

// The panel stays open after clearing and shows the single blank row.
void TFtmrf::QKClick() {
    errors_.clear();
    showErrors();
    focusField(barcode_ ? CaptureField::TM : CaptureField::GH, false);
}

// ---- list buttons ---------------------------------------------------------------------------

void TFtmrf::BCClick() {
    // There is no database work here. Captures are stored before they reach the list, so saving
    // means no more than emptying it, after which done() has nothing left to ask about.
    rows_.clear();
    showList();
    focusField(barcode_ ? CaptureField::TM : CaptureField::GH, false);
}

void TFtmrf::SCClick() {
    const int r = StringGrid1->currentRow();
    if (rows_.isEmpty() || r < 0 || r >= rows_.size()) {
        kit::prompt(QStringLiteral("删除不成功"), context_.ui());
        return;
    }
    // The stored capture goes first and the row leaves the list only if that worked, so a refused
    // deletion stays visible and can be tried again.
    if (corrected(QStringLiteral("删除不成功"),
                  [&](CaptureCorrections& fix) { return fix.remove(rows_[r].row); })) {
        rows_.removeAt(r);
        showList();
    }
    focusField(barcode_ ? CaptureField::TM : CaptureField::GH, false);
}

void TFtmrf::done(int result) {
    // Closing by button, shortcut or window frame passes through here, because QDialog::reject
    // calls done. With an empty list the window closes without a question.
    if (!rows_.isEmpty()) {
        if (kit::confirm(QStringLiteral("是否保存显示的菲?"), context_.ui())) {
            BCClick();
        } else {
            // Newest first, so that a capture moved here goes back before its first worker's
            // row is deleted; a moved capture is given back, never deleted.
            while (!rows_.isEmpty()) {
                // The row is taken off the list before its correction runs, so the loop comes to
                // an end even if a correction fails; the user is told and the next row follows.
                const CapturedRow row = rows_.takeFirst().row;
                corrected(QStringLiteral("删除不成功"), [&](CaptureCorrections& fix) {
                    return row.formerWorker.isEmpty() ? fix.remove(row) : fix.giveBack(row);
                });
            }
            showList();
        }
    }
    QuillonForm::done(result);
}

// ---- corrections ----------------------------------------------------------------------------

void TFtmrf::setEditState(bool on) {
    // While a quantity is being edited the first row must stay the first row, so the entry fields
    // and the buttons that add or remove captures are disabled until it is saved or given up.
    editing_ = on;
    BC_SL->setVisible(on);
    FQ_SL->setVisible(on);
    for (QWidget* w : std::initializer_list<QWidget*>{TMRF, XSCW, SC, BC, TC, GH, RQ, DDH, GXH, TM})
        w->setEnabled(!on);
    // Leaving the edit state frees the bundle field only in bundle entry; in scan mode it stays
    // locked.
    ZH->setEnabled(!on && !barcode_);
    // This also puts GWDQZY out of reach, which would otherwise add a row above the one being
    // edited.
    if (on)
        GroupBox1->hide();
    placeQuantityBox();
}

void TFtmrf::BC_SLClick() {
    if (rows_.isEmpty())
        return;
    // The box always belongs to the newest capture, whichever row is selected in the grid.
    CapturedRow& row = rows_.first().row;
    const QString typed = XGSL->text();
    // corrected returns only whether it worked and shows a message only for a refusal, so the
    // success message is carried out of the lambda here. After a failure the edit state stays on,
    // and the number can be changed or given up.
    QString said;
    if (!corrected(QStringLiteral("保存不成功"), [&](CaptureCorrections& fix) {
            const CorrectionResult r = fix.changeQuantity(row, typed);
            said = r.message;
            return r;
        }))
        return;
    kit::prompt(said, context_.ui());
    row.pieces = Decimal::fromInt(typed.trimmed().toLongLong());
    setEditState(false);
    showList();
    focusField(barcode_ ? CaptureField::TM : CaptureField::ZH, false);
}

// Nothing was stored while typing, so redrawing the list is enough to bring the old quantity back
// into the box.
void TFtmrf::FQ_SLClick() {
    setEditState(false);
    showList();
    focusField(barcode_ ? CaptureField::TM : CaptureField::ZH, false);
}

void TFtmrf::GWDQZYClick() {
    const int r = StringGrid2->currentRow();
    // Covers both no selection and the blank row shown for an empty list, and keeps the indexing
    // below in range.
    const bool blank = r < 0 || r >= errors_.size();
    if (blank || (errors_[r].earlier && errors_[r].earlier->worker.trimmed().isEmpty())) {
        kit::prompt(QStringLiteral("不能为空行，请重新选择"), context_.ui());
        return;
    }
    if (!errors_[r].earlier) {
        kit::prompt(QStringLiteral("只能选已入菲信息，请重新选择"), context_.ui());
        return;
    }
    const EarlierCapture e = *errors_[r].earlier;
    // All five values must match for a capture to count as already listed. Moving it again would
    // put the same ticket on the list twice.
    for (const ListRow& l : rows_)
        if (l.row.worker == e.worker && l.row.order == e.order && l.row.bundle == e.bundle &&
            l.row.tiaoMa == e.tiaoMa && l.row.code == e.code) {
            kit::prompt(QStringLiteral("此菲已经在入菲列表上,，请删除后重新入菲"), context_.ui());
            return;
        }
    const QString worker = GH->text(), name = XM->text();
    CapturedRow moved;
    if (!corrected(QStringLiteral("保存不成功"),
                   [&](CaptureCorrections& fix) { return fix.reassign(e, worker, name, &moved); }))
        return;
    // The moved capture joins the list like a new one; done() later looks at its former worker to
    // decide between giving back and deleting. The error line goes only after success, and r is
    // still valid because addCapture does not touch errors_.
    addCapture(moved);
    errors_.removeAt(r);
    showErrors();
}

// The dates are copied back only when the dialog is accepted; cancelling keeps the old ones. New
// dates apply from the next request and do not alter captures already listed.
void TFtmrf::JSTJClick() {
    TFjstj dialog(context_, KSRQ->text(), JSRQ->text());
    if (dialog.exec() == QDialog::Accepted) {
        KSRQ->setText(dialog.start());
        JSRQ->setText(dialog.end());
    }
}

void TFtmrf::restoreDesignWidths() {
    for (int c = cWorker; c <= cTiaoMa; ++c) {
        if (StringGrid1->isColumnHidden(c))
            formLayout().showColumn(c);
        StringGrid1->setColumnWidth(c, ScaleSize(designWidths_[c]));
    }
    // Stores the layout right away, so the restored columns do not depend on how the window is
    // closed later.
    formLayout().store([this](db::LayoutRow& row) { storeValues(row); });
}

// Returns true only if the action ran and the correction was carried out. No result means the
// action itself failed, with failureText handed to the runner for that case; a correction that was
// refused shows its own message here. Callers can therefore simply stop on false.
bool TFtmrf::corrected(const QString& failureText,
                       const std::function<CorrectionResult(CaptureCorrections&)>& correction) {
    // Each correction keeps its own short transaction under the order's lock.
    const std::optional<CorrectionResult> r =
        ActionRunner(context_).result({.failureText = failureText, .transaction = false},
                                      [&](db::Connection& conn, ActionControl&) {
                                          CaptureCorrections fix(conn);
                                          return correction(fix);
                                      });
    if (r && !r->done)
        kit::prompt(r->message, context_.ui());
    return r && r->done;
}

}  // namespace quillon
