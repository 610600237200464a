// The view stack's side of the clip by depth: the recording found beside the opened data file, the
// clip window opened at the mouse on a clip, closed by the same menu entry and by the next file.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include "datafiles/miscutils.h"
#include "imageview/imageplanarhelperwidget.h"
#include "imageview/showimageplanarwidget.h"
#include "mainwindow/showdatamanagewidget.h"
#include "rockdesc/showgrcurvewidget.h"
#include "support/logcapture.h"
#include "support/probefilewriter.h"
#include "support/testwait.h"
#include "support/videofixture.h"
#include "video/showvideoplaybackwidget.h"
#include "video/videoimagewidget.h"
#include "video/videoplayback.h"

class TestVideoClip : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    static QString numberList(const QVector<int> &numbers)
    {
        QStringList texts;
        for (int n : numbers)
            texts << QString::number(n);
        return texts.join(' ');
    }

    static ShowVideoPlaybackWidget *clipWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<ShowVideoPlaybackWidget *>(w))
                return found;
        return nullptr;
    }

    // ZK3.qsi with a recording of numbered pictures in the given shape and its depth file of records 1 cm
    // apart (1 mm a count) from startCm on; without mp4 only the depth file.
    QString withRecording(const QString &folder, bool mp4 = true, int records = 301, int startCm = 0,
                          const RecordingShape &shape = VideoFixture::shape("25 fps 1/12800"), int pictures = -1)
    {
        QDir().mkpath(m_dir.filePath(folder));
        const QString data = m_dir.filePath(folder + "/ZK3.qsi");
        LYNXheader header = ProbeFileWriter::qsvHeader();
        MiscUtils::setHeaderBeginDepth(&header, startCm);
        ProbeFileWriter::setPulseStepUnits(header, 100000);
        QVector<DepthFrameInfo> records_;
        for (int i = 0; i < records; ++i) {
            DepthFrameInfo r;
            r.nIndex = i;
            r.nEncoder = 10 * i;
            records_ << r;
        }
        ProbeFileWriter::writeQsv(m_dir.filePath(folder + "/ZK3-1.qsv"), header, records_);
        if (mp4 && !VideoFixture::numbered(m_dir.filePath(folder + "/ZK3-1.mp4"), shape,
                                           pictures < 0 ? records : pictures, 96, 32))
            return QString();
        return data;
    }

    // Numbers of the pictures the clip window's player hands out from now on, in order.
    struct ClipPictures {
        QObject context;
        QVector<int> numbers;
        int restarts = 0;
        explicit ClipPictures(ShowVideoPlaybackWidget *window)
        {
            VideoPlayback *player = window->findChild<VideoImageWidget *>()->playback();
            QObject::connect(player, &VideoPlayback::recvVideoOneFrame, &context, [this](QSharedPointer<QImage> image) {
                const int n = VideoFixture::numberOf(*image);
                if (!numbers.isEmpty() && n < numbers.last())
                    ++restarts;
                numbers.append(n);
            });
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
    }

    void clipAtTheMouseAndClosedAgain()
    {
        ShowDataManageWidget stack;
        ShowVideoPlaybackWidget *window = clipWindow();
        QVERIFY(window);
        auto *image = stack.findChild<ShowImagePlanarWidget *>();
        auto *gamma = stack.findChild<ShowGrCurveWidget *>();

        stack.loadVideoIndex(withRecording("a"));
        double start = 0.0, stop = 0.0;
        stack.findVideoTimeByDepth(1.0, &start, &stop);
        QCOMPARE(start, 3.6);
        QCOMPARE(stop, 4.4);

        emit image->menuDispVideoTriggered(QPoint(120, 80), 1.0f);
        QVERIFY(window->isVisible());
        QCOMPARE(window->pos(), QPoint(120, 80));
        // The same entry closes it; the gamma page's request does the same.
        emit gamma->grMenuDispVideoTriggered(QPoint(10, 10), 2.0f);
        QVERIFY(!window->isVisible());

        // More than 10 cm below the recording: no clip, no window.
        emit image->menuDispVideoTriggered(QPoint(120, 80), 3.5f);
        QVERIFY(!window->isVisible());

        // Opening the next file stops and hides a playing clip.
        emit image->menuDispVideoTriggered(QPoint(120, 80), 1.0f);
        QVERIFY(window->isVisible());
        stack.loadVideoIndex(withRecording("b"));
        QVERIFY(!window->isVisible());
    }

    // The clip of a picked depth shows the pictures whose records lie in the 20 cm around it, whatever
    // the recording's frame rate and time stamps; a depth past the recording's last picture (a repaired
    // recording keeps fewer pictures than its depth file has records) is refused with a word where the
    // user picked it, and never sent to the player.
    void clipShowsThePicturesOfTheDepth_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("records");
        QTest::addColumn<float>("depth");
        QTest::addColumn<int>("first"); // pictures expected; -1: no clip
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("said");
        // Records 10.00 m on, 1 cm apart: a pick at 10.95 m plays records 85 to 105.
        for (const RecordingShape &shape : VideoFixture::shapes())
            QTest::newRow(qPrintable(shape.name)) << shape.name << 120 << 120 << 10.95f << 85 << 105 << QString();
        // Deep in a 30 fps recording a record's time at 25 a second lies after its end.
        QTest::newRow("30 fps, window reaching the last picture")
            << "30 fps B-frames 90 kHz" << 120 << 120 << 11.15f << 105 << 119 << QString();
        const QString ends = QStringLiteral("视频只有 60 帧（深度文件有 120 条记录），只录到 10.59 m，%1 m 处没有视频");
        QTest::newRow("depth file longer than the recording, pick past its end")
            << "25 fps 1/12800" << 60 << 120 << 10.95f << -1 << -1 << ends.arg("10.95");
        QTest::newRow("depth file longer than the recording, 30 fps, pick past its end")
            << "30 fps 1/15360" << 60 << 120 << 10.62f << -1 << -1 << ends.arg("10.62");
        QTest::newRow("depth file longer than the recording, window reaching past its end")
            << "25 fps 1/12800" << 60 << 120 << 10.55f << 45 << 59 << QString();
    }

    void clipShowsThePicturesOfTheDepth()
    {
        QFETCH(QString, shape);
        QFETCH(int, pictures);
        QFETCH(int, records);
        QFETCH(float, depth);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, said);
        static int serial = 0;
        const QString data = withRecording(QStringLiteral("pick%1").arg(++serial), true, records, 1000,
                                           VideoFixture::shape(shape), pictures);
        QVERIFY(!data.isEmpty());
        ShowDataManageWidget stack;
        ShowVideoPlaybackWidget *window = clipWindow();
        QVERIFY(window);
        auto *image = stack.findChild<ShowImagePlanarWidget *>();
        stack.loadVideoIndex(data);
        ClipPictures clip(window);
        LogCapture log;
        QToolTip::hideText();
        // The page marks its clip as shown when it asks for it.
        image->setVideoShown(true);
        emit image->menuDispVideoTriggered(QPoint(120, 80), depth);
        if (first < 0) {
            QVERIFY(!window->isVisible());
            WAIT_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), said);
            // No clip is open, so the page's entry offers one again rather than closing it.
            QVERIFY(!stack.findChild<ImagePlanarHelperWidget *>()->isVideoShown());
            // The player was not asked for anything.
            for (const QString &line : log.messages())
                QVERIFY2(!line.startsWith(QStringLiteral("my_start_time")), qPrintable(line));
            QVERIFY(clip.numbers.isEmpty());
            return;
        }
        QVERIFY(window->isVisible());
        // Every picture of the window was shown, and the pass was seen to its end: the clip starts again,
        // or (a window ending at the last picture) there is nothing after it.
        const auto complete = [&] {
            for (int n = first; n <= last; ++n)
                if (!clip.numbers.contains(n))
                    return false;
            return clip.restarts >= 1 || last == pictures - 1;
        };
        WAIT_VERIFY2(complete(), qPrintable(QStringLiteral("pictures shown: %1").arg(numberList(clip.numbers))));
        window->stopVideo();
        window->hide();
        QCOMPARE(clip.numbers.first(), first);
        for (int n : qAsConst(clip.numbers))
            QVERIFY2(n >= first && n <= last,
                     qPrintable(QStringLiteral("picture %1 shown: %2").arg(n).arg(numberList(clip.numbers))));
        QVERIFY(!QToolTip::isVisible());
    }

    // A file without its own recording never plays the previous file's clip.
    void noRecordingNoClip()
    {
        ShowDataManageWidget stack;
        ShowVideoPlaybackWidget *window = clipWindow();
        auto *image = stack.findChild<ShowImagePlanarWidget *>();
        stack.loadVideoIndex(withRecording("c"));
        stack.loadVideoIndex(withRecording("d", false));
        double start = 0.0, stop = 0.0;
        stack.findVideoTimeByDepth(1.0, &start, &stop);
        QCOMPARE(start, -100.0);
        QCOMPARE(stop, -100.0);
        emit image->menuDispVideoTriggered(QPoint(120, 80), 1.0f);
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(TestVideoClip)
#include "tst_videoclip.moc"
