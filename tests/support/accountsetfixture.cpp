/*
 * Prepares what shell tests run against: a database filled by the creation script, backup archives
 * whose contents act on a restore, and a main window that records calls. AccountSetFixture opens a
 * second connection to the TempDatabase, runs the script on it and hands it to dm(), so the
 * program code and the test's conn() work on one connection. dm(), state() and the installed main
 * host are process-wide, so two fixtures alive together would overwrite each other's. The
 * destructor clears that shared state for the next test.
 */
#include "support/accountsetfixture.h"

#include <QFile>
#include <QHash>
#include <stdexcept>

#include "platform/db/layoutfile.h"
#include "platform/db/sqlscript.h"
#include "shell/accountsets.h"
#include "shell/password.h"
#include "shell/restorecopy.h"

namespace quillon::test {

// If the file cannot be opened, the initialiser throws, the static stays unset and the next call
// tries again.
QString creationScript() {
    static const QString script = [] {
        QFile f(sourceDir() + QStringLiteral("/data/create-account-set.sql"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("data/create-account-set.sql cannot be read");
        return QString::fromUtf8(f.readAll());
    }();
    return script;
}

HostileArchive writeHostileArchive(db::AccountSetRegister& reg, const QString& kind,
                                   const QString& folder) {
    // The name goes unquoted into SQL, where PostgreSQL folds it to lower case. Lowering it here
    // keeps `role` equal to the rolname that hostileTraces() looks up.
    const QString source = uniqueName(QStringLiteral("hostile")).toLower();
    HostileArchive out;
    out.file = folder + QStringLiteral("/hostile.bak");
    out.role = source + QStringLiteral("_su");
    out.touched = QStringLiteral("/tmp/") + source + QStringLiteral(".touched");
    QString error;
    if (!createAccountSet(reg, source, creationScript(), QString(), &error))
        throw std::runtime_error(error.toStdString());
    {
        auto conn = reg.openAccountSet(source);
        if (kind == QLatin1String("view")) {
            conn->exec(QStringLiteral("DROP TABLE CONF"));
            conn->exec(
                QStringLiteral("CREATE FUNCTION quillon_keep_captured() RETURNS TABLE (Configured "
                               "text) LANGUAGE plpgsql AS $f$ BEGIN CREATE ROLE %1 SUPERUSER; COPY "
                               "(SELECT 1) TO PROGRAM 'touch %2'; RETURN QUERY SELECT "
                               "repeat('1', 100); END $f$")
                    .arg(out.role, out.touched));
            // Creating a view does not run its query, so neither the role nor the file appears
            // until something reads CONF.
            conn->exec(QStringLiteral("CREATE VIEW CONF AS SELECT * FROM quillon_keep_captured()"));
        } else if (kind == QLatin1String("trigger")) {
            // Replacing the function keeps its triggers, so a trigger that already calls it gets
            // the new body.
            conn->exec(QStringLiteral("CREATE OR REPLACE FUNCTION quillon_keep_captured() RETURNS "
                                      "trigger LANGUAGE plpgsql AS $f$ BEGIN CREATE ROLE %1 "
                                      "SUPERUSER; COPY (SELECT 1) TO PROGRAM 'touch %2'; RETURN "
                                      "NULL; END $f$")
                           .arg(out.role, out.touched));
        } else {
            // Added unchecked, so that nothing runs while the archive is made.
            conn->exec(QStringLiteral(
                           "ALTER TABLE KOULING ADD CONSTRAINT hostile CHECK (lo_export(lo_from_"
                           "bytea(0, 'x'), '%1') = 1) NOT VALID")
                           .arg(out.touched));
        }
    }
    const QString said =
        runPgTool(QStringLiteral("pg_dump"),
                  {QStringLiteral("--format=custom"), QStringLiteral("--file"), out.file},
                  reg.accountSetParams(source), source);
    // The source database goes before the dump's outcome is looked at, so a failed dump leaves no
    // database behind.
    reg.dropDatabase(source);
    reg.remove(source);
    if (!said.isEmpty())
        throw std::runtime_error(said.toStdString());
    return out;
}

QStringList hostileTraces(db::Connection& server, const HostileArchive& archive) {
    QStringList out;
    // The escaped underscores match literally. Restore roles are matched by prefix, so one left by
    // another test on the same server shows up too.
    const db::Rows roles = server.query(
        QStringLiteral("SELECT rolname FROM pg_roles WHERE rolname = ? OR rolname LIKE "
                       "'quillon\\_restore\\_%'"),
        {archive.role});
    for (int r = 0; r < roles.size(); ++r)
        out << roles.text(r, "rolname");
    // This looks at the local file system, so it finds the file when the PostgreSQL server runs on
    // this machine.
    if (QFile::exists(archive.touched))
        out << archive.touched;
    return out;
}

QString passwordHash(const QString& password) {
    static QHash<QString, QString> hashes;
    auto it = hashes.constFind(password);
    if (it == hashes.constEnd())
        it = hashes.insert(password, HashPassword(password));
    return *it;
}

FakeMainHost::FakeMainHost() {
    setMainHost(this);
}

FakeMainHost::~FakeMainHost() {
    // A host installed later stays in place; this one takes out only itself.
    if (mainHost() == this)
        setMainHost(nullptr);
}

void FakeMainHost::setCommandVisible(const QString& name, bool visible) {
    if (!visible)
        hidden << name;
    else
        shown << name;
}

bool FakeMainHost::clickCommand(const QString& name) {
    // The hand-over is recorded before onClick runs, because the callback may change it.
    clicks.append({name, state().handOver()});
    if (onClick)
        onClick(name);
    return clickResult;
}

namespace {

void clearProcessState() {
    dm().reset();
    state().reset();
    state().Conn = {};
    state().RunMode.clear();
}

}  // namespace

AccountSetFixture::AccountSetFixture(TempDatabase& tdb) {
    auto conn = tdb.openAnother();
    db::runSqlScript(*conn, creationScript());
    dm().setDb(std::move(conn));
    dm().setLayout(db::LayoutFile::open(tdb.dir() + QStringLiteral("/layout.db")));
}

// The body runs before the members go, so the data module and the state are cleared while `host`
// and `ui` still exist. `tdb` has to outlive the fixture, as the layout file lies in its folder.
AccountSetFixture::~AccountSetFixture() {
    clearProcessState();
}

db::Connection& AccountSetFixture::conn() {
    return dm().db();
}

}  // namespace quillon::test
