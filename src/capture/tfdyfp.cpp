/*
 * Prints bundle tickets for the checked lays of one order. The order decides the style or the
 * style lists the orders, depending on a configured flag; the order then fills the table of lays,
 * and checking lays proposes the process and bundle ranges. DYClick has the choice validated,
 * keeps it in printing_ and range_, and opens the print dialog with this window as its source.
 * printData must load rows_ before printValue and printLaidOut use them. While the code itself
 * fills controls, filling_ keeps their change signals from starting further queries.
 */
#include "capture/tfdyfp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/orders.h"
#include "platform/report/model.h"
#include "printing/tfprint.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/flags.h"
#include "shell/formkit.h"
#include "shell/guarded.h"
#include "shell/mainhost.h"
#include "shell/routines.h"

namespace quillon {

namespace {

const QString kPrinted = QStringLiteral("已打印");
const QColor kYellow(Qt::yellow);
constexpr int kCheckColumn = 2;

TLineEdit* rangeEdit(QWidget* parent, const char* name) {
    auto* e = new TLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

}  // namespace

TFdyfp::TFdyfp(const WindowContext& context)
    : QuillonForm(kTitle, context.owner), context_(context) {
    kit::setUp(this, "Fdyfp", kTitle);
    DDH = new QComboBox(this);
    DDH->setObjectName(QStringLiteral("DDH"));
    DDH->setEditable(true);
    DDH->setInsertPolicy(QComboBox::NoInsert);
    KH = new QComboBox(this);
    KH->setObjectName(QStringLiteral("KH"));
    KH->setEditable(true);
    KH->setInsertPolicy(QComboBox::NoInsert);
    StringGrid1 = new QTableWidget(1, 5, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("床次"), QStringLiteral("总床次"),
                                            QStringLiteral("是否打印"), QStringLiteral("扎号"),
                                            QStringLiteral("提示")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed);
    for (int c = 0; c < 5; ++c)
        StringGrid1->setColumnWidth(c, ScaleSize(c == 3 ? 120 : 70));
    // Lets eventFilter see the space bar before the table handles it.
    StringGrid1->installEventFilter(this);
    formLayout().keepGrid(StringGrid1);
    formLayout().addColumnMenu({0, 1, 2, 3, 4});
    QHeaderView* header = StringGrid1->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        // The logical index names the column itself, so the menu acts on the right one even if the
        // sections were moved.
        formLayout().execColumnMenu(header->logicalIndexAt(pos), header->mapToGlobal(pos));
    });
    QSGX = rangeEdit(this, "QSGX");
    ZZGX = rangeEdit(this, "ZZGX");
    QSZH = rangeEdit(this, "QSZH");
    ZZZH = rangeEdit(this, "ZZZH");
    CheckBox1 = kit::named<QCheckBox>(this, "CheckBox1", QStringLiteral("整床单张菲"));
    CheckBox2 = kit::named<QCheckBox>(this, "CheckBox2", QStringLiteral("印绣花片"));
    // Both stay hidden until ResetTicketRanges finds the matching process kind in the style.
    CheckBox1->hide();
    CheckBox2->hide();
    DY = kit::button<TXPButton>(this, "DY", QStringLiteral("打印(P)"), this, &TFdyfp::DYClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(C)"), this, &QDialog::reject);
    for (TXPButton* b : {DY, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(80), ScaleSize(30));
    }
    colourButtonsOnHover({DY, TC});

    auto* info = new QGroupBox(QStringLiteral("打印信息"), this);
    auto* infoGrid = new QGridLayout(info);
    kit::FormGrid(infoGrid)
        .row(QStringLiteral("订单号"), {DDH})
        .row(QStringLiteral("款  号"), {KH});
    infoGrid->addWidget(StringGrid1, 2, 0, 1, 2);
    infoGrid->setColumnStretch(1, 1);
    auto* options = new QGroupBox(QStringLiteral("选项"), this);
    auto* optionGrid = new QGridLayout(options);
    kit::FormGrid(optionGrid, 4)
        .row(QStringLiteral("起始工序"), {QSGX, new QLabel(QStringLiteral("终止工序"), this), ZZGX})
        .row(QStringLiteral("起始扎号"), {QSZH, new QLabel(QStringLiteral("终止扎号"), this), ZZZH})
        .row(QString(), {CheckBox1, CheckBox2});
    optionGrid->setColumnStretch(1, 1);
    optionGrid->setColumnStretch(3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kit::heading(kTitle, 1.5), 0, Qt::AlignHCenter);
    layout->addWidget(info, 1);
    layout->addWidget(options);
    layout->addLayout(kit::buttonBar({DY, TC}));

    connect(DDH, &QComboBox::currentTextChanged, this, [this] { DDHChange(); });
    // With the order leading, DDHChange sets KH itself, so a change here must not reload the
    // orders. Only the style-first mode lets KH drive DDH.
    connect(KH, &QComboBox::currentTextChanged, this, [this] {
        if (styleFirst_ && !filling_)
            KHChange();
    });
    // itemChanged also fires when code sets an item, so filling_ shuts out fillLays. The column
    // test keeps edits of the bundle text or the user's own marks from resetting the ranges.
    connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == kCheckColumn)
            ResetTicketRanges();
    });
    // Fires for keyboard moves as well as clicks, so the highlight colour follows the current row
    // either way.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this] { StringGrid1Click(); });
    // clicked, unlike toggled, stays silent on setChecked. Each handler can thus clear the other
    // box without running its handler, which would reset the ranges just set.
    connect(CheckBox1, &QCheckBox::clicked, this, &TFdyfp::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TFdyfp::CheckBox2Click);
    kit::shortcut(this, "Ctrl+P", [this] { DYClick(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    resize(ScaleSize(520), ScaleSize(520));
}

void TFdyfp::showEvent(QShowEvent* event) {
    QuillonForm::showEvent(event);
    // The set-up runs on the first show only; showing the window again keeps what the user has
    // chosen.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFdyfp::restoreValues(const db::LayoutRow& row) {
    // The lay column sits in A0, which the kept grid leaves to the window.
    const auto first = row.a.constFind(0);
    if (first != row.a.constEnd()) {
        // Zero means hidden, a positive number is the width: 0 hides the column, 85 shows it 85
        // pixels wide. storeValues writes the same form.
        StringGrid1->setColumnHidden(0, *first == 0);
        if (*first > 0)
            StringGrid1->setColumnWidth(0, *first);
    }
    // The check boxes stay usable whatever was stored.
    const auto check = row.a.constFind(kCheckColumn);
    // A hidden column or a width below 30 comes back at 60, while 45 is left alone. Without its
    // check boxes no lay could be chosen.
    if (check != row.a.constEnd() && *check < 30) {
        StringGrid1->setColumnHidden(kCheckColumn, false);
        StringGrid1->setColumnWidth(kCheckColumn, 60);
    }
}

void TFdyfp::storeValues(db::LayoutRow& row) {
    row.a[0] = StringGrid1->isColumnHidden(0) ? 0 : StringGrid1->columnWidth(0);
}

void TFdyfp::FormShow() {
    AppState& st = context_.state();
    styleFirst_ = StyleFirst(st.ConfiguredFlags);
    showOrderLays_ = ShowOrderLays(st.ConfiguredFlags);
    // Held through the whole set-up, so that the lays are loaded once, by the DDHChange call at
    // the end, and not at every intermediate text.
    filling_ = true;
    kit::guarded(context_, [&](db::Connection& conn) {
        TicketStore store(conn);
        const QSignalBlocker blockOrder(DDH);
        const QSignalBlocker blockStyle(KH);
        // With the order leading, KH is disabled and merely shows the style. The order and style
        // pairs are kept in orderStyles_, so DDHChange can find the style without a query.
        if (!styleFirst_) {
            KH->setEnabled(false);
            KH->setStyleSheet(QStringLiteral("QComboBox { background: #C0DCC0; }"));
            orderStyles_ = store.orders();
            QStringList orders;
            for (const auto& o : orderStyles_)
                orders << o.first;
            DDH->addItems(orders);
        } else {
            KH->addItems(store.styles());
        }
        // Handed over by a cutting sheet, or else the newest order.
        const HandOver values = context_.takeHandOver();
        QString order, style;
        if (values.order) {
            order = values.order->trimmed();
            // A style handed over with the order wins; otherwise it is looked up from the order.
            style = values.style ? values.style->trimmed() : store.styleOfOrder(order);
        } else {
            order = store.newestOrder();
            style = store.styleOfOrder(order);
        }
        KH->setCurrentText(style);
        if (styleFirst_)
            setOrderItems(conn, store.ordersOfStyle(style), order);
        else
            DDH->setCurrentText(order);
    });
    filling_ = false;
    DDHChange();
}

// Appends the orders to DDH and picks select. The entries may carry lay details, so matching uses
// the plain order at the same index; both lists must therefore run in parallel.
void TFdyfp::setOrderItems(db::Connection& conn, const QStringList& orders, const QString& select) {
    int chosen = -1;
    const QStringList entries = showOrderLays_ ? OrdersWithLays(conn, orders) : orders;
    for (int i = 0; i < orders.size(); ++i) {
        if (orders[i] == select)
            chosen = DDH->count();
        DDH->addItem(entries[i]);
    }
    if (chosen >= 0)
        DDH->setCurrentIndex(chosen);
    else
        DDH->setCurrentText(select);
}

void TFdyfp::DDHChange() {
    if (filling_)
        return;
    // The text may be a list entry with lay details or something typed; OrderPart takes the order
    // out of it.
    const QString order = OrderPart(DDH->currentText()).trimmed();
    if (!styleFirst_) {
        const QSignalBlocker block(KH);
        QString style;
        for (const auto& o : orderStyles_)
            if (o.first == order)
                style = o.second;
        // An order not among the pairs leaves style empty, so KH never keeps the style of the
        // previous order.
        KH->setCurrentText(style);
    }
    if (order.isEmpty())
        return;
    // An order text that names no order shows no lays.
    QList<TicketLay> lays;
    // A failed query leaves lays empty, and fillLays then clears the table instead of keeping
    // another order's lays on show.
    kit::guarded(context_, [&](db::Connection& conn) { lays = TicketStore(conn).lays(order); });
    fillLays(lays);
    StringGrid1Click();
}

void TFdyfp::KHChange() {
    const QString style = KH->currentText().trimmed();
    filling_ = true;
    {
        // Needed besides filling_: clearLays goes through fillLays, which ends by setting filling_
        // to false. From there on only this blocker keeps each change to DDH from calling
        // DDHChange.
        const QSignalBlocker block(DDH);
        DDH->clear();
        DDH->setCurrentText(QString());
        // Cleared here because DDHChange returns early on an empty order and would leave the old
        // style's lays standing.
        clearLays();
        kit::guarded(context_, [&](db::Connection& conn) {
            TicketStore store(conn);
            setOrderItems(conn, store.ordersOfStyle(style), store.newestOrder(style));
        });
    }
    filling_ = false;
    // Called by hand, since DDH's signals were blocked while it was filled.
    DDHChange();
}

void TFdyfp::clearLays() {
    fillLays({});
}

// Rebuilds the table, so earlier check marks are lost. filling_ is false on return whatever it was
// before, which callers that set it themselves must allow for.
void TFdyfp::fillLays(const QList<TicketLay>& lays) {
    filling_ = true;
    StringGrid1->clearContents();
    // The table keeps at least one row; with no lays that row has height 0 and holds no items, so
    // code reading cells has to expect null.
    StringGrid1->setRowCount(std::max<qsizetype>(1, lays.size()));
    // No lay: one row nobody sees.
    StringGrid1->setRowHeight(0, lays.isEmpty() ? 0 : ScaleSize(21));
    for (int r = 0; r < lays.size(); ++r) {
        const TicketLay& l = lays.at(r);
        const auto cell = [this, r](int column, const QString& text, bool editable = false) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignCenter);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (editable)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            StringGrid1->setItem(r, column, item);
            return item;
        };
        StringGrid1->setRowHeight(r, ScaleSize(21));
        cell(0, QString::number(l.lay));
        cell(1, l.totalLay);
        QTableWidgetItem* check = cell(kCheckColumn, QString());
        check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
        // The flag alone draws no box: an item shows one only once it has a check state.
        check->setCheckState(Qt::Unchecked);
        // A first bundle of 1 and a last of 20 give "1---20"; a first of 0 or less leaves the cell
        // empty. Of the five cells only this one can be edited.
        cell(3, l.first > 0 ? QStringLiteral("%1---%2").arg(l.first).arg(l.last) : QString(), true);
        cell(4, l.printed ? kPrinted : QString());
        if (l.printed)
            for (int c = 0; c < 5; ++c)
                StringGrid1->item(r, c)->setBackground(kYellow);
    }
    filling_ = false;
}

// The selection colour would hide the yellow of a printed row, so the highlight itself turns
// yellow with black text there. For other rows the colours come from the window's palette, which
// undoes the change.
void TFdyfp::StringGrid1Click() {
    const int r = StringGrid1->currentRow();
    const QTableWidgetItem* tip = r >= 0 ? StringGrid1->item(r, 4) : nullptr;
    QPalette p = StringGrid1->palette();
    const bool printed = tip && tip->text() == kPrinted;
    p.setColor(QPalette::Highlight, printed ? kYellow : palette().color(QPalette::Highlight));
    p.setColor(QPalette::HighlightedText,
               printed ? QColor(Qt::black) : palette().color(QPalette::HighlightedText));
    StringGrid1->setPalette(p);
}

// Gives row positions counted from one: checks in the first and third row return 1 and 3.
// setLayChecked counts the same way, and the empty placeholder row is passed over.
QList<int> TFdyfp::checkedLays() const {
    QList<int> out;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const QTableWidgetItem* item = StringGrid1->item(r, kCheckColumn);
        if (item && item->checkState() == Qt::Checked)
            out << r + 1;
    }
    return out;
}

void TFdyfp::setLayChecked(int lay, bool on) {
    if (QTableWidgetItem* item = StringGrid1->item(lay - 1, kCheckColumn))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Called after each change of a check box in the table, and when CheckBox1 or CheckBox2 is
// unticked. It starts from cleared fields and proposes full ranges again, so ranges typed by hand
// are replaced.
void TFdyfp::ResetTicketRanges() {
    const QString style = KH->currentText().trimmed();
    if (style.isEmpty())
        return;
    for (TLineEdit* e : {QSGX, ZZGX, QSZH, ZZZH})
        e->clear();
    CheckBox1->hide();
    CheckBox1->setChecked(false);
    CheckBox2->setChecked(false);
    const QList<int> lays = checkedLays();
    if (lays.isEmpty())
        return;
    // A bundle range can be narrowed only within a single lay. With two or more lays the fields
    // still show the range but are disabled, and choice() reads that state as bundleRange.
    QSZH->setEnabled(lays.size() == 1);
    ZZZH->setEnabled(lays.size() == 1);
    const QString order = OrderPart(DDH->currentText()).trimmed();
    kit::guarded(context_, [&](db::Connection& conn) {
        TicketStore store(conn);
        // Without a range the fields keep the empty text set above.
        if (const auto range = store.processRange(style, ProcessFilter::Normal)) {
            QSGX->setText(QString::number(range->first));
            ZZGX->setText(QString::number(range->second));
        }
        if (const auto range = store.bundleRange(order, lays)) {
            QSZH->setText(QString::number(range->first));
            ZZZH->setText(QString::number(range->second));
        }
        // Whole-lay tickets need one single lay as well as a process of that kind; the embroidery
        // box depends on the style alone.
        CheckBox1->setVisible(lays.size() == 1 && store.hasProcessKind(style, kWholeLayKind));
        CheckBox2->setVisible(store.hasProcessKind(style, kEmbroideryKind));
    });
}

void TFdyfp::CheckBox1Click(bool checked) {
    if (!checked) {
        // Unticking brings back the normal ranges, which also restores the last bundle overwritten
        // below.
        ResetTicketRanges();
        return;
    }
    CheckBox2->setChecked(false);
    showProcessRange(ProcessFilter::WholeLay);
    // One bundle stands for the whole lay.
    ZZZH->setText(QSZH->text());
}

void TFdyfp::CheckBox2Click(bool checked) {
    if (!checked) {
        ResetTicketRanges();
        return;
    }
    CheckBox1->setChecked(false);
    showProcessRange(ProcessFilter::Embroidery);
}

// Replaces the two process fields only. If the query fails or the filter matches no process, they
// keep their text.
void TFdyfp::showProcessRange(ProcessFilter filter) {
    const QString style = KH->currentText().trimmed();
    std::optional<QPair<int, int>> range;
    if (!kit::guarded(context_, [&](db::Connection& conn) {
            range = TicketStore(conn).processRange(style, filter);
        }))
        return;
    if (range) {
        QSGX->setText(QString::number(range->first));
        ZZGX->setText(QString::number(range->second));
    }
}

// Takes the fields as they stand, with the range texts unparsed; checkChoice passes them to the
// store for validation.
TicketChoice TFdyfp::choice() const {
    TicketChoice c;
    c.style = KH->currentText().trimmed();
    c.order = OrderPart(DDH->currentText()).trimmed();
    c.lays = checkedLays();
    c.startProcess = QSGX->text();
    c.endProcess = ZZGX->text();
    c.startBundle = QSZH->text();
    c.endBundle = ZZZH->text();
    c.bundleRange = QSZH->isEnabled();
    // The handlers keep the two boxes exclusive; if both were ever set, embroidery would win.
    c.filter = CheckBox2->isChecked()   ? ProcessFilter::Embroidery
               : CheckBox1->isChecked() ? ProcessFilter::WholeLay
                                        : ProcessFilter::Normal;
    return c;
}

// Returns false only when the choice is refused or cannot be checked. Closing the dialog gives
// true, whether or not anything was printed.
bool TFdyfp::DYClick() {
    if (!checkChoice())
        return false;
    // Set before the dialog is made, with the same code the dialog receives.
    context_.state().BillMode = kPrintCode;
    TFPrint dialog(this, kPrintCode, this);
    dialog.exec();
    return true;
}

bool TFdyfp::checkChoice() {
    const TicketChoice c = choice();
    TicketRange range;
    std::optional<ChoiceRefusal> refusal;
    if (!kit::guarded(context_, [&](db::Connection& conn) {
            refusal = TicketStore(conn).validate(c, &range);
        }))
        return false;
    if (refusal) {
        // Indexed by the refusal's field value, so the order must follow that enumeration; 0
        // stands for no field and changes nothing.
        TLineEdit* fields[] = {nullptr, QSGX, ZZGX, QSZH, ZZZH};
        // The corrected text goes in before the prompt, so the user already sees it while reading
        // the message.
        if (TLineEdit* f = fields[int(refusal->field)])
            f->setText(refusal->corrected);
        kit::prompt(refusal->message, context_.ui());
        return false;
    }
    // Stored only after validation passed, together with the range it produced. Printing works
    // from this copy, not from the controls.
    printing_ = c;
    range_ = range;
    return true;
}

void TFdyfp::setProgress(int value, int max) {
    // Falls back to the application's main host when the context has none; with neither, progress
    // is simply not shown.
    if (MainHost* host = context_.host ? context_.host : mainHost())
        host->setProgress(value, max);
}

report::DataSets TFdyfp::printData(const QString&, PrintAction, const QString& templateSettings) {
    settings_ = templateSettings;
    // Emptied before loading, so that a load that throws leaves no rows from an earlier print.
    rows_ = TicketRows();
    TicketStore store(context_.db());
    // A configured '1' sorts by process; any other setting sorts by bundle.
    const TicketSequence sequence = TicketOrder(context_.state().ConfiguredFlags) == u'1'
                                        ? TicketSequence::ByProcess
                                        : TicketSequence::ByBundle;
    // The number of fixed rows comes from the template's settings, so the rows are loaded anew for
    // each template. settings_ keeps the same text for printValue.
    rows_ = LoadTicketRows(store, printing_, range_, sequence,
                           report::parseSettings(templateSettings).fixedRows,
                           [this](int value, int max) { setProgress(value, max); });
    report::DataSets data;
    // Older templates and the ones named "…2D" read the same rows under two names.
    data.setCount(QStringLiteral("frUserDataset1"), rows_.size());
    data.setCount(QStringLiteral("frxUserDataSet1"), rows_.size());
    return data;
}

QVariant TFdyfp::printValue(const QString& name, const report::Records& at) {
    // A template walks one of the two datasets; the other stays at record 0.
    const int row = std::max(at.current(QStringLiteral("frUserDataset1")),
                             at.current(QStringLiteral("frxUserDataSet1")));
    return TicketVariable(rows_, row, name, settings_);
}

void TFdyfp::printLaidOut(const QString&, PrintAction) {
    // Uses the choice and rows that were just laid out, so exactly this print is marked. The table
    // on screen is not refreshed here.
    TicketStore(context_.db()).markPrinted(printing_, rows_, LogAuthor::of(context_.state()));
}

bool TFdyfp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        StringGrid1->currentColumn() == 1) {
        // A mark of the user's own in 总床次; nothing reads it.
        const int r = StringGrid1->currentRow();
        QTableWidgetItem* item = StringGrid1->item(r, 1);
        // The placeholder row has no items, so one is made on demand. The change signal this
        // raises is for column 1, which the itemChanged handler ignores.
        if (!item) {
            item = new QTableWidgetItem;
            StringGrid1->setItem(r, 1, item);
        }
        item->setText(item->text() == QStringLiteral("√") ? QString() : QStringLiteral("√"));
        // The key is used up here, so the table does not act on the space bar as well.
        return true;
    }
    return QuillonForm::eventFilter(watched, event);
}

}  // namespace quillon
