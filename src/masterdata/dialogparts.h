#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QTableWidgetItem>

namespace quillon {

// A grid cell with the text; read-only unless editable.
inline QTableWidgetItem* textCell(const QString& text, bool editable) {
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Puts the caption and the field into row r, pair c of a header grid; the label, named
// "Label_" and the field's name, belongs to labelParent.
inline QLabel* addLabelledField(QGridLayout* grid, int r, int c, const QString& caption,
                                QWidget* field, QWidget* labelParent) {
    auto* l = new QLabel(caption, labelParent);
    l->setObjectName(QStringLiteral("Label_") + field->objectName());
    grid->addWidget(l, r, c * 2);
    grid->addWidget(field, r, c * 2 + 1);
    return l;
}

}  // namespace quillon
