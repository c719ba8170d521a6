// Host, settings and name parsers: a host and port that parse are written and parsed back the
// same; the page values of a setting string survive rewriting it; an order head, an account-set
// name and a layout-file name never lead out of their place.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "fuzzsupport.h"
#include "platform/core/gbk.h"
#include "platform/db/connection.h"
#include "platform/db/layoutfile.h"
#include "platform/db/register.h"
#include "platform/db/tablenames.h"
#include "platform/report/model.h"
#include "shell/connectini.h"

using namespace quillon;

namespace {

void hostPort(const QString& text) {
    QString host;
    int port = -1;
    const bool ok = db::parseHostPort(text, &host, &port);
    FUZZ_CHECK(acceptedServerAddress(text) == (ok ? text.trimmed() : QString()));
    if (!ok)
        return;
    FUZZ_CHECK(!host.isEmpty() && (port == -1 || (port >= 1 && port <= 65535)));
    // An address in brackets stays in brackets.
    const bool bracketed = text.trimmed().startsWith(QLatin1Char('['));
    const QString again = (bracketed ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
                          (port == -1 ? QString() : QLatin1Char(':') + QString::number(port));
    QString host2;
    int port2 = -1;
    FUZZ_CHECK(db::parseHostPort(again, &host2, &port2));
    FUZZ_CHECK(host2 == host && port2 == port);
    db::parsePostgresKeywords(text);
}

void settings(const QString& text) {
    using namespace report;
    const PageValues v = parseSettings(text);
    FUZZ_CHECK(v.fixedRows >= 0 && v.fixedRows <= 999 && v.dataRowHeight >= 0 &&
               v.dataRowHeight <= 999);
    const QString written = withPageValues(text, v);
    FUZZ_CHECK(written.size() == 8);
    FUZZ_CHECK(parseSettings(written) == v);
    FUZZ_CHECK(isBuiltInSettings(written) == isBuiltInSettings(text));
}

void names(const QString& text) {
    // The whole text, a final line break included (a plain "$" would let one through).
    static const QRegularExpression head(
        QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{3,7}")));
    const bool valid = db::isValidOrderHead(text);
    FUZZ_CHECK(valid == head.match(text).hasMatch());
    try {
        FUZZ_CHECK(db::bundleTable(text) == QLatin1Char('C') + text);
        FUZZ_CHECK(valid);
    } catch (const db::DbError&) {
        FUZZ_CHECK(!valid);
    }

    const QDir base(fuzz::scratchDir());
    if (db::isSafeAccountSetName(text)) {
        FUZZ_CHECK(gbk::byteLength(text) <= 40);
        FUZZ_CHECK(QFileInfo(base.absoluteFilePath(text)).absolutePath() == base.absolutePath());
    }
    const QString layout = db::LayoutFile::pathIn(base.path(), text);
    FUZZ_CHECK(QFileInfo(layout).absolutePath() == base.absolutePath());
    FUZZ_CHECK(!QFileInfo(layout).fileName().startsWith(QLatin1Char('.')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    hostPort(text);
    settings(text);
    names(text);
    return 0;
}
