#pragma once

// MP4 recordings as a probe camera leaves them after a power cut, built byte by byte: the boxes, the
// length-prefixed units of the mdat, and the Annex B byte stream they come from.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace Mp4Boxes
{

QByteArray be32(quint32 v);
// A box of the type around body; declared, when not negative, is written as its size instead.
QByteArray box(const char *type, const QByteArray &body, qint64 declared = -1);
// The 24-byte "ftyp" box a probe camera writes.
QByteArray ftyp();
// Units behind their 4-byte big-endian lengths, as the mdat holds them.
QByteArray lengthPrefixed(const QList<QByteArray> &units);
// Units behind 4-byte start codes.
QByteArray annexB(const QList<QByteArray> &units);
// The NAL units of an Annex B stream, start codes (3 or 4 bytes) removed.
QList<QByteArray> splitAnnexB(const QByteArray &stream);
// A recording of the Annex B stream cut by a power loss: "ftyp", a filler box when asked, an mdat of size
// 0 with the length-prefixed units, the last unit cut in half.
QByteArray cutRecording(const QByteArray &annexBStream, bool filler);
// A whole MP4 whose index ("moov") follows its mdat, as the ffmpeg command writes it, as a power cut while the
// index was being written leaves it: without the index, or with its first half only. Empty when the file has
// no index after its mdat.
QByteArray indexCut(const QByteArray &whole, bool halfKept);

} // namespace Mp4Boxes
