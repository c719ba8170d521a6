#pragma once

#include <optional>

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include "platform/net/http.h"

namespace quillon {

// A small INI file: "[section]" lines and "key=value" lines. Section and key names compare
// without regard to case; values are trimmed. Lines of any other form are kept as they are; a
// missing file reads as a file without keys. A file made on the original system is GBK, one
// typed on Linux UTF-8, one saved by Notepad as "Unicode" UTF-16: a file with a UTF-16 BOM is
// read as UTF-16, bytes that are valid UTF-8 (after an optional BOM) as UTF-8, anything else as
// GBK, and the file is written back in the encoding found (BOM and CR LF line ends kept); a
// new file is UTF-8. A file that no encoding reads without loss is never written.
class IniFile {
public:
    enum class Encoding { Utf8, Gbk, Utf16Le, Utf16Be };

    explicit IniFile(const QString& path);

    const QString& path() const { return path_; }
    Encoding encoding() const { return encoding_; }
    // True when the file holds bytes its encoding cannot read; save() refuses to write it.
    bool undecodable() const { return undecodable_; }
    // The value, or the empty text when the section or key is missing.
    QString value(const QString& section, const QString& key) const;
    // Sets a value (adding the section and key when missing); true when it changed.
    bool setValue(const QString& section, const QString& key, const QString& value);
    // Writes the file atomically with mode 0600; false when it could not be written, or when
    // the file exists but could not be read.
    bool save();

private:
    struct Line {
        QString key;   // empty: a line kept verbatim in `text`
        QString text;  // the value, or the verbatim line
    };
    struct Section {
        QString name;    // empty: lines before the first section, or a nameless header
        QString header;  // the header line as read, written back as it was; empty: none
        QList<Line> lines;
    };
    Section* find(const QString& section);
    const Section* find(const QString& section) const;

    QString path_;
    QList<Section> sections_;
    bool unreadable_ = false;
    bool undecodable_ = false;
    Encoding encoding_ = Encoding::Utf8;
    bool bom_ = false;
    bool crlf_ = false;
};

inline constexpr const char* kConnectSection = "ZIZ";

// The scrambler of stored passwords, shared by the main program, its settings window and the
// settings tool. w(i, L) = i × (L + key) mod kScrambleModulus weights position i of a text of
// length L; the nine fillers sit after kScrambleFillerPositions.
//
// Every scrambled character stays printable ASCII between '\'' (39) and 'w' (119): a hex digit
// is 48-70, a filler is a hex digit minus at most 9 (no filler is ever inserted after another
// filler, because no position p_k + k, where a filler of the first round ends up, is itself a
// filler position), and the final weight adds at most kScrambleModulus − 1 = 49. So a
// scrambled value has no blank, control character or line break that could spoil its INI line.
inline constexpr int kScrambleKey = 37;
inline constexpr int kScrambleModulus = 50;
inline constexpr int kScrambleRounds = 2;
inline constexpr int kScrambleFillerPositions[9] = {2, 5, 9, 14, 20, 27, 35, 44, 54};
inline constexpr int kScrambleFillerAmounts[9] = {7, 3, 9, 1, 6, 4, 8, 2, 5};
inline const QString kScrambleMode = QStringLiteral("加密");
inline const QString kUnscrambleMode = QStringLiteral("解密");

// Mode "加密" scrambles, "解密" unscrambles; any other mode gives the empty text.
QByteArray ScrambleText(const QByteArray& text, const QString& mode, int key, int rounds);
// A password as Connect.ini stores it (GBK bytes scrambled with the shared key), and back.
QString scramblePassword(const QString& password);
QString unscramblePassword(const QString& stored);

// Reads Connect.ini of the program folder into state().Conn, state().CurrentDBName and
// state().CompanyName (key CompanyName), writes
// Procedure (and Title "Quillon" when it is blank), and sets the program's formats.
void LoadConnectIni();
// Writes keys of section ZIZ (PassWord given in clear and stored scrambled); false when the
// file could not be written.
bool SaveConnectIni(const QMap<QString, QString>& keys);

// The program formats every date itself; it never changes the formats of the desktop.
inline const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString kTimeFormat = QStringLiteral("HH:mm:ss");
// "yyyy-MM-dd" and the weekday ("星期一" … "星期六", "星期天").
QString longDateText(const QDate& date);
// Chinese names of weekdays, morning and afternoon for QLocale users of this process only.
void ApplyProgramFormats();

// The body of an HTTP(S) GET as text; empty on any failure, on a time-out or when the body is
// larger than 64 KiB.
QString HttpGetText(const QString& url, int timeoutMs = 10000);
// The fetched text when it is a host or host:port, else the empty text.
QString acceptedServerAddress(const QString& fetched);
// With DynamicIpUrl set, DbServerName becomes the address that page names. When the page gives
// none, DbServerName stays as it was and DynamicIpError says why (CreateDataModule then fails
// with it, rather than falling back to the embedded database); false in that case.
bool ApplyDynamicServerAddress();

}  // namespace quillon
