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
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines << line.trimmed();
    static const QRegularExpression kinds(QStringLiteral(
        "^(\\d+);\\s+\\d+\\s+\\d+\\s+(TABLE DATA|TABLE|INDEX|FK CONSTRAINT|CONSTRAINT|SEQUENCE "
        "SET|SEQUENCE OWNED BY|SEQUENCE|DEFAULT) public "));
    QStringList ids;
    for (const QString& line : kept.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        FUZZ_CHECK(lines.contains(line));
        const QRegularExpressionMatch m = kinds.match(line);
        FUZZ_CHECK(m.hasMatch());
        // pg_restore -L reads only the id: each stands for one entry of the listing.
        FUZZ_CHECK(!ids.contains(m.captured(1)));
        ids << m.captured(1);
    }
    for (const QString& id : ids)
        FUZZ_CHECK(lines.filter(QRegularExpression(QStringLiteral("^") + id + QStringLiteral(";")))
                       .size() == 1);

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
