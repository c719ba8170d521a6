#pragma once

#include <QDate>
#include <QString>

#include "domain/operationlog.h"
#include "domain/rounding.h"
#include "platform/core/decimal.h"

namespace quillon {

namespace db {
class Connection;
struct ConnectParams;
}  // namespace db
class AppState;

// The same over the data module's connection, for the current user on this computer.
void WriteOperationLog(const QString& headName, const QString& billName, const QString& val1 = {},
                       const QString& val2 = {}, const QString& val3 = {}, const QString& val4 = {},
                       const QString& val5 = {}, const QString& val6 = {});

// "0" gives the empty text; every other text comes back unchanged.
QString ZeroToEmpty(const QString& text);
// Zero gives the empty text, any other value its shortest form (15 significant digits).
QString FloatOrEmpty(double value);
QString FloatOrEmpty(const Decimal& value);

QDate FirstDayOfMonth(const QDate& date);
QDate LastDayOfMonth(const QDate& date);

// The folder that receives database backups, ending in a separator. Standalone: the Backup
// folder beside the program, created with its parents (the path comes back even when that
// fails); remote: plug-in request 87, empty when it fails.
QString BackupFolder();
// The standalone answer of BackupFolder (also the plug-in's answer to request 87).
QString localBackupFolder();
// A full backup of the open account set into folder/fileName, replacing an older file.
// SQLite: a consistent copy of the database file; PostgreSQL: a pg_dump archive (custom
// format). False on any failure, with the reason (pg_dump's own error output included) in
// *reason; nothing half-written is left under the file name.
bool BackupDatabase(const QString& folder, const QString& fileName, QString* reason = nullptr);
// The same from a given connection (on whichever thread owns it). The remote build asks the
// data server (request 100 with the file name; `folder` is the server's and not sent).
bool BackupDatabase(db::Connection& conn, const QString& folder, const QString& fileName,
                    QString* reason = nullptr);
// A pg_dump archive of server.database as server.user (the password through a pass file),
// into folder/fileName as above: the data server's backups of its sources.
bool BackupPostgresDatabase(const db::ConnectParams& server, const QString& folder,
                            const QString& fileName, QString* reason = nullptr);

// This computer's network name; "Unkown" when the system cannot tell it.
QString LocalComputerName();

// The prompt's wrapping: three passes at GBK byte 120, 80 and 40, each breaking after that
// byte (one later when it starts a double-byte character) and keeping at most 100 bytes
// behind the break.
QString WrapPromptText(const QString& text);

}  // namespace quillon
