// A backup archive's listing (what `pg_restore --list` prints of a file from outside) and the
// expressions of a restored copy: what a restore takes is only lines of the listing, of the
// kinds of an account set's tables, and taking it twice changes nothing; an expression passes
// only when every call in it is to the sequence, clock or case functions.
#include <QRegularExpression>

#include "fuzzsupport.h"
#include "shell/restorecopy.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const QString kept = restorableEntries(text);
    FUZZ_CHECK(restorableEntries(kept) == kept);
    FUZZ_CHECK(onlyAccountSetKinds(kept) || kept.isEmpty() || !onlyAccountSetKinds(text) ||
               onlyAccountSetKinds(kept));
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines << line.trimmed();
    static const QRegularExpression kinds(QStringLiteral(
        "^\\d+;\\s+\\d+\\s+\\d+\\s+(TABLE DATA|TABLE|INDEX|FK CONSTRAINT|CONSTRAINT|SEQUENCE "
        "SET|SEQUENCE OWNED BY|SEQUENCE|DEFAULT) public "));
    for (const QString& line : kept.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        FUZZ_CHECK(lines.contains(line));
        FUZZ_CHECK(kinds.match(line).hasMatch());
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')));
    }

    if (harmlessExpression(text)) {
        static const QRegularExpression call(
            QStringLiteral("([A-Za-z_][A-Za-z_0-9$]*|\"[^\"]*\")\\s*\\("));
        for (auto it = call.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1).toLower();
            FUZZ_CHECK(name == u"nextval" || name == u"now" || name == u"lower" || name == u"any" ||
                       name == u"in" || name == u"check");
        }
    }
    return 0;
}
