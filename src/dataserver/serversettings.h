#pragma once

#include <QString>

#include "platform/db/connection.h"

namespace quillon::dataserver {

inline constexpr int kDefaultPort = 7461;

// The server's folder in the data home ("server", owner only) and its settings file
// "server.ini", section [Server]. The managing role's password lives there, so the folder and
// the file are readable by the server's account alone.
struct ServerSettings {
    QString folder;
    int port = kDefaultPort;
    QString address;             // empty: every address of the host
    db::ConnectParams postgres;  // the PostgreSQL server and the managing role
    QString registerDatabase;    // empty: the register's usual name
    QString rolePrefix = QStringLiteral("quillon_src_");
    QString computerName;  // empty: the host's name
    QString copyFolder;    // SaveAsPath: where backups are copied a second time; empty: none
    int maxSessions = 64;
    int quitGraceSeconds = 30;
    int idleTransactionSeconds = 300;
    int loginTimeoutSeconds = 30;  // a desktop that does not log in within this long is dropped

    // Reads `folder`/server.ini (creating the folder, 0700, and a file with the defaults when
    // missing). False with the reason when the folder cannot be made.
    static bool load(const QString& folder, ServerSettings* out, QString* error);
    QString logFile() const { return folder + QStringLiteral("/server.log"); }
    QString rolesFolder() const { return folder + QStringLiteral("/roles"); }
};

}  // namespace quillon::dataserver
