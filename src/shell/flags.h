#pragma once

#include <QChar>
#include <QList>
#include <QString>

namespace quillon {

namespace db {
class Connection;
}

// Positions (from 1) of the settings in ConfiguredFlags, for the windows that write them.
namespace flagpos {
inline constexpr int AutoBackupDays = 1;
inline constexpr int MarginTweak = 2;  // two digits, 2-3
inline constexpr int ChainedEntry = 11;
inline constexpr int OldAutoBackupDays = 12;
inline constexpr int OfflineDevice = 13;
inline constexpr int CaptureDateMode = 14;
inline constexpr int TicketOrder = 15;
inline constexpr int StyleFirst = 16;
inline constexpr int LayNumbering = 17;
inline constexpr int PriceUnit = 18;
inline constexpr int OrderNeedsDetail = 19;
inline constexpr int BlockUnnamedProcess = 20;
inline constexpr int SchemaTag = 24;      // two characters, 24-25
inline constexpr int SchemaVersion = 26;  // eight digits, 26-33
inline constexpr int BannerDate = 34;     // eight digits, 34-41
inline constexpr int SkipHolidays = 51;
inline constexpr int ShowOrderLays = 52;
inline constexpr int CutSheetStyle = 53;
inline constexpr int MultiPrice = 54;
inline constexpr int QuickCutNumbering = 55;
inline constexpr int CutDateCheck = 56;
}  // namespace flagpos

inline constexpr int kConfiguredFlagsLength = 100;
// The lock key under which CONF.Configured is read and written, so that two desktops changing
// different positions never undo each other.
inline constexpr qint64 kConfLockKey = 0x434f4e46;  // "CONF"

// Reads CONF.Configured of the open account set into state().ConfiguredFlags. A string shorter
// than 100 characters is padded with '0' and written back at once. No CONF row: shows
// "系统配置数据有问题" and returns false; the caller ends the program. A database error
// reaches the caller as DbError.
bool LoadConfiguredFlags();
// Writes the whole of state().ConfiguredFlags into CONF.Configured (one update). Only for a
// window that edits every setting at once; a change of some positions uses StoreFlagPositions.
void StoreConfiguredFlags();

// One setting to write: its text from `position` (from 1) on; one character for most
// settings, several for the multi-digit ones (flagpos::BannerDate takes eight).
struct FlagChange {
    FlagChange(int position, QChar value) : position(position), text(value) {}
    FlagChange(int position, QString text) : position(position), text(std::move(text)) {}
    int position;
    QString text;
};
using FlagChanges = QList<FlagChange>;

// Sets the positions in `flags`, padding it to 100 (and further where a change reaches beyond)
// with '0'. Positions below 1 are left out.
void ApplyFlagPositions(QString& flags, const FlagChanges& changes);

// What StoreFlagPositions wrote.
struct [[nodiscard]] FlagWrite {
    FlagChanges changes;
    QString stored;          // the whole string as the UPDATE wrote it
    bool committed = false;  // true: the call committed a transaction of its own
    // Gives a desktop's copy the written positions (and only those). Call it once the write is
    // committed: at once when `committed`, else after the caller's own commit.
    void applyTo(QString& flags) const { ApplyFlagPositions(flags, changes); }
};

// Writes only the given positions into CONF.Configured: under conn.lockKey(kConfLockKey) it
// reads the stored string afresh, pads it to 100 with '0', sets the positions and writes it
// with one UPDATE. Runs inside the caller's transaction (as a savepoint) or, when none is
// open, in one of its own that it commits. No desktop's copy is touched. No changes: only the
// padding is written. No CONF row, or a database error: DbError, and nothing is written.
FlagWrite StoreFlagPositions(db::Connection& conn, const FlagChanges& changes);
// For windows, over the data module's connection outside any transaction: writes, commits and
// then gives state().ConfiguredFlags the positions. Inside an open transaction it throws
// DbError before writing: that caller uses the connection form and applies after its commit.
void StoreFlagPositions(const FlagChanges& changes);

// This desktop's flag string, state().ConfiguredFlags.
const QString& currentFlags();

// The settings, read from a flag string (a window passes context.state().ConfiguredFlags; a
// logic class the string it was given); without one, from this desktop's. Digits that are not
// digits read as 0; a position beyond the end reads as '0'.
int AutoBackupDays(const QString& flags = currentFlags());  // 0: no automatic backup; 1-9 days
// "00" … "99"; the layout offset is the number minus 50
QString MarginTweakDigits(const QString& flags = currentFlags());
// the next entry window opens after a save
bool ChainedEntry(const QString& flags = currentFlags());
int OldAutoBackupDays(const QString& flags = currentFlags());
// '0' none, '1' phone, '2' OBM-747, '3' NSL-PT853
QChar OfflineDevice(const QString& flags = currentFlags());
// '0' the working date, '1' the date chosen last
QChar CaptureDateMode(const QString& flags = currentFlags());
QChar TicketOrder(const QString& flags = currentFlags());  // '0' by bundle, '1' by process
// lists show styles first, then their orders
bool StyleFirst(const QString& flags = currentFlags());
// '0' per month, '1' per year, '2' by hand
QChar LayNumbering(const QString& flags = currentFlags());
QChar PriceUnit(const QString& flags = currentFlags());  // '0' per piece, '1' per dozen
bool OrderNeedsDetail(const QString& flags = currentFlags());
bool BlockUnnamedProcess(const QString& flags = currentFlags());
// "DF" ("20" from older databases)
QString SchemaTag(const QString& flags = currentFlags());
QString SchemaVersion(const QString& flags = currentFlags());  // yyyymmdd
QString BannerDate(const QString& flags = currentFlags());     // yyyymmdd
bool SkipHolidays(const QString& flags = currentFlags());
bool ShowOrderLays(const QString& flags = currentFlags());
// '0' matrix sheet, '1' list sheet
QChar CutSheetStyle(const QString& flags = currentFlags());
bool MultiPrice(const QString& flags = currentFlags());
// true: a new cutting sheet continues the bundle numbering
bool QuickCutNumbering(const QString& flags = currentFlags());
bool CutDateCheck(const QString& flags = currentFlags());

}  // namespace quillon
