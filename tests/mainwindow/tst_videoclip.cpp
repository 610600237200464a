// The view stack's side of the clip by depth: the recording found beside the opened data file, the
// clip window opened at the mouse on a clip (a tool window of the stack's window, wholly on the screen), closed by
// the same menu entry and by the next file, the image page's and the gamma page's menus picked with real clicks,
// recordings with a pause, and refusals said in a box.
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "datafiles/fileheader.h"
#include "datafiles/grdatainfo.h"
#include "datafiles/miscutils.h"
#include "imageview/imageplanarhelperwidget.h"
#include "imageview/showimageplanarwidget.h"
#include "mainwindow/showdatamanagewidget.h"
#include "rockdesc/grcurvehelperwidget.h"
#include "rockdesc/grcurvelayout.h"
#include "rockdesc/showgrcurvewidget.h"
#include "support/depthrecordingshapes.h"
#include "support/logcapture.h"
#include "support/modalhelper.h"
#include "support/planarviewfixture.h"
#include "support/probefilewriter.h"
#include "support/testwait.h"
#include "support/videofixture.h"
#include "support/windowsysteminput.h"
#include "video/showvideoplaybackwidget.h"
#include "video/videoimagewidget.h"
#include "video/videoplayback.h"

// A shape's name with this ending: the recording copied again without an edit list.
const QString kNoEditList = QStringLiteral(", no edit list");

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
    // apart (1 mm a count) from startCm on; without mp4 only the depth file. A pause (first and last place)
    // leaves those places of the recording without a picture.
    QString withRecording(const QString &folder, bool mp4 = true, int records = 301, int startCm = 0,
                          const RecordingShape &shape = VideoFixture::shape("25 fps 1/12800"), int pictures = -1,
                          QPoint pause = QPoint(-1, -1))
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
        const QString mp4Path = m_dir.filePath(folder + "/ZK3-1.mp4");
        const int count = pictures < 0 ? records : pictures;
        if (mp4 && pause.x() < 0 && !VideoFixture::numbered(mp4Path, shape, count, 96, 32))
            return QString();
        if (mp4 && pause.x() >= 0 &&
            !VideoFixture::numberedWithPause(mp4Path, shape, count, pause.x(), pause.y(), 96, 32))
            return QString();
        return data;
    }

    // The stack showing its gamma page, with a gamma sample every centimetre from firstCm on.
    static GrCurveHelperWidget *showGammaPage(ShowDataManageWidget &stack, int firstCm, int count)
    {
        QSharedPointer<FileHeader> header(new FileHeader{});
        header->headerExt.fGrWindowLen = 2.0f;
        header->headerExt.nGrScaleStep = 1;
        header->headerExt.nTempScaleStep = 1;
        stack.setFileHeader(header);
        stack.setGrValueRange(0, 100);
        stack.setTempValueRange(10, 20);
        QList<QSharedPointer<GrDataInfo>> samples;
        for (int k = 0; k < count; ++k) {
            QSharedPointer<GrDataInfo> r(new GrDataInfo);
            r->data_idx = k;
            r->depth = (firstCm + k) / 100.0;
            r->gr_data = 40.0 + k % 20;
            r->temp_data = 15.0;
            samples << r;
        }
        stack.setGrData(samples);
        stack.setFace(ShowDataManageWidget::FaceGrCurve);
        stack.resize(1100, 900);
        stack.move(0, 0);
        stack.show();
        if (!QTest::qWaitForWindowExposed(&stack))
            return nullptr;
        auto *panel = stack.findChild<GrCurveHelperWidget *>();
        return panel && panel->isVisible() && panel->curveArea().height() > count ? panel : nullptr;
    }

    // A point of the gamma panel's curve area on the row of the sample at depthCm (firstCm: the first sample's).
    static QPoint pointOfDepth(GrCurveHelperWidget *panel, int firstCm, int depthCm)
    {
        const QRect area = panel->curveArea();
        const int wanted = depthCm - firstCm;
        int top = -1, bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (GrCurveLayout::indexAtRow(y, panel->startIndex(), panel->stopIndex(), panel->recordCount(), area.top(),
                                          area.height()) == wanted) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
        return QPoint(area.left() + area.width() / 3, (top + bottom) / 2);
    }

    // The stack showing its image page: rows 1 cm apart from firstCm on, a section a metre.
    static ImagePlanarHelperWidget *showImagePage(ShowDataManageWidget &stack, int firstCm, int count)
    {
        stack.setFileHeader(PlanarViewFixture::makeHeader(1.0f));
        stack.setPixelRange(0, count - 1);
        stack.setData(PlanarViewFixture::makeRows(count, PlanarViewFixture::kPixels, firstCm / 100.0));
        stack.setFace(ShowDataManageWidget::FaceImage);
        stack.resize(1100, 900);
        stack.move(0, 0);
        stack.show();
        if (!QTest::qWaitForWindowExposed(&stack))
            return nullptr;
        auto *view = stack.findChild<ImagePlanarHelperWidget *>();
        return view && view->isVisible() && view->height() > 300 ? view : nullptr;
    }

    // A right click on the view (the gamma panel or the unrolled image) at the point and a click on its menu's
    // clip entry, both through the window system. The entry's text; empty when no menu with that entry opened.
    static QString pickClipEntry(QWidget *panel, const QPoint &at)
    {
        QString entry;
        bool answered = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            answered = true;
            for (QAction *a : menu->actions()) {
                if (a->isVisible() && a->isEnabled() && a->text().contains(QStringLiteral("当前深度视频"))) {
                    entry = a->text();
                    queueClickFromWindowSystem(menu, menu->actionGeometry(a).center());
                    return;
                }
            }
            menu->close();
        });
        poll.start();
        queueRightClickFromWindowSystem(panel, at);
        TestWait::until([&] { return answered && !QApplication::activePopupWidget(); });
        // The entry's own work (a box included) is done inside the menu's click.
        QCoreApplication::processEvents();
        return entry;
    }

    // The number of the clip window's picture as it paints it; -2 while it shows no picture (black).
    static int paintedNumber(VideoImageWidget *view)
    {
        const QImage shot = view->grab().toImage();
        const QRect at = VideoImageWidget::targetRect(QSize(96, 32), view->size());
        if (qGray(shot.pixel(at.left() + 2, at.top() + 2)) < 32)
            return -2;
        return VideoFixture::numberOf(shot.copy(at));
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

    // Every picture first .. last was shown, and the pass was seen to its end (the clip starts again), then
    // the window is stopped: the clip began on first and showed no picture outside first .. last. The wait ends
    // at the first sign of a fault too (a picture outside the window, or two passes without every picture), so
    // that a failing row fails alone and leaves the executable's time to the rows after it.
    static void playsExactly(const ClipPictures &clip, ShowVideoPlaybackWidget *window, int first, int last)
    {
        const auto complete = [&] {
            for (int n = first; n <= last; ++n)
                if (!clip.numbers.contains(n))
                    return false;
            return clip.restarts >= 1;
        };
        const auto faulty = [&] {
            for (int n : clip.numbers)
                if (n < first || n > last)
                    return true;
            return clip.restarts >= 2;
        };
        TestWait::until([&] { return complete() || faulty(); });
        window->stopVideo();
        window->hide();
        QVERIFY2(complete(), qPrintable(QStringLiteral("pictures shown: %1").arg(numberList(clip.numbers))));
        QCOMPARE(clip.numbers.first(), first);
        for (int n : qAsConst(clip.numbers))
            QVERIFY2(n >= first && n <= last,
                     qPrintable(QStringLiteral("picture %1 shown: %2").arg(n).arg(numberList(clip.numbers))));
    }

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
        // A tool window of the window that holds the stack, which a window manager keeps above that window.
        QVERIFY(window->isWindow());
        QCOMPARE(window->parentWidget(), &stack);
        QCOMPARE(window->windowType(), Qt::Tool);
        // The same entry closes it; the gamma page's request does the same.
        emit gamma->grMenuDispVideoTriggered(QPoint(10, 10), 2.0f);
        QVERIFY(!window->isVisible());

        // More than 10 cm below the recording: no clip, no window, and a word (answered through the window system).
        {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            modal.expect(QStringLiteral("视频只录到 0.00 m 至 3.00 m，3.50 m 处没有视频"), QStringLiteral("确定"));
            emit image->menuDispVideoTriggered(QPoint(120, 80), 3.5f);
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QVERIFY(!window->isVisible());

        // Opening the next file stops and hides a playing clip.
        emit image->menuDispVideoTriggered(QPoint(120, 80), 1.0f);
        QVERIFY(window->isVisible());
        stack.loadVideoIndex(withRecording("b"));
        QVERIFY(!window->isVisible());
    }

    // A pick near the screen's edge opens the clip window on the pointer's other side, wholly on the screen.
    void clipWindowWhollyOnTheScreen_data()
    {
        // The pick's place on the screen: 0 a little from its left or top edge, 1 a little from its right or
        // bottom edge.
        QTest::addColumn<QPoint>("edge");
        QTest::addColumn<QPoint>("corner"); // the window's corner at the pick: 0 left/top, 1 right/bottom
        QTest::newRow("room beside and below") << QPoint(0, 0) << QPoint(0, 0);
        QTest::newRow("near the bottom") << QPoint(0, 1) << QPoint(0, 1);
        QTest::newRow("near the right") << QPoint(1, 0) << QPoint(1, 0);
        QTest::newRow("near the bottom right corner") << QPoint(1, 1) << QPoint(1, 1);
    }
    void clipWindowWhollyOnTheScreen()
    {
        QFETCH(QPoint, edge);
        QFETCH(QPoint, corner);
        ShowDataManageWidget stack;
        ShowVideoPlaybackWidget *window = clipWindow();
        QVERIFY(window);
        auto *image = stack.findChild<ShowImagePlanarWidget *>();
        stack.loadVideoIndex(withRecording("edge"));
        // Shown, as the window that holds the stack is: the clip window is framed as it is.
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(area.width() > window->width() + 100 && area.height() > window->height() + 100);
        const QPoint pick(edge.x() ? area.right() - 20 : area.left() + 20,
                          edge.y() ? area.bottom() - 20 : area.top() + 20);
        emit image->menuDispVideoTriggered(pick, 1.0f);
        QVERIFY(window->isVisible());
        const QRect placed = window->frameGeometry();
        QVERIFY2(area.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(placed.x())
                                                       .arg(placed.y())
                                                       .arg(placed.width())
                                                       .arg(placed.height())));
        QCOMPARE(corner.x() ? placed.right() : placed.left(), pick.x());
        QCOMPARE(corner.y() ? placed.bottom() : placed.top(), pick.y());
        window->stopVideo();
        window->hide();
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
        const QString ends = QStringLiteral(
            "视频只有 60 帧（最后一帧的帧序号为 59），只录到 10.59 m；深度文件的记录到帧序号 119，%1 m 处没有视频");
        QTest::newRow("depth file longer than the recording, pick past its end")
            << "25 fps 1/12800" << 60 << 120 << 10.95f << -1 << -1 << ends.arg("10.95");
        QTest::newRow("depth file longer than the recording, 30 fps, pick past its end")
            << "30 fps 1/15360" << 60 << 120 << 10.62f << -1 << -1 << ends.arg("10.62");
        QTest::newRow("depth file longer than the recording, window reaching past its end")
            << "25 fps 1/12800" << 60 << 120 << 10.55f << 45 << 59 << QString();
        // Outside the records, or a depth file of one record: nothing to play, said where the user picked
        // (%1: the depth file). Near the records' top the window still holds pictures.
        const QString outside = QStringLiteral("视频只录到 10.00 m 至 11.19 m，%1 m 处没有视频");
        QTest::newRow("pick below the records")
            << "25 fps 1/12800" << 120 << 120 << 11.29f << -1 << -1 << outside.arg("11.29");
        QTest::newRow("pick above the records")
            << "25 fps 1/12800" << 120 << 120 << 9.90f << -1 << -1 << outside.arg("9.90");
        QTest::newRow("pick near the records' top") << "25 fps 1/12800" << 120 << 120 << 9.95f << 0 << 5 << QString();
        QTest::newRow("depth file of one record")
            << "25 fps 1/12800" << 1 << 1 << 10.00f << -1 << -1
            << QStringLiteral("深度文件 %1 只有一条深度记录（10.00 m），无法按深度找到视频片段");
        // A window that reaches the recording's last picture loops like any other (at 11.45 m of 10.00 to
        // 11.50 m).
        for (const QString &shape : {QStringLiteral("25 fps 1/12800"), QStringLiteral("30 fps 1/15360"),
                                     QStringLiteral("25 fps B-frames 1/12800")})
            QTest::newRow(qPrintable("window at the end of the recording, " + shape))
                << shape << 151 << 151 << 11.45f << 135 << 150 << QString();
        // The window starts on the picture before a key frame (every 25th picture is one): with B-frames that
        // key frame is decoded before the window's first picture is shown, and the player must seek to the
        // key frame before it.
        for (const RecordingShape &shape : VideoFixture::shapes())
            if (shape.bFrames)
                QTest::newRow(qPrintable("window starting before a late key frame, " + shape.name))
                    << shape.name << 120 << 120 << 10.59f << 49 << 69 << QString();
        // Without an edit list the first picture is stamped two pictures late, and the demuxer seeks by decode
        // stamps, which run two pictures ahead of the pictures shown.
        QTest::newRow("window starting before a late key frame, B-frames without an edit list")
            << "25 fps B-frames 1/12800" + kNoEditList << 120 << 120 << 10.59f << 49 << 69 << QString();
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
        const bool noEditList = shape.endsWith(kNoEditList);
        if (noEditList)
            shape.chop(kNoEditList.size());
        const QString data = withRecording(QStringLiteral("pick%1").arg(++serial), true, records, 1000,
                                           VideoFixture::shape(shape), pictures);
        QVERIFY(!data.isEmpty());
        if (noEditList) {
            // Copied again as a muxer that writes no edit list does.
            const QString mp4 = QFileInfo(data).absolutePath() + QStringLiteral("/ZK3-1.mp4");
            QVERIFY(VideoFixture::run({"-i", mp4, "-c", "copy", "-use_editlist", "0", mp4 + ".mp4"}));
            QVERIFY(QFile::remove(mp4) && QFile::rename(mp4 + ".mp4", mp4));
        }
        ShowDataManageWidget stack;
        ShowVideoPlaybackWidget *window = clipWindow();
        QVERIFY(window);
        auto *image = stack.findChild<ShowImagePlanarWidget *>();
        stack.loadVideoIndex(data);
        ClipPictures clip(window);
        LogCapture log;
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        if (said.contains(QStringLiteral("%1")))
            said = said.arg(QDir::toNativeSeparators(QFileInfo(data).absolutePath() + QStringLiteral("/ZK3-1.qsv")));
        if (first < 0)
            modal.expect(said, QStringLiteral("确定"));
        // The page marks its clip as shown when it asks for it.
        image->setVideoShown(true);
        emit image->menuDispVideoTriggered(QPoint(120, 80), depth);
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), first < 0 ? 1 : 0);
        if (first < 0) {
            QVERIFY(!window->isVisible());
            QCOMPARE(modal.seen().first().text, said);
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
        // a window ending at the recording's last picture too.
        playsExactly(clip, window, first, last);
    }

    // The gamma page's clip is the one of the depth under the pointer where its menu was opened (real clicks
    // of the window system), whether or not a left click put the cursor elsewhere before; the menu's entry
    // closes the clip while one is shown, and offers one again once it is closed.
    void gammaMenuPlaysTheDepthUnderThePointer_data()
    {
        QTest::addColumn<int>("cursorCm"); // a left click first at this depth; 0: none
        QTest::newRow("cursor elsewhere") << 1320;
        QTest::newRow("no cursor") << 0;
    }

    void gammaMenuPlaysTheDepthUnderThePointer()
    {
        QFETCH(int, cursorCm);
        static int serial = 0;
        // Records and gamma samples 13.00 to 14.50 m, 1 cm apart.
        const QString data = withRecording(QStringLiteral("gammapick%1").arg(++serial), true, 151, 1300);
        QVERIFY(!data.isEmpty());
        ShowDataManageWidget stack;
        ShowVideoPlaybackWidget *window = clipWindow();
        QVERIFY(window);
        stack.loadVideoIndex(data);
        GrCurveHelperWidget *panel = showGammaPage(stack, 1300, 151);
        QVERIFY(panel);
        if (cursorCm > 0) {
            queueClickFromWindowSystem(panel, pointOfDepth(panel, 1300, cursorCm));
            WAIT_COMPARE(panel->currentIndex(), cursorCm - 1300);
        }
        ClipPictures clip(window);
        QCOMPARE(pickClipEntry(panel, pointOfDepth(panel, 1300, 1370)), QStringLiteral("显示当前深度视频"));
        QVERIFY(window->isVisible());
        // Records 60 to 80: 13.60 to 13.80 m.
        WAIT_VERIFY2(clip.restarts >= 1, qPrintable(numberList(clip.numbers)));
        QCOMPARE(clip.numbers.first(), 60);
        for (int n : qAsConst(clip.numbers))
            QVERIFY2(n >= 60 && n <= 80, qPrintable(numberList(clip.numbers)));
        // Both pages offer to close the clip that is shown.
        QVERIFY(panel->isVideoShown());
        QVERIFY(stack.findChild<ImagePlanarHelperWidget *>()->isVideoShown());
        QCOMPARE(pickClipEntry(panel, pointOfDepth(panel, 1300, 1400)), QStringLiteral("关闭当前深度视频"));
        QVERIFY(!window->isVisible());
        QVERIFY(!panel->isVideoShown());
        QVERIFY(!stack.findChild<ImagePlanarHelperWidget *>()->isVideoShown());
        QCOMPARE(pickClipEntry(panel, pointOfDepth(panel, 1300, 1400)), QStringLiteral("显示当前深度视频"));
        QVERIFY(window->isVisible());
        window->stopVideo();
        window->hide();
    }

    // The image page's menu, opened and chosen with real clicks of the window system, plays the clip of the depth
    // under the pointer and then offers to close it.
    void imageMenuPlaysTheDepthUnderThePointer()
    {
        // Records and rows 13.00 to 14.50 m, 1 cm apart.
        const QString data = withRecording(QStringLiteral("imagepick"), true, 151, 1300);
        QVERIFY(!data.isEmpty());
        ShowDataManageWidget stack;
        ShowVideoPlaybackWidget *window = clipWindow();
        QVERIFY(window);
        stack.loadVideoIndex(data);
        ImagePlanarHelperWidget *view = showImagePage(stack, 1300, 151);
        QVERIFY(view);
        const QPoint at = view->depthToScreen(13.70, 90.0);
        QVERIFY2(view->rect().contains(at), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        ClipPictures clip(window);
        QCOMPARE(pickClipEntry(view, at), QStringLiteral("显示当前深度视频"));
        QVERIFY(window->isVisible());
        // Records 60 to 80: 13.60 to 13.80 m.
        WAIT_VERIFY2(clip.restarts >= 1, qPrintable(numberList(clip.numbers)));
        QCOMPARE(clip.numbers.first(), 60);
        for (int n : qAsConst(clip.numbers))
            QVERIFY2(n >= 60 && n <= 80, qPrintable(numberList(clip.numbers)));
        QCOMPARE(pickClipEntry(view, view->depthToScreen(13.90, 90.0)), QStringLiteral("关闭当前深度视频"));
        QVERIFY(!window->isVisible());
        QVERIFY(!view->isVideoShown());
    }

    // A recorder that paused leaves places of its recording without a picture; its other pictures stay on its
    // grid. A pick plays the pictures of its depth that there are; a pick within the pause is refused in a box
    // that stays until it is read. Picked on the gamma page with real clicks of the window system.
    void pausedRecordingPlaysThePicturesThereAre_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("depthCm");
        QTest::addColumn<int>("first"); // pictures expected; -1: refused
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("said");
        // Records 10.00 to 11.50 m; the recorder paused over places 40 to 89 (10.40 to 10.89 m).
        for (const RecordingShape &shape : VideoFixture::shapes()) {
            QTest::newRow(qPrintable("window into the pause, " + shape.name))
                << shape.name << 1040 << 30 << 39 << QString();
            QTest::newRow(qPrintable("window out of the pause, " + shape.name))
                << shape.name << 1092 << 90 << 102 << QString();
        }
        const QString paused = QStringLiteral("视频在 10.55 m 至 10.75 m 之间暂停录制，10.65 m 处没有视频画面");
        QTest::newRow("pick within the pause") << "25 fps 1/12800" << 1065 << -1 << -1 << paused;
        QTest::newRow("pick within the pause, 30 fps B-frames 90 kHz")
            << "30 fps B-frames 90 kHz" << 1065 << -1 << -1 << paused;
    }

    void pausedRecordingPlaysThePicturesThereAre()
    {
        QFETCH(QString, shape);
        QFETCH(int, depthCm);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, said);
        static int serial = 0;
        const QString data = withRecording(QStringLiteral("paused%1").arg(++serial), true, 151, 1000,
                                           VideoFixture::shape(shape), 151, QPoint(40, 89));
        QVERIFY(!data.isEmpty());
        ShowDataManageWidget stack;
        ShowVideoPlaybackWidget *window = clipWindow();
        QVERIFY(window);
        stack.loadVideoIndex(data);
        GrCurveHelperWidget *panel = showGammaPage(stack, 1000, 151);
        QVERIFY(panel);
        ClipPictures clip(window);
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        if (first < 0)
            modal.expect(said, QStringLiteral("确定"));
        QCOMPARE(pickClipEntry(panel, pointOfDepth(panel, 1000, depthCm)), QStringLiteral("显示当前深度视频"));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        if (first < 0) {
            QCOMPARE(modal.seen().size(), 1);
            QCOMPARE(modal.seen().first().title, QStringLiteral("提示"));
            QCOMPARE(modal.seen().first().text, said);
            QVERIFY(!window->isVisible());
            QVERIFY(!panel->isVideoShown());
            return;
        }
        QCOMPARE(modal.seen().size(), 0);
        QVERIFY(window->isVisible());
        playsExactly(clip, window, first, last);
    }

    // A clip opened at a new depth shows nothing of the clip before: black until its own first picture.
    void newClipOpensOnItsOwnPictures()
    {
        const QString data = withRecording(QStringLiteral("second"), true, 151, 1000);
        QVERIFY(!data.isEmpty());
        ShowDataManageWidget stack;
        ShowVideoPlaybackWidget *window = clipWindow();
        QVERIFY(window);
        auto *image = stack.findChild<ShowImagePlanarWidget *>();
        auto *view = window->findChild<VideoImageWidget *>();
        stack.loadVideoIndex(data);
        emit image->menuDispVideoTriggered(QPoint(60, 60), 10.30f); // pictures 20 to 40
        QVERIFY(window->isVisible());
        WAIT_VERIFY(paintedNumber(view) >= 20 && paintedNumber(view) <= 40);
        emit image->menuDispVideoTriggered(QPoint(60, 60), 10.30f); // closed
        QVERIFY(!window->isVisible());
        emit image->menuDispVideoTriggered(QPoint(60, 60), 11.20f); // pictures 110 to 130
        QVERIFY(window->isVisible());
        QVector<int> painted;
        const bool shown = TestWait::until([&] {
            const int n = paintedNumber(view);
            if (painted.isEmpty() || painted.last() != n)
                painted.append(n);
            return n >= 110;
        });
        window->grab().save(QDir::temp().filePath(QStringLiteral("orbis-clip-window.png")));
        window->stopVideo();
        window->hide();
        QVERIFY2(shown, qPrintable(numberList(painted)));
        for (int n : qAsConst(painted))
            QVERIFY2(n == -2 || (n >= 110 && n <= 130),
                     qPrintable(QStringLiteral("painted: %1").arg(numberList(painted))));
        // A picture was asked for at once: the grab right after the pick is black.
        QCOMPARE(painted.first(), -2);
    }

    // A file without its own recording never plays the previous file's clip.
    // The clip by depth of the physical ring camera's recording with the depth files a recorder leaves, picked on
    // the image page and played by the clip window's own player: the pictures it shows are identified by what they
    // film, and the first lies at the top of the pick's 20 cm window by the depth the probe truly had there, the
    // last at its bottom, as the stitched wall of the same recording puts them.
    void clipShowsTheWallOfItsDepth_data()
    {
        QTest::addColumn<QString>("depthShape");
        QTest::addColumn<QString>("shape");
        QTest::newRow("depth file begun 2 s late") << "depth file begun 2 s late"
                                                   << "25 fps 1/12800";
        QTest::newRow("numbered below 0, B-frames 90 kHz") << "depth file begun 2 s early, numbered below 0"
                                                           << "25 fps B-frames 90 kHz";
        QTest::newRow("25 records a second, 30 fps B-frames 90 kHz") << "25 records a second of 30 pictures"
                                                                     << "30 fps B-frames 90 kHz";
        QTest::newRow("a picture dropped every 50") << "a picture and its record dropped every 50"
                                                    << "25 fps 1/12800";
        QTest::newRow("first picture stamped 2 s in") << "first picture stamped 2 s in"
                                                      << "25 fps 1/12800";
        QTest::newRow("first picture stamped 2 s in, B-frames 90 kHz") << "first picture stamped 2 s in"
                                                                       << "25 fps B-frames 90 kHz";
    }

    void clipShowsTheWallOfItsDepth()
    {
        QFETCH(QString, depthShape);
        QFETCH(QString, shape);
        static int serial = 0;
        const DepthRecording rec = DepthRecordingShapes::make(depthShape);
        const QString folder = m_dir.filePath(QStringLiteral("wall%1").arg(++serial));
        QVERIFY(QDir().mkpath(folder));
        const QString data = folder + "/ZK3.qsi";
        ProbeFileWriter::writeBytes(data, QByteArray(600, '\0'));
        QVERIFY(rec.encode(folder + "/ZK3-1.mp4", VideoFixture::shape(shape)));
        QVERIFY(rec.writeDepthFile(folder + "/ZK3-1.qsv"));
        // Deep in the recording, where a pairing by place in the file has drifted farthest.
        const double depthCm = std::floor(rec.lastRecordedMm() / 10.0) - 15.0;
        const double topMm = (depthCm - 10.0) * 10.0, bottomMm = (depthCm + 10.0) * 10.0;
        // The places near the window's ends, and what each films.
        const QVector<int> places = rec.places();
        QVector<int> candidates;
        for (int p : places)
            if (rec.trueMmOfPlace(p) > topMm - 60.0 && rec.trueMmOfPlace(p) < bottomMm + 60.0)
                candidates << p;
        QVERIFY(!candidates.isEmpty());
        const int w = rec.rec.ring.geometry().width, h = rec.rec.ring.geometry().height;
        QVector<QByteArray> filmed;
        for (int p : qAsConst(candidates))
            filmed << rec.rec.pictureAt(p + rec.lead).left(w * h);
        // The candidate a shown picture films: the best correlation of its gray with each candidate's over the ring.
        auto placeShown = [&](const QImage &picture) {
            const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
            int best = -1;
            double bestScore = -2.0;
            for (int c = 0; c < candidates.size(); ++c) {
                double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
                int n = 0;
                for (int y = 8; y < h - 8; y += 3) {
                    const uchar *row = gray.constScanLine(y);
                    for (int x = 8; x < w - 8; x += 3) {
                        const double a = row[x], b = uchar(filmed[c].at(y * w + x));
                        sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b, ++n;
                    }
                }
                const double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
                const double score = va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : -1.0;
                if (score > bestScore)
                    bestScore = score, best = c;
            }
            return best < 0 ? -1 : candidates[best];
        };

        ShowDataManageWidget stack;
        ShowVideoPlaybackWidget *window = clipWindow();
        QVERIFY(window);
        auto *image = stack.findChild<ShowImagePlanarWidget *>();
        stack.loadVideoIndex(data);
        QObject context;
        QVector<int> shown;
        int restarts = 0;
        VideoPlayback *player = window->findChild<VideoImageWidget *>()->playback();
        connect(player, &VideoPlayback::recvVideoOneFrame, &context, [&](QSharedPointer<QImage> picture) {
            if (restarts > 0)
                return;
            const int p = placeShown(*picture);
            if (!shown.isEmpty() && p < shown.last())
                ++restarts;
            else
                shown << p;
        });
        image->setVideoShown(true);
        emit image->menuDispVideoTriggered(QPoint(120, 80), float(depthCm / 100.0));
        QVERIFY(window->isVisible());
        // One pass of the clip, to the picture that starts it again.
        QVERIFY(TestWait::until([&] { return restarts > 0; }));
        window->stopVideo();
        window->hide();
        const double firstOff = rec.trueMmOfPlace(shown.first()) - topMm;
        const double lastOff = rec.trueMmOfPlace(shown.last()) - bottomMm;
        qInfo(
            "a pick at %.2f m: pictures %d .. %d shown (%d), filming %.1f .. %.1f mm, %.1f and %.1f mm off the window",
            depthCm / 100.0, shown.first(), shown.last(), int(shown.size()), rec.trueMmOfPlace(shown.first()),
            rec.trueMmOfPlace(shown.last()), firstOff, lastOff);
        QVERIFY2(std::fabs(firstOff) <= DepthRecording::kClipSlackMm, qPrintable(QString::number(firstOff)));
        QVERIFY2(std::fabs(lastOff) <= DepthRecording::kClipSlackMm, qPrintable(QString::number(lastOff)));
    }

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
