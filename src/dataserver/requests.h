#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

#include "dataserver/datasources.h"
#include "dataserver/serversettings.h"
#include "dataserver/sourcefiles.h"

namespace quillon::db {
class Connection;
}

namespace quillon::dataserver {

class DataServer;

inline const QString kNotRegisteredText = QStringLiteral("不是本数据源登记的备份文件");
inline const QString kOthersUsingText =
    QStringLiteral("还有其他电脑正在使用本账套，请让它们退出软件后再恢复：");

// The server computer's name: server.ini's ComputerName, else the host's.
QString serverComputerName(const ServerSettings& settings);

// What a request may use of the session it came on.
struct RequestContext {
    DataServer& server;
    DataSource source;     // the session's source
    QString computer;      // as the desktop named itself
    QString address;       // its address
    bool fromServerHost;   // the desktop runs on the server's computer
    db::Connection* conn;  // the session's connection to its source's database
    // The computers of the other sessions on a source.
    std::function<QStringList(const QString& source)> otherComputers;
    // Closes the session's own connection (a restore renames its database).
    std::function<void()> closeConnection;
    bool endSession = false;  // set when the session must end after the answer
};

// Answers one request (code and text parameters): the text, or throws Error with the reason.
QString answerRequest(int code, const QMap<QString, QString>& params, RequestContext& ctx);

// The names of the server's sources, as the login lists them.
QStringList sourceNames(const ServerSettings& settings);

}  // namespace quillon::dataserver
