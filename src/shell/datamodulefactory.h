#pragma once

#include <QString>

#include "shell/datamodule.h"

namespace quillon {

// Creates the data module of the standalone build from state().Conn: RunMode "单机"; without
// ServerName the SQLite register in the Data folder, with it the PostgreSQL server at
// host[:port]. The main connection is the register's store until the login switches to an
// account set. Then opens the local layout file (a failure shows "配置数据库db.mdb连接失败"
// and goes on) and installs the standalone plug-in. False when the database did not answer or
// the dynamic address could not be fetched (ConnectionOk stays false; *reason gets the
// engine's or the fetch's message; the caller shows it and the connection settings).
bool CreateDataModule(QString* reason = nullptr);

// A connection failure as the user reads it: for a server that refuses, is not found, does not
// answer, a wrong password and an unknown database a Chinese sentence naming the server (as the
// engine's text names it, else the configured one), with the engine's own text as details
// (withDetails); any other failure as the engine put it.
QString describeConnectionFailure(const QString& engineText);

// Opens the chosen account set as the main connection and makes it CurrentDBName. False when
// no register is open; throws DbError when the account set cannot be opened (the previous
// connection stays).
// SQLite: holds a shared in-use mark on the set's file while it is open; a set being restored
// is refused with "账套正在恢复数据，请稍后再登录".
bool SwitchToAccountSet(const QString& name);
// Lets go of this desktop's in-use mark (a restore takes it exclusively).
void releaseAccountSetInUse();
// Takes the mark of an open SQLite account-set file again after releaseAccountSetInUse; false
// when a restore holds the file.
bool holdAccountSetInUse(const QString& file);

// The name of the database server's computer, for comparison with LocalComputerName().
// SQLite: this computer. PostgreSQL: LocalComputerName() when ServerName names this machine
// (127.0.0.1, localhost, ::1 or this computer's name), else the host of ServerName. Remote:
// plug-in request 4, empty when it fails.
QString ServerComputerName();

// The plug-in of the standalone build, answering from this machine.
class LocalServerPlugin final : public ServerPlugin {
public:
    std::optional<QString> request(int code, const QMap<QString, QString>& params = {}) override;
};

}  // namespace quillon
