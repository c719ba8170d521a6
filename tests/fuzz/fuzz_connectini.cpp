// Connect.ini: a file no encoding reads is never rewritten; writing any other back keeps every
// value it had, a file we wrote writes back to the same bytes, and a value set is read back as
// set (one line, trimmed) with all others kept.
#include <QFile>
#include <QStringList>
#include <utility>

#include "fuzzsupport.h"
#include "platform/core/gbk.h"
#include "shell/connectini.h"

using namespace quillon;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The section and key names the text mentions, as a reader of the file would guess them.
std::pair<QStringList, QStringList> namesIn(const QString& text) {
    QStringList sections{QString::fromLatin1(kConnectSection)}, keys{QStringLiteral("ServerName")};
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            sections << line.mid(1, line.size() - 2).trimmed();
        else if (line.indexOf(QLatin1Char('=')) > 0)
            keys << line.left(line.indexOf(QLatin1Char('='))).trimmed();
    }
    sections.removeDuplicates();
    keys.removeDuplicates();
    return {sections.mid(0, 16), keys.mid(0, 16)};
}

using Values = QList<QByteArray>;
Values valuesOf(const IniFile& ini, const QStringList& sections, const QStringList& keys) {
    Values out;
    for (const QString& s : sections)
        for (const QString& k : keys)
            out << gbk::encode(ini.value(s, k));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytesOf(data, size);
    // The bytes as they come: UTF-8, GBK, BOMs, UTF-16 and bytes no encoding reads.
    const QString path = fuzz::writeScratch(QStringLiteral("Connect.ini"), input);
    {
        IniFile raw(path);
        if (raw.undecodable()) {
            // Never rewritten: the file stays as it was.
            raw.setValue(QString::fromLatin1(kConnectSection), QStringLiteral("Port"),
                         QStringLiteral("1"));
            FUZZ_CHECK(!raw.save());
            FUZZ_CHECK(readAll(path) == input);
            return 0;
        }
    }
    const QString text = gbk::decode(input);
    const auto [sections, keys] = namesIn(text);

    IniFile ini(path);
    const Values before = valuesOf(ini, sections, keys);
    FUZZ_CHECK(ini.save());
    const QByteArray first = readAll(path);
    FUZZ_CHECK(valuesOf(IniFile(path), sections, keys) == before);
    FUZZ_CHECK(IniFile(path).save());
    FUZZ_CHECK(readAll(path) == first);

    // The input's last line is also a value to set.
    const QString value = text.section(QLatin1Char('\n'), -1).left(40);
    IniFile edit(path);
    const QString section = QString::fromLatin1(kConnectSection);
    edit.setValue(section, QStringLiteral("ServerName"), value);
    FUZZ_CHECK(edit.save());
    const IniFile after(path);
    QString expected = value;
    expected.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    FUZZ_CHECK(gbk::encode(after.value(section, QStringLiteral("serverNAME"))) ==
               gbk::encode(expected.trimmed()));
    const Values now = valuesOf(after, sections, keys);
    for (int s = 0; s < sections.size(); ++s) {
        for (int k = 0; k < keys.size(); ++k) {
            const bool edited =
                sections[s].compare(section, Qt::CaseInsensitive) == 0 &&
                keys[k].compare(QLatin1String("ServerName"), Qt::CaseInsensitive) == 0;
            FUZZ_CHECK(edited || now[s * keys.size() + k] == before[s * keys.size() + k]);
        }
    }
    return 0;
}
