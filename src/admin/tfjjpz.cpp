/*
 * Edits the holiday settings in one dialog: a switch, four weekday lists and a grid of dates. The
 * constructor builds the controls and ends with fill, which reads the settings through Holidays
 * into them; QDClick gathers them into a HolidaySettings and gives it back to Holidays to save.
 * Reading takes ConfiguredFlags from the application state as input, and a completed save writes
 * its result back there. The user's own edits set typed_, which the Escape question looks at.
 */
#include "admin/tfjjpz.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTableWidget>
#include <QVBoxLayout>

#include "admin/holidays.h"
#include "platform/widgets/entrygrid.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"

namespace quillon {

namespace {
// The least number of rows shown: 3 stored dates give 7 rows with 4 of them empty, 9 stored dates
// give 9 rows.
constexpr int kDesignDateRows = 7;
}

TFjjpz::TFjjpz(const WindowContext& context)
    : QuillonForm(QStringLiteral("节假配置"), context.owner), context_(context) {
    kit::setUp(this, "Fjjpz", QStringLiteral("节假配置"));
    QYYCF = kit::named<QCheckBox>(this, "QYYCF", QStringLiteral("启用当节假日向前加1天"));
    // clicked comes from the user only, so the setChecked in fill does not count as an edit.
    connect(QYYCF, &QCheckBox::clicked, this, [this] { typed_ = true; });
    auto* weekGroup = new QGroupBox(QStringLiteral("每周的星期几为节假日"), this);
    auto* weekLayout = new QHBoxLayout(weekGroup);
    for (int i = 1; i <= 4; ++i) {
        auto* list = new QComboBox(weekGroup);
        list->setObjectName(QStringLiteral("ComboBox%1").arg(i));
        // Index 0 is an empty entry meaning no weekday; fill falls back to it and QDClick saves it
        // as an empty string.
        list->addItem(QString());
        list->addItems(weekdayItems());
        list->setEditable(false);  // a choice from the list only; typed keys do nothing
        list->installEventFilter(this);
        // activated is not emitted by setCurrentIndex, so loading the lists leaves typed_ false.
        connect(list, &QComboBox::activated, this, [this] { typed_ = true; });
        weekLayout->addWidget(list);
        weeks << list;
    }
    auto* dateGroup = new QGroupBox(QStringLiteral("特殊日期为节假日"), this);
    StringGrid1 = kit::grid(dateGroup, "StringGrid1",
                            {.headers = {QStringLiteral("行号"), QStringLiteral("日期")},
                             .stretchColumn = 1,
                             .wholeRows = false,
                             .editable = true});
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this] { growDates(); });
    // Enter moves down to the next date, making room below the last one.
    new kit::EntryGrid(
        StringGrid1,
        [this](int row, int) {
            // The row is added before rowCount is read. Enter on row 6 of 7 with a date in it
            // gives 8 rows and moves to row 7; if row 6 is empty nothing is added and the cursor
            // stays there.
            growDates();
            return kit::GridCell{std::min(row + 1, StringGrid1->rowCount() - 1), 1};
        },
        [this](int, int, const QString&) { return typed_ = true; });
    (new QVBoxLayout(dateGroup))->addWidget(StringGrid1);
    QD = kit::button<TXPButton>(this, "QD", QStringLiteral("确认(D)"), this, &TFjjpz::QDClick);
    TC = kit::button<TXPButton>(this, "TC", QStringLiteral("退出(C)"), this, &QDialog::reject);
    for (TXPButton* b : {QD, TC}) {
        b->setButtonStyle(TXPButton::bsStandard);
        b->setFixedSize(ScaleSize(75), ScaleSize(30));
    }
    colourButtonsOnHover({QD, TC});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(QYYCF);
    layout->addWidget(weekGroup);
    layout->addWidget(dateGroup, 1);
    layout->addLayout(kit::buttonBar({QD, TC}));
    kit::shortcut(this, "Ctrl+D", [this] { QD->click(); });
    kit::shortcut(this, "Ctrl+Q", &QDialog::reject);
    resize(ScaleSize(420), ScaleSize(420));
    fill();
    askBeforeEscape([this] { return typed_; }, context_.ui());
}

void TFjjpz::fill() {
    typed_ = false;
    try {
        const HolidaySettings s = Holidays(context_.db(), LogAuthor::of(context_.state()))
                                      .read(context_.state().ConfiguredFlags);
        QYYCF->setChecked(s.skipHolidays);
        for (int i = 0; i < weeks.size(); ++i) {
            // The settings hold only the part after 星期, so 一 is looked up as 星期一. value(i) is
            // empty when fewer weekdays are stored than there are lists; that, or a text the list
            // lacks, selects entry 0.
            const int at = weeks[i]->findText(QStringLiteral("星期") + s.weekdays.value(i));
            weeks[i]->setCurrentIndex(s.weekdays.value(i).isEmpty() || at < 0 ? 0 : at);
        }
        StringGrid1->setRowCount(0);
        // value(r) is empty beyond the stored dates, which leaves the spare rows blank.
        for (int r = 0; r < std::max<int>(kDesignDateRows, int(s.dates.size())); ++r)
            kit::setRow(StringGrid1, r, {s.dates.value(r)});
    } catch (const Error& e) {
        kit::prompt(e.message(), context_.ui());
    }
}

// Adds a row only if the grid has none or the last date is not blank. Calling it again changes
// nothing, because the blank row it added stops the next one.
void TFjjpz::growDates() {
    // There is always room for one more date below the last one.
    const int last = StringGrid1->rowCount() - 1;
    const QTableWidgetItem* cell = last >= 0 ? StringGrid1->item(last, 1) : nullptr;
    if (last < 0 || (cell && !cell->text().trimmed().isEmpty()))
        kit::setRow(StringGrid1, last + 1, {QString()});
}

// Returning true drops the key press before the weekday list sees it. For a watched object that is
// not a combo box the cast gives null, which weeks does not contain, so its events go on to the
// base class.
bool TFjjpz::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && weeks.contains(qobject_cast<QComboBox*>(watched)))
        return true;
    return QuillonForm::eventFilter(watched, event);
}

void TFjjpz::QDClick() {
    HolidaySettings s;
    s.skipHolidays = QYYCF->isChecked();
    // The reverse of the lookup in fill: mid(2) cuts the two characters 星期, so 星期三 is saved as 三.
    // Lists left at entry 0 still add an empty string, which keeps each weekday at its list's
    // position.
    for (QComboBox* list : weeks)
        s.weekdays << (list->currentIndex() > 0 ? list->currentText().mid(2) : QString());
    // Blank rows are passed on as well, so an index in s.dates is also a grid row and badCell can
    // place the cursor directly.
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const QTableWidgetItem* cell = StringGrid1->item(r, 1);
        s.dates << (cell ? cell->text() : QString());
    }
    try {
        const HolidaySave r = Holidays(context_.db(), LogAuthor::of(context_.state())).save(s);
        if (!r.done) {
            kit::prompt(r.message, context_.ui());
            StringGrid1->setCurrentCell(r.badCell, 1);
            return;
        }
        // Reached only when the save reports done; a refused or failed save leaves the shared
        // flags as they were and the window open.
        r.write.applyTo(context_.state().ConfiguredFlags);
    } catch (const Error&) {
        // std::current_exception gives the caught error only while it is being handled, so this
        // call has to stay inside the catch block.
        reportFailure(std::current_exception(), QStringLiteral("保存不成功"), context_.ui());
        return;
    }
    kit::prompt(QStringLiteral("保存成功"), context_.ui());
    accept();
}

}  // namespace quillon
