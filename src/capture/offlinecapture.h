#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "capture/capturecore.h"
#include "domain/operationlog.h"

namespace quillon {

namespace db {
class Connection;
}

// Where tickets scanned away from the desk come from; each words its warning lines its own way.
enum class OfflineVariant {
    Phone,   // a phone's scan files
    Obm747,  // the collector whose scans arrive as a database file
    Nsl853,  // the collector that exchanges fixed-width text files
};

// The ledger's name of a variant's source ("phone", "obm747", "nsl853").
QString offlineSourceKind(OfflineVariant variant);

// One scanned line as its source gives it.
struct OfflineLine {
    QString worker;           // employee number
    QString code;             // ticket code as scanned
    QString date;             // work date as scanned
    QString process;          // typed on the collector; may be empty
    QString quantity;         // typed on the collector; may be empty
    bool unreadable = false;  // too short to hold what the source puts in a line
};

// The ledger row a line claims: the line is captured or refused once, whoever reads it again.
struct LedgerLine {
    QString key;  // 64 hex digits
    QString fileName;
    int lineNo = 0;
};

struct OfflineResult {
    enum Kind {
        Captured,
        Refused,          // warnings say why; the ledger keeps the refusal
        AlreadyImported,  // the ledger has the line: nothing done
        SaveFailed,       // rolled back with its ledger row: the next run tries again
    };
    Kind kind = Refused;
    QStringList warnings;  // lines of the run's warning file
    CapturedRow row;       // Captured
};

// What every line of one run shares.
struct OfflineSettings {
    QString user;  // the operator
    QDate today;   // the desk's clock, for production cycles
    bool blockUnnamed = false;
    LogAuthor author;
};

// Captures scanned lines one by one through the capture core: per line one transaction that
// first claims the line's ledger key, then stores (or refuses) the ticket; the core's own
// transaction nests in it, with its order lock and checks under the lock. Opens no window.
class OfflineCapture {
public:
    OfflineCapture(db::Connection& conn, OfflineVariant variant, OfflineSettings settings);

    OfflineResult capture(const OfflineLine& line, const LedgerLine& ledger);

    // The employee's name, or nullopt when no employee has the number. Read once per number
    // for the run: a run takes minutes, the employee table changes over days.
    std::optional<QString> employeeName(const QString& number);

private:
    OfflineResult decide(const OfflineLine& line, const QString& shownCode);
    OfflineResult fromOutcome(const CaptureOutcome& o, const QString& code);
    QString line(const QString& code, CaptureOutcome::Reason reason, const QStringList& numbers,
                 const QString& message) const;
    QStringList earlierLines(const QString& code, const QList<EarlierCapture>& earlier) const;
    CaptureRequest request(const OfflineLine& line, const QString& name, const QDate& day) const;

    db::Connection& conn_;
    OfflineVariant variant_;
    OfflineSettings settings_;
    QString quantityTyped_;  // the OBM-747 quantity line's typed quantity, for its limit line
    QHash<QString, std::optional<QString>> employees_;
};

// A text line's ledger key: SHA-256 (hex) of the source kind, the previous line's key and the
// line's bytes. A file read again, or grown at its end, gives the same keys to its old lines.
QString textLineKey(const QString& kind, const QString& previousKey, const QByteArray& lineBytes);
// A table row's key: its values and how many equal rows came before it.
QString rowKey(const QString& kind, const QStringList& values, int equalBefore);

// A line of a text source, split off with its number (from 1) and key.
struct SourceLine {
    int lineNo = 0;
    QByteArray bytes;  // without the line end
    QString key;
};
QList<SourceLine> splitSourceLines(const QString& kind, const QByteArray& bytes);
// Text of a scan file: UTF-8 when its bytes are valid UTF-8, else the Chinese code page.
QString decodeScanText(const QByteArray& bytes);

// A phone's scan line: the work date at characters 23-32, from character 34 the employee, a
// comma and the code. Header lines ("[data]") and blank lines give nullopt.
std::optional<OfflineLine> parsePhoneLine(const QString& text);
// A line of the collector's Data.TXT: code 1-20, employee 21-30, process 31-34, quantity
// 35-38, date 39-48, each trimmed. A blank line gives nullopt.
std::optional<OfflineLine> parseCollectorLine(const QString& text);

// One row of the database collector's scan table.
struct ScanRow {
    QString barcode;   // fewer than 12 characters: an employee number
    QString batch;     // process typed, or empty
    QString amount;    // quantity typed
    QString received;  // date and time of the scan (its date is the work date)
};

// The scan table as the database collector's file holds it (read by a child process).
class ScanRowSource {
public:
    virtual ~ScanRowSource() = default;
    virtual QList<ScanRow> rows() = 0;
};

// What a database collector's run did: its warning lines and counts.
struct BatchCounts {
    int captured = 0, refused = 0, already = 0;
    bool saveFailed = false;  // a line was not saved: it stays for the next run

    void add(const OfflineResult& result);
    void add(const BatchCounts& other);
};

// Runs the database collector's rows: employee rows set the current worker (an unknown one
// clears it: later tickets are refused, not credited to the one before), ticket rows are
// captured for it. `stop` is asked before every row.
BatchCounts RunScanRows(OfflineCapture& capture, const QList<ScanRow>& rows, QStringList& warnings,
                        const std::function<bool(int done, int total)>& goOn = {});

}  // namespace quillon
