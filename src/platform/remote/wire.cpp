/*
 * Turns CBOR messages into frames and back, and database values into CBOR cells and back. A frame
 * is a four-byte big-endian length, a flag byte and the payload, and the length counts flag and
 * payload. Received bytes go through FrameReader::next(), then inflatePayload() when the flag is
 * 1, then decodeMessage(), which checks the structure before a caller sees the message. Results
 * leave through encodeRows() in pieces that appendRows() joins again. Cell types travel as
 * QMetaType numbers, so both ends must agree on those.
 */
#include "platform/remote/wire.h"

#include <zlib.h>

#include <QBuffer>
#include <QCborArray>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QtEndian>

namespace quillon::remote {
namespace {

// The comparison is strict: a payload of exactly 4096 bytes still goes out as it is.
constexpr qsizetype kDeflateFrom = 4096;

// compressBound() gives the worst case, so the output always has room. `size` goes in as the
// capacity and comes back as the length used. Level 1 favours speed; an empty result tells
// encodeFrame() to send the payload as it is.
QByteArray deflated(const QByteArray& payload) {
    uLongf size = compressBound(uLong(payload.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(payload.constData()), uLong(payload.size()),
                  1) != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

// Reads one value; containers and strings must say their length, which must fit in what is
// left of the payload (a container's element takes at least one byte).
bool readValue(QCborStreamReader& r, qsizetype total, int depth, QCborValue* out, QString* error) {
    auto fail = [&](const char* why) {
        *error = QString::fromLatin1(why);
        return false;
    };
    // The message map is depth 1 and each container's elements are one deeper. The limit bounds
    // the recursion, so input cannot decide how much stack is used.
    if (depth > kMaxNesting)
        return fail("nesting too deep");
    // Measured from the start of this item, its own header included, so the bound is slightly
    // generous: at offset 40 of 100 bytes it is 60.
    const qsizetype left = total - qsizetype(r.currentOffset());
    switch (r.type()) {
        case QCborStreamReader::UnsignedInteger: {
            // CBOR integers reach 2^64-1; what does not fit a qint64 is refused instead of
            // wrapping to a negative number.
            const quint64 v = r.toUnsignedInteger();
            if (v > quint64(std::numeric_limits<qint64>::max()))
                return fail("integer out of range");
            *out = QCborValue(qint64(v));
            return r.next();
        }
        case QCborStreamReader::NegativeInteger: {
            const quint64 v = quint64(r.toNegativeInteger());
            // The reader gives the magnitude, so -5 arrives as 5 and becomes -(5-1)-1. Subtracting
            // before negating lets 2^63 turn into the lowest qint64 without overflow, which is why
            // this limit is one higher than the positive one.
            if (v > quint64(std::numeric_limits<qint64>::max()) + 1)
                return fail("integer out of range");
            *out = QCborValue(qint64(-qint64(v - 1) - 1));
            return r.next();
        }
        case QCborStreamReader::Float16:
        case QCborStreamReader::Float:
        case QCborStreamReader::Double:
            *out = QCborValue(r.isDouble()  ? r.toDouble()
                              : r.isFloat() ? double(r.toFloat())
                                            : double(r.toFloat16()));
            return r.next();
        case QCborStreamReader::SimpleType:
            // CBOR's "undefined" is a simple type too, and is refused with the other unknown ones.
            if (r.isBool())
                *out = QCborValue(r.toBool());
            else if (r.isNull())
                *out = QCborValue(nullptr);
            else
                return fail("unknown simple value");
            return r.next();
        case QCborStreamReader::ByteArray:
        case QCborStreamReader::String: {
            // Checked before reading, so a false length cannot cause a large allocation.
            if (!r.isLengthKnown() || qsizetype(r.length()) > left)
                return fail("string longer than its frame");
            const bool text = r.isString();
            QByteArray bytes;
            QString str;
            // A string may come in several chunks. Reading on to EndOfString also moves the reader
            // to the next item, so there is no next() here as there is for the numbers.
            for (;;) {
                if (text) {
                    auto chunk = r.readString();
                    if (chunk.status == QCborStreamReader::Error)
                        return fail("bad string");
                    if (chunk.status == QCborStreamReader::EndOfString)
                        break;
                    str += chunk.data;
                } else {
                    auto chunk = r.readByteArray();
                    if (chunk.status == QCborStreamReader::Error)
                        return fail("bad bytes");
                    if (chunk.status == QCborStreamReader::EndOfString)
                        break;
                    bytes += chunk.data;
                }
            }
            *out = text ? QCborValue(str) : QCborValue(bytes);
            return true;
        }
        case QCborStreamReader::Array:
        case QCborStreamReader::Map: {
            if (!r.isLengthKnown())
                return fail("container without length");
            const bool map = r.isMap();
            const quint64 n = r.length();
            // A map entry takes at least two bytes, a key and a value: with 10 bytes left, 5
            // entries pass and 6 are refused, while an array may claim 10.
            if (n > quint64(left) / (map ? 2 : 1))
                return fail("container longer than its frame");
            if (!r.enterContainer())
                return fail("bad container");
            QCborArray array;
            QCborMap m;
            while (r.hasNext()) {
                QCborValue k, v;
                if (map && !readValue(r, total, depth + 1, &k, error))
                    return false;
                if (!readValue(r, total, depth + 1, &v, error))
                    return false;
                // A repeated key replaces the earlier value, so the last one counts.
                if (map)
                    m.insert(k, v);
                else
                    array.append(v);
            }
            // hasNext() also turns false on a read error, so the end of the loop alone does not
            // prove the container complete.
            if (r.lastError() != QCborError::NoError || !r.leaveContainer())
                return fail("bad container");
            *out = map ? QCborValue(m) : QCborValue(array);
            return true;
        }
        // Tagged items end here, so a message can hold only the plain kinds above.
        default:
            return fail("unexpected item");
    }
}

constexpr qint64 kMsPerDay = 86400000;
// Julian days of years 1 and 9999: what a database date can hold.
constexpr qint64 kFirstDay = 1721426, kLastDay = 5373484;

}  // namespace

// The flag is 1 only when deflating really made the payload smaller; a failed or useless attempt
// sends the plain bytes with flag 0.
QByteArray encodeFrame(const QCborMap& message, bool mayDeflate) {
    QByteArray payload = QCborValue(message).toCbor();
    char flag = 0;
    if (mayDeflate && payload.size() > kDeflateFrom) {
        QByteArray packed = deflated(payload);
        if (!packed.isEmpty() && packed.size() < payload.size()) {
            payload = std::move(packed);
            flag = 1;
        }
    }
    QByteArray frame(5, Qt::Uninitialized);
    // A payload of 300 bytes gives 301, written as 00 00 01 2D.
    qToBigEndian(quint32(payload.size() + 1), frame.data());
    frame[4] = flag;
    frame += payload;
    return frame;
}

// Writes the CBOR straight into the frame instead of building a QCborMap first, which spares a
// copy of the data. The flag byte stays 0 from the initial fill, so file pieces travel undeflated.
// A negative `total` leaves "size" out.
QByteArray encodeFileFrame(qint64 seq, QByteArrayView data, bool more, qint64 total) {
    QByteArray frame(5, '\0');
    frame.reserve(5 + data.size() + 64);
    {
        // Written after the frame's header, in place.
        QBuffer out(&frame);
        // Append starts the writer behind the five header bytes; from the beginning it would
        // overwrite them.
        out.open(QIODevice::WriteOnly | QIODevice::Append);
        QCborStreamWriter w(&out);
        // The count must match the pairs written below, because readValue() refuses containers
        // without a stated length.
        w.startMap(total >= 0 ? 5 : 4);
        w.append(key::type);
        w.append(int(MsgType::FileData));
        w.append(key::seq);
        w.append(seq);
        w.append(QLatin1String("data"));
        w.appendByteString(data.data(), data.size());
        w.append(QLatin1String("more"));
        w.append(more);
        if (total >= 0) {
            w.append(QLatin1String("size"));
            w.append(total);
        }
        w.endMap();
    }
    // Only now is the size known. Leaving out the four length bytes gives flag plus payload, as in
    // encodeFrame(): a frame of 1005 bytes says 1001.
    qToBigEndian(quint32(frame.size() - 4), frame.data());
    return frame;
}

// Takes at most one frame off the front of the buffer, so a caller repeats it until it gives
// something other than Frame. NeedMore leaves the buffer untouched.
FrameReader::Status FrameReader::next(QCborMap* message, QString* error) {
    if (buffer_.size() < 5)
        return Status::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
    // Checked as soon as the header is there, so an oversized frame is refused before its body is
    // collected. The extra 1 is the flag byte, and a length of 0 would leave no room for it.
    if (length < 1 || qsizetype(length) > kMaxFrameBytes + 1) {
        *error = QStringLiteral("frame over the cap");
        return Status::Error;
    }
    // The length does not count its own four bytes: a header saying 301 needs 305 bytes in the
    // buffer.
    if (buffer_.size() < qsizetype(length) + 4)
        return Status::NeedMore;
    const char flag = buffer_.at(4);
    if (flag == 0) {
        // Read where it lies: a file's piece is copied once, out of the message.
        const bool decoded =
            decodeMessage(QByteArray::fromRawData(buffer_.constData() + 5, qsizetype(length) - 1),
                          message, error);
        // Only after decoding, since the payload above points into this buffer. The frame is
        // dropped even when decoding failed.
        buffer_.remove(0, qsizetype(length) + 4);
        return decoded ? Status::Frame : Status::Error;
    }
    // Copied out here, so the frame can leave the buffer before the payload is inflated.
    QByteArray payload = buffer_.mid(5, qsizetype(length) - 1);
    buffer_.remove(0, qsizetype(length) + 4);
    if (flag == 1) {
        QByteArray inflated;
        if (!inflatePayload(payload, &inflated, error))
            return Status::Error;
        payload = std::move(inflated);
    } else if (flag != 0) {
        *error = QStringLiteral("unknown frame flag");
        return Status::Error;
    }
    return decodeMessage(payload, message, error) ? Status::Frame : Status::Error;
}

// Inflates in steps of at most 64 KiB, so memory grows with what the data really yields and the
// cap is checked before each step is kept. Success means one complete zlib stream that used up the
// whole input.
bool inflatePayload(const QByteArray& deflated, QByteArray* out, QString* error) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        *error = QStringLiteral("zlib");
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.constData()));
    z.avail_in = uInt(deflated.size());
    out->clear();
    char buffer[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            // inflateInit() allocated state inside `z`, so each way out of the loop has to release
            // it.
            inflateEnd(&z);
            *error = QStringLiteral("bad deflated payload");
            return false;
        }
        const qsizetype produced = qsizetype(sizeof buffer - z.avail_out);
        if (out->size() + produced > kMaxInflatedBytes) {
            inflateEnd(&z);
            *error = QStringLiteral("payload inflates past the cap");
            return false;
        }
        out->append(buffer, produced);
        // The input is used up, this pass produced nothing and the stream has not ended, so
        // another pass could not get further.
        if (rc == Z_OK && produced == 0 && z.avail_in == 0) {
            inflateEnd(&z);
            *error = QStringLiteral("deflated payload cut short");
            return false;
        }
    }
    // Input left after the stream's end is refused, so a frame cannot carry bytes that nobody
    // reads.
    const bool trailing = z.avail_in != 0;
    inflateEnd(&z);
    if (trailing) {
        *error = QStringLiteral("bytes after the deflated payload");
        return false;
    }
    return true;
}

// Accepts exactly one map that fills the payload and has an integer type and sequence, so callers
// can read those two without checking again. On false, `message` may already have been
// overwritten.
bool decodeMessage(const QByteArray& payload, QCborMap* message, QString* error) {
    QCborStreamReader r(payload);
    if (!r.isMap()) {
        *error = QStringLiteral("message is not a map");
        return false;
    }
    QCborValue v;
    if (!readValue(r, payload.size(), 1, &v, error))
        return false;
    // readValue() leaves the reader just behind the map, so another offset than the payload's size
    // means extra bytes follow.
    if (r.lastError() != QCborError::NoError || r.currentOffset() != payload.size()) {
        *error = QStringLiteral("bytes after the message");
        return false;
    }
    *message = v.toMap();
    if (!message->value(key::type).isInteger() || !message->value(key::seq).isInteger()) {
        *error = QStringLiteral("message without type or sequence");
        return false;
    }
    return true;
}

// The closed list of types a cell may declare. Each needs a case in decodeValue(), except
// UnknownType, which stands for an untyped NULL and is refused there with any other value.
bool isWireType(int typeId) {
    switch (typeId) {
        case QMetaType::UnknownType:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime:
            return true;
        default:
            return false;
    }
}

// A date or time that is not valid is stored as NULL by the direct connections; Qt 6's
// QVariant::isNull() no longer says so.
static bool isNullValue(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::QDate:
            return !v.toDate().isValid();
        case QMetaType::QTime:
            return !v.toTime().isValid();
        case QMetaType::QDateTime:
            return !v.toDateTime().isValid();
        default:
            return v.isNull();
    }
}

// The cell does not say its type; the receiver takes that from the column or from encodeParam().
// NULL is settled first, because an invalid date would otherwise be sent as a number.
QCborValue encodeValue(const QVariant& v) {
    if (isNullValue(v))
        return QCborValue(nullptr);
    switch (v.typeId()) {
        case QMetaType::Bool:
            return QCborValue(v.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return QCborValue(v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return QCborValue(v.toDouble());
        case QMetaType::ULongLong:  // past qint64 in CBOR's integer: as its digits
            return QCborValue(QString::number(v.toULongLong()));
        case QMetaType::QByteArray:
            return QCborValue(v.toByteArray());
        // Dates and times as numbers: parsing text would cost more than the rest of a row.
        case QMetaType::QDate:
            return QCborValue(v.toDate().toJulianDay());
        case QMetaType::QTime:
            return QCborValue(qint64(v.toTime().msecsSinceStartOfDay()));
        case QMetaType::QDateTime: {
            const QDateTime t = v.toDateTime();
            // Takes the date and time fields as they stand and sends no time zone. 2000-01-01
            // 00:00:01 is day 2451545, so it becomes 2451545 * 86400000 + 1000 = 211813488001000.
            return QCborValue(t.date().toJulianDay() * kMsPerDay + t.time().msecsSinceStartOfDay());
        }
        default:
            // Other types go as text, and wireTypeOf() declares them as QString to match.
            return QCborValue(v.toString());
    }
}

// Must stay in step with encodeValue(): a Short 7 is sent as an integer and declared Int, so it
// arrives as an int.
static int wireTypeOf(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Short:
        case QMetaType::UShort:
            return QMetaType::Int;
        case QMetaType::Float:
            return QMetaType::Double;
        default:
            return isWireType(v.typeId()) ? v.typeId() : int(QMetaType::QString);
    }
}

// A cell of another CBOR kind than its type calls for is refused, not converted, except that a
// Double also takes an integer. Callers treat false as a broken message.
bool decodeValue(const QCborValue& cell, int typeId, QVariant* out) {
    if (!isWireType(typeId))
        return false;
    // A NULL keeps its declared type, so the receiver gets a null QVariant of the column's type
    // and not an invalid one.
    if (cell.isNull()) {
        *out = typeId == QMetaType::UnknownType ? QVariant() : QVariant(QMetaType(typeId));
        return true;
    }
    switch (typeId) {
        case QMetaType::Bool:
            if (!cell.isBool())
                return false;
            *out = cell.toBool();
            return true;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong: {
            if (!cell.isInteger())
                return false;
            const qint64 n = integerOf(cell);
            if (typeId == QMetaType::Int)
                *out = QVariant(int(n));
            else if (typeId == QMetaType::UInt)
                *out = QVariant(uint(n));
            else
                *out = QVariant(n);
            return true;
        }
        // Sent as decimal digits by encodeValue(). A cell that is not text reads as an empty
        // string, which fails to parse and is refused.
        case QMetaType::ULongLong: {
            bool ok = false;
            *out = QVariant(cell.toString().toULongLong(&ok));
            return ok;
        }
        case QMetaType::Double:
            if (!cell.isDouble() && !cell.isInteger())
                return false;
            *out = cell.toDouble();
            return true;
        case QMetaType::QByteArray:
            if (!cell.isByteArray())
                return false;
            *out = cell.toByteArray();
            return true;
        case QMetaType::QString:
            if (!cell.isString())
                return false;
            *out = cell.toString();
            return true;
        case QMetaType::QDate: {
            // The default for a cell that is not an integer lies below the range, and both end
            // days are accepted.
            const qint64 day = integerOf(cell, -1);
            if (!cell.isInteger() || day < kFirstDay || day > kLastDay)
                return false;
            *out = QDate::fromJulianDay(day);
            return true;
        }
        case QMetaType::QTime: {
            const qint64 ms = integerOf(cell, -1);
            if (!cell.isInteger() || ms < 0 || ms >= kMsPerDay)
                return false;
            *out = QTime::fromMSecsSinceStartOfDay(int(ms));
            return true;
        }
        case QMetaType::QDateTime: {
            const qint64 v = integerOf(cell, -1);
            // The upper bound is the midnight after the last day, so that day counts in full.
            // Values in range are positive, so division and remainder split them cleanly:
            // 211813488001000 gives day 2451545 and 1000 ms.
            if (!cell.isInteger() || v < kFirstDay * kMsPerDay || v >= (kLastDay + 1) * kMsPerDay)
                return false;
            *out = QDateTime(QDate::fromJulianDay(v / kMsPerDay),
                             QTime::fromMSecsSinceStartOfDay(int(v % kMsPerDay)));
            return true;
        }
        default:
            return false;
    }
}

// A parameter has no column to name its type, so it travels as a pair: the int 5 becomes [2, 5].
// encodeValue() never gives an array, so inside a row an array can only mean a cell with its own
// type.
QCborValue encodeParam(const QVariant& v) {
    return QCborArray{wireTypeOf(v), encodeValue(v)};
}

bool decodeParam(const QCborValue& cell, QVariant* out) {
    const QCborArray a = cell.toArray();
    if (!cell.isArray() || a.size() != 2 || !a.at(0).isInteger())
        return false;
    return decodeValue(a.at(1), int(integerOf(a.at(0))), out);
}

// Hands the rows to `sink` in pieces, the last with "more" false. An empty result still gives one
// piece, which carries the column names.
void encodeRows(const db::Rows& rows, const std::function<void(QCborMap&)>& sink) {
    QCborArray cols;
    QList<int> types;
    for (int c = 0; c < rows.columns().size(); ++c) {
        // The first row sets the column types. An untyped NULL there makes the column UnknownType,
        // and later values in it then each carry their own type.
        const int t = rows.isEmpty() ? int(QMetaType::QString) : wireTypeOf(rows.row(0).at(c));
        types << t;
        cols.append(QCborArray{rows.columns().at(c), t});
    }
    QCborArray data;
    qsizetype size = 0;
    // Each piece repeats the columns, so it can be decoded without the ones before it.
    auto flush = [&](bool more) {
        QCborMap piece;
        piece.insert(QStringLiteral("cols"), cols);
        piece.insert(QStringLiteral("rows"), data);
        piece.insert(QStringLiteral("more"), more);
        sink(piece);
        data = {};
        size = 0;
    };
    for (const QVariantList& row : rows.data()) {
        QCborArray cells;
        for (int c = 0; c < row.size(); ++c) {
            const QVariant& v = row.at(c);
            // A cell of another type than its column's carries its own.
            cells.append(v.isNull() || wireTypeOf(v) == types.at(c) ? encodeValue(v)
                                                                    : encodeParam(v));
            // An estimate on the high side: 9 bytes is CBOR's longest number or length header, and
            // a UTF-16 unit takes at most 3 bytes in UTF-8. A text of 10 units counts as 39.
            size += 9 + (v.typeId() == QMetaType::QString      ? v.toString().size() * 3
                         : v.typeId() == QMetaType::QByteArray ? v.toByteArray().size()
                                                               : 0);
        }
        data.append(cells);
        // Tested after a whole row, so rows are not split and a piece can pass kChunkBytes by part
        // of a row. When the last row reaches it, an empty final piece follows.
        if (size >= kChunkBytes)
            flush(true);
    }
    flush(false);
}

// Adds one piece to what earlier calls collected, so the same `columns` and `data` must be passed
// for each piece of a result. On false, the rows before the bad one stay in `data`.
bool appendRows(const QCborMap& piece, QStringList* columns, QList<QVariantList>* data,
                QString* error) {
    const QCborArray cols = piece.value(QStringLiteral("cols")).toArray();
    QList<int> types;
    QStringList names;
    for (const QCborValue& c : cols) {
        const QCborArray a = c.toArray();
        // A type that is not an integer reads as -1, which is no wire type, so it is refused here
        // too.
        if (a.size() != 2 || !a.at(0).isString() || !isWireType(int(integerOf(a.at(1), -1)))) {
            *error = kProtocolErrorText;
            return false;
        }
        names << a.at(0).toString();
        types << int(integerOf(a.at(1)));
    }
    // The first piece sets the names and later ones must repeat them exactly. Types are not
    // compared, as each piece is decoded by its own.
    if (columns->isEmpty())
        *columns = names;
    else if (*columns != names) {
        *error = kProtocolErrorText;
        return false;
    }
    for (const QCborValue& r : piece.value(QStringLiteral("rows")).toArray()) {
        const QCborArray cells = r.toArray();
        // The loop below pairs cells and types by position, so the counts must agree first.
        if (cells.size() != types.size()) {
            *error = kProtocolErrorText;
            return false;
        }
        QVariantList row;
        row.reserve(types.size());
        for (int c = 0; c < types.size(); ++c) {
            QVariant v;
            const QCborValue cell = cells.at(c);
            // In a LongLong column the cell [10, "12a"] decodes to that text, while a bare 12
            // takes the column's type.
            if (!(cell.isArray() ? decodeParam(cell, &v) : decodeValue(cell, types.at(c), &v))) {
                *error = kProtocolErrorText;
                return false;
            }
            row << v;
        }
        data->append(std::move(row));
    }
    return true;
}

}  // namespace quillon::remote
