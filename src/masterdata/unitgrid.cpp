/*
 * Fills and reads the grid that lists partner units, and runs the search and the way back up for
 * the windows built on it. A unit's code travels with its row as item data, so a later step takes
 * the code from the row and reads the unit from the database again. The browser base class creates
 * no widgets: a derived window must make them before it calls the bar builders or any other method
 * that touches them. Database work goes through one guarded runner whose result tells whether the
 * step succeeded.
 */
#include "masterdata/unitgrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include "shell/appstate.h"
#include "shell/controls.h"
#include "shell/formkit.h"
#include "shell/guarded.h"

namespace quillon {

namespace {

constexpr int kCodeRole = Qt::UserRole;

}  // namespace

QStringList unitSearchChoices(const UnitColumns& columns) {
    return {QStringLiteral("按【") + columns.captions[0] + QStringLiteral("】查询"),
            QStringLiteral("按【") + columns.captions[1] + QStringLiteral("】查询"),
            QStringLiteral("按【拼音码】查询")};
}

QStringList unitGridHeaders(const UnitColumns& columns) {
    QStringList headers{QStringLiteral("行号")};
    for (const QString& c : columns.captions)
        headers << c;
    headers << QStringLiteral("拼音码");
    return headers;
}

QString unitCodeAt(const QTableWidget* grid, int row) {
    // currentRow() is -1 while no cell is current, so the row is tested before the grid is asked.
    const QTableWidgetItem* item = row >= 0 ? grid->item(row, 0) : nullptr;
    return item ? item->data(kCodeRole).toString() : QString();
}

void setUnitRow(QTableWidget* grid, int row, const PartnerUnit& unit, const QStringList& extra) {
    QStringList texts;
    for (const QString& f : unit.dw)
        texts << f;
    texts << unit.pinYin << extra;
    kit::setRow(grid, row, texts);
    // setRow must run first, since the mark is appended to the number it put in column 0: a
    // category numbered 3 reads "3->".
    QTableWidgetItem* number = grid->item(row, 0);
    if (unit.category)
        number->setText(number->text() + QStringLiteral("->"));
    number->setData(kCodeRole, unit.code);
}

QStringList shownUnitCodes(const QTableWidget* grid) {
    QStringList codes;
    const QHeaderView* rows = grid->verticalHeader();
    for (int v = 0; v < grid->rowCount(); ++v) {
        // Header sections can be moved, so v is a position on screen and logicalIndex turns it
        // into the row that items are stored under.
        const QString code = unitCodeAt(grid, rows->logicalIndex(v));
        if (!code.isEmpty())
            codes << code;
    }
    return codes;
}

// The result is the stored row, not the position on screen. An empty code matches the first row
// whose item carries no code.
int unitRowOf(const QTableWidget* grid, const QString& code) {
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QTableWidgetItem* item = grid->item(r, 0);
        if (item && item->data(kCodeRole).toString() == code)
            return r;
    }
    return -1;
}

void setPathEntry(QStringList& path, const QString& group, const QString& name) {
    const int level = GroupLevel(group);
    // For level 1 the path root, A, B is cut to two entries and the second becomes `name`. For
    // level 4 two empty entries are added first, so that index 4 exists.
    while (path.size() <= level)
        path << QString();
    path = path.mid(0, level + 1);
    path[level] = name;
}

UnitBrowser::UnitBrowser(const QString& title, const WindowContext& context, QWidget* parent)
    : QuillonForm(title, parent),
      context_(context),
      columns_(UnitColumns::fromCache(context.state().LeiMingRow2)),
      path_({unitRootName()}) {}

QHBoxLayout* UnitBrowser::searchBar() {
    auto* bar = new QHBoxLayout;
    bar->addWidget(CX_CBox);
    bar->addWidget(CX_Edit, 1);
    bar->addWidget(CX);
    bar->addWidget(FK);
    return bar;
}

QHBoxLayout* UnitBrowser::pathBar() {
    auto* bar = new QHBoxLayout;
    bar->addWidget(FLLJL);
    bar->addWidget(FLLJ, 1);
    return bar;
}

bool UnitBrowser::findUnits() {
    const QString text = CX_Edit->text();
    if (text.isEmpty())
        return false;
    if (!guarded(
            [&](db::Connection& conn) { fill(units(conn).search(CX_CBox->currentIndex(), text)); }))
        return false;
    // Reached only after success, so a failed search keeps the old group. While fill() runs,
    // currentGroup() still gives the group shown before the search.
    currentGroup_ = QString(kUnitRoot);
    return true;
}

PartnerUnits UnitBrowser::units(db::Connection& conn) {
    return PartnerUnits(conn, columns_);
}

bool UnitBrowser::guarded(const std::function<void(db::Connection&)>& action) {
    return kit::guarded(context_, action);
}

QString UnitBrowser::currentUnitCode() const {
    return unitCodeAt(StringGrid1, StringGrid1->currentRow());
}

// An empty result can mean no coded row or a failed step; the caller cannot tell them apart from
// the value alone.
std::optional<PartnerUnit> UnitBrowser::currentUnit() {
    std::optional<PartnerUnit> unit;
    const QString code = currentUnitCode();
    if (!code.isEmpty())
        guarded([&](db::Connection& conn) { unit = units(conn).find(code); });
    return unit;
}

QStringList UnitBrowser::shownCodes() const {
    return shownUnitCodes(StringGrid1);
}

bool UnitBrowser::searching() const {
    // The enabled state of FK doubles as the search flag, so code that starts or ends a search
    // must switch that button.
    return FK->isEnabled();
}

void UnitBrowser::TCClick() {
    if (searching())
        return;
    if (currentGroup_ == QLatin1String(kUnitRoot))
        reject();
    else
        goUp();
}

}  // namespace quillon
