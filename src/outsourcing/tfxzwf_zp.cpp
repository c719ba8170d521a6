/*
 * Makes a new outgoing bill, or changes the bundles of an existing one, in a single form. A new
 * bill goes from unit to order to bundle numbers: the unit fills unitCode_, the order fills
 * order_, and each range entered is checked and added to listed_, from which the sheet is redrawn.
 * Whether modify_ is set decides the mode: it locks the heading fields and picks the save routine.
 * Choosing another unit clears it and turns the form into one for a new bill. Saving reports back
 * to the opener before the form closes.
 */
#include "outsourcing/tfxzwf_zp.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "capture/captureform.h"
#include "capture/orderchoice.h"
#include "outsourcing/batches.h"
#include "outsourcing/bills.h"
#include "outsourcing/listcolumns.h"
#include "outsourcing/records.h"
#include "platform/db/layoutfile.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

using namespace captureform;

namespace {

const QString kTitle = QStringLiteral("新增外发");
const QString kModifyTitle = QStringLiteral("修改裁单");

// Keys a bundle text may be typed with.
bool bundleKey(const QString& text) {
    // Empty text and unprintable characters pass, so arrows, Backspace and control shortcuts keep
    // working. Of the printable ones only digits, the hyphen and the comma do: 1-10 can be typed,
    // a letter cannot.
    return text.isEmpty() || !text.at(0).isPrint() || text.at(0).isDigit() || text == u"-" ||
           text == u",";
}

QLineEdit* shownField(QWidget* parent, const char* name) {
    QLineEdit* e = kit::edit(parent, name);
    e->setReadOnly(true);
    shade({e});
    return e;
}

}  // namespace

TFxzwf_zp::TFxzwf_zp(const WindowContext& context)
    : BillSheetForm(context, kTitle, QStringLiteral("新增外发_Zephor"), "Fxzwf_zp") {
    build();
}

TFxzwf_zp::TFxzwf_zp(const WindowContext& context, BillRef bill, std::function<void()> saved)
    : BillSheetForm(context, kModifyTitle, QStringLiteral("新增外发_Zephor"), "Fxzwf_zp"),
      modify_(std::move(bill)),
      saved_(std::move(saved)) {
    build();
}

void TFxzwf_zp::build() {
    DW = kit::edit(this, "DW");
    DWS = kit::button<TXPButton>(this, "DWS", QStringLiteral("..."), this, &TFxzwf_zp::DWSClick);
    DWS->setFixedSize(ScaleSize(24), ScaleSize(22));
    KDRQ = dateEdit(this, "KDRQ");
    KDRQ->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    DJBH = shownField(this, "DJBH");
    DDH = entryBox(this, "DDH");
    KH = entryBox(this, "KH");
    ZH = kit::edit(this, "ZH", 40);
    ZH->setToolTip(QStringLiteral("输入单个扎号或【1-10】后按回车键"));
    ZZS = shownField(this, "ZZS");
    ZCS = shownField(this, "ZCS");
    ZY = kit::edit(this, "ZY", 100);
    DW->setFixedWidth(ScaleSize(180));
    for (QWidget* w : std::initializer_list<QWidget*>{DDH, KH, ZH, DJBH})
        w->setFixedWidth(ScaleSize(130));
    for (QLineEdit* e : {ZZS, ZCS})
        e->setFixedWidth(ScaleSize(70));

    auto* first = new QHBoxLayout;
    addCaptioned(first, this,
                 {{QStringLiteral("外发单位"), DW},
                  {QString(), DWS},
                  {QStringLiteral("开单日期"), KDRQ},
                  {QStringLiteral("单据编号"), DJBH}});
    first->addStretch();
    auto* second = new QHBoxLayout;
    addCaptioned(second, this,
                 {{QStringLiteral("订 单 号"), DDH},
                  {QStringLiteral("款    号"), KH},
                  {QStringLiteral("扎号"), ZH},
                  {QStringLiteral("总 扎 数"), ZZS},
                  {QStringLiteral("总 裁 数"), ZCS}});
    second->addStretch();
    auto* third = new QHBoxLayout;
    addCaptioned(third, this, {{QStringLiteral("摘    要"), ZY}}, 1);
    top()->addLayout(first);
    top()->addLayout(second);
    top()->addLayout(third);

    // The error box under the list, hidden until the first error.
    TS_GroupBox = kit::named<QGroupBox>(this, "TS_GroupBox", QStringLiteral("错误提示"));
    TS_Grid =
        kit::grid(TS_GroupBox, "TS_Grid",
                  {.headers = {QStringLiteral("行号"), QStringLiteral("提示")}, .numbered = false});
    TS_Grid->horizontalHeader()->setStretchLastSection(true);
    auto* clear = kit::named<QLabel>(TS_GroupBox, "QK", QStringLiteral("<a href=\"#\">清空</a>"));
    auto* hide = kit::named<QLabel>(TS_GroupBox, "YC", QStringLiteral("<a href=\"#\">隐藏</a>"));
    connect(clear, &QLabel::linkActivated, this, [this] {
        errors_.clear();
        TS_Grid->setRowCount(0);
    });
    connect(hide, &QLabel::linkActivated, TS_GroupBox, &QWidget::hide);
    auto* box = new QVBoxLayout(TS_GroupBox);
    box->setContentsMargins(2, 2, 2, 2);
    box->addWidget(TS_Grid);
    auto* links = new QHBoxLayout;
    links->addStretch();
    links->addWidget(clear);
    links->addWidget(hide);
    box->addLayout(links);
    TS_GroupBox->setMaximumHeight(ScaleSize(140));
    TS_GroupBox->hide();
    // Inserts the box just before the last item of the form's layout. The cast relies on the base
    // form using a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->count() - 1, TS_GroupBox);

    // The sixth column keeps each bundle's mark beside the five visible ones; showList fills it.
    StringGrid1->setColumnCount(6);  // the bundle's mark, never shown
    StringGrid1->setColumnHidden(5, true);
    SC = addButton("SC", QStringLiteral("删除Del"));
    BC = addButton("BC", QStringLiteral("保存(S)"));
    connect(SC, &TXPButton::clicked, this, &TFxzwf_zp::SCClick);
    connect(BC, &TXPButton::clicked, this, &TFxzwf_zp::BCClick);
    // addButton has already placed SC in the row, so it is taken out and put back at the front.
    buttonRow()->removeWidget(SC);
    buttonRow()->insertWidget(0, SC);
    for (const char* keys : {"Ctrl+S", "Ctrl+F4"})
        kit::shortcut(this, keys, &TFxzwf_zp::BCClick);
    // These widgets get their key handling from eventFilter; a widget left out here would not have
    // its keys seen there.
    for (QObject* o : std::initializer_list<QObject*>{DW, DDH, ZH, StringGrid1})
        o->installEventFilter(this);

    // When modifying, the order is fixed and openModified fills both boxes itself, so no chooser
    // is attached to them.
    if (!modify_)
        chooseOrders();
}

// Used by build() for a new bill and by SetPartnerUnit when a modification becomes a new bill.
void TFxzwf_zp::chooseOrders() {
    orders_ = new OrderChoice(KH, DDH, context_, false, this);
    orders_->orderFirst = true;
    orders_->newestListed = true;
    orders_->onOrderChanged = [this] { orderChanged(); };
}

// ---- opening ------------------------------------------------------------------------------

void TFxzwf_zp::showEvent(QShowEvent* event) {
    BillSheetForm::showEvent(event);
    if (event->spontaneous())
        return;
    // The codes must be there before the first showList, which passes them to billSummary.
    ActionRunner(context_).run(
        {.transaction = false},
        [this](db::Connection& conn, ActionControl&) { codes_ = readViewCodes(conn); });
    KDRQ->setDate(QDate::fromString(context_.state().workingDate(), Qt::ISODate));
    if (!KDRQ->date().isValid())
        KDRQ->setDate(context_.ui().now().date());
    if (modify_) {
        openModified();
        return;
    }
    orders_->fill();
    showList();
    DW->setFocus();
}

void TFxzwf_zp::openModified() {
    // The heading is filled from the reference at once, before the database is read.
    DW->setText(modify_->unitName);
    unitCode_ = modify_->unit;
    DJBH->setText(modify_->number);
    DDH->addItem(modify_->order);
    DDH->setCurrentText(modify_->order);
    // The bill keeps its unit, order, date and summary; only its bundles change.
    for (QWidget* w : std::initializer_list<QWidget*>{DW, DDH, KH, KDRQ, ZY})
        w->setEnabled(false);
    // Gathers the three reads so that they arrive together or not at all.
    struct Opened {
        std::optional<BillOrder> order;
        std::optional<BillHeader> bill;
        QList<BillBundle> bundles;
    };
    const auto opened = ActionRunner(context_).result(
        {.transaction = false}, [this](db::Connection& conn, ActionControl&) {
            Opened o;
            // The order comes first, because its number is needed to find the bill and its head to
            // find the bundles. Throwing makes the action fail, so `opened` stays empty.
            o.order = findBillOrder(conn, modify_->order);
            if (!o.order)
                throw Error(ErrorKind::NotFound, QStringLiteral("无效订单号：") + modify_->order);
            o.bill = findBill(conn, o.order->number, modify_->number, modify_->unit);
            if (!o.bill)
                throw Error(ErrorKind::NotFound, QStringLiteral("找不到此单据,可能已被删除"));
            o.bundles = bundlesOfBill(conn, o.order->head, modify_->number);
            return o;
        });
    // order_ has not been set at this point, so ZHEnter turns down any bundle typed after a failed
    // opening.
    if (!opened)
        return;
    order_ = opened->order;
    KH->clear();
    KH->addItem(order_->style);
    ZZS->setText(QString::number(order_->bundles));
    ZCS->setText(order_->pieces.toString());
    KDRQ->setDate(opened->bill->date);
    ZY->setText(opened->bill->summary);
    // The bundles already on the bill start the list, so ranges typed later are checked against
    // them as well.
    listed_ = opened->bundles;
    showList();
    ZH->setFocus();
}

void TFxzwf_zp::storeValues(db::LayoutRow& row) {
    BillSheetForm::storeValues(row);
    // The bill date is stored with the form's layout row as year-month-day text, independent of
    // the format shown.
    row.memory = KDRQ->date().toString(QStringLiteral("yyyy-MM-dd"));
}

// ---- unit and order -----------------------------------------------------------------------

void TFxzwf_zp::DWSClick() {
    // Bundles listed belong to the unit chosen before. The user is asked only when there are some,
    // and a refusal leaves both unit and list untouched. The list is emptied before the chooser
    // opens.
    if (!listed_.isEmpty()) {
        if (!kit::confirm(QStringLiteral("重新选择外发单位,会清空列表数据"), context_.ui()))
            return;
        listed_.clear();
        showList();
    }
    ShowUnitChooser(context_, QStringLiteral("XZWF_ZP"), *this);
}

void TFxzwf_zp::SetPartnerUnit(const QString& prefix, const QString& code) {
    // If the unit cannot be read, the former unit, number and mode all stay.
    const auto unit = readChosenUnit(context_, prefix, code);
    if (!unit)
        return;
    unitCode_ = unit->code;
    DW->setText(unit->shown);
    // A bill whose unit is chosen anew is saved as a new bill.
    if (modify_) {
        // Cleared before the order boxes are set up again, because orderChanged ignores changes
        // while modify_ is set. It also makes BCClick save a new bill, and dropping saved_ means
        // the former opener is not called.
        modify_.reset();
        saved_ = nullptr;
        setWindowTitle(kTitle);
        for (QWidget* w : std::initializer_list<QWidget*>{DW, KDRQ, ZY})
            w->setEnabled(true);
        chooseOrders();
        orders_->fill();
    }
    proposeNumber();
    // The order can be changed only while no bundle is listed, which keeps a bill to a single
    // order.
    DDH->setEnabled(listed_.isEmpty());
    selectIn(DDH);
}

// The number depends on the bill date. It is only a proposal: the save may assign another, which
// BCClick then shows. On failure the field keeps its text.
void TFxzwf_zp::proposeNumber() {
    const QDate date = KDRQ->date();
    if (const auto number = ActionRunner(context_).result(
            {.transaction = false},
            [&](db::Connection& conn, ActionControl&) { return NextBillNumber(conn, date); }))
        DJBH->setText(*number);
}

void TFxzwf_zp::orderChanged() {
    if (modify_)
        return;
    // Only the orders listed are billed: any other text shows no style.
    const QString typed = DDH->currentText().trimmed();
    // Forgotten first, so that unlisted text or a failed lookup leaves no order behind; the totals
    // below then go blank and ZHEnter refuses bundles.
    order_.reset();
    if (DDH->findText(typed, Qt::MatchFixedString) < 0) {
        const QSignalBlocker quiet(KH);  // the style shown, not a style chosen
        KH->clear();
    } else if (const auto found = ActionRunner(context_).result(
                   {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
                       return findBillOrder(conn, typed);
                   })) {
        // The lookup's own result is optional too, so an order it does not find leaves order_
        // empty.
        order_ = *found;
    }
    ZZS->setText(order_ ? QString::number(order_->bundles) : QString());
    ZCS->setText(order_ ? order_->pieces.toString() : QString());
    proposeNumber();
}

// ---- the list -----------------------------------------------------------------------------

QList<int> TFxzwf_zp::listedBundles() const {
    QList<int> out;
    for (const BillBundle& b : listed_)
        out << b.bundle;
    return out;
}

void TFxzwf_zp::showList() {
    QList<QStringList> rows;
    QList<bool> grey;
    for (const BillBundle& b : listed_) {
        // The row number is taken before the row is appended, so the first bundle gets 1. Numbers
        // are worked out afresh on each redraw and close up after a deletion.
        rows << QStringList{QString::number(rows.size() + 1), QString::number(b.bundle), b.colour,
                            b.size, b.pieces.toString()};
        // Grey marks the bundles that already carry a bill mark; those without one stay plain.
        grey << !b.mark.isEmpty();
    }
    showSheet(rows, billSummary(listed_, codes_), grey);
    // Comes after showSheet, which puts in the rows that these items need.
    for (int r = 0; r < listed_.size(); ++r)
        StringGrid1->setItem(r, 5, cell(listed_[r].mark));
    if (!modify_)
        DDH->setEnabled(listed_.isEmpty());
}

void TFxzwf_zp::report(const QString& line) {
    // The message number is the size of errors_, and the grid gets one row per message. The clear
    // link empties both together, so numbering starts again at 1.
    errors_ << line;
    TS_GroupBox->show();
    const int r = TS_Grid->rowCount();
    TS_Grid->setRowCount(r + 1);
    TS_Grid->setItem(r, 0, cell(QString::number(errors_.size()), Qt::AlignHCenter));
    TS_Grid->setItem(r, 1, cell(line));
    TS_Grid->selectRow(r);
}

void TFxzwf_zp::ZHEnter() {
    // The text is selected first, so after any outcome the next number typed replaces it.
    kit::focusAll(ZH);
    if (ZH->text().trimmed().isEmpty())
        return;
    // The name shown is not enough: the unit code is what gets saved, so both must be present.
    if (DW->text().trimmed().isEmpty() || unitCode_.isEmpty()) {
        kit::prompt(QStringLiteral("请先选择外发单位"), context_.ui());
        return;
    }
    if (!order_ || KH->currentText().trimmed().isEmpty()) {
        kit::prompt(QStringLiteral("无效订单号：") + DDH->currentText(), context_.ui());
        return;
    }
    BundleRange range;
    // Text that does not parse as a range is reported inside guarded(), and nothing is looked up.
    if (!kit::guarded([&] { range = parseBundleRange(ZH->text()); }, context_.ui()))
        return;
    const QString head = order_->head;
    const auto found = ActionRunner(context_).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            // Done before the query in the same action, since the bundles read next carry their
            // marks.
            EnsureBillMarkColumn(conn, head);
            return bundlesInRange(conn, head, range.first, range.last);
        });
    if (!found)
        return;
    // Points into `found` without copying; the result outlives the map and is not changed in
    // between.
    QHash<int, const BillBundle*> byNumber;
    for (const BillBundle& b : *found)
        byNumber.insert(b.bundle, &b);
    QSet<int> listed;
    for (const BillBundle& b : listed_)
        listed.insert(b.bundle);
    // Bundles marked with the bill being modified may be listed again, for example after being
    // taken off the list with Del. For a new bill this is empty, so a bundle with any mark is
    // refused.
    const QString own = modify_ ? modify_->number : QString();
    const QString order = order_->number;
    // Walks through the numbers and not the rows found, so that gaps are reported too. With range
    // 1-4, where 2 is listed, 3 does not exist and 4 is on another bill, only 1 is added and three
    // messages appear. A refused number does not stop the rest.
    for (int n = range.first; n <= range.last; ++n) {
        const BillBundle* b = byNumber.value(n);
        if (listed.contains(n))
            report(QStringLiteral("订单:%1,扎号:%2已在列表上").arg(order).arg(n));
        else if (!b)
            report(QStringLiteral("订单:%1,没有扎号:%2").arg(order).arg(n));
        else if (!b->mark.isEmpty() && b->mark != own)
            report(QStringLiteral("扎号:%1,已外发").arg(n));
        else {
            listed_ << *b;
            listed.insert(n);
        }
    }
    showList();
    StringGrid1->selectRow(int(listed_.size()) - 1);
    ZH->setFocus();
}

void TFxzwf_zp::SCClick() {
    // No current row gives -1, and a row beyond the bundles is no bundle either; both are ignored.
    // Only the list changes here, the database not until the save.
    const int r = StringGrid1->currentRow();
    if (r < 0 || r >= listed_.size())
        return;
    listed_.removeAt(r);
    showList();
    // Selects the row above the one removed: after row 3 it is row 2, after row 0 again row 0.
    // Repeated Del presses therefore work upwards.
    if (!listed_.isEmpty())
        StringGrid1->selectRow(std::max(0, r - 1));
}

// ---- save ---------------------------------------------------------------------------------

void TFxzwf_zp::BCClick() {
    BillSave bill;
    // Without a resolved order the text typed is passed on.
    bill.order = order_ ? order_->number : DDH->currentText();
    bill.number = DJBH->text();
    bill.date = KDRQ->date();
    bill.unit = unitCode_;
    bill.summary = ZY->text();
    bill.user = context_.state().currentUser();
    bill.bundles = listedBundles();
    // Taken once, so that the save routine and the closing message follow the same mode.
    const bool modify = modify_.has_value();
    const auto saved = ActionRunner(context_).result(
        {.failureText = QStringLiteral("保存不成功"), .transaction = false},
        [&](db::Connection& conn, ActionControl&) {
            return modify ? SaveModifiedBill(conn, bill) : SaveNewBill(conn, bill);
        });
    // After a failed save the form stays open with its list, ready for another try.
    if (!saved)
        return;
    DJBH->setText(saved->number);
    // The user is told of the new number only if another one had been shown before.
    if (saved->renumbered && !bill.number.isEmpty())
        kit::prompt(QStringLiteral("单据编号重复，系统自动重新分配编号:") + saved->number,
                    context_.ui());
    // The opener reloads before the success message, so its lists are already current behind it.
    if (saved_)
        saved_();
    kit::prompt(modify ? QStringLiteral("修改保存成功") : QStringLiteral("新增保存成功"),
                context_.ui());
    accept();
}

// ---- keys and print -------------------------------------------------------------------------

bool TFxzwf_zp::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows an event and false lets the widget handle it. Events other than this
    // double-click and key presses go straight to the base form.
    if (watched == DW && event->type() == QEvent::MouseButtonDblClick) {
        DWSClick();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return BillSheetForm::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = kit::isEnterPress(event);
    if (watched == DW) {
        if (enter) {
            // Enter is consumed here, so it does not travel on to the dialog, where it could press
            // a default button.
            DWSClick();
            return true;
        }
        // The unit is chosen, never typed; Backspace empties the box and forgets the unit.
        if (key->key() == Qt::Key_Backspace) {
            DW->clear();
            unitCode_.clear();
            return true;
        }
        // Printable characters are swallowed, while keys such as Tab and the arrows still reach
        // the box.
        return !key->text().isEmpty() && key->text().at(0).isPrint();
    }
    if (watched == StringGrid1 && isDeletePress(event)) {
        SCClick();
        return true;
    }
    if (watched == ZH) {
        if (enter)
            ZHEnter();
        // Enter is consumed after the range has been handled; other keys are dropped unless
        // bundleKey lets them through.
        return enter || !bundleKey(key->text());
    }
    // Enter moves on to the bundle number only once a style is shown; before that the base form
    // handles the key.
    if (watched == DDH && enter && !KH->currentText().trimmed().isEmpty()) {
        kit::focusAll(ZH);
        return true;
    }
    return BillSheetForm::eventFilter(watched, event);
}

QVariant TFxzwf_zp::headingValue(const QString& name) const {
    // Print variables are answered from what the boxes show now, compared without regard to case.
    // An unknown name gives an invalid QVariant.
    const std::pair<const char16_t*, QString> fields[] = {{u"外发单位", DW->text()},
                                                          {u"订单号", DDH->currentText()},
                                                          {u"款号", KH->currentText()},
                                                          {u"单据编号", DJBH->text()}};
    for (const auto& [n, value] : fields)
        if (name.compare(QString::fromUtf16(n), Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

}  // namespace quillon
