// Surveys stitched by the engine from the pictures of a physical ring camera (a pinhole on the hole's axis looking
// down a drawn wall), read back row by row as the program reads them: band edges at the engine's offset before
// and after a gap and in the last strip, a plane's trace across a gap at its drawn attitude, the black rows
// standing for exactly the wall no picture showed, and the end of the run saying what the file holds.
#include <QtTest>

#include "stitching/imagesplit.h"
#include "support/livestitchrun.h"
#include "support/pinholerecording.h"
#include "support/testwait.h"

#include <QTemporaryDir>

#include <algorithm>
#include <QDir>
#include <QImage>

#include <cmath>
#include <cstring>

namespace
{

// What a run did with each place of the recording: 'S' handed over while stitching, '.' a place the recording
// lacks (its recorder paused: the probe moved on, no picture), 'p' handed over while stitching was paused.
struct Stitched {
    PinholeSurvey survey;
    QString summary;
    qint64 gapRows = 0, pausedRows = 0;
    int gapCount = 0, pausedStretches = 0;
};

Stitched stitch(const PinholeRecording &rec, const QString &modes, const QString &path)
{
    Stitched out;
    LiveStitchRun run(path, rec.ring, rec.record);
    // As the video page: it says itself which pictures its recording lacks.
    run.engine->setFramesCountedByFeeder(true);
    auto preview = [&](int place) {
        const int before = run.spy->count();
        const QByteArray yuv = rec.pictureAt(place);
        run.engine->clearFrameRing();
        run.picture(rec.counters[place], yuv);
        return TestWait::forSignals(*run.spy, before + 1);
    };
    if (!run.start() || !preview(0) || !preview(0)) {
        qWarning("stitch: the run did not start");
        return out;
    }
    run.engine->setSplitEnabled(true);
    for (int k = 1; k < modes.size() && k < rec.counters.size(); ++k) {
        const QChar m = modes.at(k);
        if (m == QLatin1Char('.'))
            continue;
        run.engine->setSplitEnabled(m == QLatin1Char('S'));
        if (m == QLatin1Char('p') ? !preview(k) : !run.picture(rec.counters[k], rec.pictureAt(k))) {
            qWarning("stitch: place %d not taken", k);
            return out;
        }
    }
    run.engine->setSplitEnabled(true);
    if (!run.finish()) {
        qWarning("stitch: the run did not end");
        return out;
    }
    out.summary = run.engine->runSummary();
    out.gapRows = run.engine->gapRows();
    out.pausedRows = run.engine->pausedRows();
    out.gapCount = run.engine->gapCount();
    out.pausedStretches = run.engine->pausedStretches();
    out.survey = PinholeSurvey::read(path);
    return out;
}

// The survey's rows as a picture, kept for a person to look at when ORBIS_RENDER_DIR names a folder.
void keep(const PinholeSurvey &s, const QString &name)
{
    if (qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
        return;
    QImage image(s.C, s.count(), QImage::Format_RGB16);
    for (int r = 0; r < s.count(); ++r)
        std::memcpy(image.scanLine(r), s.row(r), size_t(s.C) * 2);
    image.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR")).filePath(name));
}

QString mm(double v)
{
    return QString::number(v, 'f', 1);
}

} // namespace

class TestStitchedWall : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void recorderPause_data();
    void recorderPause();
    void smallRecorderGap_data();
    void smallRecorderGap();
    void pausedAndResumedAhead();
    void surveyEnd_data();
    void surveyEnd();
    void unmatchedStripsSaid();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestStitchedWall::recorderPause_data()
{
    QTest::addColumn<int>("pause"); // places without a picture, 2 mm of travel each
    // 2.8 strip heights (112 rows, 107 mm) is where the engine used to shrink a jump to 0.8 of its rows: one
    // pause whose travel stays below it, one well above it.
    QTest::newRow("30 places (60 mm), below the shrink threshold") << 30;
    QTest::newRow("80 places (160 mm), above the shrink threshold") << 80;
}

void TestStitchedWall::recorderPause()
{
    // A recorder paused while the probe went on down (the depth file keeps a record a place), just after a picture
    // that the step pace would pass over. That picture and the one just after the pause are stitched; the black
    // rows between stand for exactly the wall no picture showed, and the end says that much; the rows before the
    // gap keep the depths their picture gives (band edges at the engine's offset, a plane's trace across the gap
    // at its attitude).
    QFETCH(int, pause);
    PinholeRecording rec = PinholeRecording::narrow();
    QCOMPARE(rec.H, 40);
    const int before0 = 60, after = 50;
    rec.lower(before0 + 20 + pause + after, 11000.0, 2.0);
    const int lastBefore = rec.passedOverPlace(before0);
    QVERIFY(lastBefore > 0);
    const int firstAfter = lastBefore + 1 + pause;
    const int places = firstAfter + after;
    const double span = rec.pictureSpanMm();
    const double unfilmed = rec.lensMm(firstAfter) - rec.lensMm(lastBefore) - span;
    // The gap's survey depths: from the end of the last picture before it to the first after it.
    const double gapFrom = rec.lensMm(lastBefore) + span, gapTo = rec.lensMm(firstAfter);
    rec.wall.bandEdgesMm =
        PinholeRecording::bandEdges(rec.lensMm(0) + rec.offsetMm() + 3, rec.lensMm(places - 1) + 200);
    // A plane 300/50 whose trace reaches over the gap, most of it from the last strip before it.
    rec.wall.planes << DrawnWall::Plane{gapFrom + rec.offsetMm() - 10.0, 300.0, 50.0};
    QString modes(places, QLatin1Char('S'));
    for (int k = lastBefore + 1; k < firstAfter; ++k)
        modes[k] = QLatin1Char('.');

    const Stitched run = stitch(rec, modes, file(QStringLiteral("pause%1.qsi").arg(pause)));
    const PinholeSurvey &s = run.survey;
    QVERIFY(s.ok);
    keep(s, QStringLiteral("pause%1.png").arg(pause));
    const QVector<PinholeSurvey::BlackBand> bands = s.blackBands();
    QCOMPARE(bands.size(), 1);
    const PinholeSurvey::BlackBand gap = bands.first();
    int edgesBefore = 0, edgesAfter = 0;
    QString whereBefore, whereAfter;
    const double offBefore = rec.edgesOff(s, s.depthMm(0), gap.fromMm, edgesBefore, &whereBefore);
    const double offAfter = rec.edgesOff(s, gap.toMm, s.depthMm(s.count() - 1), edgesAfter, &whereAfter);
    const PinholeRecording::RowCheck rowsBefore = rec.rowsAgainstWall(s, 0, gap.first - 1);
    const PinholeRecording::RowCheck rowsAfter = rec.rowsAgainstWall(s, gap.first + gap.count, s.count() - 1);
    const double stripBefore = rec.stripOffItsPlaces(s, gap.first - rec.H, lastBefore);
    const PinholeSurvey::Fit fit = s.fitTrace(rec.wall, rec.wall.planes.first(), rec.offsetMm());
    qInfo("pause of %d places: unfilmed %s mm (pictures at %s and %s mm); %d black rows from %s to %s mm (%s mm); the "
          "strip before the gap off its picture's places by up to %s mm; band edges off by up to %s mm before the gap "
          "(%d), %s mm after it (%d); trace %s/%s from %d points (rms %s mm); the end says: %s",
          pause, qPrintable(mm(unfilmed)), qPrintable(mm(rec.lensMm(lastBefore))),
          qPrintable(mm(rec.lensMm(firstAfter))), gap.count, qPrintable(mm(gap.fromMm)), qPrintable(mm(gap.toMm)),
          qPrintable(mm(gap.toMm - gap.fromMm)), qPrintable(mm(stripBefore)), qPrintable(mm(offBefore)), edgesBefore,
          qPrintable(mm(offAfter)), edgesAfter, qPrintable(QString::number(fit.dipDirectionDeg, 'f', 1)),
          qPrintable(QString::number(fit.dipDeg, 'f', 1)), fit.points, qPrintable(mm(fit.rmsMm)),
          qPrintable(run.summary));
    qInfo("rows before the gap: %s; after it: %s", qPrintable(rowsBefore.said()), qPrintable(rowsAfter.said()));

    // The black rows stand for the wall between the two pictures, no more, no less: by their depths, and by
    // their number at the engine's scale (whole rows, made even).
    QVERIFY2(std::fabs(gap.fromMm - gapFrom) <= 0.5, qPrintable(mm(gap.fromMm)));
    QVERIFY2(std::fabs(gap.toMm - gapTo) <= 0.5, qPrintable(mm(gap.toMm)));
    QVERIFY2(std::fabs(gap.count - unfilmed * rec.rowsPerMm) <= 2.0, qPrintable(QString::number(gap.count)));
    QCOMPARE(qint64(gap.count), run.gapRows);
    // The end says that wall, once, as not filmed.
    QVERIFY2(run.summary.contains(QStringLiteral("1 处共约 %1 毫米井壁未拍到").arg(qRound(gap.toMm - gap.fromMm))),
             qPrintable(run.summary));
    QVERIFY2(std::abs(qRound(gap.toMm - gap.fromMm) - qRound(unfilmed)) <= 1, qPrintable(run.summary));
    QVERIFY2(!run.summary.contains(QStringLiteral("未拼接")), qPrintable(run.summary));
    // The strip before the gap at its picture's places; every row, before the gap and after it, shows the wall
    // of its depth; band edges lie at the engine's offset.
    QVERIFY2(std::fabs(stripBefore) <= 0.5, qPrintable(mm(stripBefore)));
    QVERIFY2(rowsBefore.sound(), qPrintable(rowsBefore.said()));
    QVERIFY2(rowsAfter.sound(), qPrintable(rowsAfter.said()));
    QVERIFY(edgesBefore >= 2 && edgesAfter >= 2);
    QVERIFY2(std::fabs(offBefore) <= 1.0, qPrintable(whereBefore));
    QVERIFY2(std::fabs(offAfter) <= 1.0, qPrintable(whereAfter));
    // The trace across the gap at its attitude.
    QVERIFY(fit.points >= 40);
    QVERIFY2(std::fabs(azimuthDifference(fit.dipDirectionDeg, 300.0)) <= 1.0 && std::fabs(fit.dipDeg - 50.0) <= 1.0 &&
                 fit.rmsMm <= 1.0,
             qPrintable(
                 QStringLiteral("%1/%2, %3 mm off the sine").arg(fit.dipDirectionDeg).arg(fit.dipDeg).arg(fit.rmsMm)));
}

void TestStitchedWall::smallRecorderGap_data()
{
    QTest::addColumn<int>("beyond"); // rows of wall between a strip and the one before (negative: they overlap)
    QTest::addColumn<bool>("said");  // the strips are counted as not matched
    // A recorder's gap of 1 to 8 mm: the strip lies 1 to 8 rows beyond the one before, within the reach where the
    // matcher still looks for an overlap. None can be there: no cue to check the ring.
    QTest::newRow("1 row beyond") << 1 << false;
    QTest::newRow("4 rows beyond") << 4 << false;
    QTest::newRow("8 rows beyond") << 8 << false;
    QTest::newRow("next to it") << 0 << false;
    // Strips that should have overlapped and did not: the cue stays.
    QTest::newRow("overlapping by 4 rows") << -4 << true;
    QTest::newRow("overlapping by 20 rows") << -20 << true;
}

void TestStitchedWall::smallRecorderGap()
{
    // Pictures that show no wall (plain gray: no overlap can ever be found), each a recorder's gap on from the one
    // before, or overlapping it. The end says strips not matched only where they should have overlapped.
    QFETCH(int, beyond);
    QFETCH(bool, said);
    PinholeRecording rec = PinholeRecording::narrow();
    const int H = rec.H;
    // Whole pulses for the strip's rows and the gap's: the engine's expected shift is H + beyond rows.
    const int step = int(std::ceil((H + beyond) / (rec.rowsPerMm * rec.pulseStepMm)));
    rec.counters.clear();
    for (int k = 0; k < 12; ++k)
        rec.counters << 20000 + k * step;
    const QString path = file(QStringLiteral("gap%1.qsi").arg(beyond + 100));
    LiveStitchRun run(path, rec.ring, rec.record);
    run.engine->setFramesCountedByFeeder(true);
    QVERIFY(run.start());
    const int w = rec.ring.geometry().width, h = rec.ring.geometry().height;
    QByteArray plain = RingFrameRenderer::blackYuv420(w, h);
    std::memset(plain.data(), 120, size_t(w) * h);
    for (int k = 0; k < 2; ++k) {
        const int before = run.spy->count();
        QVERIFY(run.picture(rec.counters[0], plain));
        QVERIFY(TestWait::forSignals(*run.spy, before + 1));
    }
    run.engine->setSplitEnabled(true);
    for (int k = 1; k < rec.counters.size(); ++k)
        QVERIFY(run.picture(rec.counters[k], plain));
    QVERIFY(run.finish());
    const QString summary = run.engine->runSummary();
    qInfo("strips %d rows apart (%d pulses): %d not matched; the end says: %s", H + beyond, step,
          run.engine->unmatchedStrips(), qPrintable(summary));
    QCOMPARE(run.engine->unmatchedStrips(), said ? rec.counters.size() - 1 : 0);
    QCOMPARE(summary.contains(QStringLiteral("请检查拼接设置中的圆环中心和半径")), said);
}

void TestStitchedWall::pausedAndResumedAhead()
{
    // Stitching paused, the recording played on (the pictures previewed), stitching started again ahead of the
    // survey: the black rows stand for the wall played but not stitched, the end says that much as not
    // stitched, and the band edges before and after keep the engine's offset.
    PinholeRecording rec = PinholeRecording::narrow();
    rec.lower(160, 11000.0, 2.0);
    const int stitchedTo = rec.passedOverPlace(55), resumedAt = stitchedTo + 40, places = resumedAt + 50;
    QVERIFY(stitchedTo > 0 && places <= 160);
    rec.wall.bandEdgesMm =
        PinholeRecording::bandEdges(rec.lensMm(0) + rec.offsetMm() + 3, rec.lensMm(places - 1) + 200);
    QString modes(places, QLatin1Char('S'));
    for (int k = stitchedTo + 1; k < resumedAt; ++k)
        modes[k] = QLatin1Char('p');

    const Stitched run = stitch(rec, modes, file(QStringLiteral("ahead.qsi")));
    const PinholeSurvey &s = run.survey;
    QVERIFY(s.ok);
    const QVector<PinholeSurvey::BlackBand> bands = s.blackBands();
    QCOMPARE(bands.size(), 1);
    const PinholeSurvey::BlackBand gap = bands.first();
    int edgesBefore = 0, edgesAfter = 0;
    QString whereBefore, whereAfter;
    const double offBefore = rec.edgesOff(s, s.depthMm(0), gap.fromMm, edgesBefore, &whereBefore);
    const double offAfter = rec.edgesOff(s, gap.toMm, s.depthMm(s.count() - 1), edgesAfter, &whereAfter);
    const PinholeRecording::RowCheck rowsBefore = rec.rowsAgainstWall(s, 0, gap.first - 1);
    const PinholeRecording::RowCheck rowsAfter = rec.rowsAgainstWall(s, gap.first + gap.count, s.count() - 1);
    const double stripBefore = rec.stripOffItsPlaces(s, gap.first - rec.H, stitchedTo);
    // The wall between the last picture stitched before the pause (the last handed over while stitching was on)
    // and the first after it.
    const double notStitched = rec.lensMm(resumedAt) - rec.lensMm(stitchedTo) - rec.pictureSpanMm();
    const QString said = run.summary;
    const double figure = said.section(QStringLiteral("共约 "), 1).section(QStringLiteral(" 毫米"), 0, 0).toDouble();
    qInfo("resumed ahead: wall not stitched %s mm; %d black rows from %s to %s mm (%s mm), the end says %s mm; the "
          "strip before the gap off its picture's places by up to %s mm; band edges off by up to %s mm before (%d), %s "
          "mm after (%d): %s",
          qPrintable(mm(notStitched)), gap.count, qPrintable(mm(gap.fromMm)), qPrintable(mm(gap.toMm)),
          qPrintable(mm(gap.toMm - gap.fromMm)), qPrintable(mm(figure)), qPrintable(mm(stripBefore)),
          qPrintable(mm(offBefore)), edgesBefore, qPrintable(mm(offAfter)), edgesAfter, qPrintable(said));
    qInfo("rows before the gap: %s; after it: %s", qPrintable(rowsBefore.said()), qPrintable(rowsAfter.said()));
    QCOMPARE(run.pausedStretches, 1);
    QCOMPARE(run.gapCount, 0);
    QCOMPARE(qint64(gap.count), run.pausedRows);
    QVERIFY2(
        said.startsWith(
            QStringLiteral("拼接暂停期间录像继续播放：1 段共约 %1 毫米井壁未拼接").arg(qRound(gap.toMm - gap.fromMm))),
        qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("未拍到")), qPrintable(said));
    QVERIFY2(std::fabs(gap.toMm - gap.fromMm - notStitched) <= 0.5, qPrintable(mm(gap.toMm - gap.fromMm)));
    QVERIFY2(std::fabs(gap.count - notStitched * rec.rowsPerMm) <= 2.0, qPrintable(QString::number(gap.count)));
    QVERIFY2(std::fabs(stripBefore) <= 0.5, qPrintable(mm(stripBefore)));
    QVERIFY2(rowsBefore.sound(), qPrintable(rowsBefore.said()));
    QVERIFY2(rowsAfter.sound(), qPrintable(rowsAfter.said()));
    QVERIFY(edgesBefore >= 2 && edgesAfter >= 2);
    QVERIFY2(std::fabs(offBefore) <= 1.0, qPrintable(whereBefore));
    QVERIFY2(std::fabs(offAfter) <= 1.0, qPrintable(whereAfter));
}

void TestStitchedWall::surveyEnd_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("places");
    QTest::addColumn<double>("mmPerPlace");
    QTest::newRow("ring 140 / 100 on 384 x 288, 40 rows a strip") << false << 60 << 2.0;
    QTest::newRow("ring 220 / 60 on 640 x 480, 160 rows a strip") << true << 150 << 2.1;
}

void TestStitchedWall::surveyEnd()
{
    // The survey's last strip has no later strip to end its rows' run: its rows carry the depths of their own
    // places, the survey ends where the wall that strip shows ends, and its band edges lie at the engine's
    // offset like every other.
    QFETCH(bool, wide);
    QFETCH(int, places);
    QFETCH(double, mmPerPlace);
    PinholeRecording rec = wide ? PinholeRecording::wide() : PinholeRecording::narrow();
    QCOMPARE(rec.H, wide ? 160 : 40);
    rec.lower(places, 480.0, mmPerPlace);
    rec.wall.bandEdgesMm =
        PinholeRecording::bandEdges(rec.lensMm(0) + rec.offsetMm() + 3, rec.lensMm(places - 1) + 400);
    // One edge more in the middle of the wall the last picture stitched shows.
    const QVector<bool> stitched = rec.stitchedByPace(places);
    const int lastStitched = int(stitched.lastIndexOf(true));
    const double middle = rec.lensMm(lastStitched) + rec.offsetMm() + rec.pictureSpanMm() * 0.55;
    rec.wall.bandEdgesMm.erase(std::remove_if(rec.wall.bandEdgesMm.begin(), rec.wall.bandEdgesMm.end(),
                                              [&](double e) { return std::fabs(e - middle) < 15.0; }),
                               rec.wall.bandEdgesMm.end());
    rec.wall.bandEdgesMm << middle;
    std::sort(rec.wall.bandEdgesMm.begin(), rec.wall.bandEdgesMm.end());
    const Stitched run = stitch(rec, QString(places, QLatin1Char('S')), file(QStringLiteral("end.qsi")));
    const PinholeSurvey &s = run.survey;
    QVERIFY(s.ok);
    const int n = s.count(), H = rec.H;
    QCOMPARE(n, int(s.h.rows));
    QVERIFY(n > 2 * H);
    QCOMPARE(s.blackBands().size(), 0);
    // The last strip: the picture stitched last, at its own depth, then a row's travel a row.
    const qint32 last = s.counter(n - H);
    int place = 0;
    while (place < places && rec.counters[place] != last)
        ++place;
    QVERIFY2(place < places, "the last strip is no picture's");
    QCOMPARE(place, lastStitched);
    const double worstPlace = rec.stripOffItsPlaces(s, n - H, place);
    int edges = 0;
    QString where;
    const double offLast = rec.edgesOff(s, s.depthMm(n - H), s.depthMm(n - 1), edges, &where);
    int edgesBefore = 0;
    const double offBefore = rec.edgesOff(s, s.depthMm(0), s.depthMm(n - H), edgesBefore);
    const PinholeRecording::RowCheck rowsLast = rec.rowsAgainstWall(s, n - H, n - 1);
    qInfo("%d rows, the last strip from picture %d (lens at %s mm, the recording to %s mm): rows at %s to %s mm, off "
          "their places by up to %s mm; band edges off by up to %s mm in it (%d), %s mm before it (%d); header ends "
          "at count %d; its rows against their wall: %s",
          n, place, qPrintable(mm(rec.lensMm(place))), qPrintable(mm(rec.lensMm(places - 1))),
          qPrintable(mm(s.depthMm(n - H))), qPrintable(mm(s.depthMm(n - 1))), qPrintable(mm(worstPlace)),
          qPrintable(mm(offLast)), edges, qPrintable(mm(offBefore)), edgesBefore, s.h.total_pulses,
          qPrintable(rowsLast.said()));
    // Every row of it at its own place (counts are whole pulses of 0.434 mm), each deeper than the one before:
    // a view shows every row.
    QVERIFY2(std::fabs(worstPlace) <= 0.5, qPrintable(mm(worstPlace)));
    QVERIFY2(rowsLast.sound(), qPrintable(rowsLast.said()));
    for (int r = 1; r < n; ++r)
        QVERIFY2(s.depthMm(r) >= s.depthMm(r - 1), qPrintable(QString::number(r)));
    for (int r = n - H + 1; r < n; ++r)
        QVERIFY2(s.depthMm(r) > s.depthMm(r - 1), qPrintable(QString::number(r)));
    // The header ends at the depth of the last row.
    QCOMPARE(s.h.total_pulses, s.counter(n - 1));
    QVERIFY(edges >= (wide ? 4 : 1));
    QVERIFY2(std::fabs(offLast) <= 1.0, qPrintable(where));
    QVERIFY2(std::fabs(offBefore) <= 1.0, qPrintable(mm(offBefore)));
}

void TestStitchedWall::unmatchedStripsSaid()
{
    // A ring set where the pictures show no wall (plain gray there): no strip finds its overlap with the one
    // before, and each after the first is placed by the depth file alone. The end says how many, as one
    // stretch, with the wall they were placed over: a cue to check the ring's set-up.
    PinholeRecording rec = PinholeRecording::narrow();
    const int places = 60;
    rec.lower(places, 2000.0, 1.0);
    const QString path = file(QStringLiteral("unmatched.qsi"));
    LiveStitchRun run(path, rec.ring, rec.record);
    run.engine->setFramesCountedByFeeder(true);
    QVERIFY(run.start());
    const int w = rec.ring.geometry().width, h = rec.ring.geometry().height;
    QByteArray plain = RingFrameRenderer::blackYuv420(w, h);
    std::memset(plain.data(), 120, size_t(w) * h);
    for (int k = 0; k < 2; ++k) {
        const int before = run.spy->count();
        QVERIFY(run.picture(rec.counters[0], plain));
        QVERIFY(TestWait::forSignals(*run.spy, before + 1));
    }
    run.engine->setSplitEnabled(true);
    int stitched = 0;
    qint64 prev = rec.counters[0];
    for (int k = 1; k < places; ++k) {
        QVERIFY(run.picture(rec.counters[k], plain));
        if (rec.counters[k] - prev >= rec.pace)
            ++stitched, prev = rec.counters[k];
    }
    QVERIFY(run.finish());
    const QString said = run.engine->runSummary();
    qInfo("%d strips after the first; the end says: %s", stitched, qPrintable(said));
    QVERIFY(stitched >= 2);
    QCOMPARE(run.engine->unmatchedStrips(), stitched);
    QCOMPARE(run.engine->unmatchedStretches(), 1);
    const double travel = (prev - rec.counters[0]) * rec.pulseStepMm;
    QCOMPARE(said,
             QStringLiteral("有 %1 条图像带未找到与前一条的重叠，仅按深度文件放置：1 段共约 %2 毫米井壁未经图像核对，"
                            "其间可能有缺漏或重复，请检查拼接设置中的圆环中心和半径。")
                 .arg(stitched)
                 .arg(travel, 0, 'f', 0));
}

QTEST_MAIN(TestStitchedWall)
#include "tst_stitchedwall.moc"
