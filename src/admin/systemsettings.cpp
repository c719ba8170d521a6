/*
 * Translates between the flag string, whose positions count from one, and the members the
 * configuration window edits, and saves the result. Reading is lenient: a missing or unexpected
 * character turns a switch off and a choice to 0. Writing clamps the numbers so that they fit
 * their positions. The save stores those positions and logs the resulting string in the same
 * transaction. A new setting has to be added to both fromFlags and changes, or it would be lost in
 * one direction.
 */
#include "admin/systemsettings.h"

namespace quillon {

namespace {

bool on(const QString& flags, int position) {
    return flags.size() >= position && flags.at(position - 1) == QLatin1Char('1');
}

int digit(const QString& flags, int position, int max) {
    // digitValue() gives -1 for a character that is no digit, and the range test turns that into 0
    // too. With max 3, '2' gives 2, while '7' and 'x' give 0.
    const int d = flags.size() >= position ? flags.at(position - 1).digitValue() : 0;
    return d >= 0 && d <= max ? d : 0;
}

QChar bit(bool b) {
    return b ? QLatin1Char('1') : QLatin1Char('0');
}

}  // namespace

SystemSettings SystemSettings::fromFlags(const QString& flags) {
    SystemSettings s;
    // mid() past the end of a short string gives an empty text, not an error.
    s.autoBackupDays = flags.mid(flagpos::AutoBackupDays - 1, 1);
    s.marginTweak = flags.mid(flagpos::MarginTweak - 1, 2);
    s.chainedEntry = on(flags, flagpos::ChainedEntry);
    s.offlineDevice = digit(flags, flagpos::OfflineDevice, 3);
    s.keepCaptureDate = on(flags, flagpos::CaptureDateMode);
    s.ticketOrder = digit(flags, flagpos::TicketOrder, 1);
    s.styleFirst = on(flags, flagpos::StyleFirst);
    const QChar lay = flags.size() >= flagpos::LayNumbering ? flags.at(flagpos::LayNumbering - 1)
                                                            : QLatin1Char('0');
    s.layNumbering = lay == QLatin1Char('1') ? 1 : lay == QLatin1Char('2') ? 2 : 0;
    s.pricePerDozen = on(flags, flagpos::PriceUnit);
    s.orderNeedsDetail = on(flags, flagpos::OrderNeedsDetail);
    s.showOrderLays = on(flags, flagpos::ShowOrderLays);
    s.listCutSheet = on(flags, flagpos::CutSheetStyle);
    s.multiPrice = on(flags, flagpos::MultiPrice);
    s.continueNumbering = on(flags, flagpos::QuickCutNumbering);
    return s;
}

FlagChanges SystemSettings::changes() const {
    const QString days = autoBackupDays.trimmed();
    // toInt() gives 0 for text that is no number. "7" is stored as "07" and "150" as "99", so the
    // value fills exactly its two positions.
    const int margin = std::clamp(marginTweak.trimmed().toInt(), 0, 99);
    return {
        {flagpos::AutoBackupDays, days.isEmpty() ? QLatin1Char('0') : days.at(0)},
        {flagpos::MarginTweak, QStringLiteral("%1").arg(margin, 2, 10, QLatin1Char('0'))},
        {flagpos::ChainedEntry, bit(chainedEntry)},
        {flagpos::OfflineDevice, QChar(u'0' + std::clamp(offlineDevice, 0, 3))},
        {flagpos::CaptureDateMode, bit(keepCaptureDate)},
        {flagpos::TicketOrder, QChar(u'0' + std::clamp(ticketOrder, 0, 1))},
        {flagpos::StyleFirst, bit(styleFirst)},
        {flagpos::LayNumbering, QChar(u'0' + std::clamp(layNumbering, 0, 2))},
        {flagpos::PriceUnit, bit(pricePerDozen)},
        {flagpos::OrderNeedsDetail, bit(orderNeedsDetail)},
        {flagpos::ShowOrderLays, bit(showOrderLays)},
        {flagpos::CutSheetStyle, bit(listCutSheet)},
        {flagpos::MultiPrice, bit(multiPrice)},
        {flagpos::QuickCutNumbering, bit(continueNumbering)},
    };
}

FlagWrite SaveSystemSettings(db::Connection& conn, const LogAuthor& author,
                             const SystemSettings& settings) {
    db::Transaction tx(conn);
    FlagWrite write = StoreFlagPositions(conn, settings.changes());
    // Has to follow the store, because the row logs the string that came back from it.
    WriteOperationLog(conn, author, QStringLiteral("系统管理"), QStringLiteral("系统配置"),
                      write.stored.mid(0, 40), write.stored.mid(40, 40), write.stored.mid(80));
    tx.commit();
    return write;
}

}  // namespace quillon
