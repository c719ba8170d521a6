// The SQL script splitter: no statement is empty or only comments, and the statements joined
// again with separators split into the same statements.
#include "fuzzsupport.h"
#include "platform/db/sqlscript.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString script = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QStringList statements = db::splitSqlScript(script);
    for (const QString& s : statements) {
        FUZZ_CHECK(!s.isEmpty() && s == s.trimmed());
        FUZZ_CHECK(!s.startsWith(QLatin1String("--")) || s.contains(QLatin1Char('\n')));
    }
    // A line break first: a statement may end in a line comment.
    FUZZ_CHECK(db::splitSqlScript(statements.join(QStringLiteral("\n;\n"))) == statements);
    return 0;
}
