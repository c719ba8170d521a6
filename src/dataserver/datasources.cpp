/*
 * Keeps a register of data sources, each pairing an account-set database with a PostgreSQL role
 * and a hash of the password people type for it. Opening the register sets up its table, sequence
 * and rights if they are missing. Creation makes a role with a random secret, stores that secret
 * in a file named after the role, fills a database through a register wrapper that makes the role
 * its owner, and last inserts the row that makes the source findable. Session parameters are later
 * built from that row and that file. Creations share one process-wide mutex, and a failed one is
 * undone before its error travels on.
 */
#include "dataserver/datasources.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <mutex>

#include "platform/core/apppaths.h"
#include "platform/db/dialect.h"
#include "shell/accountsets.h"
#include "shell/password.h"
#include "shell/restorecopy.h"

namespace quillon::dataserver {
namespace {

// Creations on one server run one at a time, so that one name asked for twice at once gives
// one source and one refusal.
std::mutex creationMutex;

// Eight 32-bit words from the system generator give 32 bytes, so the text is 64 hexadecimal
// digits. With no quote or backslash possible, it can stand inside the SQL literal of CREATE ROLE.
QString randomSecret() {
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

// The register under the managing role, except that a source's database is made owned by its
// role (CONNECT and TEMP taken from PUBLIC) and filled as that role.
class SourceRegister final : public db::AccountSetRegister {
public:
    // The base register is held by reference and must outlive this object; queries, existence
    // checks, drops and renames still go through it.
    SourceRegister(db::AccountSetRegister& base, QString role, db::ConnectParams roleParams)
        : base_(base), role_(std::move(role)), roleParams_(std::move(roleParams)) {}
    db::Connection& connection() override { return base_.connection(); }
    bool databaseExists(const QString& name) override { return base_.databaseExists(name); }
    void createDatabase(const QString& name) override {
        // The name is checked before any SQL is built. PostgreSQL refuses CREATE DATABASE inside a
        // transaction block, so no transaction may be open on this connection here.
        checkName(name);
        if (databaseExists(name))
            throw db::DbError(QStringLiteral("账套数据库已存在: %1").arg(name));
        const QString db = db::quoteIdentifier(name);
        // template0 lets the encoding be stated whatever encoding template1 has.
        connection().exec(QStringLiteral("CREATE DATABASE ") + db + QStringLiteral(" OWNER ") +
                          db::quoteIdentifier(role_) +
                          QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
        // PostgreSQL grants PUBLIC both rights on a new database, so without this the role of
        // another source could connect to it. The owner keeps its own rights.
        connection().exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE ") + db +
                          QStringLiteral(" FROM PUBLIC"));
    }
    void dropDatabase(const QString& name) override { base_.dropDatabase(name); }
    void renameDatabase(const QString& from, const QString& to) override {
        base_.renameDatabase(from, to);
    }
    // Whoever connects with these parameters logs in as the source's role, so the tables made
    // there belong to that role and its sessions can use them.
    db::ConnectParams accountSetParams(const QString& name) const override {
        checkName(name);
        db::ConnectParams p = roleParams_;
        p.database = name;
        return p;
    }

private:
    db::AccountSetRegister& base_;
    QString role_;
    db::ConnectParams roleParams_;
};

}  // namespace

DataSources::DataSources(const ServerSettings& settings) : settings_(settings) {
    register_ = settings_.registerDatabase.isEmpty()
                    ? db::openPostgresRegister(settings_.postgres)
                    : db::openPostgresRegister(settings_.postgres, settings_.registerDatabase);
    // The test yields 1 only if both relations exist and PUBLIC holds neither right. Unquoted
    // names fold to lower case, hence 'datasource', and to_regclass gives NULL for a missing one
    // instead of an error. A database whose rights were never changed has a NULL datacl;
    // acldefault then supplies the built-in rights, which include PUBLIC's, so it counts as not
    // ready.
    db::Connection& c = register_->connection();
    // Every login opens the register: its tables and rights are made once, since desktops
    // logging in together would otherwise collide on the database's catalogue row ("tuple
    // concurrently updated").
    const bool ready =
        c.scalar(
             QStringLiteral("SELECT CASE WHEN to_regclass('datasource') IS NOT NULL "
                            "AND to_regclass('datasourcerole') IS NOT NULL "
                            "AND NOT EXISTS (SELECT 1 FROM pg_database d, "
                            "aclexplode(COALESCE(d.datacl, acldefault('d', d.datdba))) a "
                            "WHERE d.datname = current_database() AND a.grantee = 0 "
                            "AND a.privilege_type IN ('CONNECT', 'TEMPORARY')) THEN 1 ELSE 0 END"))
            .toInt() == 1;
    if (ready)
        return;
    c.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS DataSource (Code BIGINT PRIMARY KEY, "
                       "PassHash VARCHAR(200) NOT NULL, RoleName VARCHAR(63) NOT NULL UNIQUE)"));
    // Supplies the number in each role name. A sequence does not step back when a creation fails,
    // so a retry gets a fresh role name.
    c.exec(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS DataSourceRole"));
    // Nobody but the managing role reads the register.
    c.exec(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE ") +
           db::quoteIdentifier(c.databaseName()) + QStringLiteral(" FROM PUBLIC"));
}

DataSources::~DataSources() = default;

db::AccountSetRegister& DataSources::reg() {
    return *register_;
}

QList<DataSource> DataSources::list() {
    // The inner join leaves out account sets that have no DataSource row.
    const db::Rows rows = reg().connection().query(
        QStringLiteral("SELECT t.Code, t.DBName, d.RoleName, d.PassHash FROM TolvoZt t "
                       "JOIN DataSource d ON d.Code = t.Code ORDER BY t.Code"));
    QList<DataSource> out;
    for (int r = 0; r < rows.size(); ++r)
        out << DataSource{
            rows.integer(r, QStringLiteral("Code")), rows.text(r, QStringLiteral("DBName")),
            rows.text(r, QStringLiteral("RoleName")), rows.text(r, QStringLiteral("PassHash"))};
    return out;
}

// Reads the whole list and compares case-sensitively, ignoring blanks around the typed name only.
// Callers should go on with the returned name, which is the stored one.
std::optional<DataSource> DataSources::find(const QString& name) {
    for (const DataSource& s : list())
        if (s.name == name.trimmed())
            return s;
    return std::nullopt;
}

// An unreadable or missing file gives an empty string, not an error, and sessionParams passes that
// on as the password.
QString DataSources::rolePassword(const QString& role) const {
    QFile f(settings_.rolesFolder() + QLatin1Char('/') + role);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
}

db::ConnectParams DataSources::sessionParams(const DataSource& source,
                                             const QString& computer) const {
    // Starts from the managing connection's settings and replaces the login, so the session runs
    // with the source role's rights and not the managing role's.
    db::ConnectParams p = settings_.postgres;
    p.user = source.roleName;
    p.password = rolePassword(source.roleName);
    p.database = source.name;
    // Only what the server's conninfo takes safely; the desktops find each other by it.
    QString app;
    // Other characters are dropped, not replaced: "PC-01 (办公)" becomes "PC-01". The ASCII test is
    // needed because isLetterOrNumber also accepts Chinese characters.
    for (const QChar c : computer)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            app += c;
        else if (c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.'))
            app += c;
    // Stays below the 63 bytes at which a standard PostgreSQL build cuts application names; after
    // the filter one character is one byte.
    p.applicationName = app.left(60);
    return p;
}

void DataSources::create(const QString& typed, const QString& sourcePassword,
                         const QString& adminPasswordHash, const QString& archive) {
    const QString name = typed.trimmed();
    if (const QString problem = accountSetNameProblem(name); !problem.isEmpty())
        throw Error(problem);
    // MASTER is reserved in any letter case, while the register's own database names are compared
    // exactly.
    if (name.compare(QStringLiteral("MASTER"), Qt::CaseInsensitive) == 0 ||
        name == settings_.registerDatabase || name == db::registerDatabaseName())
        throw Error(kSourceExistsText);
    if (sourcePassword.trimmed().isEmpty())
        throw Error(QStringLiteral("【数据源密码】不能为空"));
    // Held across all attempts, so another creation in this process cannot slip in between a
    // failed try and its repeat.
    std::lock_guard lock(creationMutex);
    // PostgreSQL refuses catalogue changes that meet another session's change of the same
    // catalogue row ("tuple concurrently updated"); what was made is removed on the way out, so
    // the creation is simply made again.
    for (int attempt = 1;; ++attempt) {
        try {
            createOnce(name, sourcePassword, adminPasswordHash, archive);
            return;
        } catch (const Error& e) {
            // The first and second attempts may be repeated, the third passes its error on. Any
            // other message ends the creation at once.
            if (attempt >= 3 || !e.message().contains(QLatin1String("tuple concurrently updated")))
                throw;
        }
    }
}

void DataSources::createOnce(const QString& name, const QString& sourcePassword,
                             const QString& adminPasswordHash, const QString& archive) {
    // A leftover is cleared away and creation goes on as if the name were free; every state other
    // than these two is refused.
    switch (accountSetNameState(reg(), name)) {
        case NameState::Free:
            break;
        case NameState::Leftover:
            removeLeftover(reg(), name);
            break;
        default:
            throw Error(kSourceExistsText);
    }
    db::Connection& c = reg().connection();
    // The role name also names the secret's file: prefix "p_" and number 12 give role p_12 and
    // file p_12.
    const QString role = settings_.rolePrefix +
                         c.scalar(QStringLiteral("SELECT nextval('DataSourceRole')")).toString();
    const QString secret = randomSecret();
    const QString roleFile = settings_.rolesFolder() + QLatin1Char('/') + role;
    const QString hash = HashPassword(sourcePassword);
    // Set only after CREATE ROLE succeeds, so the cleanup never drops a role this call did not
    // make.
    bool roleMade = false;
    try {
        // Both are ours (a fixed prefix with a number, random hexadecimal): nothing typed.
        c.exec(QStringLiteral("CREATE ROLE ") + db::quoteIdentifier(role) +
               QStringLiteral(" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD '") + secret +
               QLatin1Char('\''));
        roleMade = true;
        // Unless it is a superuser, the managing role must be a member of the new role to create a
        // database owned by it.
        c.exec(QStringLiteral("GRANT ") + db::quoteIdentifier(role) + QStringLiteral(" TO ") +
               db::quoteIdentifier(settings_.postgres.user));
        QSaveFile f(roleFile);
        if (!f.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("无法保存数据源的登录信息"));
        // Access is narrowed to the owner before the secret is written.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(secret.toLatin1());
        // QSaveFile puts the file in place only on commit, which also reports earlier write
        // errors, so a half-written secret never appears under the role's name.
        if (!f.commit())
            throw Error(QStringLiteral("无法保存数据源的登录信息"));
        db::ConnectParams roleParams = settings_.postgres;
        roleParams.user = role;
        roleParams.password = secret;
        SourceRegister sourceReg(reg(), role, roleParams);
        QString error;
        if (!archive.isEmpty()) {
            if (attachArchive(sourceReg, name, archive, &error) != AttachResult::Ok)
                throw Error(error.isEmpty() ? kSourceExistsText : error);
        } else {
            QFile script(
                QDir(paths::scriptDir()).filePath(QStringLiteral("create-account-set.sql")));
            if (!script.open(QIODevice::ReadOnly))
                throw Error(QStringLiteral("找不到账套创建脚本：%1").arg(script.fileName()));
            if (!createAccountSet(sourceReg, name, QString::fromUtf8(script.readAll()),
                                  adminPasswordHash, &error))
                throw Error(error);
        }
        // The code is assigned when the account set is registered, so it can only be looked up
        // after one of the two branches above has succeeded.
        const qint64 code =
            c.scalar(QStringLiteral("SELECT Code FROM TolvoZt WHERE DBName = ?"), {name})
                .toLongLong();
        c.exec(QStringLiteral("INSERT INTO DataSource (Code, PassHash, RoleName) VALUES (?, ?, ?)"),
               {code, hash, role});
    } catch (...) {
        if (roleMade) {
            // The database goes first, because PostgreSQL will not drop a role that still owns
            // one. A name that is already registered is left alone.
            if (!reg().isRegistered(name) && reg().databaseExists(accountSetWorkName(name)))
                reg().dropDatabase(accountSetWorkName(name));
            c.tryExec(QStringLiteral("DROP ROLE IF EXISTS ") + db::quoteIdentifier(role));
        }
        QFile::remove(roleFile);
        throw;
    }
}

// Replaces only the hash of the typed password. The PostgreSQL role and its secret file stay as
// they are, so sessions already connected are not cut off.
void DataSources::changePassword(const QString& name, const QString& newPassword) {
    if (newPassword.trimmed().isEmpty())
        throw Error(QStringLiteral("【数据源密码】不能为空"));
    const auto source = find(name);
    if (!source)
        throw Error(QStringLiteral("数据源不存在"));
    reg().connection().exec(QStringLiteral("UPDATE DataSource SET PassHash = ? WHERE Code = ?"),
                            {HashPassword(newPassword), source->code});
}

void DataSources::remove(const QString& name, const std::function<bool(const QString&)>& inUse) {
    const auto source = find(name);
    if (!source)
        throw Error(QStringLiteral("数据源不存在"));
    // An empty function skips this check. The stored name is passed, not the typed one, which may
    // carry blanks.
    if (inUse && inUse(source->name))
        throw Error(QStringLiteral("还有电脑正在使用该数据源，不能删除"));
    db::Transaction t(reg().connection());
    reg().connection().exec(QStringLiteral("DELETE FROM DataSource WHERE Code = ?"),
                            {source->code});
    reg().remove(source->name);
    t.commit();
}

}  // namespace quillon::dataserver
