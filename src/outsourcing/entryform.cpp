/*
 * Books cut bundles out to a partner unit or back in, and lists what this window has booked. Enter
 * leads the user from the order to the process and then to the bundle box, which takes a number or
 * a range. Each bundle goes through records_.book on its own and lands in rows_, or in errors_
 * when refused; showList and showErrors redraw the two grids from these lists, newest first. Since
 * bundles are stored at once, saving only empties the list, while deleting, or declining on close,
 * takes bookings back.
 */
#include "outsourcing/entryform.h"

#include <QComboBox>
#include <QCoreApplication>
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
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "capture/capturecore.h"
#include "capture/captureform.h"
#include "capture/orderchoice.h"
#include "masterdata/partnerunits.h"
#include "outsourcing/listcolumns.h"
#include "platform/db/connection.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/guarded.h"
#include "shell/mainhost.h"

namespace quillon {

using namespace captureform;

namespace {

const QString kDate = QStringLiteral("yyyy-MM-dd");
// The unit fields are indexed 0 to 9 throughout; showList tests the last one, index 9, to grey a
// row.
constexpr int kUnitColumns = 10;
// Design widths per field; the ten unit columns share one.
int designWidth(EntryForm::Field f) {
    using F = EntryForm::Field;
    switch (f) {
        case F::No:
        case F::Process:
        case F::Bundle:
            return 45;
        case F::ProcessName:
            return 100;
        case F::Code:
            // The code column is made one pixel wide rather than hidden; the grid's minimum
            // section size is lowered to allow it.
            return 1;
        case F::Date:
            return 85;
        default:
            return 70;
    }
}

// Does nothing without a main window. The scan passes 0 of 0 to clear the bar.
void progress(int value, int max) {
    if (MainHost* host = mainHost())
        host->setProgress(value, max);
}

// Keys a bundle text may be typed with; pasted text is left to the range check.
bool bundleKey(const QString& text) {
    // Keys without printable text pass, so arrows, Backspace and shortcuts such as Ctrl+V still
    // reach the box.
    return text.isEmpty() || !text.at(0).isPrint() || text.at(0).isDigit() || text == u"-" ||
           text == u",";
}

}  // namespace

EntryForm::EntryForm(const WindowContext& context, Direction direction)
    : QuillonForm(
          (direction == Direction::Out ? QStringLiteral("裁片外发") : QStringLiteral("裁片收货")) +
              QStringLiteral("_Marsalo"),
          context.owner),
      context_(context),
      direction_(direction),
      records_(context.db()) {
    const QString title = out() ? QStringLiteral("裁片外发") : QStringLiteral("裁片收货");
    kit::setUp(this, out() ? "Fxzwf" : "Fxzsh", title);
    BT = kit::heading(title);
    BT->setParent(this);
    BT->setObjectName(QStringLiteral("BT"));

    // fields_ and headers below are built in parallel and must keep the same order and length, or
    // captions and cells drift apart. Sending out has 1 + 10 + 4 + 6 = 21 columns; receiving has
    // 22, with the rate before the bundle.
    fields_ << Field::No;
    for (int i = 0; i < kUnitColumns; ++i)
        fields_ << Field::Unit;
    fields_ << Field::Order << Field::Style << Field::Process << Field::ProcessName;
    if (!out())
        fields_ << Field::Rate;
    fields_ << Field::Bundle << Field::Colour << Field::Size << Field::Pieces << Field::Date
            << Field::Code;
    const UnitColumns units = UnitColumns::fromCache(context_.state().LeiMingRow2);
    QStringList headers{QStringLiteral("行号")};
    for (const QString& caption : units.captions)
        headers << caption;
    headers << QStringLiteral("订单号") << QStringLiteral("款号") << QStringLiteral("工序号")
            << QStringLiteral("工序名称");
    if (!out())
        headers << QStringLiteral("工价");
    headers << QStringLiteral("扎号") << QStringLiteral("颜色") << QStringLiteral("尺码")
            << QStringLiteral("数量") << QStringLiteral("日期") << QStringLiteral("随机数");

    DWL = kit::named<QLabel>(this, "DWL", QStringLiteral("外发单位"));
    DW = kit::edit(this, "DW");
    DWS = kit::button<TXPButton>(this, "DWS", QStringLiteral("..."), this, &EntryForm::DWSClick);
    DWS->setFixedSize(ScaleSize(24), ScaleSize(22));
    DDH = entryBox(this, "DDH");
    KH = entryBox(this, "KH");
    DJBH = kit::edit(this, "DJBH");
    shade({DJBH});
    RQ = dateEdit(this, "RQ");
    RQ->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    GXH = digitsEdit(this, "GXH", 5);
    ZH = kit::edit(this, "ZH", 40);
    TSL = kit::named<QLabel>(this, "TSL", QStringLiteral("输入单个扎号或【1-10】后按回车键"));
    RFRL = kit::named<QLabel>(this, "RFRL");
    StringGrid1 = kit::grid(this, "StringGrid1", {.headers = headers, .numbered = false});
    StringGrid1->horizontalHeader()->setMinimumSectionSize(1);  // the identity's width of 1
    for (int c = 0; c < fields_.size(); ++c)
        StringGrid1->setColumnWidth(c, ScaleSize(designWidth(fields_[c])));

    GroupBox1 = kit::named<QGroupBox>(this, "GroupBox1");
    StringGrid2 = kit::grid(
        GroupBox1, "StringGrid2",
        {.headers = {QStringLiteral("行号"), QStringLiteral("提示信息")}, .numbered = false});
    StringGrid2->horizontalHeader()->setStretchLastSection(true);
    YC = kit::button<TXPButton>(GroupBox1, "YC", QStringLiteral("隐藏(H)"), this,
                                &EntryForm::YCClick);
    QK = kit::button<TXPButton>(GroupBox1, "QK", QStringLiteral("清空(C)"), this,
                                &EntryForm::QKClick);
    auto* errorLayout = new QGridLayout(GroupBox1);
    errorLayout->addWidget(StringGrid2, 0, 0, 1, 3);
    errorLayout->setColumnStretch(0, 1);
    errorLayout->addWidget(YC, 1, 1);
    errorLayout->addWidget(QK, 1, 2);
    // Stays hidden until report has a refusal to show or the user asks for the list.
    GroupBox1->hide();

    XSCW = kit::button<TXPButton>(this, "XSCW", QStringLiteral("显示错误"), this,
                                  &EntryForm::XSCWClick);
    SC = kit::button<TXPButton>(this, "SC", QStringLiteral("删除(Del)"), this, &EntryForm::SCClick);
    BC = kit::button<TXPButton>(this, "BC", QStringLiteral("保存(S)"), this, &EntryForm::BCClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(Q)"), this, &QDialog::reject);
    for (TXPButton* b : {XSCW, SC, BC, TC, YC, QK})
        b->setFixedSize(ScaleSize(80), ScaleSize(28));
    colourButtonsOnHover({XSCW, SC, BC, TC, YC, QK});
    std::tie(GJ_Group, GJ1, GJ2, GJ3) = priceLevels(this);

    // Boxes as wide as what they hold; the hint takes the rest of the line.
    DW->setFixedWidth(ScaleSize(200));
    for (QComboBox* box : {DDH, KH})
        box->setFixedWidth(ScaleSize(130));
    GXH->setFixedWidth(ScaleSize(60));
    ZH->setFixedWidth(ScaleSize(130));
    DJBH->setFixedWidth(ScaleSize(150));
    auto* first = new QHBoxLayout;
    // The unit widgets exist in both directions, so other code needs no null test, but they are
    // laid out only when sending out and are hidden below when receiving.
    if (out())
        addCaptioned(first, this, {{QString(), DWL}, {QString(), DW}, {QString(), DWS}});
    first->addStretch();
    addCaptioned(first, this,
                 {{QStringLiteral("开单日期"), RQ}, {QStringLiteral("批次编号"), DJBH}});
    auto* second = new QHBoxLayout;
    addCaptioned(second, this,
                 {{QStringLiteral("订 单 号"), DDH},
                  {QStringLiteral("款    号"), KH},
                  {QStringLiteral("工序号"), GXH},
                  {QStringLiteral("扎号"), ZH},
                  {QString(), TSL}});
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(XSCW);
    bottom->addWidget(RFRL);
    bottom->addWidget(GJ_Group);
    bottom->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{SC, BC, TC})
        bottom->addWidget(w);
    auto* main = new QVBoxLayout(this);
    main->addWidget(BT);
    main->addLayout(first);
    main->addLayout(second);
    main->addWidget(StringGrid1, 3);
    main->addWidget(GroupBox1, 2);
    main->addLayout(bottom);
    DWL->setVisible(out());
    DW->setVisible(out());
    DWS->setVisible(out());
    // Whether the price levels appear depends on the configured flags, which showEvent reads at
    // each opening.
    GJ_Group->setVisible(false);

    formLayout().keepGrid(StringGrid1);
    // The range leaves out column 0, the line number, and the code column at the end, so the user
    // is not offered either for hiding. When sending out that gives columns 1 to 19.
    QList<int> hideable;
    for (int c = 1; c < column(Field::Code); ++c)
        hideable << c;
    QMenu* menu = formLayout().addColumnMenu(hideable);
    if (menu)
        menu->addAction(QStringLiteral("恢复默认"))->setObjectName(QStringLiteral("N3"));
    showUnitCodeAndName(StringGrid1, menu, column(Field::Unit));

    for (const char* keys : {"Ctrl+S", "Ctrl+F4"})
        kit::shortcut(this, keys, &EntryForm::BCClick);
    for (const char* keys : {"Ctrl+Q", "Ctrl+F2"})
        kit::shortcut(this, keys, &QDialog::reject);
    // Enter, Delete and the mouse presses in these widgets are handled in eventFilter, which sees
    // them before the widgets do.
    for (QObject* o : std::initializer_list<QObject*>{DW, DDH, GXH, ZH, StringGrid1})
        o->installEventFilter(this);
    orders_ = new OrderChoice(KH, DDH, context_, true, this);
    orders_->orderFirst = true;
    // A changed order or an edited process number closes the bundle box. Only GXHEnter opens it
    // again, after finding the process, so no bundle is booked under a process that was not looked
    // up.
    orders_->onOrderChanged = [this] { ZH->setEnabled(false); };
    connect(GXH, &QLineEdit::textChanged, this, [this] { ZH->setEnabled(false); });
    ZH->setEnabled(false);
    resize(ScaleSize(980), ScaleSize(600));
}

int EntryForm::column(Field field) const {
    // indexOf gives the first match, so Field::Unit yields 1, the first of its ten columns. The
    // bundle is column 15 when sending out and 16 when receiving. A field the direction lacks,
    // such as the rate when sending out, yields -1.
    return int(fields_.indexOf(field));
}

QStringList EntryForm::errorLines() const {
    return errors_;
}

QString EntryForm::unitDisplay() const {
    const int k = UnitColumns::fromCache(context_.state().LeiMingRow2).pinyinColumn;
    // The configured column is clamped to 0-9, so a value outside the array still picks a field:
    // -1 gives the first and 12 the last.
    return unitFields_[size_t(std::clamp(k, 0, kUnitColumns - 1))];
}

// ---- showing --------------------------------------------------------------------------------

void EntryForm::showEvent(QShowEvent* e) {
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They must not draw a new batch number or reset the date in the middle of a
    // session.
    if (e->spontaneous()) {
        QuillonForm::showEvent(e);
        return;
    }
    const AppState& st = context_.state();
    QuillonForm::showEvent(e);
    // Set again after the base class has handled the show, so the column ends at one pixel
    // whatever width it had by then.
    StringGrid1->setColumnWidth(column(Field::Code), 1);
    // Bookings carry batch_; the DJBH box only displays it.
    if (const auto batch = runner().result(
            {.transaction = false},
            [](db::Connection& conn, ActionControl&) { return newBatchNumber(conn); }))
        batch_ = *batch;
    DJBH->setText(batch_);
    orders_->fill();
    RFRL->setText(QStringLiteral("入菲人 ") + st.currentUser());
    RQ->setDate(QDate::fromString(st.workingDate(), Qt::ISODate));
    GJ_Group->setVisible(!out() && MultiPrice(st.ConfiguredFlags));
    showList();
    if (out())
        DW->setFocus();
    else
        selectIn(DDH);
}

void EntryForm::storeValues(db::LayoutRow& row) {
    row.a.remove(column(Field::Code));
}

void EntryForm::showList() {
    StringGrid1->clearContents();
    // One row more than there are bundles, for the total. An empty list keeps a blank row above
    // it, so 0 bundles give 2 rows and 3 bundles give 4.
    StringGrid1->setRowCount(int(std::max<qsizetype>(1, rows_.size())) + 1);
    Decimal pieces;
    for (int r = 0; r < rows_.size(); ++r) {
        const BookedBundle& b = rows_[r].record;
        pieces += b.pieces;
        // Counts the unit columns met so far in this row, because all ten have the same Field
        // value and each must take the next entry of unitFields.
        int unit = 0;
        for (int c = 0; c < fields_.size(); ++c) {
            QString text;
            Qt::Alignment align = Qt::AlignLeft;
            switch (fields_[c]) {
                case Field::No:
                    text = QString::number(rows_[r].number);
                    align = Qt::AlignHCenter;
                    break;
                case Field::Unit:
                    text = b.unitFields[size_t(unit++)];
                    break;
                case Field::Order:
                    text = b.order;
                    break;
                case Field::Style:
                    text = b.style;
                    break;
                case Field::Process:
                    text = QString::number(b.process);
                    break;
                case Field::ProcessName:
                    text = b.processName;
                    break;
                case Field::Rate:
                    // The rate is optional: a missing one shows as blank, so it can be told from a
                    // rate of zero.
                    text = b.rate ? b.rate->toString() : QString();
                    align = Qt::AlignRight;
                    break;
                case Field::Bundle:
                    text = QString::number(b.bundle);
                    break;
                case Field::Colour:
                    text = b.colour;
                    break;
                case Field::Size:
                    text = b.size;
                    break;
                case Field::Pieces:
                    text = b.pieces.toString();
                    align = Qt::AlignRight;
                    break;
                case Field::Date:
                    text = b.date.toString(kDate);
                    break;
                case Field::Code:
                    text = QString::number(b.code);
                    break;
            }
            QTableWidgetItem* item = cell(text, align);
            // The outsourcing list greys the rows of units whose last field holds text.
            if (out() && !b.unitFields[9].isEmpty())
                item->setBackground(Qt::lightGray);
            StringGrid1->setItem(r, c, item);
        }
    }
    const int total = StringGrid1->rowCount() - 1;
    StringGrid1->setItem(total, 0, cell(QStringLiteral("合计"), Qt::AlignHCenter));
    StringGrid1->setItem(total, column(Field::Bundle), cell(QString::number(rows_.size())));
    StringGrid1->setItem(total, column(Field::Pieces), cell(pieces.toString(), Qt::AlignRight));
    // clearContents removed the old items, so only the three cells just set exist in the total row
    // and get the tint; item() is null for the others.
    for (int c = 0; c < fields_.size(); ++c)
        if (QTableWidgetItem* item = StringGrid1->item(total, c))
            item->setBackground(QColor(0xA6, 0xCA, 0xF0));
}

// ---- the error list -------------------------------------------------------------------------

void EntryForm::report(const QString& line) {
    // The newest line goes first here and in the grid, and its number is the count once it is
    // added: a third refusal shows 3 above 2 and 1. The first refusal takes over the blank row
    // that an empty list keeps, instead of pushing it down.
    errors_.prepend(line);
    if (!GroupBox1->isVisible())
        GroupBox1->show();
    // One line on top; the lines below keep their numbers.
    if (errors_.size() > 1)
        StringGrid2->insertRow(0);
    else
        StringGrid2->setRowCount(1);
    StringGrid2->setItem(0, 0, cell(QString::number(errors_.size()), Qt::AlignHCenter));
    StringGrid2->setItem(0, 1, cell(line));
}

void EntryForm::showErrors() {
    StringGrid2->clearContents();
    StringGrid2->setRowCount(int(std::max<qsizetype>(1, errors_.size())));
    for (int r = 0; r < errors_.size(); ++r) {
        // Counts downwards to give the same numbers as report: of three lines, row 0 shows 3 and
        // row 2 shows 1.
        StringGrid2->setItem(r, 0, cell(QString::number(errors_.size() - r), Qt::AlignHCenter));
        StringGrid2->setItem(r, 1, cell(errors_[r]));
    }
}

void EntryForm::XSCWClick() {
    const bool show = XSCW->caption() == u"显示错误";
    GroupBox1->setVisible(show);
    XSCW->setCaption(show ? QStringLiteral("隐藏错误") : QStringLiteral("显示错误"));
}

void EntryForm::YCClick() {
    GroupBox1->hide();
    // XSCWClick reads this caption to choose between showing and hiding, so it has to be put back
    // when the list is hidden from here.
    XSCW->setCaption(QStringLiteral("显示错误"));
    selectIn(DDH);
}

void EntryForm::QKClick() {
    // Only the messages go; the booked rows are untouched and the panel stays open.
    errors_.clear();
    showErrors();
    selectIn(DDH);
}

// ---- keys and fields ------------------------------------------------------------------------

bool EntryForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DW && event->type() == QEvent::MouseButtonDblClick) {
        DWSClick();
        return true;
    }
    // DWClick brings the box in line with the chosen unit, and the press then goes on to the box
    // as usual.
    if (watched == DW && event->type() == QEvent::MouseButtonPress)
        DWClick();
    // Put off to the next turn of the event loop, so the text is selected after the box has
    // handled the release itself.
    if (watched == GXH && event->type() == QEvent::MouseButtonRelease)
        QTimer::singleShot(0, GXH, [this] { kit::focusAll(GXH); });
    if (event->type() != QEvent::KeyPress)
        return QuillonForm::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = kit::isEnterPress(event);
    if (watched == DW) {
        if (enter)
            DWSClick();
        // The unit is chosen, never typed; the box can only be emptied.
        return enter || (key->key() != Qt::Key_Backspace && !key->text().isEmpty() &&
                         key->text().at(0).isPrint());
    }
    if (watched == StringGrid1 && isDeletePress(event)) {
        SCClick();
        return true;
    }
    // Returning true swallows the key, so the test is negated: keys that bundleKey accepts go on
    // to the box.
    if (watched == ZH && !enter)
        return !bundleKey(key->text());
    if (!enter)
        return false;
    // A handled Enter is swallowed by the return at the end; otherwise it could travel on to the
    // dialog and press a default button.
    if (watched == DDH)
        DDHEnter();
    else if (watched == GXH)
        GXHEnter();
    else if (watched == ZH)
        ZHEnter();
    else
        return false;
    return true;
}

void EntryForm::DWSClick() {
    // The form passes itself to the chooser; SetPartnerUnit is where a chosen unit enters
    // unitCode_, unitFields_ and DW. Focus moves on to the order whether or not a unit was picked.
    ShowUnitChooser(context_, QStringLiteral("XZWF"), *this);
    DDH->setEnabled(true);
    selectIn(DDH);
}

// Brings the text and the chosen unit back together: an emptied box drops the unit, and a text
// that was partly deleted is restored from unitFields_.
void EntryForm::DWClick() {
    if (DW->text().isEmpty()) {
        unitCode_.clear();
        unitFields_ = {};
    } else if (DW->text() != unitDisplay()) {
        DW->setText(unitDisplay());
    }
}

void EntryForm::SetPartnerUnit(const QString& prefix, const QString& code) {
    const auto unit = readChosenUnit(context_, prefix, code);
    // When the unit cannot be read, the one chosen before stays in force.
    if (!unit)
        return;
    unitCode_ = unit->code;
    unitFields_ = unit->fields;
    DW->setText(unit->shown);
}

void EntryForm::DDHEnter() {
    // Without a style there is no going on, because GXHEnter looks the process up by style.
    if (KH->currentText().trimmed().isEmpty())
        return;
    GXH->setEnabled(true);
    kit::focusAll(GXH);
}

void EntryForm::GXHEnter() {
    if (GXH->text().trimmed().isEmpty())
        return;
    // Two answers are folded into this value: empty means the lookup itself gave no result, false
    // means it ran and found no such process. Only the second gets the message below.
    const auto known =
        runner().result({.transaction = false}, [this](db::Connection& conn, ActionControl&) {
            return CaptureCore(conn).hasProcess(KH->currentText(), GXH->text());
        });
    if (!known)
        return;
    if (!*known) {
        kit::prompt(QStringLiteral("查无工序：") + GXH->text().trimmed(), context_.ui());
        kit::focusAll(GXH);
        return;
    }
    ZH->setEnabled(true);
    kit::focusAll(ZH);
}

// ---- the scan -------------------------------------------------------------------------------

void EntryForm::ZHEnter() {
    if (!ZH->isEnabled())
        return;
    // Selects the text before the checks, so after any early return the user can type straight
    // over it.
    kit::focusAll(ZH);
    if (GXH->text().trimmed().isEmpty() || ZH->text().trimmed().isEmpty())
        return;
    if (out() && DW->text().trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("【外发单位】不能为空"), context_.ui());
        return;
    }
    if (KH->currentText().trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("无效订单号：") + DDH->currentText(), context_.ui());
        return;
    }
    // A notice only: the booking goes on with the new date. The first row is the newest booking,
    // so the comparison is with the last date used.
    if (!rows_.isEmpty() && rows_.first().record.date != RQ->date())
        kit::prompt(QStringLiteral("时间发生变化"), context_.ui());
    BundleRange range;
    // A text that does not parse as a number or range ends here, before anything is booked.
    if (!kit::guarded([&] { range = parseBundleRange(ZH->text()); }, context_.ui()))
        return;
    BundleBooking booking;
    booking.direction = direction_;
    booking.order = DDH->currentText();
    booking.process = GXH->text();
    booking.unit = unitCode_;
    booking.date = RQ->date();
    booking.batch = batch_;
    booking.user = context_.state().currentUser();
    bool processRefused = false;
    for (int n = range.first; n <= range.last; ++n) {
        // The bar is given the bundles already finished: for 5-8 it gets 0, 1, 2 and 3 in turn.
        progress(n - range.first, range.count());
        booking.priceLevel = priceLevel(GJ_Group, GJ1, GJ2);
        // Each bundle is its own transaction (the records' cache of orders lives across them,
        // on the window's connection, which is the runner's).
        const auto booked = runner().result(
            {.failureText = QStringLiteral("保存不成功"), .transaction = false},
            [&](db::Connection&, ActionControl&) { return records_.book(booking, n); });
        // A failed action ends the whole range, unlike a refusal, which is only reported while the
        // loop goes on to the next bundle.
        if (!booked) {
            // What was booked stays listed; the text stays for another try.
            progress(0, 0);
            showList();
            kit::focusAll(ZH);
            return;
        }
        const BookingResult& result = *booked;
        if (result.booked) {
            // Put on top, with the number worked out before the row goes in, so the first bundle
            // of an empty list is 1.
            rows_.prepend({*result.booked, int(rows_.size()) + 1});
        } else {
            // Recognised by the opening words of the refusal, so a change to that message where it
            // is made must be matched here. One such refusal in the range is enough to send the
            // focus back to the process box.
            processRefused = processRefused || result.refusal.startsWith(u"查无工序号");
            report(result.refusal);
        }
        // The list grows as bundles are stored, without giving the user the keys meanwhile.
        if ((n - range.first) % 50 == 49) {
            // Redrawn after every 50th bundle of the range: for 1-120 that is after 50 and 100,
            // and the last 20 appear with the showList after the loop.
            showList();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    progress(0, 0);
    showList();
    StringGrid1->selectRow(0);
    // Emptied only after the whole range has been tried, ready for the next bundle number.
    ZH->clear();
    if (processRefused)
        kit::focusAll(GXH);
    else
        ZH->setFocus();
}

// ---- list buttons and closing ---------------------------------------------------------------

void EntryForm::focusAfterList() {
    if (out())
        kit::focusAll(DW);
    else
        selectIn(DDH);
}

void EntryForm::BCClick() {
    // Writes nothing, since every listed bundle was stored when it was scanned. Emptying rows_
    // accepts them: done then has nothing to ask about or take back.
    rows_.clear();
    showList();
    focusAfterList();
}

// Removes one listed booking from the database and then from rows_. False means the removal failed
// and the row stays; a record that is already gone counts as taken back, after a message.
bool EntryForm::takeBack(int r) {
    const BookedBundle& b = rows_[r].record;
    const auto removed =
        runner().result({.failureText = QStringLiteral("删除不成功"), .transaction = false},
                        [&](db::Connection&, ActionControl&) {
                            return records_.remove(b.order, b.bundle, b.code);
                        });
    if (!removed)
        return false;
    if (!*removed)
        kit::prompt(QStringLiteral("已找不到此记录,可能已被删除"), context_.ui());
    // b refers into rows_, so it must not be used after this.
    rows_.removeAt(r);
    return true;
}

void EntryForm::SCClick() {
    const int r = StringGrid1->currentRow();
    // Rows of the grid match the indexes of rows_, so this also keeps out the blank row and the
    // total: with three bundles the total is row 3. No selection gives -1.
    if (r < 0 || r >= rows_.size())
        return;
    if (!takeBack(r))
        return;
    showList();
    focusAfterList();
}

void EntryForm::done(int result) {
    if (!rows_.isEmpty()) {
        // Agreeing keeps the bookings and declining takes them back one at a time. The loop runs
        // from the last index to 0, so a row removed by takeBack does not shift those still to
        // come.
        if (kit::confirm(QStringLiteral("是否保存显示的菲?"), context_.ui())) {
            BCClick();
        } else {
            // The oldest first, as they were booked.
            for (int r = int(rows_.size()) - 1; r >= 0; --r)
                takeBack(r);
            showList();
        }
    }
    QuillonForm::done(result);
}

}  // namespace quillon
