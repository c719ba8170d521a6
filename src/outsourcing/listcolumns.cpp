/*
 * Trims a list of partner units to its first two unit columns and turns a chosen unit code into
 * display fields. The two functions share no state; the reader goes through the action runner and
 * returns plain strings.
 */
#include "outsourcing/listcolumns.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

#include "masterdata/partnerunits.h"
#include "shell/actionrunner.h"
#include "shell/appstate.h"

namespace quillon {

void showUnitCodeAndName(QTableView* grid, QMenu* columnMenu, int firstUnitColumn) {
    // Action names carry the absolute column: with a first unit column of 1, columns 3 to 10 and
    // SG__3 to SG__10 are handled.
    for (int c = firstUnitColumn + 2; c < firstUnitColumn + 10; ++c) {
        grid->setColumnHidden(c, true);
        if (!columnMenu)
            continue;
        if (auto* add = columnMenu->findChild<QAction*>(QStringLiteral("SG__%1").arg(c)))
            add->setVisible(true);
    }
}

std::optional<ChosenUnit> readChosenUnit(const WindowContext& context, const QString& prefix,
                                         const QString& code) {
    if (prefix != u"DW")
        return std::nullopt;
    const UnitColumns columns = UnitColumns::fromCache(context.state().LeiMingRow2);
    const auto unit = ActionRunner(context).result(
        {.transaction = false}, [&](db::Connection& conn, ActionControl&) {
            return PartnerUnits(conn, columns).find(code);
        });
    // The outer optional is empty when the read failed; the inner one, tested below, when no unit
    // has the code.
    if (!unit)
        return std::nullopt;
    ChosenUnit chosen{code.trimmed(), {}, {}};
    if (*unit)
        for (size_t i = 0; i < chosen.fields.size(); ++i)
            chosen.fields[i] = (*unit)->dw[i].trimmed();
    // The clamp keeps the index inside the ten fields whatever column the cache names.
    chosen.shown = chosen.fields[size_t(std::clamp(columns.pinyinColumn, 0, 9))];
    return chosen;
}

}  // namespace quillon
