/*
 * Builds the recording of a lowered probe and a depth file that pairs with its pictures in one
 * named way, and works out from the same data what a reader of the two should find. make() settles
 * the pictures and gaps, then the counters, then the records, since each step reads the one
 * before. A place counts from the first picture: adding lead gives its index in the counters,
 * adding firstPictureIndex the number its record carries.
 */
#include "support/depthrecordingshapes.h"

#include "datafiles/miscutils.h"
#include "support/probefilewriter.h"

#include <QSet>

#include <cmath>

namespace
{
// These texts are keys as well as labels: make() and recordingShapes() compare against them, and a
// name that matches none is treated as one record a picture.
const QString kOnePerPicture = QStringLiteral("a record a picture");
const QString kLate = QStringLiteral("depth file begun 2 s late");
const QString kEarly = QStringLiteral("depth file begun 2 s early, numbered below 0");
const QString kTwice = QStringLiteral("a record written twice every 50");
const QString kDropped = QStringLiteral("a picture and its record dropped every 50");
const QString kQuarter = QStringLiteral("25 records a second of 30 pictures");
const QString kLateStamp = QStringLiteral("first picture stamped 2 s in");
const QString kAbove = QStringLiteral("counts beginning above the start depth");
} // namespace

QStringList DepthRecordingShapes::names()
{
    return {kOnePerPicture, kLate, kEarly, kTwice, kDropped, kQuarter, kLateStamp, kAbove};
}

QStringList DepthRecordingShapes::recordingShapes(const QString &depthShape)
{
    // The 30 fps shapes belong to the factor 1.2 (30 / 25) by which make() numbers these records.
    if (depthShape == kQuarter)
        return {QStringLiteral("30 fps 1/15360"), QStringLiteral("30 fps B-frames 90 kHz")};
    if (depthShape == kLateStamp)
        return {QStringLiteral("25 fps 1/12800"), QStringLiteral("25 fps B-frames 1/12800"),
                QStringLiteral("25 fps 90 kHz"), QStringLiteral("25 fps B-frames 90 kHz")};
    return {QStringLiteral("25 fps 1/12800"), QStringLiteral("25 fps B-frames 90 kHz")};
}

DepthRecording DepthRecordingShapes::make(const QString &name, int pictures)
{
    DepthRecording r;
    r.shape = name;
    r.videoKind = QStringLiteral("plain");
    r.pictures = pictures > 0 ? pictures : 250;
    if (name == kTwice) {
        // Long enough for a pairing by place in the file to drift well past a centimetre.
        r.pictures = pictures > 0 ? pictures : 400;
    } else if (name == kDropped) {
        r.videoKind = QStringLiteral("dropped");
        r.pictures = pictures > 0 ? pictures : 400;
        // The step is 49 because the gaps are placed by pictures kept: 49 kept and one lost make
        // the period of 50.
        for (int before = 49; before < r.pictures; before += 49)
            r.gaps << RecordingGap{before, 1};
    } else if (name == kQuarter) {
        // Numbers run 0, 1, 2, 4, 5, 6 and so on, so places 3, 9, 15 and every sixth after them
        // have no record.
        r.videoKind = QStringLiteral("30 fps");
        r.pictures = pictures > 0 ? pictures : 300;
    } else if (name == kLateStamp) {
        // 50 places are 2 s at 25 pictures a second. firstPlace shifts the stamps and
        // firstPictureIndex the record numbers, so the two must stay equal.
        r.videoKind = QStringLiteral("first stamp 2 s in");
        r.firstPlace = 50;
        r.firstPictureIndex = 50;
    }
    r.videoKind += QStringLiteral(", %1 pictures").arg(r.pictures);
    const QVector<int> places = r.places();
    const int span = places.last() + 1;
    // The spare lead at both ends is needed in full: the early file reads counters[0] and the late
    // one counters[span + 99].
    r.rec.lower(span + 2 * r.lead, 11000.0, 2.0);
    // The probe crosses the depth file's start depth (count 0) as the recording's first picture is taken, the 2 s
    // before it above the start; or half a second after it.
    if (name == kLateStamp || name == kAbove) {
        // Copied before the loop, which changes the element it comes from. For kAbove the count is
        // 0 at place 12, 0.48 s in.
        const int zero = r.rec.counters[r.lead + (name == kAbove ? 12 : 0)];
        for (int &c : r.rec.counters)
            c -= zero;
    }
    r.rec.wall.bandEdgesMm = PinholeRecording::bandEdges(r.rec.lensMm(0) + r.rec.offsetMm() + 3,
                                                         r.rec.lensMm(r.rec.counters.size() - 1) + 200);
    QVector<qint64> indices;
    if (name == kLate) {
        for (int i = 50; i < span + 50; ++i)
            indices << i;
    } else if (name == kEarly) {
        for (int i = -50; i < span; ++i)
            indices << i;
    } else if (name == kTwice) {
        // Pictures 49, 99 and so on get two equal records, so by picture 399 a pairing by position
        // is 7 records, or 14 mm, off.
        for (int i = 0; i < span; ++i) {
            indices << i;
            if (i % 50 == 49)
                indices << i;
        }
    } else if (name == kDropped) {
        for (int p : places)
            indices << p;
    } else if (name == kQuarter) {
        // Taken 25 times a second, each numbered by the picture shown at that moment.
        for (int k = 0; qRound(k * 1.2) < span; ++k)
            indices << qRound(k * 1.2);
    } else if (name == kLateStamp) {
        // Numbered by the recorder's clock from stamp 0, 2 s before the first picture, to the last picture.
        for (int i = 0; i < span + r.firstPictureIndex; ++i)
            indices << i;
    } else {
        for (int i = 0; i < span; ++i)
            indices << i;
    }
    for (qint64 i : qAsConst(indices)) {
        DepthFrameInfo d;
        d.nIndex = qint32(i);
        d.nEncoder = r.counterOfIndex(i);
        r.records << d;
    }
    return r;
}

bool DepthRecording::encode(const QString &path, const RecordingShape &shape) const
{
    // Picture k is not place k once a gap has passed, so the probe is looked up by place.
    const QVector<int> at = places();
    return VideoFixture::encodeYuv420(
        path, shape, rec.ring.geometry().width, rec.ring.geometry().height, pictures,
        [&](int k) { return rec.pictureAt(at[k] + lead); }, true, 25, gaps, firstPlace);
}

bool DepthRecording::writeDepthFile(const QString &path) const
{
    return ProbeFileWriter::writeQsv(path, rec.record->lynxHeader, records);
}

bool DepthRecording::hasRecord(int place) const
{
    for (const DepthFrameInfo &d : records)
        if (d.nIndex == place + firstPictureIndex)
            return true;
    return false;
}

double DepthRecording::firstRecordedMm() const
{
    for (int p : places())
        if (hasRecord(p))
            return trueMmOfPlace(p);
    return std::nan("");
}

double DepthRecording::lastRecordedMm() const
{
    // Searched back from the last picture, not the last record: the late file's records run on 50
    // places after the pictures end.
    const QVector<int> at = places();
    for (int k = at.size() - 1; k >= 0; --k)
        if (hasRecord(at[k]))
            return trueMmOfPlace(at[k]);
    return std::nan("");
}

int DepthRecording::picturesWithoutRecord(qint64 *first, qint64 *last) const
{
    int count = 0;
    for (int p : places()) {
        if (hasRecord(p))
            continue;
        const qint64 index = p + firstPictureIndex;
        // The count must stand left of the null check, or nothing would be counted for a caller
        // that passes no first. With 250 pictures the late file gives 50, first 0 and last 49;
        // with no such picture both targets stay untouched.
        if (count++ == 0 && first)
            *first = index;
        if (last)
            *last = index;
    }
    return count;
}

// Needs at least one picture with a record, since the depths named are those of the first and last
// such picture.
QString DepthRecording::aboveTheRecordsSaid(double depthCm) const
{
    // The depths the records give, in whole centimetres as the depth file holds them.
    const double step = MiscUtils::getQsiFilePulseStep(rec.record.data());
    auto recordedCm = [&](int place) { return qRound(rec.counters[place + lead] * step / 10.0); };
    const QVector<int> at = places();
    int firstWith = -1, lastWith = -1;
    for (int p : at) {
        if (!hasRecord(p))
            continue;
        if (firstWith < 0)
            firstWith = p;
        lastWith = p;
    }
    // Depths are rounded to whole centimetres before they are shown in metres: a depthCm of 1234.6
    // reads 12.35.
    QString said = QStringLiteral("视频只录到 %1 m 至 %2 m，%3 m 处没有视频")
                       .arg(QString::number(recordedCm(firstWith) / 100.0, 'f', 2),
                            QString::number(recordedCm(lastWith) / 100.0, 'f', 2),
                            QString::number(qRound(depthCm) / 100.0, 'f', 2));
    if (firstWith > at.first())
        said += QStringLiteral("（视频第 %1 ~ %2 帧在深度文件中没有帧序号相同的记录，深度未知）")
                    .arg(at.first() + firstPictureIndex)
                    .arg(firstWith - 1 + firstPictureIndex);
    return said;
}
