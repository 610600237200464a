/*
 * Writes a synthetic survey with its gamma log and recognises the survey's two colours in screen
 * pixels. The survey, the log and the depth file header all take their start from kStartCm, so a
 * change there must also reach the sample depths, which are written out in write().
 */
#include "support/twocoloursurvey.h"

#include <QDir>

#include "datafiles/miscutils.h"
#include "support/probefilewriter.h"

namespace TwoColourSurvey
{

bool write(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    LYNXheader header = ProbeFileWriter::qsiHeader(kWidth);
    MiscUtils::setHeaderBeginDepth(&header, kStartCm);
    QVector<QsiRow> rows;
    for (int n = 0; n < kRows; ++n) {
        QsiRow r = ProbeFileWriter::row(kWidth, n * kEncoderStep);
        // With an odd number of pixels the middle one belongs to the right half.
        for (int k = 0; k < r.pixels.size(); ++k)
            r.pixels[k] = k < r.pixels.size() / 2 ? 0x07E0 : 0xF81F;
        rows << r;
    }
    if (!ProbeFileWriter::writeQsi(folder + "/ZK1.qsi", header, rows))
        return false;
    LYNXheader grd = ProbeFileWriter::grdHeader(true);
    MiscUtils::setHeaderBeginDepth(&grd, kStartCm);
    QVector<GrDataFileRecord> samples;
    for (int i = 0; i <= 29; ++i) {
        GrDataFileRecord r;
        r.depth = 10000 + 100 * i;
        // The values repeat every five samples: 50, 70, 90, 110, 130.
        r.gr_data = 50 + (i % 5) * 20;
        r.temp_data = 20;
        samples << r;
    }
    return ProbeFileWriter::writeGrd(folder + "/ZK1.grd", grd, samples);
}

LYNXheader depthFileHeader()
{
    LYNXheader qsv = ProbeFileWriter::qsvHeader(false, kWidth);
    MiscUtils::setHeaderBeginDepth(&qsv, kStartCm);
    return qsv;
}

bool isGreen(QRgb c)
{
    // Limits instead of exact values let a slightly blended pixel count, while an even mix of both
    // colours, near 128 in each channel, is neither green nor magenta.
    return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60;
}

bool isMagenta(QRgb c)
{
    return qRed(c) > 200 && qBlue(c) > 200 && qGreen(c) < 60;
}

} // namespace TwoColourSurvey
