#include "shell/connectini.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <QUrl>

#include "platform/core/apppaths.h"
#include "platform/core/gbk.h"
#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "shell/appstate.h"
#include "shell/ui.h"

namespace quillon {

// ---- IniFile ---------------------------------------------------------------------------

namespace {

struct IniText {
    QString text;
    IniFile::Encoding encoding = IniFile::Encoding::Utf8;
    bool bom = false;
    bool undecodable = false;
};

const QByteArray& utf8Bom() {
    static const QByteArray bom("\xEF\xBB\xBF");
    return bom;
}

// Qt's converter of an encoding other than GBK.
QStringConverter::Encoding converterOf(IniFile::Encoding encoding) {
    switch (encoding) {
        case IniFile::Encoding::Utf16Le:
            return QStringConverter::Utf16LE;
        case IniFile::Encoding::Utf16Be:
            return QStringConverter::Utf16BE;
        case IniFile::Encoding::Utf8:
        case IniFile::Encoding::Gbk:
            break;
    }
    return QStringConverter::Utf8;
}

// The text of a file's bytes, and the encoding a reader takes them for.
IniText readIniBytes(QByteArray bytes) {
    IniText out;
    // Notepad's "Unicode" is UTF-16 after a byte-order mark.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        out.encoding =
            bytes.startsWith("\xFF\xFE") ? IniFile::Encoding::Utf16Le : IniFile::Encoding::Utf16Be;
        out.bom = true;
        // As below: the mark is off already, one more that follows it is text.
        QStringDecoder utf16(
            converterOf(out.encoding),
            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        out.text = utf16.decode(bytes.mid(2));
        out.undecodable =
            utf16.hasError() || bytes.size() % 2 != 0 || !text::isValidUtf16(out.text);
        return out;
    }
    out.bom = bytes.startsWith(utf8Bom());
    if (out.bom)
        bytes.remove(0, utf8Bom().size());
    // The mark was taken off above: a second one is text, as it was written.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    out.text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // Not UTF-8 after all: the mark's bytes belong to the text, so that a save keeps them.
        if (out.bom)
            bytes.prepend(utf8Bom());
        out.bom = false;
        out.encoding = IniFile::Encoding::Gbk;
        out.text = gbk::decode(bytes);
        // Bytes that are GBK neither would come back as "?".
        out.undecodable = gbk::encode(out.text) != bytes;
    }
    return out;
}

// The text in the given encoding; UTF-16 always starts with its mark.
QByteArray encodeIniText(const QString& text, IniFile::Encoding encoding, bool bom) {
    switch (encoding) {
        case IniFile::Encoding::Gbk:
            return gbk::encode(text);
        case IniFile::Encoding::Utf8:
            return bom ? utf8Bom() + text.toUtf8() : text.toUtf8();
        case IniFile::Encoding::Utf16Le:
        case IniFile::Encoding::Utf16Be:
            break;
    }
    return QStringEncoder(converterOf(encoding), QStringEncoder::Flag::WriteBom).encode(text);
}

// The bytes back as text in the encoding they were written in, whatever a reader would guess.
QString decodeIniText(const QByteArray& bytes, IniFile::Encoding encoding) {
    if (encoding == IniFile::Encoding::Gbk)
        return gbk::decode(bytes);
    return QStringDecoder(converterOf(encoding), QStringDecoder::Flag::Stateless).decode(bytes);
}

}  // namespace

IniFile::IniFile(const QString& path) : path_(path) {
    sections_.append(Section{});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that is there but cannot be read must not be replaced by one without its keys.
        unreadable_ = file.exists();
        return;
    }
    IniText read = readIniBytes(file.readAll());
    const QString text = std::move(read.text);
    encoding_ = read.encoding;
    bom_ = read.bom;
    undecodable_ = read.undecodable;
    crlf_ = text.contains(QLatin1String("\r\n"));
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    for (const QString& raw : text.split(lineEnd)) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections_.append(Section{line.mid(1, line.size() - 2).trimmed(), raw, {}});
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        const bool comment = line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'));
        if (eq > 0 && !comment) {
            const QString key = line.left(eq).trimmed();
            if (!key.isEmpty()) {
                sections_.last().lines.append(Line{key, line.mid(eq + 1).trimmed()});
                continue;
            }
        }
        if (!line.isEmpty())
            sections_.last().lines.append(Line{{}, raw});
    }
}

const IniFile::Section* IniFile::find(const QString& section) const {
    for (const Section& s : sections_)
        if (!s.name.isEmpty() && s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

IniFile::Section* IniFile::find(const QString& section) {
    return const_cast<Section*>(std::as_const(*this).find(section));
}

QString IniFile::value(const QString& section, const QString& key) const {
    if (const Section* s = find(section)) {
        for (const Line& l : s->lines)
            if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0)
                return l.text;
    }
    return {};
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    // A line break would end the line and start a forged one.
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    clean = clean.trimmed();
    Section* s = find(section);
    if (!s) {
        sections_.append(Section{section, QLatin1Char('[') + section + QLatin1Char(']'), {}});
        s = &sections_.last();
    }
    for (Line& l : s->lines) {
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            if (l.text == clean)
                return false;
            l.text = clean;
            return true;
        }
    }
    s->lines.append(Line{key, clean});
    return true;
}

bool IniFile::save() {
    if (unreadable_ || undecodable_)
        return false;
    QString text;
    for (const Section& s : sections_) {
        // A nameless header stays: without it, its keys would move into the section above.
        if (!s.header.isEmpty())
            text += s.header + QLatin1Char('\n');
        for (const Line& l : s.lines)
            text += (l.key.isEmpty() ? l.text : QString(l.key + QLatin1Char('=') + l.text)) +
                    QLatin1Char('\n');
    }
    if (crlf_)
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The file holds the database password (scrambled): owner only.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    // Blank lines are not kept: text that followed one may now come first and read back as a
    // byte-order mark. A line break stays before it.
    const auto written = [&]() {
        QByteArray bytes = encodeIniText(text, encoding_, bom_);
        if (!bom_ && (bytes.startsWith(utf8Bom()) || bytes.startsWith("\xFF\xFE") ||
                      bytes.startsWith("\xFE\xFF")))
            bytes.prepend(crlf_ ? "\r\n" : "\n");
        return bytes;
    };
    QByteArray bytes = written();
    // The bytes must read back as the text their own encoding carries: a GBK file whose only
    // bytes that were not UTF-8 are gone could read back as UTF-8, and every Chinese value would
    // change. Such a text is written as UTF-8 after a byte-order mark, which reads back as
    // written.
    const IniText back = readIniBytes(bytes);
    if (back.undecodable || back.text != decodeIniText(bytes, encoding_)) {
        encoding_ = Encoding::Utf8;
        bom_ = true;
        bytes = written();
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// ---- ScrambleText ----------------------------------------------------------------------

namespace {

int weight(qint64 i, qint64 length, int key) {
    const qint64 w = (i * (length + key)) % kScrambleModulus;
    return int(w < 0 ? w + kScrambleModulus : w);
}

// Adds (sign +1) or subtracts the weight of every position of the text, modulo 256.
void applyWeights(QByteArray& text, int key, int sign) {
    const qint64 m = text.size();
    for (qint64 i = 1; i <= m; ++i) {
        const int c = static_cast<unsigned char>(text[i - 1]);
        text[i - 1] = char((c + sign * weight(i, m, key) + 256) & 0xff);
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray scramble(const QByteArray& input, int key, int rounds) {
    const qint64 n = input.size();
    QByteArray text;
    text.reserve(input.size() * 2 + 9 * rounds);
    static const char digits[] = "0123456789ABCDEF";
    for (qint64 i = 1; i <= n; ++i) {
        const int v = (static_cast<unsigned char>(input[i - 1]) - weight(i, n, key) + 256) & 0xff;
        text.append(digits[v >> 4]).append(digits[v & 15]);
    }
    for (int r = 0; r < rounds; ++r) {
        for (int k = 8; k >= 0; --k) {
            const int p = kScrambleFillerPositions[k];
            if (text.size() <= p)
                continue;
            const int c = static_cast<unsigned char>(text[p - 1]);
            text.insert(p, char((c - kScrambleFillerAmounts[k] + 256) & 0xff));
        }
    }
    applyWeights(text, key, +1);
    return text;
}

QByteArray unscramble(const QByteArray& input, int key, int rounds) {
    QByteArray text = input;
    applyWeights(text, key, -1);
    for (int r = 0; r < rounds; ++r) {
        // The filler of position p_k ends up at p_k + k (k from 1): the ones below it shift it.
        for (int k = 8; k >= 0; --k) {
            const int at = kScrambleFillerPositions[k] + k + 1;
            if (text.size() >= at)
                text.remove(at - 1, 1);
        }
    }
    const qint64 n = text.size() / 2;
    QByteArray out;
    out.reserve(n);
    for (qint64 i = 1; i <= n; ++i) {
        const int hi = hexValue(text[2 * i - 2]);
        const int lo = hexValue(text[2 * i - 1]);
        if (hi < 0 || lo < 0)
            continue;
        out.append(char(((hi << 4 | lo) + weight(i, n, key)) & 0xff));
    }
    return out;
}

}  // namespace

QByteArray ScrambleText(const QByteArray& text, const QString& mode, int key, int rounds) {
    if (mode == kScrambleMode)
        return scramble(text, key, rounds);
    if (mode == kUnscrambleMode)
        return unscramble(text, key, rounds);
    return {};
}

QString scramblePassword(const QString& password) {
    return QString::fromLatin1(
        ScrambleText(gbk::encode(password), kScrambleMode, kScrambleKey, kScrambleRounds));
}

QString unscramblePassword(const QString& stored) {
    return gbk::decode(
        ScrambleText(stored.toLatin1(), kUnscrambleMode, kScrambleKey, kScrambleRounds));
}

// ---- Connect.ini -----------------------------------------------------------------------

namespace {
const QString& zizSection() {
    static const QString s = QString::fromLatin1(kConnectSection);
    return s;
}
}  // namespace

void LoadConnectIni() {
    IniFile ini(paths::connectIniPath());
    const QString& ziz = zizSection();
    auto read = [&](const char* key) { return ini.value(ziz, QString::fromLatin1(key)); };

    bool changed = ini.setValue(ziz, QStringLiteral("Procedure"),
                                QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    ConnectionValues& conn = state().Conn;
    conn.DbServerName = read("ServerName");
    state().CurrentDBName = read("DataSources");
    conn.DbUserName = read("UserName");
    conn.DbPassword = unscramblePassword(read("PassWord"));
    conn.DbServerPort = read("Port");
    conn.LocalDbFileName = read("AccessDataBase");
    conn.LocalDbPassword = conn.LocalDbFileName.left(9);
    conn.AppTitle = read("Title");
    conn.CollectorDbPath = read("PDAddress");
    conn.DynamicIpUrl = read("DynamicIP");
    const int lockSeconds = read("LockTimeout").toInt();
    conn.LockTimeoutMs = lockSeconds > 0 ? qMin(lockSeconds, 3600) * 1000 : 15000;
    // The firm that runs the system, kept beside the other installation settings.
    state().CompanyName = read("CompanyName");

    // The caption stays empty on this first start; the title shows from the next one.
    if (conn.AppTitle.trimmed().isEmpty())
        changed = ini.setValue(ziz, QStringLiteral("Title"), QStringLiteral("Quillon")) || changed;
    if (ini.undecodable())
        ui().messageBox(
            QStringLiteral("文件【%1】含有无法识别的文字，程序不改写它").arg(ini.path()));
    else if (changed && !ini.save())
        qWarning("Connect.ini could not be written: %s", qPrintable(ini.path()));

    ApplyProgramFormats();
}

bool SaveConnectIni(const QMap<QString, QString>& keys) {
    IniFile ini(paths::connectIniPath());
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const bool password = it.key().compare(QLatin1String("PassWord"), Qt::CaseInsensitive) == 0;
        ini.setValue(zizSection(), it.key(), password ? scramblePassword(it.value()) : it.value());
    }
    return ini.save();
}

QString longDateText(const QDate& date) {
    static const char* const days[] = {"星期一", "星期二", "星期三", "星期四",
                                       "星期五", "星期六", "星期天"};
    if (!date.isValid())
        return {};
    return date.toString(kDateFormat) + QLatin1Char(' ') +
           QString::fromUtf8(days[date.dayOfWeek() - 1]);
}

void ApplyProgramFormats() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

// ---- Dynamic server address --------------------------------------------------------------

QString HttpGetText(const QString& url, int timeoutMs) {
    static constexpr qint64 kLimit = 64 * 1024;
    return QString::fromUtf8(HttpGetBytes(url, kLimit, timeoutMs).value_or(QByteArray()));
}

QString acceptedServerAddress(const QString& fetched) {
    const QString text = fetched.trimmed();
    return db::parseHostPort(text, nullptr, nullptr) ? text : QString();
}

bool ApplyDynamicServerAddress() {
    ConnectionValues& conn = state().Conn;
    conn.DynamicIpError.clear();
    const QString url = conn.DynamicIpUrl.trimmed();
    if (url.isEmpty())
        return true;
    const QString address = acceptedServerAddress(HttpGetText(url));
    if (address.isEmpty()) {
        // The page's address without any user name or password it may carry.
        const QString shown = QUrl(url).toDisplayString(QUrl::RemoveUserInfo);
        conn.DynamicIpError =
            QStringLiteral("无法从动态地址%1取得数据库服务器的地址，请检查网络和动态地址设置")
                .arg(shown);
        return false;
    }
    conn.DbServerName = address;
    return true;
}

}  // namespace quillon
