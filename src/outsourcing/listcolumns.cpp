#include "outsourcing/listcolumns.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

namespace quillon {

void showUnitCodeAndName(QTableView* grid, QMenu* columnMenu, int firstUnitColumn) {
    for (int c = firstUnitColumn + 2; c < firstUnitColumn + 10; ++c) {
        grid->setColumnHidden(c, true);
        if (!columnMenu)
            continue;
        if (auto* add = columnMenu->findChild<QAction*>(QStringLiteral("SG__%1").arg(c)))
            add->setVisible(true);
    }
}

}  // namespace quillon
