#pragma once

#include <QDate>
#include <QStringList>
#include <optional>

#include "platform/db/connection.h"
#include "shell/flags.h"
#include "shell/routines.h"

namespace quillon {

// The holidays as the holiday window shows them.
struct HolidaySettings {
    bool skipHolidays = false;  // flag 51
    // The four weekday lists: the character after "星期" (日, 一 … 六), empty for none.
    QStringList weekdays;
    // The date cells in list order, as typed ("yyyy-M-d"); blank cells are left out on save.
    QStringList dates;
};

// The weekday lists' items after their empty first one.
QStringList weekdayItems();  // "星期日" … "星期六"

// A holiday cell as a date: "yyyy-M-d" with optional leading zeros in month and day, a real
// calendar day. nullopt for anything else.
std::optional<QDate> parseHolidayDate(const QString& text);

// What a save did: done, or the cell (index into dates) that is no date with its message.
struct HolidaySave {
    bool done = false;
    int badCell = -1;
    QString message;
    FlagWrite write;  // the flag written, for the desktop's copy after success
};

// HideWeek, HideDate and flag 51. Database errors throw db::DbError.
class Holidays {
public:
    Holidays(db::Connection& conn, LogAuthor author) : conn_(conn), author_(std::move(author)) {}

    // The stored holidays; `flags` gives position 51.
    HolidaySettings read(const QString& flags);
    // Checks every cell first; then, in one transaction, flag 51 (only that position), the
    // weekdays, the dates and the log row. A database error rolls everything back and throws.
    HolidaySave save(const HolidaySettings& settings);

private:
    db::Connection& conn_;
    LogAuthor author_;
};

}  // namespace quillon
