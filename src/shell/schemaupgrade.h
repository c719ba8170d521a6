#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "shell/flags.h"
#include "shell/routines.h"

namespace quillon {

namespace db {
class Connection;
}

// Held while an account set's schema is upgraded, beside kConfLockKey: a second login waits
// here and then finds nothing left to do.
inline constexpr qint64 kSchemaUpgradeLockKey = 0x53434845;  // "SCHE"

// What the login hands the schema upgrade.
struct SchemaUpgradeRequest {
    // The caption of the step running ("用户登录_SQL更新20261217") and the progress in it;
    // maximum 0 hides the bar.
    std::function<void(const QString& caption, int value, int maximum)> progress;
    // Backs the account set up before anything changes; the reason when it did not.
    std::function<QString(const QString& caption)> backup;
    std::function<QDateTime()> clock;
    LogAuthor author;
};

struct SchemaUpgradeOutcome {
    bool done = false;
    QString step;    // the step that failed ("20261217 账套表补齐"), or empty
    QString reason;  // why it failed
    QString oldVersion, newVersion;
    FlagWrite flags;  // committed: give this desktop's copy the positions
    bool ranSteps = false;
};

// Brings an older account set to the program's schema. Installed by the administration area.
class SchemaUpgrader {
public:
    virtual ~SchemaUpgrader() = default;
    virtual SchemaUpgradeOutcome upgrade(db::Connection& conn,
                                         const SchemaUpgradeRequest& request) = 0;
};

void setSchemaUpgrader(SchemaUpgrader* upgrader);
SchemaUpgrader* schemaUpgrader();

// The last step stamp of the upgrade file in the Data folder, read once; empty when the file
// cannot be read.
QString lastUpgradeStamp();

}  // namespace quillon
