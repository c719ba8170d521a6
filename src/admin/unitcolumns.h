#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace quillon {

namespace db {
class Connection;
}
struct LogAuthor;

// The number of configurable partner-unit columns, DW0 … DW9.
inline constexpr int kUnitColumnCount = 10;

// One partner-unit column as the configuration window shows it.
struct UnitColumnRow {
    QString field;    // "DW<n>"
    QString caption;  // from the caption cache
    int length = 0;   // declared length now
    bool unique = false;
    bool pinyin = false;
};

// One row as the user left it.
struct UnitColumnEdit {
    QString caption;
    QString lengthText;
    bool unique = false;
    bool pinyin = false;
};

struct UnitColumnResult {
    bool ok = false;
    QString message;  // the refusal; empty when ok
};

// The captions, lengths, unique column and pinyin source of Btype.DW0 … DW9 (the LPZ row
// 'DWXX', the catalogue and every record's initials).
class UnitColumnConfig {
public:
    explicit UnitColumnConfig(db::Connection& conn) : conn_(conn) {}

    // The ten rows: lengths from the catalogue, captions and ticks from the caption cache.
    QList<UnitColumnRow> load(const QHash<int, QString>& cache);

    // The typed lengths as numbers (in *lengths) and the trimmed captions, or the refusal of
    // the first bad length or caption.
    static std::optional<QString> checkInput(const QList<UnitColumnEdit>& edits,
                                             QList<int>* lengths);
    // True when a length goes below the one loaded (the user is asked before saving).
    static bool shortens(const QList<UnitColumnRow>& loaded, const QList<int>& lengths);

    // Checks the stored values against the new lengths and a newly chosen unique column, then
    // writes captions, Configured, lengths and every record's initials with a log row, all in
    // one transaction under the partner-unit lock. A refusal or a database error (thrown)
    // changes nothing.
    UnitColumnResult save(const QList<UnitColumnEdit>& edits, const LogAuthor& author);

private:
    std::optional<QString> longerValue(int column, int length, const QString& caption,
                                       int nameColumn);
    std::optional<QString> notUnique(int column, const QString& caption, int nameColumn);

    db::Connection& conn_;
};

// Configured with its first two characters read as digits (a missing or other character as
// the seeded '1') and then replaced by the given digits (-1: kept).
QString configuredWith(const QString& configured, int uniqueColumn, int pinyinColumn);

}  // namespace quillon
