#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

namespace quillon::db {

// The whole result of a query, read into memory. Column names compare case-insensitively,
// because PostgreSQL folds unquoted names to lower case.
class Rows {
public:
    Rows() = default;
    Rows(QStringList columns, QList<QVariantList> data)
        : columns_(std::move(columns)), data_(std::move(data)) {}

    int size() const { return int(data_.size()); }
    bool isEmpty() const { return data_.isEmpty(); }
    const QStringList& columns() const { return columns_; }
    const QList<QVariantList>& data() const { return data_; }
    const QVariantList& row(int r) const { return data_.at(r); }

    // Index of a column, or -1.
    int column(const QString& name) const;
    // The value at (row, column); an invalid QVariant when either is out of range.
    QVariant value(int r, int c) const;
    QVariant value(int r, const QString& name) const { return value(r, column(name)); }
    // The value as text; NULL gives the empty text.
    QString text(int r, const QString& name) const { return value(r, name).toString(); }
    qint64 integer(int r, const QString& name) const { return value(r, name).toLongLong(); }

private:
    QStringList columns_;
    QList<QVariantList> data_;
};

}  // namespace quillon::db
