#pragma once

#include <QFile>
#include <QTest>

#include "platform/db/sqlscript.h"
#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "support/dbfixture.h"

namespace quillon::test {

// A fresh account set (the creation script of data/) as the data module's main connection.
// Clears the data module and the process state again when it goes.
class ShellDb {
public:
    explicit ShellDb(TempDatabase& tdb) {
        QFile script(sourceDir() + QStringLiteral("/data/create-account-set.sql"));
        if (!script.open(QIODevice::ReadOnly))
            throw std::runtime_error("no account-set script");
        auto conn = tdb.openAnother();
        db::runSqlScript(*conn, QString::fromUtf8(script.readAll()));
        dm().setDb(std::move(conn));
    }
    ~ShellDb() {
        dm().reset();
        state().reset();
        state().Conn = {};
        state().RunMode.clear();
    }
    db::Connection& conn() { return dm().db(); }
};

}  // namespace quillon::test
