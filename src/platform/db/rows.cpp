/*
 * Holds a query result in memory and converts its cells to typed values. The constructor builds an
 * index of case-folded column names; the typed reads go through value(row, name), which resolves
 * the name there and throws when it is unknown. Since SQLite and PostgreSQL hand back the same
 * data in different forms, numbers, dates and times are accepted as native values or as text. Text
 * that does not fit the type asked for ends in badValue(), while NULL gives the empty value.
 */
#include "platform/db/rows.h"

#include "platform/db/dberror.h"

namespace quillon::db {

Rows::Rows(QStringList columns, QList<QVariantList> data)
    : columns_(std::move(columns)), data_(std::move(data)) {
    index_.reserve(columns_.size());
    for (int i = 0; i < columns_.size(); ++i) {
        const QString key = columns_.at(i).toCaseFolded();
        // The first of several equal names wins: with columns Code, Name, CODE the key "code"
        // stays at 0, and the third column is reachable by index alone.
        if (!index_.contains(key))
            index_.insert(key, i);
    }
}

int Rows::indexOf(const QString& name) const {
    return index_.value(name.toCaseFolded(), -1);
}

int Rows::column(const QString& name) const {
    const int c = indexOf(name);
    if (c < 0)
        throw DbError(QStringLiteral("查询结果中没有列 %1（有: %2）")
                          .arg(name, columns_.join(QStringLiteral(", "))));
    return c;
}

QVariant Rows::value(int r, int c) const {
    // Here c is checked from below only; its upper end is compared with the row's own length
    // further down.
    if (r < 0 || r >= data_.size() || c < 0)
        return {};
    const QVariantList& values = data_.at(r);
    return c < values.size() ? values.at(c) : QVariant();
}

void Rows::badValue(const QString& name, const QVariant& v, const char* what) const {
    // The value is cut to 60 characters so that a long text does not swamp the message.
    throw DbError(QStringLiteral("列 %1 的值不是%2: %3")
                      .arg(name, QString::fromUtf8(what), v.toString().left(60)));
}

QString Rows::text(int r, const QString& name) const {
    // Dates read as text the way SQLite keeps them and SQL writes them, whatever the engine.
    const QVariant v = value(r, name);
    switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::QDateTime:
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case QMetaType::QTime:
            return v.toTime().toString(QStringLiteral("HH:mm:ss"));
        default:
            return v.toString();
    }
}

namespace {

bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

}  // namespace

qint64 Rows::integer(int r, const QString& name) const {
    const QVariant v = value(r, name);
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    // A NUMERIC read exactly comes back as text such as "12.0000".
    const Decimal d = Decimal::parse(v.toString().trimmed(), &ok);
    // Units count in steps of 1/kFactor, so a remainder means a fractional part: "12.0000" gives
    // 12, while "12.5" throws instead of being cut to 12.
    if (!ok || d.units() % Decimal::kFactor != 0)
        badValue(name, v, "整数");
    return d.truncated();
}

Decimal Rows::decimal(int r, const QString& name) const {
    const QVariant v = value(r, name);
    // Text is parsed here just to refuse what is not a number; the result itself comes from
    // fromVariant(). NULL and blank text skip the check.
    if (isText(v) && !v.toString().trimmed().isEmpty()) {
        bool ok = false;
        Decimal::parse(v.toString().trimmed(), &ok);
        if (!ok)
            badValue(name, v, "数值");
    }
    return Decimal::fromVariant(v);
}

namespace {

// "yyyy-MM-dd" followed by nothing, or by " " / "T" and a time.
QDate dateFromText(const QString& s) {
    // The length test comes first, so at(10) is read only when an eleventh character exists;
    // "2024-05-01x" is refused.
    if (s.size() < 10 ||
        (s.size() > 10 && s.at(10) != QLatin1Char(' ') && s.at(10) != QLatin1Char('T')))
        return {};
    // The ISO parser reads exactly yyyy-MM-dd, and far faster than a format string.
    return QDate::fromString(QStringView(s).left(10), Qt::ISODate);
}

// Splits off the fraction by hand, since it may have one to nine digits, then reads the rest with
// seconds or without. Other trailing text, such as a zone "+08", gives an invalid time.
QTime timeFromText(QString s) {
    int ms = 0;
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString fraction = s.mid(dot + 1);
        if (fraction.isEmpty() || fraction.size() > 9)
            return {};
        for (const QChar c : fraction)
            if (!c.isDigit())
                return {};
        // Padding makes at least three digits, and those past the third are dropped: ".5" becomes
        // "500", 500 ms, and ".123456" gives 123 ms.
        ms = QString(fraction + QStringLiteral("00")).left(3).toInt();
        s.truncate(dot);
    }
    QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(s, QStringLiteral("HH:mm"));
    return t.isValid() ? t.addMSecs(ms) : QTime();
}

}  // namespace

QDate Rows::date(int r, const QString& name) const {
    const QVariant v = value(r, name);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    // Blank text counts as no date, as NULL does, and is not an error.
    if (s.isEmpty())
        return {};
    const QDate d = dateFromText(s);
    if (!d.isValid())
        badValue(name, v, "日期");
    return d;
}

QDateTime Rows::dateTime(int r, const QString& name) const {
    const QVariant v = value(r, name);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    const QDate d = dateFromText(s);
    // Ten characters are a bare date, read as midnight. Otherwise the time starts at 11, behind
    // the separator: "2024-05-01T08:30" leaves "08:30". Text shorter than ten fails both parts and
    // throws below.
    const QTime t = s.size() == 10 ? QTime(0, 0) : timeFromText(s.mid(11));
    if (!d.isValid() || !t.isValid())
        badValue(name, v, "日期时间");
    return QDateTime(d, t);
}

}  // namespace quillon::db
