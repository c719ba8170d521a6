#include "support/accountsetfixture.h"

#include <QFile>
#include <QHash>
#include <stdexcept>

#include "platform/db/layoutfile.h"
#include "platform/db/sqlscript.h"
#include "shell/password.h"

namespace quillon::test {

QString creationScript() {
    static const QString script = [] {
        QFile f(sourceDir() + QStringLiteral("/data/create-account-set.sql"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("data/create-account-set.sql cannot be read");
        return QString::fromUtf8(f.readAll());
    }();
    return script;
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

AccountSetFixture::~AccountSetFixture() {
    clearProcessState();
}

db::Connection& AccountSetFixture::conn() {
    return dm().db();
}

}  // namespace quillon::test
