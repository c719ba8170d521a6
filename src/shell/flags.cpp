/*
 * Keeps the installation's settings as one string, each at a fixed position counted from 1, in
 * CONF.Configured with a copy in state().ConfiguredFlags. Loading fills the copy. A change of some
 * positions goes through the connection form of StoreFlagPositions, which patches a freshly read
 * string under a lock, and reaches the copy only after the commit. The named readers at the end
 * take a flag string and pass a flagpos constant to at, digitAt, on or text, which turn positions
 * into Qt's indexes from 0.
 */
#include "shell/flags.h"

#include "platform/db/connection.h"
#include "shell/appstate.h"
#include "shell/datamodule.h"
#include "shell/ui.h"

namespace quillon {

bool LoadConfiguredFlags() {
    db::Connection& c = dm().db();
    const db::Rows rows = c.query(QStringLiteral("SELECT Configured FROM CONF"));
    if (rows.isEmpty()) {
        ShowPrompt(PromptKind::Asterisk, QStringLiteral("系统配置数据有问题"));
        return false;
    }
    const QString stored = rows.text(0, QStringLiteral("Configured"));
    // A string of 100 or more is taken as it stands, with no lock and no write; a shorter one goes
    // through the locked path below.
    if (stored.size() >= kConfiguredFlagsLength) {
        state().ConfiguredFlags = stored;
        return true;
    }
    // Padded under the lock, so that a desktop writing a position meanwhile is not undone.
    state().ConfiguredFlags = StoreFlagPositions(c, {}).stored;
    return true;
}

// Replaces the stored string outright, without the lock or a fresh read, which is why single
// positions go through StoreFlagPositions.
void StoreConfiguredFlags() {
    dm().db().exec(QStringLiteral("UPDATE CONF SET Configured = ?"), {state().ConfiguredFlags});
}

void ApplyFlagPositions(QString& flags, const FlagChanges& changes) {
    if (flags.size() < kConfiguredFlagsLength)
        flags = flags.leftJustified(kConfiguredFlagsLength, QLatin1Char('0'));
    for (const FlagChange& change : changes) {
        // The assert stops a debug build; where asserts are compiled out the change is skipped,
        // since position 0 would become index -1.
        Q_ASSERT_X(change.position >= 1, "ApplyFlagPositions", "positions count from 1");
        if (change.position < 1)
            continue;
        // The last position written: eight characters from position 34 end at 33 + 8 = 41. The
        // string is grown to that length first, because replace has nothing to act on past the
        // end.
        const int end = change.position - 1 + int(change.text.size());
        if (flags.size() < end)
            flags = flags.leftJustified(end, QLatin1Char('0'));
        // Takes out as many characters as it puts in, so the settings behind keep their positions.
        flags.replace(change.position - 1, change.text.size(), change.text);
    }
}

FlagWrite StoreFlagPositions(db::Connection& conn, const FlagChanges& changes) {
    // Has to be asked before tx exists; afterwards the connection is in a transaction either way.
    const bool own = !conn.inTransaction();
    db::Transaction tx(conn);
    // The lock comes before the read: the UPDATE writes the whole string, so it must start from
    // one that nobody else is changing.
    conn.lockKey(kConfLockKey);
    const db::Rows rows = conn.query(QStringLiteral("SELECT Configured FROM CONF"));
    if (rows.isEmpty())
        throw db::DbError(QStringLiteral("系统配置数据有问题"));
    QString stored = rows.text(0, QStringLiteral("Configured"));
    ApplyFlagPositions(stored, changes);
    conn.exec(QStringLiteral("UPDATE CONF SET Configured = ?"), {stored});
    tx.commit();
    return FlagWrite{changes, stored, own};
}

void StoreFlagPositions(const FlagChanges& changes) {
    db::Connection& c = dm().db();
    // A write inside an open transaction could still be rolled back, leaving
    // state().ConfiguredFlags ahead of the database.
    if (c.inTransaction())
        throw db::DbError(QStringLiteral("配置只能在事务之外保存"));
    StoreFlagPositions(c, changes).applyTo(state().ConfiguredFlags);
}

const QString& currentFlags() {
    return state().ConfiguredFlags;
}

namespace {
QChar at(const QString& flags, int pos) {
    return pos >= 1 && pos <= flags.size() ? flags.at(pos - 1) : QLatin1Char('0');
}
int digitAt(const QString& flags, int pos) {
    const QChar c = at(flags, pos);
    return c.isDigit() ? c.digitValue() : 0;
}
bool on(const QString& flags, int pos) {
    // Only '1' counts as on; a '2' reads as off.
    return at(flags, pos) == QLatin1Char('1');
}
QString text(const QString& flags, int pos, int len) {
    // Does not fill up like at(): from a string of 30 characters, SchemaVersion gets the five at
    // 26 to 30.
    return flags.mid(pos - 1, len);
}
}  // namespace

int AutoBackupDays(const QString& flags) {
    return digitAt(flags, flagpos::AutoBackupDays);
}
QString MarginTweakDigits(const QString& flags) {
    return text(flags, flagpos::MarginTweak, 2);
}
bool ChainedEntry(const QString& flags) {
    return on(flags, flagpos::ChainedEntry);
}
int OldAutoBackupDays(const QString& flags) {
    return digitAt(flags, flagpos::OldAutoBackupDays);
}
QChar OfflineDevice(const QString& flags) {
    return at(flags, flagpos::OfflineDevice);
}
QChar CaptureDateMode(const QString& flags) {
    return at(flags, flagpos::CaptureDateMode);
}
QChar TicketOrder(const QString& flags) {
    return at(flags, flagpos::TicketOrder);
}
bool StyleFirst(const QString& flags) {
    return on(flags, flagpos::StyleFirst);
}
QChar LayNumbering(const QString& flags) {
    return at(flags, flagpos::LayNumbering);
}
QChar PriceUnit(const QString& flags) {
    return at(flags, flagpos::PriceUnit);
}
bool OrderNeedsDetail(const QString& flags) {
    return on(flags, flagpos::OrderNeedsDetail);
}
bool BlockUnnamedProcess(const QString& flags) {
    return on(flags, flagpos::BlockUnnamedProcess);
}
QString SchemaTag(const QString& flags) {
    return text(flags, flagpos::SchemaTag, 2);
}
QString SchemaVersion(const QString& flags) {
    return text(flags, flagpos::SchemaVersion, 8);
}
QString BannerDate(const QString& flags) {
    return text(flags, flagpos::BannerDate, 8);
}
bool SkipHolidays(const QString& flags) {
    return on(flags, flagpos::SkipHolidays);
}
bool ShowOrderLays(const QString& flags) {
    return on(flags, flagpos::ShowOrderLays);
}
QChar CutSheetStyle(const QString& flags) {
    return at(flags, flagpos::CutSheetStyle);
}
bool MultiPrice(const QString& flags) {
    return on(flags, flagpos::MultiPrice);
}
bool QuickCutNumbering(const QString& flags) {
    return on(flags, flagpos::QuickCutNumbering);
}
bool CutDateCheck(const QString& flags) {
    return on(flags, flagpos::CutDateCheck);
}

}  // namespace quillon
