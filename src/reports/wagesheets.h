#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "reports/wagegrid.h"
#include "shell/routines.h"

namespace quillon::db {
class Connection;
}

namespace quillon {

// A sheet's stored header.
struct WageSheetHeader {
    QString name;
    QDate start;  // period of the last computation; invalid before the first
    QDate end;
    QString summary;
};

// The wage sheets (GongZi) and their lines (GongZi_MX). Every change runs in one transaction
// under the wage-sheet lock, so that it never interleaves with a computation.
class WageSheets {
public:
    WageSheets(db::Connection& conn, LogAuthor author) : conn_(conn), author_(std::move(author)) {}

    static QString allDepartments() { return QStringLiteral("所有部门"); }

    // Names in list order.
    QStringList names();
    // Adds a sheet at the end of the list. Returns the refusal to show, empty on success.
    QString add(const QString& name, const QString& summary);
    // Renames a sheet with its lines and sets its summary. Returns the refusal, or empty.
    QString rename(const QString& oldName, const QString& name, const QString& summary);
    // Deletes a sheet with its lines.
    void remove(const QString& name);
    // Stores the list order: each sheet's position is its index.
    void saveOrder(const QStringList& names);

    std::optional<WageSheetHeader> header(const QString& name);
    // The lines of a sheet ordered by department and employee, those of one department when
    // `department` names one (allDepartments() or empty: every line).
    QList<WageLine> load(const QString& name, const QString& department = {});
    // Replaces the lines of `replaced` employees (every line when allLines) by `lines`, and
    // writes the log entry.
    void save(const QString& name, const QList<WageLine>& lines, bool allLines,
              const QStringList& replaced);

    // The department filter: "所有部门", then the departments that head no other.
    QStringList departmentFilter();

    // The user names of 增加0 … 增加9 and 扣除0 … 扣除9 (20 texts; empty: built-in).
    QStringList columnNames();
    // Stores the name of column k (0 … 19). False when the row that keeps them is missing.
    bool setColumnName(int k, const QString& name);

    // Moves an old 21-column line table (ADD0 … ADD20, MINUS0 … MINUS20) to the present layout
    // in one transaction. True when it did.
    static bool UpgradeGongZiMXColumns(db::Connection& conn);

private:
    QString refusal(const QString& name, const QString& summary, const QString& except);

    db::Connection& conn_;
    LogAuthor author_;
};

}  // namespace quillon
