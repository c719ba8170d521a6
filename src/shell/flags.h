#pragma once

#include <QChar>
#include <QString>

namespace quillon {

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

// Reads CONF.Configured of the open account set into state().ConfiguredFlags. A string shorter
// than 100 characters is padded with '0' and written back at once. No CONF row: shows
// "系统配置数据有问题" and returns false; the caller ends the program. A database error
// reaches the caller as DbError.
bool LoadConfiguredFlags();
// Writes the whole of state().ConfiguredFlags into CONF.Configured (one update).
void StoreConfiguredFlags();

// The settings, read from state().ConfiguredFlags. Digits that are not digits read as 0.
int AutoBackupDays();         // 0: no automatic backup; 1-9 days
QString MarginTweakDigits();  // "00" … "99"; the layout offset is the number minus 50
bool ChainedEntry();          // the next entry window opens after a save
int OldAutoBackupDays();
QChar OfflineDevice();    // '0' none, '1' phone, '2' OBM-747, '3' NSL-PT853
QChar CaptureDateMode();  // '0' the working date, '1' the date chosen last
QChar TicketOrder();      // '0' by bundle, '1' by process
bool StyleFirst();        // lists show styles first, then their orders
QChar LayNumbering();     // '0' per month, '1' per year, '2' by hand
QChar PriceUnit();        // '0' per piece, '1' per dozen
bool OrderNeedsDetail();
bool BlockUnnamedProcess();
QString SchemaTag();      // "DF" ("20" from older databases)
QString SchemaVersion();  // yyyymmdd
QString BannerDate();     // yyyymmdd
bool SkipHolidays();
bool ShowOrderLays();
QChar CutSheetStyle();  // '0' matrix sheet, '1' list sheet
bool MultiPrice();
bool QuickCutNumbering();  // true: a new cutting sheet continues the bundle numbering
bool CutDateCheck();

}  // namespace quillon
