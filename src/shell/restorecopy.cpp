#include "shell/restorecopy.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "platform/db/register.h"
#include "platform/db/tablenames.h"
#include "shell/appstate.h"
#include "shell/loginlogic.h"

namespace quillon {

namespace {

// A connection-string value between single quotes: a name holding '=' stays a name.
QString conninfoValue(QString value) {
    return value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
}

// The kinds of entry an account set's archive holds.
bool onlyAccountSetKinds(const QString& listing) {
    static const QRegularExpression entry(QStringLiteral("^\\d+;\\s+\\d+\\s+\\d+\\s+(.*)$"));
    static const QRegularExpression allowed(
        QStringLiteral("^((TABLE DATA|TABLE|INDEX|FK CONSTRAINT|CONSTRAINT|SEQUENCE SET|"
                       "SEQUENCE OWNED BY|SEQUENCE|DEFAULT|VIEW) public |"
                       // The order totals' functions, replaced by the program's own after the
                       // restore, and their triggers.
                       "FUNCTION public quillon_keep_(captured|cut)\\(\\) |"
                       "TRIGGER public [ct][1-9][0-9]{3,7} [ct][1-9][0-9]{3,7}_totals )"));
    for (const QString& raw : listing.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch() || !allowed.match(m.captured(1)).hasMatch())
            return false;
    }
    return true;
}

}  // namespace

QString pgDatabaseName(const QString& name) {
    QString out = name;
    while (out.toUtf8().size() > 63)
        out.chop(out.at(out.size() - 1).isLowSurrogate() ? 2 : 1);
    return out;
}

QString runPgTool(const QString& tool, const QStringList& args, const db::ConnectParams& server,
                  const QString& database, QString* output) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return QStringLiteral("找不到程序") + tool;
    QTemporaryFile passFile;  // mode 0600
    if (!passFile.open())
        return QStringLiteral("无法建立临时文件：%1").arg(passFile.errorString());
    QString p = server.password;
    p.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char(':'), QStringLiteral("\\:"));
    passFile.write(QByteArrayLiteral("*:*:*:*:") + p.toUtf8() + '\n');
    passFile.flush();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGPASSFILE"), passFile.fileName());
    env.insert(QStringLiteral("PGHOST"), server.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(server.port));
    env.insert(QStringLiteral("PGUSER"), server.user);
    env.insert(QStringLiteral("PGDATABASE"), database);
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(program, args);
    if (!run.waitForStarted())
        return QStringLiteral("无法启动%1：%2").arg(tool, run.errorString());
    run.waitForFinished(-1);
    if (output)
        *output = QString::fromUtf8(run.readAllStandardOutput());
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(run.readAllStandardError()).trimmed();
        return QStringLiteral("%1出错：%2").arg(tool, said.isEmpty() ? run.errorString() : said);
    }
    return {};
}

bool isAccountSetArchive(const QString& file, const db::ConnectParams& server) {
    QString listing;
    return runPgTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, server,
                     QStringLiteral("postgres"), &listing)
               .isEmpty() &&
           onlyAccountSetKinds(listing);
}

QString restoreArchive(const QString& file, const db::ConnectParams& server,
                       const QString& database) {
    return runPgTool(
        QStringLiteral("pg_restore"),
        {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
         QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
         QStringLiteral("--dbname=dbname='") + conninfoValue(database) + QLatin1Char('\''), file},
        server, database);
}

QString restoredCopyRefusal(db::Connection& c) {
    try {
        // VACUUM INTO built every index afresh from its table, so the pages and records need
        // checking, not the indexes against the tables: quick_check, at a fraction of the cost.
        if (c.engine() == db::Engine::Sqlite &&
            c.scalar(QStringLiteral("PRAGMA quick_check")).toString() != QLatin1String("ok"))
            return QString::fromUtf8(kNotABackup);
        const db::Rows conf = c.query(QStringLiteral("SELECT Configured FROM CONF"));
        if (conf.size() == 0 || !hasSchemaStamp(conf.text(0, "Configured")))
            return QString::fromUtf8(kNotABackup);
        if (conf.text(0, "Configured").mid(25, 8) > AppState::ProgramVersion())
            return QStringLiteral(
                "由于数据库已经升级，你的软件还是旧版与数据库不兼容，请升级软件至最新版本");
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM KOULING WHERE YongHuMing = 'Admin'"))
                .toLongLong() == 0)
            return QString::fromUtf8(kNotABackup);
        // Whatever body an archive gave the order totals' functions, this program's runs.
        if (c.engine() == db::Engine::Postgres)
            for (const QString& sql : db::orderTotalsFunctions())
                c.exec(sql);
    } catch (const db::DbError&) {
        return QString::fromUtf8(kNotABackup);
    }
    return {};
}

AttachResult attachArchive(db::AccountSetRegister& reg, const QString& name, const QString& file,
                           QString* error) {
    const auto fail = [&](AttachResult result, const QString& why) {
        if (error)
            *error = why;
        return result;
    };
    if (!accountSetNameProblem(name).isEmpty())
        return AttachResult::NameTaken;
    const QString work = accountSetWorkName(name);
    bool created = false;
    try {
        if (accountSetNameState(reg, name) != NameState::Free)
            return AttachResult::NameTaken;
        const db::ConnectParams server = reg.accountSetParams(name);
        if (!QFileInfo(file).isFile() || !isAccountSetArchive(file, server))
            return fail(AttachResult::NotAccountSet, QString::fromUtf8(kNotABackup));
        // What an attachment or creation of this name left when it was cut short.
        reg.dropDatabase(work);
        reg.createDatabase(work);
        created = true;
        if (const QString said = restoreArchive(file, server, work); !said.isEmpty())
            throw db::DbError(said);
        {
            std::unique_ptr<db::Connection> copy = reg.openAccountSet(work);
            if (const QString refusal = restoredCopyRefusal(*copy); !refusal.isEmpty()) {
                copy.reset();
                reg.dropDatabase(work);
                return fail(AttachResult::NotAccountSet, refusal);
            }
        }
        reg.renameDatabase(work, name);
        created = false;
        try {
            reg.add(name);
        } catch (const db::DbError&) {
            reg.dropDatabase(name);
            throw;
        }
        return AttachResult::Ok;
    } catch (const db::DbError& e) {
        if (created) {
            try {
                reg.dropDatabase(work);
            } catch (const db::DbError&) {
                // The next attachment or creation of the name removes it first.
            }
        }
        return fail(AttachResult::Failed, e.message());
    }
}

}  // namespace quillon
