/*
 * Loads and stores the holiday settings, which live in two tables and one position of the flags
 * string. read() turns them into the fixed shape the window needs, and save() replaces them as a
 * whole. save() parses all dates through parseHolidayDate before it opens its transaction, so a
 * bad cell leaves the database untouched.
 */
#include "admin/holidays.h"

#include <QRegularExpression>

namespace quillon {

QStringList weekdayItems() {
    QStringList out;
    // Every day character is a single QChar, so the loop yields one item each, Sunday first.
    for (const QChar day : QString::fromUtf8("日一二三四五六"))
        out << QStringLiteral("星期") + day;
    return out;
}

std::optional<QDate> parseHolidayDate(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks only the shape: 30 February matches it and is turned away here.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

HolidaySettings Holidays::read(const QString& flags) {
    HolidaySettings s;
    // Flag positions count from 1, hence the - 1. A string too short to hold the flag means off;
    // any character but 0 means on.
    s.skipHolidays = flags.size() >= flagpos::SkipHolidays &&
                     flags.at(flagpos::SkipHolidays - 1) != QLatin1Char('0');
    const db::Rows weeks = conn_.query(QStringLiteral("SELECT Week FROM HideWeek"));
    for (int r = 0; r < weeks.size() && r < 4; ++r)
        s.weekdays << weeks.text(r, QStringLiteral("Week")).trimmed();
    // Callers can rely on four entries: further rows are ignored above, and missing ones are
    // filled with empty strings here.
    while (s.weekdays.size() < 4)
        s.weekdays << QString();
    const db::Rows dates = conn_.query(QStringLiteral("SELECT RiQi FROM HideDate ORDER BY RiQi"));
    for (int r = 0; r < dates.size(); ++r)
        s.dates << dates.date(r, QStringLiteral("RiQi")).toString(QStringLiteral("yyyy-MM-dd"));
    return s;
}

HolidaySave Holidays::save(const HolidaySettings& settings) {
    HolidaySave result;
    QList<QDate> dates;
    for (int i = 0; i < settings.dates.size(); ++i) {
        const QString cell = settings.dates[i].trimmed();
        if (cell.isEmpty())
            continue;
        const auto d = parseHolidayDate(cell);
        if (!d) {
            // The index counts blank cells too, so it points at the cell as the window lists it.
            result.badCell = i;
            result.message = QStringLiteral("【") + cell +
                             QStringLiteral("】不是有效日期，日期格式应为【####-##-##】");
            return result;
        }
        dates << *d;
    }
    db::Transaction tx(conn_);
    result.write = StoreFlagPositions(
        conn_,
        {{flagpos::SkipHolidays, settings.skipHolidays ? QLatin1Char('1') : QLatin1Char('0')}});
    // The old rows are replaced, not merged; inside the transaction a failed insert brings them
    // back.
    conn_.exec(QStringLiteral("DELETE FROM HideWeek"));
    for (const QString& day : settings.weekdays)
        if (!day.trimmed().isEmpty())
            conn_.exec(QStringLiteral("INSERT INTO HideWeek (Week) VALUES (?)"), {day.trimmed()});
    conn_.exec(QStringLiteral("DELETE FROM HideDate"));
    for (const QDate& d : dates)
        conn_.exec(QStringLiteral("INSERT INTO HideDate (RiQi) VALUES (?)"), {d});
    WriteOperationLog(conn_, author_, QStringLiteral("系统管理"), QStringLiteral("节假配置"),
                      QStringLiteral("是否启用:") +
                          (settings.skipHolidays ? QStringLiteral("-1") : QStringLiteral("0")));
    tx.commit();
    // Set only after the commit, so done never stands for a save that was rolled back.
    result.done = true;
    return result;
}

}  // namespace quillon
