#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/db/connection.h"

namespace quillon {

// One category of the field picker with the fields it offers, in order.
struct FieldCategory {
    QString category;
    QStringList fields;
};

// The fields a template group's windows answer, as the field picker offers them. The lists of
// the ticket, order-browser and cutting-sheet groups are built in; each window that prints adds
// its group's list when it is built (adding a group again replaces its list).
void addFieldVocabulary(const QString& group, const QList<FieldCategory>& categories);
QList<FieldCategory> fieldVocabulary(const QString& group);

// Stores the known lists in the layout file's PrintField table, for every group that has no row
// yet; rows typed in by a user are left alone.
void seedPrintFields(db::Connection& layout);

// Categories of a group, ordered by their smallest PaLi; the fields of one category by PaLi.
QStringList printFieldCategories(db::Connection& layout, const QString& group);
QStringList printFields(db::Connection& layout, const QString& group, const QString& category);

}  // namespace quillon
