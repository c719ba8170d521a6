#include "masterdata/unitgrid.h"

#include <QHeaderView>
#include <QTableWidget>

#include "shell/formkit.h"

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
    const QTableWidgetItem* item = row >= 0 ? grid->item(row, 0) : nullptr;
    return item ? item->data(kCodeRole).toString() : QString();
}

void setUnitRow(QTableWidget* grid, int row, const PartnerUnit& unit, const QStringList& extra) {
    QStringList texts;
    for (const QString& f : unit.dw)
        texts << f;
    texts << unit.pinYin << extra;
    kit::setRow(grid, row, texts);
    QTableWidgetItem* number = grid->item(row, 0);
    if (unit.category)
        number->setText(number->text() + QStringLiteral("->"));
    number->setData(kCodeRole, unit.code);
}

QStringList shownUnitCodes(const QTableWidget* grid) {
    QStringList codes;
    const QHeaderView* rows = grid->verticalHeader();
    for (int v = 0; v < grid->rowCount(); ++v) {
        const QString code = unitCodeAt(grid, rows->logicalIndex(v));
        if (!code.isEmpty())
            codes << code;
    }
    return codes;
}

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
    while (path.size() <= level)
        path << QString();
    path = path.mid(0, level + 1);
    path[level] = name;
}

}  // namespace quillon
