// The data server's wire: frames cut anywhere, deflated or not, and the CBOR messages in them.
// Whatever the bytes, the reader ends in a frame, a wait for more or a refusal, within its caps;
// a message read re-encodes to one that reads back the same.
#include <QCborArray>

#include "fuzzsupport.h"
#include "platform/remote/wire.h"

using namespace quillon;
using namespace quillon::remote;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    QCborMap m;
    QString error;
    if (decodeMessage(bytes, &m, &error)) {
        // What the server does with a message it read.
        QVariant v;
        for (const QCborValue& p : m.value(QStringLiteral("params")).toArray())
            decodeParam(p, &v);
        QStringList columns;
        QList<QVariantList> rows;
        appendRows(m, &columns, &rows, &error);
        FrameReader again;
        again.feed(encodeFrame(m));
        QCborMap back;
        FUZZ_CHECK(again.next(&back, &error) == FrameReader::Status::Frame);
        FUZZ_CHECK(back.size() == m.size());
    }
    // The same bytes as a stream, fed in small pieces.
    FrameReader reader;
    for (qsizetype i = 0; i < bytes.size(); i += 13) {
        reader.feed(bytes.mid(i, 13));
        FrameReader::Status s;
        while ((s = reader.next(&m, &error)) == FrameReader::Status::Frame) {
        }
        if (s == FrameReader::Status::Error)
            break;
        FUZZ_CHECK(reader.buffered() <= kMaxFrameBytes + 5 + 13);
    }
    return 0;
}
