/*
 * Builds MP4 bytes by hand and cuts them where a power loss would. Boxes are a size, a
 * four-character type and a body; cutRecording() turns start codes into length prefixes, while
 * indexCut() walks the boxes of a finished file.
 */
#include "support/mp4boxes.h"

#include <QtEndian>

namespace Mp4Boxes
{

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(v, b.data());
    return b;
}

QByteArray box(const char *type, const QByteArray &body, qint64 declared)
{
    // The size counts its own 8 header bytes: the 16-byte body in ftyp() gives 24.
    return be32(quint32(declared >= 0 ? declared : body.size() + 8)) + QByteArray(type, 4) + body;
}

QByteArray ftyp()
{
    return box("ftyp", QByteArray("isom") + be32(0x200) + QByteArray("isomavc1"));
}

QByteArray lengthPrefixed(const QList<QByteArray> &units)
{
    QByteArray out;
    for (const QByteArray &u : units)
        out += be32(quint32(u.size())) + u;
    return out;
}

QByteArray annexB(const QList<QByteArray> &units)
{
    QByteArray out;
    for (const QByteArray &u : units)
        out += QByteArray::fromHex("00000001") + u;
    return out;
}

QList<QByteArray> splitAnnexB(const QByteArray &stream)
{
    QList<QByteArray> units;
    const QByteArray code = QByteArray::fromHex("000001");
    int start = stream.indexOf(code);
    while (start >= 0) {
        start += 3;
        int next = stream.indexOf(code, start);
        int end = next < 0 ? stream.size() : next;
        // In 00 00 00 01 65 AA 00 00 00 01 41 the second code is found at 7, and end steps back
        // from 7 to 6, leaving 65 AA.
        while (next >= 0 && end > start && stream[end - 1] == '\0')
            --end; // the leading zero of a four-byte start code
        units << stream.mid(start, end - start);
        start = next;
    }
    return units;
}

QByteArray cutRecording(const QByteArray &annexBStream, bool filler)
{
    const QList<QByteArray> units = splitAnnexB(annexBStream);
    QByteArray bytes = ftyp() + (filler ? box("free", {}) : QByteArray()) + box("mdat", {}, 0) + lengthPrefixed(units);
    // The length prefix keeps its full value: a last unit of 5 bytes loses 2 and still declares 5.
    if (!units.isEmpty())
        bytes.chop(units.last().size() / 2);
    return bytes;
}

QByteArray indexCut(const QByteArray &whole, bool halfKept)
{
    bool mdat = false;
    for (qint64 pos = 0; pos + 8 <= whole.size();) {
        const quint32 size = qFromBigEndian<quint32>(whole.constData() + pos);
        const QByteArray type = whole.mid(int(pos) + 4, 4);
        if (type == "moov")
            return mdat ? whole.left(int(pos + (halfKept ? size / 2 : 0))) : QByteArray();
        // Sizes 0 and 1 have special meanings in MP4 and are not followed; a size of 0 would also
        // keep pos in place forever.
        if (size < 8)
            break;
        mdat = mdat || type == "mdat";
        pos += size;
    }
    return QByteArray();
}

} // namespace Mp4Boxes
