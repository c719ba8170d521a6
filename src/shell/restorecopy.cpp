/*
 * Turns a PostgreSQL backup archive into a registered account set, and judges restored copies.
 * Control starts in attachArchive, which checks the archive's listing, has restoreArchive fill a
 * work database, inspects the copy again, then renames and registers it. The restore loads just
 * the listed data kinds as a short-lived role, searches the catalogs for foreign objects, hands
 * ownership over, drops the role and finally adds the program's own functions, triggers and views.
 * That order matters: the search would report the program's own objects, and dropping the role
 * before the handover would take the tables with it.
 */
#include "shell/restorecopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <optional>

#include "platform/core/apppaths.h"
#include "platform/db/register.h"
#include "platform/db/sqlscript.h"
#include "platform/db/tablenames.h"
#include "shell/appstate.h"
#include "shell/loginlogic.h"

namespace quillon {

namespace {

// A connection-string value between single quotes: a name holding '=' stays a name.
QString conninfoValue(QString value) {
    // Backslashes are doubled first, since the quote step adds backslashes of its own that must
    // stay single: it's becomes it\'s.
    return value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
}

// `bytes` must be a multiple of 4, because the buffer starts uninitialized and is filled in whole
// 32-bit words. randomHex(8) fills two words and gives 16 hex digits.
QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()),
                                          qsizetype(bytes / 4));
    return QString::fromLatin1(raw.toHex());
}

// A login role that may only create in the restored database's public schema: the archive's
// statements run as it, so nothing in a file can act as the account set's owner, run server
// programs, touch server files or make roles. Dropped with all it still holds.
class RestoreRole {
public:
    // `work` must be connected to the restored database and outlive this object: the grant on
    // public, REASSIGN OWNED and DROP OWNED act on the objects of the current database. Name and
    // password go into the SQL text unquoted or plainly quoted, which works as they hold nothing
    // but fixed letters, underscores and hex digits.
    explicit RestoreRole(db::Connection& work) : work_(work) {
        name_ = QStringLiteral("quillon_restore_") + randomHex(8);
        password_ = randomHex(16);
        work_.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' NOSUPERUSER NOCREATEDB "
                                  "NOCREATEROLE NOREPLICATION NOBYPASSRLS NOINHERIT")
                       .arg(name_, password_));
        made_ = true;
        // A role manager that is no superuser must be a member to hand its objects over.
        work_.tryExec(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(name_));
        work_.exec(QStringLiteral("GRANT USAGE, CREATE ON SCHEMA public TO %1").arg(name_));
    }
    ~RestoreRole() {
        if (!made_)
            return;
        // DROP ROLE fails while the role still owns objects or holds privileges, so this comes
        // first. After a handover it removes the grants on public; after a refused or failed
        // restore it also removes the tables the role made.
        work_.tryExec(QStringLiteral("DROP OWNED BY %1").arg(name_));
        work_.tryExec(QStringLiteral("DROP ROLE %1").arg(name_));
    }
    RestoreRole(const RestoreRole&) = delete;
    RestoreRole& operator=(const RestoreRole&) = delete;

    db::ConnectParams params(const db::ConnectParams& server) const {
        db::ConnectParams p = server;
        // Host and port stay those of the server; pg_restore logs in as the role, so what it
        // creates belongs to the role.
        p.user = name_;
        p.password = password_;
        return p;
    }
    // What it made becomes the account set owner's.
    void handOver() {
        work_.exec(QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(name_));
    }

private:
    db::Connection& work_;
    QString name_, password_;
    bool made_ = false;
};

// True when the role we are may make roles; one that may not is itself no more than the
// throw-away role would be.
bool mayMakeRoles(db::Connection& c) {
    return c
        .scalar(QStringLiteral("SELECT rolsuper OR rolcreaterole FROM pg_catalog.pg_roles "
                               "WHERE rolname = CURRENT_USER"))
        .toBool();
}

// What a restored copy holds beyond tables, their keys, indexes and sequences, read from the
// catalogs alone: nothing in the copy is called.
QString foreignObject(db::Connection& c) {
    // Each query yields one text column naming a stray object. The exceptions are what ordinary
    // tables bring along: internal triggers enforce foreign keys, and each table has a row type
    // (typrelid not 0) with an array type, which the type query recognises by its element type.
    static const QStringList strays{
        QStringLiteral("SELECT 'schema ' || nspname FROM pg_catalog.pg_namespace WHERE nspname "
                       "NOT IN ('public', 'pg_catalog', 'information_schema', 'pg_toast') AND "
                       "nspname !~ '^pg_(toast_)?temp_'"),
        QStringLiteral("SELECT 'function ' || proname FROM pg_catalog.pg_proc WHERE "
                       "pronamespace = 'public'::regnamespace"),
        QStringLiteral("SELECT 'relation ' || relname FROM pg_catalog.pg_class WHERE "
                       "relnamespace = 'public'::regnamespace AND relkind NOT IN ('r', 'i', 'S')"),
        QStringLiteral("SELECT 'trigger ' || tgname FROM pg_catalog.pg_trigger WHERE NOT "
                       "tgisinternal"),
        QStringLiteral("SELECT 'rule ' || rulename FROM pg_catalog.pg_rewrite r JOIN "
                       "pg_catalog.pg_class c ON c.oid = r.ev_class WHERE c.relnamespace = "
                       "'public'::regnamespace"),
        QStringLiteral("SELECT 'policy ' || polname FROM pg_catalog.pg_policy"),
        QStringLiteral("SELECT 'extension ' || extname FROM pg_catalog.pg_extension WHERE "
                       "extname <> 'plpgsql'"),
        QStringLiteral("SELECT 'event trigger ' || evtname FROM pg_catalog.pg_event_trigger"),
        QStringLiteral("SELECT 'operator ' || oprname FROM pg_catalog.pg_operator WHERE "
                       "oprnamespace = 'public'::regnamespace"),
        QStringLiteral("SELECT 'collation ' || collname FROM pg_catalog.pg_collation WHERE "
                       "collnamespace = 'public'::regnamespace"),
        QStringLiteral("SELECT 'conversion ' || conname FROM pg_catalog.pg_conversion WHERE "
                       "connamespace = 'public'::regnamespace"),
        QStringLiteral("SELECT 'type ' || t.typname FROM pg_catalog.pg_type t WHERE "
                       "t.typnamespace = 'public'::regnamespace AND t.typrelid = 0 AND NOT "
                       "EXISTS (SELECT 1 FROM pg_catalog.pg_type e WHERE e.oid = t.typelem AND "
                       "e.typrelid <> 0)"),
        QStringLiteral("SELECT 'generated column ' || attname FROM pg_catalog.pg_attribute WHERE "
                       "attgenerated <> ''"),
        QStringLiteral("SELECT 'constraint ' || conname FROM pg_catalog.pg_constraint WHERE "
                       "connamespace = 'public'::regnamespace AND contype NOT IN ('c', 'f', 'p', "
                       "'u')"),
    };
    // The first object found settles it, so one row per query is enough and its text becomes the
    // result.
    for (const QString& sql : strays) {
        const db::Rows rows = c.query(sql + QStringLiteral(" LIMIT 1"));
        if (rows.size() > 0)
            return rows.value(0, 0).toString();
    }
    // The kinds allowed so far can still carry expressions, so this gathers check constraints,
    // column defaults, and index expressions with their predicates as text. The catalogs' own
    // functions print them without evaluating them. concat treats NULL as empty, so an index on
    // plain columns yields a single space, which passes. The column names `name` and `def` come
    // from the first SELECT of the union.
    const db::Rows checks = c.query(QStringLiteral(
        "SELECT conname AS name, pg_catalog.pg_get_constraintdef(oid) AS def FROM "
        "pg_catalog.pg_constraint WHERE connamespace = 'public'::regnamespace AND contype = 'c' "
        "UNION ALL SELECT a.attname, pg_catalog.pg_get_expr(d.adbin, d.adrelid) FROM "
        "pg_catalog.pg_attrdef d JOIN pg_catalog.pg_attribute a ON a.attrelid = d.adrelid AND "
        "a.attnum = d.adnum JOIN pg_catalog.pg_class t ON t.oid = d.adrelid WHERE "
        "t.relnamespace = 'public'::regnamespace UNION ALL SELECT c.relname, "
        "concat(pg_catalog.pg_get_expr(i.indexprs, "
        "i.indrelid), ' ', pg_catalog.pg_get_expr(i.indpred, i.indrelid)) FROM pg_catalog.pg_index "
        "i JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid WHERE c.relnamespace = "
        "'public'::regnamespace"));
    for (int r = 0; r < checks.size(); ++r)
        if (!harmlessExpression(checks.text(r, "def")))
            return checks.text(r, "name") + QLatin1Char(' ') + checks.text(r, "def");
    return {};
}

// The views of an account set, as the creation script shipped with the program makes them.
QStringList accountSetViews() {
    QFile f(QDir(paths::scriptDir()).filePath(QStringLiteral("create-account-set.sql")));
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("找不到账套创建脚本：%1").arg(f.fileName()));
    // Comment lines may stand before CREATE VIEW, as a statement split from the script keeps those
    // above it. The views stay in script order, so one may build on an earlier one.
    static const QRegularExpression view(
        QStringLiteral("^(\\s*--[^\\n]*\\n)*\\s*CREATE\\s+VIEW\\s"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString& statement : db::splitSqlScript(QString::fromUtf8(f.readAll())))
        if (view.match(statement).hasMatch())
            out << statement;
    return out;
}

// Gives a restored copy the program's own functions, order-total triggers and views.
void makeOwnObjects(db::Connection& c) {
    // The functions come first because a trigger can't be created before the function it calls.
    // The rows are already loaded by now, so the new triggers don't fire for them.
    for (const QString& sql : db::orderTotalsFunctions())
        c.exec(sql);
    // Picks the tables that come in pairs: c1234 counts when a table t1234 exists too, and its
    // head is then "1234". A c table without its partner gets no triggers.
    const db::Rows tables = c.query(
        QStringLiteral("SELECT substr(relname, 2) AS head FROM pg_catalog.pg_class WHERE "
                       "relnamespace = 'public'::regnamespace AND relkind = 'r' AND relname ~ "
                       "'^c[1-9][0-9]{3,7}$' AND EXISTS (SELECT 1 FROM pg_catalog.pg_class t "
                       "WHERE t.relnamespace = 'public'::regnamespace AND t.relkind = 'r' AND "
                       "t.relname = 't' || substr(pg_class.relname, 2))"));
    for (int r = 0; r < tables.size(); ++r)
        for (const QString& sql : db::orderTotalsTriggers(tables.text(r, "head")))
            c.exec(sql);
    for (const QString& sql : accountSetViews())
        c.exec(c.dialect().expand(sql));
}

}  // namespace

namespace {

struct ListingEntry {
    QString id, line, what;  // the dump id, the whole line, what follows the numbers
};

// The entries of a listing, or nullopt when a line is no entry or no comment, or a dump id
// stands twice (a name holding a line break could pass for an entry of its own, and
// pg_restore -L takes only the id of each line).
std::optional<QList<ListingEntry>> listingEntries(const QString& listing) {
    // A line such as "215; 1259 16390 TABLE public conf owner" gives the id 215 and "TABLE public
    // conf owner" as what follows the numbers. Lines starting with a semicolon are pg_restore's
    // own remarks and are skipped below.
    static const QRegularExpression entry(QStringLiteral("^(\\d+);\\s+\\d+\\s+\\d+\\s+(.*)$"));
    QList<ListingEntry> out;
    QSet<QString> ids;
    for (const QString& raw : listing.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch() || ids.contains(m.captured(1)))
            return std::nullopt;
        ids.insert(m.captured(1));
        out.append({m.captured(1), line, m.captured(2)});
    }
    return out;
}

}  // namespace

bool onlyAccountSetKinds(const QString& listing) {
    // The pattern is anchored at the start and each alternative ends in a space, so a trigger
    // called c1234_totals_x fails where c1234_totals passes. Anything outside the public schema
    // fails too.
    static const QRegularExpression allowed(
        QStringLiteral("^((TABLE DATA|TABLE|INDEX|FK CONSTRAINT|CONSTRAINT|SEQUENCE SET|"
                       "SEQUENCE OWNED BY|SEQUENCE|DEFAULT|VIEW) public |"
                       // The order totals' functions, replaced by the program's own after the
                       // restore, and their triggers.
                       "FUNCTION public quillon_keep_(captured|cut)\\(\\) |"
                       "TRIGGER public [ct][1-9][0-9]{3,7} [ct][1-9][0-9]{3,7}_totals )"));
    const auto entries = listingEntries(listing);
    // A malformed listing is refused, but one without entries passes, as there is nothing in it to
    // object to; the checks on the restored copy then have to catch it.
    if (!entries)
        return false;
    for (const ListingEntry& e : *entries)
        if (!allowed.match(e.what).hasMatch())
            return false;
    return true;
}

// Whatever runs code (functions, views, triggers, rules, extensions, ...) is never taken from a
// file: the program makes its own afterwards.
QString restorableEntries(const QString& listing) {
    // Narrower than the list in onlyAccountSetKinds: views, the totals' functions and their
    // triggers are accepted in an archive but left out here, since makeOwnObjects creates them.
    static const QRegularExpression kept(
        QStringLiteral("^(TABLE DATA|TABLE|INDEX|FK CONSTRAINT|CONSTRAINT|SEQUENCE SET|"
                       "SEQUENCE OWNED BY|SEQUENCE|DEFAULT) public "));
    QString out;
    for (const ListingEntry& e : listingEntries(listing).value_or(QList<ListingEntry>()))
        if (kept.match(e.what).hasMatch())
            out += e.line + QLatin1Char('\n');
    return out;
}

// A built-in function may read or write server files: the program's own schema calls none
// but these.
bool harmlessExpression(const QString& sql) {
    // The test is textual: a word or quoted name before an opening parenthesis counts as a call,
    // which is why the keywords check, in and any are on the list. CHECK ((lower(a) = 'x'::text))
    // yields check and lower and passes. A quoted name keeps its quotes in the capture, so it
    // matches nothing on the list and is refused.
    static const QRegularExpression call(
        QStringLiteral("(\"[^\"]*\"|[A-Za-z_][A-Za-z_0-9$]*)\\s*\\("));
    static const QStringList allowed{QStringLiteral("nextval"), QStringLiteral("any"),
                                     QStringLiteral("now"),     QStringLiteral("in"),
                                     QStringLiteral("lower"),   QStringLiteral("check")};
    for (auto it = call.globalMatch(sql); it.hasNext();)
        if (!allowed.contains(it.next().captured(1).toLower()))
            return false;
    return true;
}

QString pgDatabaseName(const QString& name) {
    QString out = name;
    // The limit is in bytes, so the size is measured again after each cut. 22 Chinese characters
    // of 3 bytes make 66, and one cut brings them to 63. A surrogate pair goes as a whole, as half
    // of one is no character.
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
    // Colons separate the fields of a pass file and the backslash escapes them. The backslashes
    // must be doubled first, or those added for the colons would be doubled too.
    p.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char(':'), QStringLiteral("\\:"));
    passFile.write(QByteArrayLiteral("*:*:*:*:") + p.toUtf8() + '\n');
    // The child process opens the file by its name, so the line has to leave our buffer before the
    // start. The file is deleted when `passFile` goes out of scope, after the program has ended.
    passFile.flush();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libpq prefers PGPASSWORD to the pass file, so an inherited value would win over the password
    // meant here.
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
    // Waits without a time limit, as a large archive may take long; the calling thread is blocked
    // meanwhile.
    run.waitForFinished(-1);
    // Set even when the program ended with an error, but untouched when it could not be started,
    // so callers look at the returned reason first.
    if (output)
        *output = QString::fromUtf8(run.readAllStandardOutput());
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(run.readAllStandardError()).trimmed();
        return QStringLiteral("%1出错：%2").arg(tool, said.isEmpty() ? run.errorString() : said);
    }
    return {};
}

// With --list, pg_restore reads just the file and contacts no server; the database name merely
// fills the environment.
bool isAccountSetArchive(const QString& file, const db::ConnectParams& server) {
    QString listing;
    return runPgTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, server,
                     QStringLiteral("postgres"), &listing)
               .isEmpty() &&
           onlyAccountSetKinds(listing);
}

QString restoreArchive(const QString& file, const db::ConnectParams& server,
                       const QString& database, bool* refused) {
    QString listing;
    if (QString said = runPgTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file},
                                 server, QStringLiteral("postgres"), &listing);
        !said.isEmpty())
        return said;
    // Holds the chosen entries for --use-list. It must exist, flushed, until pg_restore has ended.
    QTemporaryFile entries;
    if (!entries.open())
        return QStringLiteral("无法建立临时文件：%1").arg(entries.errorString());
    entries.write(restorableEntries(listing).toUtf8());
    entries.flush();
    try {
        db::ConnectParams admin = server;
        admin.database = database;
        // Declared before `role` so that on an early return or exception the role is dropped
        // first, over a connection that is still open.
        std::unique_ptr<db::Connection> work = db::openConnection(admin);
        std::optional<RestoreRole> role;
        if (mayMakeRoles(*work))
            role.emplace(*work);
        // With --no-owner everything belongs to the role that logs in, which is what lets handOver
        // move it in one statement. The single transaction leaves nothing behind when an entry
        // fails. The database is given as a quoted connection string, so a name with '=' or a
        // quote isn't read as further settings; host, port and user come from the environment.
        if (QString said = runPgTool(
                QStringLiteral("pg_restore"),
                {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                 QStringLiteral("--no-tablespaces"), QStringLiteral("--exit-on-error"),
                 QStringLiteral("--single-transaction"),
                 QStringLiteral("--use-list=") + entries.fileName(),
                 QStringLiteral("--dbname=dbname='") + conninfoValue(database) + QLatin1Char('\''),
                 file},
                role ? role->params(server) : server, database);
            !said.isEmpty())
            return said;
        // Runs before the handover and before makeOwnObjects, whose functions and views this
        // search would report. `refused` is set on this path alone, so a caller can tell a foreign
        // archive from a failed tool or server; the caller must start it at false.
        if (const QString found = foreignObject(*work); !found.isEmpty()) {
            qWarning("restore: refused an archive holding %s", qPrintable(found.left(200)));
            if (refused)
                *refused = true;
            return QString::fromUtf8(kNotABackup);
        }
        // Ownership has to move before the role goes, because its destructor drops what it still
        // owns. Without a role the objects already belong to the user of `server`.
        if (role)
            role->handOver();
        role.reset();
        makeOwnObjects(*work);
    } catch (const db::DbError& e) {
        return e.message();
    }
    return {};
}

// The checks run from cheap structure to content, and the first failure decides. A DbError, for
// instance from a missing table or column, counts as not being a backup.
QString restoredCopyRefusal(db::Connection& c) {
    try {
        // VACUUM INTO built every index afresh from its table, so the pages and records need
        // checking, not the indexes against the tables: quick_check, at a fraction of the cost.
        if (c.engine() == db::Engine::Sqlite &&
            c.scalar(QStringLiteral("PRAGMA quick_check")).toString() != QLatin1String("ok"))
            return QString::fromUtf8(kNotABackup);
        // Only tables are read: a copy whose CONF or KOULING is anything else is no backup.
        if (c.engine() == db::Engine::Postgres &&
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_class WHERE relnamespace "
                                    "= 'public'::regnamespace AND relkind = 'r' AND relname IN "
                                    "('conf', 'kouling')"))
                    .toLongLong() != 2)
            return QString::fromUtf8(kNotABackup);
        // PostgreSQL folds unquoted names to lower case, so this reads the conf table counted
        // above.
        const db::Rows conf = c.query(QStringLiteral("SELECT Configured FROM CONF"));
        if (conf.size() == 0 || !hasSchemaStamp(conf.text(0, "Configured")))
            return QString::fromUtf8(kNotABackup);
        // The stamp's form is checked first, so the eight characters from position 25 can be
        // relied on. They are compared as text, and an equal version passes.
        if (conf.text(0, "Configured").mid(25, 8) > AppState::ProgramVersion())
            return QStringLiteral(
                "由于数据库已经升级，你的软件还是旧版与数据库不兼容，请升级软件至最新版本");
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM KOULING WHERE YongHuMing = 'Admin'"))
                .toLongLong() == 0)
            return QString::fromUtf8(kNotABackup);
    } catch (const db::DbError&) {
        return QString::fromUtf8(kNotABackup);
    }
    return {};
}

AttachResult attachArchive(db::AccountSetRegister& reg, const QString& name, const QString& file,
                           QString* error) {
    // Sets the message and passes the result on. The NameTaken returns don't use it and leave
    // `error` as it was.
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
        // The file is examined before a database is created, so a wrong file costs no cleanup.
        const db::ConnectParams server = reg.accountSetParams(name);
        if (!QFileInfo(file).isFile() || !isAccountSetArchive(file, server))
            return fail(AttachResult::NotAccountSet, QString::fromUtf8(kNotABackup));
        // What an attachment or creation of this name left when it was cut short.
        reg.dropDatabase(work);
        reg.createDatabase(work);
        // From here until the rename, the outer handler must remove the work database.
        created = true;
        bool refused = false;
        if (const QString said = restoreArchive(file, server, work, &refused); !said.isEmpty()) {
            // A refusal is the file's fault and gives NotAccountSet; other reasons are thrown to
            // the outer handler, which cleans up and answers Failed.
            if (!refused)
                throw db::DbError(said);
            reg.dropDatabase(work);
            return fail(AttachResult::NotAccountSet, said);
        }
        {
            // This connection must be closed before the database is dropped or renamed, as
            // PostgreSQL refuses either while a session uses it. Hence the reset before the drop
            // and the block that ends before the rename.
            std::unique_ptr<db::Connection> copy = reg.openAccountSet(work);
            if (const QString refusal = restoredCopyRefusal(*copy); !refusal.isEmpty()) {
                copy.reset();
                reg.dropDatabase(work);
                return fail(AttachResult::NotAccountSet, refusal);
            }
        }
        // The final name appears only after all checks have passed, so a half-restored copy never
        // bears it.
        reg.renameDatabase(work, name);
        // The work name no longer exists, so the outer handler has nothing to drop; a failed
        // registration is undone under the new name just below, then rethrown to be reported as
        // Failed.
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
