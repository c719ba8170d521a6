#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include "platform/core/decimal.h"

namespace quillon::db {

// The whole result of a query, read into memory. Column names compare case-insensitively,
// because PostgreSQL folds unquoted names to lower case; they are resolved through an index
// built once per result. Reading a column by a name the result does not have throws DbError
// naming it: a misspelt column must not read as an empty value.
class Rows {
public:
    Rows() = default;
    Rows(QStringList columns, QList<QVariantList> data);

    int size() const { return int(data_.size()); }
    bool isEmpty() const { return data_.isEmpty(); }
    const QStringList& columns() const { return columns_; }
    const QList<QVariantList>& data() const { return data_; }
    const QVariantList& row(int r) const { return data_.at(r); }

    // Index of a column; throws DbError when the result has no such column.
    int column(const QString& name) const;
    // Index of a column, or -1: for callers that probe for optional columns.
    int indexOf(const QString& name) const;
    bool hasColumn(const QString& name) const { return indexOf(name) >= 0; }

    // The value at (row, column index); an invalid QVariant when either is out of range.
    QVariant value(int r, int c) const;
    // The value at (row, column name); throws DbError for an unknown column.
    QVariant value(int r, const QString& name) const { return value(r, column(name)); }

    // Typed reads by column name. Each throws DbError for an unknown column, and for a value
    // that is not of the type asked for; NULL gives the empty value (0, "", invalid date).
    // text() gives dates and times as "yyyy-MM-dd HH:mm:ss" on either engine.
    QString text(int r, const QString& name) const;
    qint64 integer(int r, const QString& name) const;
    Decimal decimal(int r, const QString& name) const;
    // Accepts a date value or the text forms the engines give back: "yyyy-MM-dd", with or
    // without a time after it (" " or "T").
    QDate date(int r, const QString& name) const;
    // Accepts a date-time value or "yyyy-MM-dd HH:mm:ss" (also with "T", milliseconds, or a
    // bare date, which means its midnight).
    QDateTime dateTime(int r, const QString& name) const;

private:
    [[noreturn]] void badValue(const QString& name, const QVariant& v, const char* what) const;

    QStringList columns_;
    QList<QVariantList> data_;
    QHash<QString, int> index_;  // case-folded name -> first column of that name
};

}  // namespace quillon::db
