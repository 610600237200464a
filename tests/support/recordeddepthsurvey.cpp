/*
 * Describes synthetic surveys by a few numbers and derives from them both the files to write and
 * the depths a test should expect. kinds and addAndOpenKinds list the variants, and write turns
 * one into an image data file. rowDepth goes from a row to its depth and rowAt goes back, so a
 * change to how counts or gaps are laid out has to be made in both.
 */
#include "support/recordeddepthsurvey.h"

#include <cmath>

#include "datafiles/miscutils.h"
#include "support/datafilefixture.h"
#include "support/probefilewriter.h"

QList<RecordedDepthSurvey> RecordedDepthSurvey::kinds()
{
    return {
        {QStringLiteral("kept at 12.35 m, header at 0"), QStringLiteral("ZK12"), 0, 100000, 12350, 1, 2001, 13.5},
        {QStringLiteral("kept at 20 m, header at 5 m"), QStringLiteral("ZK20"), 500, 100000, 15000, 10, 2001, 30.5},
        {QStringLiteral("plain, rows at the header's 10 m"), QStringLiteral("ZK10"), 1000, 100000, 0, 1, 2001, 11.5},
    };
}

QList<RecordedDepthSurvey> RecordedDepthSurvey::addAndOpenKinds()
{
    QList<RecordedDepthSurvey> all = kinds();
    RecordedDepthSurvey mirrored{QStringLiteral("recorded backward, kept at 33 m, header at 50 m"),
                                 QStringLiteral("ZK33"),
                                 5000,
                                 100000,
                                 15000,
                                 1,
                                 2001,
                                 34.5};
    mirrored.backward = true;
    RecordedDepthSurvey gamma{
        QStringLiteral("with its gamma log, kept at 12.35 m"), QStringLiteral("ZK13"), 0, 100000, 12350, 1, 2001, 13.5};
    gamma.gamma = true;
    RecordedDepthSurvey merged{QStringLiteral("two parts merged, kept at 25 m, header at 10 m, 1024 pixels"),
                               QStringLiteral("ZK25"),
                               1000,
                               100000,
                               15000,
                               1,
                               2002,
                               26.2};
    merged.seamAfterRow = 1500;
    merged.width = 1030;
    all << mirrored << gamma << merged;
    return all;
}

// An unknown name yields the first kind rather than an error, so a misspelt name goes unnoticed.
RecordedDepthSurvey RecordedDepthSurvey::kindNamed(const QString &kind)
{
    for (const RecordedDepthSurvey &s : addAndOpenKinds())
        if (s.kind == kind)
            return s;
    return kinds().first();
}

double RecordedDepthSurvey::rowDepth(int n) const
{
    // Row numbers here follow increasing depth, while a backward survey's counts grow upwards, so
    // row 0 takes the last count. For the kind with its header at 50 m that is count 17000 at 1 mm
    // each: 50 - 17 = 33 m.
    if (backward)
        return headerStart() - double(count(rows - 1 - n)) * pulseStepMm() / 1000.0;
    return headerStart() + double(count(n)) * pulseStepMm() / 1000.0;
}

double RecordedDepthSurvey::recordedFirstDepth() const
{
    return backward ? lastDepth() : firstDepth();
}

QString RecordedDepthSurvey::addedName() const
{
    return baseName + (backward ? QStringLiteral("_mirror.qsi") : QStringLiteral(".qsi"));
}

bool RecordedDepthSurvey::writeGammaLog(const QString &path) const
{
    QVector<int> depths;
    // One depth every 50 mm, worked out in whole millimetres so that no rounding error builds up.
    // From 12350 to 14350 this gives 41 depths, both ends included.
    for (qint64 mm = std::llround(firstDepth() * 1000.0); mm <= std::llround(lastDepth() * 1000.0); mm += 50)
        depths << int(mm);
    return DataFileFixture::writeGammaLog(path, width, headerStartCm, depths);
}

int RecordedDepthSurvey::rowAt(double depth) const
{
    double countsFromFirst = (depth - firstDepth()) * 1000.0 / pulseStepMm();
    // Beyond the middle of the gap its counts are taken out again, because the rows are numbered
    // on across it without a break.
    if (gapAfterRow >= 0 && countsFromFirst > double(count(gapAfterRow) - firstCount) + gapCounts / 2.0)
        countsFromFirst -= gapCounts;
    // Rounds to the nearest row and does not limit the result to the rows that exist. In the
    // merged kind a depth 1500 steps down is row 1500, and one 1501 steps down is row 1502.
    const int row = int(std::lround(countsFromFirst / countStep));
    // Past the seam every row stands one further on.
    return seamAfterRow >= 0 && row > seamAfterRow ? row + 1 : row;
}

LYNXheader RecordedDepthSurvey::header() const
{
    LYNXheader h = ProbeFileWriter::qsiHeader(width);
    MiscUtils::setHeaderBeginDepth(&h, headerStartCm);
    // Replaces the step set by qsiHeader; 100000 units are 1 mm per count.
    ProbeFileWriter::setPulseStepUnits(h, pulseUnits);
    if (backward)
        h.move_dir = 2;
    return h;
}

bool RecordedDepthSurvey::write(const QString &path) const
{
    QVector<QsiRow> out;
    out.reserve(rows);
    for (int n = 0; n < rows; ++n) {
        QsiRow row;
        // As recorded: a backward survey's row n is its mirrored copy's row rows - 1 - n.
        const double depth = rowDepth(backward ? rows - 1 - n : n);
        // Whole centimetres, so that 12.999999 is the band of 13 m.
        const qint64 cm = std::llround(depth * 100.0);
        // A row is blue when its depth rounds to a full metre, so at 1 mm per row each metre mark
        // is a band of about ten rows. The 6 words taken off the width are the row's tail.
        row.pixels.fill(cm % 100 == 0 ? kBlue : kGrey, width - 6);
        // The counts rise in recording order in both directions: a backward survey starts at its
        // deepest row with the lowest count.
        row.tail.encoder = qint32(count(n));
        // A hole straight down, as the probe records it.
        row.tail.inclination = 900;
        out.append(row);
    }
    return ProbeFileWriter::writeQsi(path, header(), out);
}
