/*
 * Walks the structure of a compound file held in memory and returns the first problem found as
 * text, or an empty string. The order matters: the header gives the sector size, which turns
 * sector numbers into offsets; the header and DIFAT list the allocation table's sectors; the
 * loaded table then lets the directory, mini table and stream chains be followed. Each step relies
 * on the bounds the earlier ones set up, so a new check belongs after the data it reads has been
 * checked.
 */
#include "platform/xlsx/compoundfile.h"

#include <QList>
#include <QtEndian>

namespace quillon::xlsx {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kHeaderDifat = 109;
constexpr int kEntrySize = 128;

class Reader {
public:
    explicit Reader(const QByteArray& file) : f_(file) {}

    // Neither accessor checks its offset, so the caller must have shown that the bytes lie inside
    // the file.
    quint16 u16(qint64 at) const { return qFromLittleEndian<quint16>(f_.constData() + at); }
    quint32 u32(qint64 at) const { return qFromLittleEndian<quint32>(f_.constData() + at); }
    qint64 size() const { return f_.size(); }

private:
    // A reference, so the byte array must outlive the reader.
    const QByteArray& f_;
};

}  // namespace

QString compoundFileProblem(const QByteArray& file) {
    if (file.size() < 512)
        return QStringLiteral("文件头不完整");
    const Reader in(file);
    const quint16 major = in.u16(0x1A);
    const quint16 shift = in.u16(0x1E);
    if (in.u16(0x1C) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12)) ||
        in.u16(0x20) != 6 || in.u32(0x38) != 4096)
        return QStringLiteral("文件头不正确");
    // The shift was limited to 9 or 12 above, so a sector is 512 or 4096 bytes. With 512, a
    // 1300-byte file has (1300 - 1) / 512 = 2 sectors after the header.
    const qint64 sectorSize = qint64(1) << shift;
    // Sector n starts at (n + 1) * sectorSize; a last sector cut short is still read whole.
    const qint64 sectors = (file.size() - sectorSize + sectorSize - 1) / sectorSize;
    if (sectors <= 0)
        return QStringLiteral("文件不完整");
    // A sector counts as in the file once it has begun. Sector 1 of that 1300-byte file runs from
    // 1024 to 1536, so it passes this test and fails whole().
    const auto inFile = [&](quint32 s) { return qint64(s) < sectors; };
    const auto sectorAt = [&](quint32 s) { return (qint64(s) + 1) * sectorSize; };
    const auto whole = [&](quint32 s) { return sectorAt(s) + sectorSize <= file.size(); };
    const qint64 perSector = sectorSize / 4;

    // The allocation table's own sectors: 109 in the header, the rest in a chain of DIFAT
    // sectors whose last entry names the next.
    const quint32 fatCount = in.u32(0x2C);
    if (fatCount > quint32(sectors))
        return QStringLiteral("分配表过大");
    QList<quint32> fatSectors;
    for (int i = 0; i < kHeaderDifat && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors << in.u32(0x4C + 4 * i);
    quint32 difat = in.u32(0x44);
    // The hop limit ends a DIFAT chain that loops. Each hop adds up to perSector - 1 numbers, 127
    // for 512-byte sectors.
    for (qint64 hops = 0; quint32(fatSectors.size()) < fatCount; ++hops) {
        if (!inFile(difat) || !whole(difat) || hops > sectors)
            return QStringLiteral("分配表链不正确");
        for (qint64 i = 0; i < perSector - 1 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors << in.u32(sectorAt(difat) + 4 * i);
        difat = in.u32(sectorAt(difat) + 4 * (perSector - 1));
    }
    QList<quint32> fat;
    fat.reserve(qsizetype(fatSectors.size() * perSector));
    for (quint32 s : fatSectors) {
        if (!inFile(s) || !whole(s))
            return QStringLiteral("分配表扇区超出文件");
        for (qint64 i = 0; i < perSector; ++i)
            fat << in.u32(sectorAt(s) + 4 * i);
    }
    // A chain: every link inside the file and the table, ending, no sector visited twice.
    // Marked with the number of the chain walked, so that no walk clears the marks.
    QList<quint32> seen(fat.size(), 0);
    quint32 walk = 0;
    // A start of kEndOfChain gives true and an empty list, which is why the directory is also
    // tested for being empty. The walk number begins at 1, so the initial zeros do not count as
    // visits.
    const auto chain = [&](quint32 start, QList<quint32>* out) {
        ++walk;
        for (quint32 s = start; s != kEndOfChain; s = fat[qsizetype(s)]) {
            if (s >= quint32(fat.size()) || !inFile(s) || !whole(s) || seen[qsizetype(s)] == walk)
                return false;
            seen[qsizetype(s)] = walk;
            if (out)
                *out << s;
        }
        return true;
    };
    // Values from kDifatSector up are markers, not links. This covers table entries that no chain
    // below reaches.
    for (quint32 next : fat)
        if (next < kDifatSector && next >= quint32(fat.size()))
            return QStringLiteral("分配表内容不正确");

    QList<quint32> directory;
    if (!chain(in.u32(0x30), &directory) || directory.isEmpty())
        return QStringLiteral("目录链不正确");
    if (in.u32(0x40) > 0 && !chain(in.u32(0x3C), nullptr))
        return QStringLiteral("小分配表链不正确");
    const qint64 entries = directory.size() * (sectorSize / kEntrySize);
    for (qint64 e = 0; e < entries; ++e) {
        // Entry 5 with 512-byte sectors, four entries each, lies in the second directory sector at
        // byte 128.
        const qint64 at = sectorAt(directory[qsizetype(e / (sectorSize / kEntrySize))]) +
                          (e % (sectorSize / kEntrySize)) * kEntrySize;
        const quint16 nameBytes = in.u16(at + 0x40);
        const quint8 type = quint8(file.at(at + 0x42));
        if (nameBytes > 64 || nameBytes % 2 != 0)
            return QStringLiteral("目录项名称长度不正确");
        if (type != 0 && type != 1 && type != 2 && type != 5)
            return QStringLiteral("目录项类型不正确");
        if (type == 0)
            continue;
        for (int link : {0x44, 0x48, 0x4C})
            if (const quint32 id = in.u32(at + link); id != kNoStream && qint64(id) >= entries)
                return QStringLiteral("目录项链接不正确");
        // Streams of 4096 bytes or more, and the root's mini stream, live in whole sectors.
        const quint32 start = in.u32(at + 0x74);
        const quint64 size = major == 3 ? in.u32(at + 0x78)
                                        : qFromLittleEndian<quint64>(file.constData() + at + 0x78);
        // The chain must also be long enough: 5000 bytes need ten 512-byte sectors, since nine
        // hold 4608.
        if ((type == 5 || (type == 2 && size >= 4096)) && size > 0) {
            QList<quint32> sectorsOf;
            if (!chain(start, &sectorsOf) || quint64(sectorsOf.size()) * quint64(sectorSize) < size)
                return QStringLiteral("数据流链不正确");
        }
    }
    return {};
}

}  // namespace quillon::xlsx
