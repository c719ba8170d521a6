/*
 * Chooses the engines a test runs on and makes a fresh database for each run. The choice comes
 * from the environment: QUILLON_TEST_PG adds PostgreSQL, and CI=true without it adds the value
 * "missing". EngineRows stores a case's values and its destructor writes one row per engine; the
 * engine name then reaches TempDatabase, which opens a matching database or throws on "missing".
 */
#include "support/dbfixture.h"

#include "support/remoteserverfixture.h"

#include <QRandomGenerator>
#include <QTest>

namespace quillon::test {

QStringList engines() {
    QStringList list{QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        list << QStringLiteral("postgres");
    return list;
}

void addEngineColumn() {
    QTest::addColumn<QString>("engine");
}

namespace {
// The engines rows are written for; "missing" for a PostgreSQL that CI requires but lacks.
QStringList engineRowValues() {
    QStringList values = engines();
    if (qEnvironmentVariable("CI") == QLatin1String("true") &&
        qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        values << QStringLiteral("missing");
    return values;
}
}  // namespace

void addEngineRows(const QString& caseName) {
    // The object holds no values and is destroyed on return, which is what writes the rows.
    EngineRows rows(caseName);
}

EngineRows::~EngineRows() {
    const QString prefix = caseName_.isEmpty() ? QString() : caseName_ + QStringLiteral(" @ ");
    for (const QString& e : engineRowValues()) {
        // A PostgreSQL that CI requires but lacks still gets its row, which then fails.
        const QString label = e == QLatin1String("missing") ? QStringLiteral("postgres") : e;
        QTestData& row = QTest::newRow(qPrintable(prefix + label));
        // The stored values are replayed for each row in the order they were streamed, with the
        // engine last, so the columns must be declared in that order.
        for (const auto& v : values_)
            v(row);
        row << e;
    }
}

db::ConnectParams postgresServer() {
    return db::parsePostgresKeywords(qEnvironmentVariable("QUILLON_TEST_PG"));
}

// The process id keeps parallel test programs apart and the random number, 0 to 999999999,
// separates calls within one: "qt" may become "qt_4711_52038".
QString uniqueName(const QString& prefix) {
    return prefix + QStringLiteral("_%1_%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(QRandomGenerator::global()->generate() % 1000000000u);
}

QString sourceDir() {
    const QString env = qEnvironmentVariable("QUILLON_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(QUILLON_SOURCE_DIR_DEFAULT) : env;
}

TempDatabase::TempDatabase(const QString& engine) {
    if (engine == QLatin1String("missing"))
        throw std::runtime_error("CI=true but QUILLON_TEST_PG is not set");
    if (engine == QLatin1String("postgres")) {
        db::ConnectParams server = postgresServer();
        const QString name = uniqueName(QStringLiteral("qt")).toLower();
        // This runs on the server's own database, and the temporary connection closes with the
        // statement. The name is unquoted, hence the lower case above.
        openConnection(server)->exec(QStringLiteral("CREATE DATABASE ") + name);
        params_ = server;
        params_.database = name;
    } else if (engine == QLatin1String("remote")) {
        // The fixture owns this database and removes it. params_.engine is Remote here, so the
        // destructor's DROP DATABASE is passed over.
        server_ = std::make_unique<RemoteServerFixture>();
        if (!server_->ok())
            throw std::runtime_error(server_->error().toStdString());
        // The source comes as a made account set: emptied, as the other engines' databases.
        auto owner = server_->direct();
        owner->exec(QStringLiteral("DROP SCHEMA public CASCADE"));
        owner->exec(QStringLiteral("CREATE SCHEMA public"));
        params_ = server_->params();
    } else {
        // Any other engine name lands here too. The file lies in dir_ and goes with that folder.
        params_.engine = db::Engine::Sqlite;
        params_.file = dir_.filePath(QStringLiteral("test.db"));
        params_.create = true;
    }
    conn_ = db::openConnection(params_);
}

// Without PostgreSQL and outside CI no row is written, so a test whose other rows do not cover it
// simply lacks the remote case.
void addRemoteRow() {
    if (!qEnvironmentVariableIsEmpty("QUILLON_TEST_PG"))
        QTest::newRow("remote") << QStringLiteral("remote");
    else if (qEnvironmentVariable("CI") == QLatin1String("true"))
        QTest::newRow("remote") << QStringLiteral("missing");
}

TempDatabase::~TempDatabase() {
    conn_.reset();
    if (params_.engine == db::Engine::Postgres) {
        try {
            // A database cannot be dropped from a connection to itself, so this goes through the
            // server's own. FORCE ends connections still open from openAnother(). Exceptions stop
            // here because one leaving a destructor would end the program.
            db::openConnection(postgresServer())
                ->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + params_.database +
                       QStringLiteral(" WITH (FORCE)"));
        } catch (...) {
        }
    }
}

}  // namespace quillon::test
