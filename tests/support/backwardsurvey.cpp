/*
 * Builds and reads back surveys whose depth falls as the encoder count rises. addCases supplies
 * start, pulse step and counts, write turns one such case into a file, and rowDepthsCm takes that
 * file's bytes and works out each whole row's depth. Start and step are decoded by two helpers
 * straight from little-endian header fields, and halfPulseCm gives a tolerance from the same step.
 */
#include "support/backwardsurvey.h"

#include "datafiles/miscutils.h"
#include "support/probefilewriter.h"

#include <QtEndian>
#include <QtTest>

namespace
{

constexpr int kWidth = 774;

double pulseStepMm(const QByteArray &file)
{
    const qint32 add = qFromLittleEndian<qint32>(file.constData() + 160);
    // A non-zero fine step wins: 43400 gives 0.434 mm. With zero there, the 16-bit field is used,
    // where 434 gives the same 0.434 mm.
    return add != 0 ? add / 100000.0 : qFromLittleEndian<qint16>(file.constData() + 70) / 1000.0;
}

qint64 startCm(const QByteArray &file)
{
    const qint16 begin = qFromLittleEndian<qint16>(file.constData() + 82);
    const qint64 add = qFromLittleEndian<qint32>(file.constData() + 156);
    // Either 16-bit limit marks a start continued in the 32-bit field: 32767 with 7233 there reads
    // as 40000 cm.
    return begin == 0x7FFF || begin == -32768 ? begin + add : begin;
}

} // namespace

void BackwardSurvey::addCases()
{
    QTest::addColumn<int>("startCm");
    QTest::addColumn<int>("stepUnits");
    QTest::addColumn<QVector<qint32>>("counts");
    // 4608 x 0.434 mm = 199.987 cm; the fracture at 39.000 m lies at count 2304.
    QTest::newRow("40.00 to 38.00 m, 0.434 mm") << 4000 << 43400 << QVector<qint32>{0, 1, 2303, 2304, 4607, 4608};
    QTest::newRow("100.25 cm of 0.5 mm") << 12000 << 50000 << QVector<qint32>{0, 1000, 2004, 2005};
    QTest::newRow("1.75 cm of 2.5 mm") << 500 << 250000 << QVector<qint32>{0, 1, 2, 3, 4, 5, 6, 7};
    // 12345 x 0.43421 mm = 536.03 cm from 400 m: the start is stored past the 16-bit field.
    QTest::newRow("0.43421 mm from 400 m") << 40000 << 43421 << QVector<qint32>{0, 6000, 12344, 12345};
    QTest::newRow("whole centimetres") << 5000 << 50000 << QVector<qint32>{0, 700, 2000};
    // Kept at its true depth (not rebased): the counts begin where the recording began, 35.00 to 33.00 m of 1 mm.
    QTest::newRow("kept at its true depth") << 5000 << 100000 << QVector<qint32>{15000, 15001, 16000, 17000};
}

bool BackwardSurvey::write(const QString &path, int start, int stepUnits, const QVector<qint32> &counts)
{
    LYNXheader header = ProbeFileWriter::qsiHeader(kWidth);
    header.move_dir = 2;
    MiscUtils::setHeaderBeginDepth(&header, start);
    ProbeFileWriter::setPulseStepUnits(header, stepUnits);
    return ProbeFileWriter::writeQsi(path, header, ProbeFileWriter::rowsWithEncoders(kWidth, counts));
}

QVector<double> BackwardSurvey::rowDepthsCm(const QByteArray &file)
{
    QVector<double> depths;
    if (file.size() < 512)
        return depths;
    const qint64 rowBytes = 2 * qint64(qFromLittleEndian<qint32>(file.constData() + 84));
    // Also rejects zero and negative widths, with which the loop below would never advance.
    if (rowBytes <= 12)
        return depths;
    const double sign = qFromLittleEndian<qint32>(file.constData() + 144) == 2 ? -1.0 : 1.0;
    const double step = pulseStepMm(file);
    const double start = double(startCm(file));
    // A partly written last row is left out.
    for (qint64 offset = 512; offset + rowBytes <= file.size(); offset += rowBytes) {
        const qint32 count = qFromLittleEndian<qint32>(file.constData() + offset + rowBytes - 12);
        depths << start + sign * count * step / 10.0;
    }
    return depths;
}

double BackwardSurvey::halfPulseCm(const QByteArray &file)
{
    // Half of the step, in cm: 0.434 mm gives 0.0217 cm.
    return pulseStepMm(file) / 20.0;
}
