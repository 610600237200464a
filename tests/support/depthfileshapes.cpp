#include "support/depthfileshapes.h"

#include "support/probefilewriter.h"

namespace
{

QByteArray inLayout(bool save, int count, int recordBytes)
{
    return ProbeFileWriter::probeDepthFileInLayout(ProbeFileWriter::qsvHeader(save), count,
                                                   DepthFileShapes::kFirstEncoder, DepthFileShapes::kEncoderStep,
                                                   recordBytes);
}

// whole records and then the first cut bytes of the next one.
QByteArray cutShort(bool save, int whole, int recordBytes, int cut)
{
    return inLayout(save, whole + 1, recordBytes).left(512 + whole * recordBytes + cut);
}

} // namespace

QVector<DepthFileShape> DepthFileShapes::all()
{
    return {
        {QStringLiteral("36-byte records"), inLayout(true, 301, 36), 301, 36, 0},
        {QStringLiteral("20-byte records"), inLayout(false, 301, 20), 301, 20, 0},
        // 301 old records are 334 current ones and 16 bytes: only the old layout fits.
        {QStringLiteral("old 40-byte records"), inLayout(true, 301, 40), 301, 40, 0},
        // 90 old records are 100 whole current ones: the records tell, and so do 100 current ones.
        {QStringLiteral("old 40-byte records, the size fits both layouts"), inLayout(true, 90, 40), 90, 40, 0},
        {QStringLiteral("36-byte records, the size fits both layouts"), inLayout(true, 100, 36), 100, 36, 0},
        {QStringLiteral("header only"), inLayout(true, 0, 36), 0, 36, 0},
        {QStringLiteral("36-byte records, cut inside the last"), cutShort(true, 30, 36, 10), -1, 36, 10},
        {QStringLiteral("20-byte records, cut inside the last"), cutShort(false, 30, 20, 7), -1, 20, 7},
        {QStringLiteral("old 40-byte records, cut inside the last"), cutShort(true, 301, 40, 12), -1, 40, 12},
        // A version text with "Save" over 20-byte records, and one without it over 36-byte records.
        {QStringLiteral("save-mode header over 20-byte records"), inLayout(true, 301, 20), -1, 36, 8},
        {QStringLiteral("header without save mode over 36-byte records"), inLayout(false, 301, 36), -1, 20, 16},
        {QStringLiteral("shorter than its header"), inLayout(true, 0, 36).left(100), -1, 0, 0},
    };
}

DepthFrameInfo DepthFileShapes::record(int n)
{
    return ProbeFileWriter::probeDepthRecord(n, kFirstEncoder, kEncoderStep);
}
