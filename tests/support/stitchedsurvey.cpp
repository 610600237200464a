/*
 * Runs a recording through the video page to a stitched survey and judges the result row by row.
 * setUpAtTheStart brings the page to the first picture with the engine idle, and stitchToTheEnd
 * builds on it, plays to the end and returns the survey's bytes. StitchedSurvey lays header and
 * rows over such bytes; fault() should come back empty before its rows are trusted. WallRecording
 * makes the clip and depth file from one list of counters, and later turns each survey row's
 * counter back into the wall row expected there.
 */
#include "support/stitchedsurvey.h"

#include "datafiles/videoyuvinfo.h"
#include "stitching/imagesplit.h"
#include "stitching/showsplitwidget.h"
#include "stitching/splitsetupdlg.h"
#include "support/ringframerenderer.h"
#include "support/testwait.h"
#include "video/showvideowidget.h"
#include "video/videowidget.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

// The engine takes the record first, since every scale value is then read from it. They are copied
// even when it refuses the record, so ok has to be looked at before the numbers are used.
StitchScale::StitchScale(const QSharedPointer<FileHeader> &record)
{
    ImageSplit engine;
    ok = engine.setFileHeaderInfo(record);
    rowsPerMm = engine.meanPixel();
    rowsPerPulse = engine.pulseStep() * rowsPerMm;
    pulsesPerRow = engine.mean();
    H = engine.stripRows();
    pace = engine.stepPace();
}

StitchedSurvey::StitchedSurvey(const QByteArray &b) : bytes(b)
{
    // Shorter bytes leave h all zero, so the loops over h.rows do nothing and fault() answers "no
    // header". A file that cannot be opened ends up here too, as an empty array.
    if (bytes.size() >= 512)
        std::memcpy(&h, bytes.constData(), 512);
}

StitchedSurvey StitchedSurvey::read(const QString &path)
{
    QFile f(path);
    return StitchedSurvey(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}

const quint16 *StitchedSurvey::row(int r) const
{
    // A row takes 1286 * 2 = 2572 bytes, so row 2 begins at byte 512 + 5144 = 5656. Nothing checks
    // r: it must lie within the rows really held.
    return reinterpret_cast<const quint16 *>(bytes.constData() + 512) + size_t(r) * W;
}

qint32 StitchedSurvey::counter(int r) const
{
    qint32 c;
    // The counter fills the two words after the pixels, in the machine's byte order; copying it
    // avoids reading a qint32 through a quint16 pointer.
    std::memcpy(&c, row(r) + C, 4);
    return c;
}

bool StitchedSurvey::black(int r) const
{
    // Only the pixels count: a black row still carries its counter in the words after them.
    const quint16 *p = row(r);
    return std::all_of(p, p + C, [](quint16 v) { return v == 0; });
}

QString StitchedSurvey::fault() const
{
    if (bytes.size() < 512)
        return QStringLiteral("no header");
    // Ten rows, for example, need data_size 25720 and file_length 26232, the latter being the size
    // on disk as well.
    if (h.width != W || bytes.size() != 512 + qint64(h.rows) * W * 2 || h.data_size != h.rows * W * 2 ||
        h.file_length != 512 + h.rows * W * 2)
        return QStringLiteral("header of %1 rows for %2 bytes").arg(h.rows).arg(bytes.size());
    // The row count is tested first, so that an empty survey never reads a counter at row -1.
    if (h.rows < 1 || h.total_pulses != counter(h.rows - 1))
        return QStringLiteral("last counter %1 in the header").arg(h.total_pulses);
    return QString();
}

QString StitchedSurvey::fallingDepth() const
{
    for (int r = 1; r < h.rows; ++r)
        if (counter(r) < counter(r - 1))
            return QStringLiteral("row %1 goes back from %2 to %3").arg(r).arg(counter(r - 1)).arg(counter(r));
    return QString();
}

int StitchedSurvey::blackRows() const
{
    int n = 0;
    for (int r = 0; r < h.rows; ++r)
        n += black(r) ? 1 : 0;
    return n;
}

void WallRecording::moveEvenly(int places, int first, int step)
{
    counters.clear();
    for (int k = 0; k < places; ++k)
        counters << first + k * step;
}

QByteArray WallRecording::pictureAt(int place) const
{
    return ring.renderYuv420(wallRowOf(counters[place]));
}

bool WallRecording::encode(const QString &clip, const RecordingShape &shape, int pictures,
                           const QVector<RecordingGap> &gaps) const
{
    // A gap makes places run ahead of picture numbers, so counters must reach the highest place,
    // not just the number of pictures.
    const QVector<int> places = VideoFixture::placesOf(pictures, gaps);
    return VideoFixture::encodeYuv420(
        clip, shape, 896, 512, pictures, [&](int k) { return pictureAt(places[k]); }, true, 25, gaps);
}

bool WallRecording::writeDepthFile(const QString &path) const
{
    return ring.writeDepthFile(path, counters, record);
}

QString WallRecording::rowOffItsWall(const StitchedSurvey &survey, bool blackAllowed) const
{
    for (int r = 0; r < survey.h.rows; ++r) {
        if (survey.black(r)) {
            if (blackAllowed)
                continue;
            return QStringLiteral("row %1 is black").arg(r);
        }
        QString why;
        // The row is held against the depth it claims itself, so a right picture with a wrong
        // counter fails as well.
        if (!StitchedSurveys::showsWallOfItsDepth(survey.row(r), StitchedSurvey::C, wallRowOf(survey.counter(r)),
                                                  scale.H, ring, &why))
            return QStringLiteral("row %1: %2").arg(r).arg(why);
    }
    return QString();
}

namespace StitchedSurveys
{

qint64 placeOf(const QList<QVariant> &args)
{
    return args.at(0).value<QSharedPointer<VideoYuvInfo>>()->frameIndex;
}

// With counters 0, 3, 6, 9, 12 and pace 5, picture 2 is stitched (6 past 0), then picture 4 (6
// past 6); from = 1 stops at 2. If none is stitched at or after from, the result is an earlier
// picture, or 0.
int lastStitchedPicture(const QVector<int> &counters, int pace, int from)
{
    int last = 0, prev = counters.value(0);
    for (int k = 1; k < counters.size(); ++k) {
        if (counters[k] - prev >= pace) {
            prev = counters[k];
            last = k;
            if (k >= from)
                break;
        }
    }
    return last;
}

bool showsWallOfItsDepth(const quint16 *row, int C, double depthRow, int H, const RingFrameRenderer &ring, QString *why)
{
    double best = 1e300, bestRow = depthRow;
    auto tryRow = [&](double w) {
        double sum = 0;
        for (int c = 0; c < C; c += 11) {
            const double d = ImageSplit::grayOf565(row[c]) - ring.wall(w, c) + 6.0;
            sum += d * d;
        }
        if (sum < best)
            best = sum, bestRow = w;
    };
    // Rows are whole, the wall's place at a depth is not: the nearest half row, then the nearest twentieth.
    for (double w = depthRow - 2; w <= depthRow + H + 2; w += 0.5)
        tryRow(w);
    // The centre is kept apart because tryRow moves bestRow during the fine pass, which would
    // shift the loop's own bounds.
    const double coarse = bestRow;
    for (double w = coarse - 0.5; w <= coarse + 0.5; w += 0.05)
        tryRow(w);
    // The engine's scale as for frames handed over uncoded, a few levels more for the coding of B-frames,
    // which cannot be lossless, and for a wall row between two survey rows or a seam through it: some
    // levels on the whole row, never the tens by which wall of another place is off (about 55).
    const int samples = (C + 10) / 11;
    // best is a sum over every 11th pixel, 117 of them for 1280, so the limit of 20 levels is a
    // sum of 46800.
    const double rms = std::sqrt(best / samples);
    if (rms > 20.0) {
        *why = QStringLiteral("nearest wall row %1 (depth at %2) is %3 levels off").arg(bestRow).arg(depthRow).arg(rms);
        return false;
    }
    return true;
}

bool setUpAtTheStart(ShowVideoWidget &page, const QString &clip)
{
    auto *video = page.findChild<VideoWidget *>();
    ImageSplit *engine = page.findChild<ShowSplitWidget *>()->engine();
    QSignalSpy yuv(video, &VideoWidget::yuvInfoChanged);
    QSignalSpy shown(engine, &ImageSplit::produceSplitImage);
    auto failed = [](const char *step) {
        qWarning("setUpAtTheStart: %s", step);
        return false;
    };
    page.openVideoFile(clip);
    if (!TestWait::until([&] { return yuv.count() >= 2; }))
        return failed("no picture shown");
    // Armed before the click handler is called: a handler that waits for the dialog would not
    // return to let a later line accept it.
    QTimer::singleShot(0, page.findChild<SplitSetupDlg *>(), &QDialog::accept);
    page.on_btnSplitSetup_clicked();
    if (!page.isStitchReady())
        return failed("set-up refused");
    if (!TestWait::until([&] { return video->isPlaying() == 0; }) || !TestWait::quiet(yuv))
        return failed("not paused after the set-up");
    // Back to the start: the preview shows the first picture, at the first depth.
    const int before = yuv.count();
    // The count was taken once the pictures had gone quiet, so a late one from before the seek
    // cannot pass for the first. The engine's queue and output must settle too, or the preview
    // could still be at work when stitching starts.
    if (video->seek(0) != 0 || !TestWait::until([&] { return yuv.count() > before && placeOf(yuv.last()) == 0; }) ||
        !TestWait::quiet(yuv) || !TestWait::until([&] { return engine->queuedFrames() == 0; }) ||
        !TestWait::quiet(shown))
        return failed("not back at the start");
    return true;
}

QByteArray stitchToTheEnd(ShowVideoWidget &page, const QString &clip, const QString &survey)
{
    auto *video = page.findChild<VideoWidget *>();
    auto *split = page.findChild<ShowSplitWidget *>();
    if (!setUpAtTheStart(page, clip))
        return QByteArray();
    auto failed = [](const char *step) {
        qWarning("stitchToTheEnd: %s", step);
        return QByteArray();
    };
    QSignalSpy yuv(video, &VideoWidget::yuvInfoChanged);
    // Stitching is switched on before playing, so that no picture goes by without it.
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnStartSpliting")), Qt::LeftButton);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnPlay")), Qt::LeftButton);
    // However long the recording, each picture comes within the limit of the one before: a pause in the
    // stamps is no time to wait while stitching, and a busy machine only makes each picture slower.
    while (video->status() != -1) {
        const int before = yuv.count();
        // The status is watched as well, because after the last picture no further one would end
        // the wait.
        if (!TestWait::until([&] { return yuv.count() > before || video->status() == -1; }))
            return failed("no picture for the whole wait limit");
    }
    // The end of playing is not the end of the run; the survey is read only once the run has left
    // its message.
    if (!TestWait::until([&] { return !split->lastRunMessage().isEmpty(); }))
        return failed("the run did not end");
    QFile f(survey);
    if (!f.open(QIODevice::ReadOnly))
        return failed("no survey");
    return f.readAll();
}

} // namespace StitchedSurveys
