/*
 * Shared building blocks for the report windows: a heading, a pair of date pickers, an editable
 * combo box and two ways to lay controls out. The date range goes from the working date into the
 * pickers, from there into a layout row's memory text and back, and into the variables a print
 * asks for. One date format serves all of these steps.
 */
#include "reports/reportkit.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/db/layoutfile.h"
#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/formlayout.h"
#include "shell/routines.h"
#include "shell/windowcontext.h"

namespace quillon::reportkit {

namespace {

// Ten characters for each date. restoreRange cuts the stored text at that width, so another format
// would make ranges already stored unreadable.
const QString kDate = QStringLiteral("yyyy-MM-dd");

}  // namespace

QLabel* heading(QWidget* parent, const QString& title) {
    auto* label = kit::named<QLabel>(parent, "BT", title);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    label->setFont(font);
    return label;
}

std::pair<QDateEdit*, QDateEdit*> monthRange(QWidget* parent, const WindowContext& context) {
    QDate day = QDate::fromString(context.state().workingDate(), kDate);
    // A missing or unreadable working date parses to an invalid QDate; the clock then gives the
    // month.
    if (!day.isValid())
        day = context.ui().now().date();
    const auto dateEdit = [&](const char* name, const QDate& date) {
        auto* e = new QDateEdit(date, parent);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(kDate);
        e->setCalendarPopup(true);
        return e;
    };
    return {dateEdit("KSRQ", FirstDayOfMonth(day)), dateEdit("JSRQ", LastDayOfMonth(day))};
}

// The memory text is two dates with nothing between them: "2024-03-012024-03-31" splits into
// characters 0 to 9 and 10 to 19. If either part fails to parse, as with an empty memory, both
// pickers keep their dates.
void restoreRange(const db::LayoutRow& row, QDateEdit* start, QDateEdit* end) {
    const QDate first = QDate::fromString(row.memory.left(10), kDate);
    const QDate last = QDate::fromString(row.memory.mid(10, 10), kDate);
    if (first.isValid() && last.isValid()) {
        start->setDate(first);
        end->setDate(last);
    }
}

void storeRange(db::LayoutRow& row, const QDateEdit* start, const QDateEdit* end) {
    row.memory = start->date().toString(kDate) + end->date().toString(kDate);
}

QComboBox* editableBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    return box;
}

void layOutLookup(QWidget* window, const QString& title, const QList<QWidget*>& line, QWidget* grid,
                  const QList<QWidget*>& bottom) {
    QList<TXPButton*> buttons;
    auto* top = new QHBoxLayout;
    for (QWidget* w : line)
        top->addWidget(w, qobject_cast<QComboBox*>(w) ? 1 : 0);
    // Weighs against the combo boxes' 1 each: with two of them, each gets a quarter of the spare
    // width and half stays empty.
    top->addStretch(2);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    for (QWidget* w : bottom)
        foot->addWidget(w);
    for (QWidget* w : line + bottom)
        if (auto* b = qobject_cast<TXPButton*>(w)) {
            b->setFixedSize(ScaleSize(80), ScaleSize(28));
            buttons << b;
        }
    colourButtonsOnHover(buttons);
    auto* main = new QVBoxLayout(window);
    main->addWidget(heading(window, title));
    main->addLayout(top);
    main->addWidget(grid, 1);
    main->addLayout(foot);
}

// The pickers must have their size already, as only the labels are sized here. QRect::right() is
// the last pixel inside, so with x 10 and a label 50 wide the picker starts at 61, one pixel clear
// of it.
int placeRange(QLabel* startLabel, QDateEdit* start, QLabel* endLabel, QDateEdit* end, int x,
               int y) {
    startLabel->adjustSize();
    startLabel->move(x, y + 3);
    start->move(startLabel->geometry().right() + 2, y);
    endLabel->adjustSize();
    endLabel->move(start->geometry().right() + 4, y + 3);
    end->move(endLabel->geometry().right() + 2, y);
    return end->geometry().right() + 8;
}

QVariant rangeVariable(const QString& name, const QDateEdit* start, const QDateEdit* end) {
    const QString from = start->date().toString(kDate);
    const QString to = end->date().toString(kDate);
    if (name.compare(QStringLiteral("开始日期"), Qt::CaseInsensitive) == 0)
        return from;
    if (name.compare(QStringLiteral("结束日期"), Qt::CaseInsensitive) == 0)
        return to;
    if (name.compare(QStringLiteral("日期范围"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("从%1到%2").arg(from, to);
    return {};
}

}  // namespace quillon::reportkit
