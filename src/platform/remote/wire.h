#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <QVariant>
#include <functional>

#include "platform/db/rows.h"

namespace quillon::remote {

// An integer of a message from the other side, or the default: a double there converted to an
// integer would be undefined for values out of range.
inline qint64 integerOf(const QCborValue& v, qint64 defaultValue = 0) {
    return v.isInteger() ? v.toInteger() : defaultValue;
}

// A frame on the wire: a 4-byte big-endian length (of what follows it), a flag byte
// (1: deflated with zlib) and the payload, one CBOR message.
inline constexpr qsizetype kMaxFrameBytes = 16 * 1024 * 1024;
inline constexpr qsizetype kMaxInflatedBytes = 64 * 1024 * 1024;
// Results and transfers are cut into pieces of about this size.
inline constexpr qsizetype kChunkBytes = 1024 * 1024;
// What a socket reads ahead of its reader: a peer that sends faster than this end takes it in
// waits, not this end's memory.
inline constexpr qsizetype kReadAheadBytes = 4 * kChunkBytes;
inline constexpr int kMaxNesting = 8;
inline constexpr int kProtocolVersion = 1;

// Message types. Requests come from the desktop, answers from the server.
enum class MsgType {
    Hello = 1,    // server: version, engine, name
    Login = 2,    // source, password, label, computer
    LoginOk = 3,  // no body
    Query = 10,   // sql, params
    Exec = 11,    // sql, params
    Begin = 12,
    Commit = 13,
    Rollback = 14,
    LockKey = 15,  // key
    Ping = 16,
    Rows = 20,   // cols [[name, type]…], rows [[cell…]…], more (another piece follows)
    Count = 21,  // n
    Ok = 22,
    Error = 23,  // kind, code, text, sql, fatal (the session ends)
    // Files of the session's source, named as the server names them (never a path).
    FileGet = 30,   // name; answered by FileData pieces or Error
    FilePut = 31,   // name, size; answered Ok (send the pieces) or Error, then Ok or Error
    FileData = 32,  // data (bytes), size (the whole file's, first piece), more
    // Requests to the server beside statements: a code and text parameters, answered by a
    // text or an Error carrying the reason; and the list of the server's data sources.
    Request = 40,  // req, params {name: text}
    Text = 41,     // text
    Sources = 42,
    Names = 43,  // names [text…]
};

// The largest file a desktop may send.
inline constexpr qint64 kMaxUploadBytes = qint64(8) * 1024 * 1024 * 1024;

inline const QString kProtocolErrorText = QStringLiteral("通讯协议错误");

// Builds the bytes of one frame; payloads over 4 KiB are deflated when that makes them smaller
// (files travel as they are: pictures and archives are packed already).
QByteArray encodeFrame(const QCborMap& message, bool mayDeflate = true);

// The frame of one piece of a file (FileData), the bytes copied once: `total` (the whole file's
// size) goes with the first piece only (-1: none).
QByteArray encodeFileFrame(qint64 seq, QByteArrayView data, bool more, qint64 total = -1);

// Collects bytes from the socket and hands out whole payloads. A frame over the cap is refused
// from its length alone, before anything is allocated for it.
class FrameReader {
public:
    enum class Status { NeedMore, Frame, Error };
    void feed(const QByteArray& bytes) { buffer_.append(bytes); }
    // Frame: *message holds the next message. Error: the stream is unusable (*error says why).
    Status next(QCborMap* message, QString* error);
    qsizetype buffered() const { return buffer_.size(); }

private:
    QByteArray buffer_;
};

// Reads one payload (already inflated) as a message: a CBOR map, nesting at most kMaxNesting,
// every length within what is left. False with the reason otherwise.
bool decodeMessage(const QByteArray& payload, QCborMap* message, QString* error);
// Inflates a deflated payload, stopping as soon as it would pass kMaxInflatedBytes.
bool inflatePayload(const QByteArray& deflated, QByteArray* out, QString* error);

// Values as a direct connection's rows hold them: a type and a value, NULL kept with its type.
// Only the types our connections give or take travel; any other type is refused.
QCborValue encodeValue(const QVariant& v);
bool decodeValue(const QCborValue& cell, int typeId, QVariant* out);
bool isWireType(int typeId);
// A parameter: [type, value].
QCborValue encodeParam(const QVariant& v);
bool decodeParam(const QCborValue& cell, QVariant* out);

// A result, as pieces of about kChunkBytes each (at least one), each handed to `sink` as soon
// as it is made, so that the other end reads one while the next is encoded.
void encodeRows(const db::Rows& rows, const std::function<void(QCborMap&)>& sink);
// Appends one piece to what was read so far (columns come with every piece).
bool appendRows(const QCborMap& piece, QStringList* columns, QList<QVariantList>* data,
                QString* error);

// Keys of the messages.
namespace key {
inline const QString type = QStringLiteral("t");
inline const QString seq = QStringLiteral("s");
}  // namespace key

}  // namespace quillon::remote
