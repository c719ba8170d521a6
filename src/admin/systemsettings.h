#pragma once

#include <QChar>
#include <QString>

#include "platform/db/connection.h"
#include "shell/flags.h"
#include "shell/routines.h"

namespace quillon {

// The settings the configuration window edits, one member per control.
struct SystemSettings {
    QString autoBackupDays;  // ZDBFTS: one digit, empty reads as "0"
    QString marginTweak;     // BJWT: 0-99, empty reads as "00"
    bool chainedEntry = false;
    int offlineDevice = 0;  // 0-3
    bool keepCaptureDate = false;
    int ticketOrder = 0;  // 0-1
    bool styleFirst = false;
    int layNumbering = 0;  // 0 per month, 1 per year, 2 by hand
    bool pricePerDozen = false;
    bool orderNeedsDetail = false;
    bool showOrderLays = false;
    bool listCutSheet = false;
    bool multiPrice = false;
    bool continueNumbering = false;  // QuickCutNumbering

    // The controls as the window opens them from a flag string.
    static SystemSettings fromFlags(const QString& flags);
    // The positions the window owns with their characters, and nothing else.
    FlagChanges changes() const;
};

// Saves the settings: under the flag lock only the owned positions, and the log row with the
// whole stored string (1-40, 41-80, 81 to the end), in one transaction. The caller gives a
// desktop's copy the positions after this returns (FlagWrite::applyTo). A database error throws
// db::DbError and nothing is written.
FlagWrite SaveSystemSettings(db::Connection& conn, const LogAuthor& author,
                             const SystemSettings& settings);

}  // namespace quillon
