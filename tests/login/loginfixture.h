#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/core/apppaths.h"
#include "shell/accountsets.h"
#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "shell/mainhost.h"
#include "shell/password.h"
#include "support/accountsetfixture.h"

namespace quillon::test {

// A program folder of its own: a Data folder with the creation script (or a copy broken half
// way), fresh process state and an empty data module.
class ProgramFolder {
public:
    explicit ProgramFolder(bool brokenScript = false) {
        QDir(dir_.path()).mkpath(QStringLiteral("Data"));
        QString script = creationScript();
        if (brokenScript) {
            // A statement the database refuses in the middle: what came before must vanish.
            const int at = script.indexOf(QStringLiteral("CREATE TABLE CaZuLog"));
            script.insert(at, QStringLiteral("INSERT INTO NoSuchTable (X) VALUES (1);\n"));
        }
        QFile f(dataDir() + QStringLiteral("/create-account-set.sql"));
        f.open(QIODevice::WriteOnly);
        f.write(script.toUtf8());
        QFile::copy(sourceDir() + QStringLiteral("/data/upgrade-account-set.sql"),
                    dataDir() + QStringLiteral("/upgrade-account-set.sql"));
        paths::setProgramDir(dir_.path());
        clearState();
    }
    ~ProgramFolder() {
        clearState();
        paths::setProgramDir({});
    }
    QString path() const { return dir_.path(); }
    QString dataDir() const { return dir_.filePath(QStringLiteral("Data")); }

    // Writes Connect.ini with the given keys of section ZIZ.
    void writeConnectIni(const QString& lines) const {
        QFile f(dir_.filePath(QStringLiteral("Connect.ini")));
        f.open(QIODevice::WriteOnly);
        f.write(("[ZIZ]\n" + lines).toUtf8());
    }

private:
    static void clearState() {
        dm().reset();
        state().reset();
        state().RunMode = QString::fromUtf8(kRunModeStandalone);
        state().Conn = {};
        setMainHost(nullptr);
    }
    QTemporaryDir dir_;
};

}  // namespace quillon::test
