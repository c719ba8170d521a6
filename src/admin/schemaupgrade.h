#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/core/error.h"
#include "shell/schemaupgrade.h"

namespace quillon::admin {

// A refused upgrade file; the message names the line.
class UpgradeFileError : public Error {
public:
    using Error::Error;
};

// One piece of work of a step, in file order.
struct UpgradeAction {
    enum Kind { Sql, Ensure, Call };
    Kind kind = Sql;
    QString text;  // the SQL, the object ("*" for all) or the routine
    int line = 0;  // where it starts, from 1
};

struct UpgradeStep {
    QString stamp;  // eight digits
    QString caption;
    int line = 0;
    QList<UpgradeAction> actions;
};

// Reads and checks the whole upgrade file: stamps of eight digits rising strictly, SQL only
// inside a step, "ensure:" of an object in `objects` (or "*"), "call:" of a known routine.
// Throws UpgradeFileError naming the line.
QList<UpgradeStep> parseUpgradeFile(const QString& text, const QStringList& objects);

// The routines a step may call.
QStringList upgradeRoutines();

// The tables and views of a creation script, in script order.
QStringList creationScriptObjects(const QString& creationScript);

// The schema upgrade of the login, over the two files of the Data folder (or the texts given).
class SchemaUpgrade final : public SchemaUpgrader {
public:
    SchemaUpgrade();  // reads Data/upgrade-account-set.sql and Data/create-account-set.sql
    SchemaUpgrade(QString upgradeText, QString creationText);

    SchemaUpgradeOutcome upgrade(db::Connection& conn,
                                 const SchemaUpgradeRequest& request) override;

private:
    QString upgradeText_;
    QString creationText_;
    QString loadError_;
};

// Installs SchemaUpgrade as the login's upgrader.
void installSchemaUpgrader();

// For tests: told each step's stamp inside the transaction before it runs (throw to fail it),
// and the server's lock table in place of the PostgreSQL settings.
void setUpgradeStepHook(std::function<void(const QString& stamp)> hook);
void setLockTableSeam(std::function<qint64()> seam);

}  // namespace quillon::admin
