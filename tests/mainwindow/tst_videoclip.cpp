// The view stack's side of the clip by depth: the recording found beside the opened data file, the
// clip window opened at the mouse on a clip, closed by the same menu entry and by the next file.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "datafiles/miscutils.h"
#include "imageview/showimageplanarwidget.h"
#include "mainwindow/showdatamanagewidget.h"
#include "rockdesc/showgrcurvewidget.h"
#include "support/probefilewriter.h"
#include "video/showvideoplaybackwidget.h"

class TestVideoClip : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    static ShowVideoPlaybackWidget *clipWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<ShowVideoPlaybackWidget *>(w))
                return found;
        return nullptr;
    }

    // ZK3.qsi with a recording 1 cm a frame from 0 to 3 m.
    QString withRecording(const QString &folder, bool mp4 = true)
    {
        QDir().mkpath(m_dir.filePath(folder));
        const QString data = m_dir.filePath(folder + "/ZK3.qsi");
        LYNXheader header = ProbeFileWriter::qsvHeader();
        ProbeFileWriter::setPulseStepUnits(header, 100000);
        QVector<DepthFrameInfo> records;
        for (int i = 0; i <= 300; ++i) {
            DepthFrameInfo r;
            r.nIndex = i;
            r.nEncoder = 10 * i;
            records << r;
        }
        ProbeFileWriter::writeQsv(m_dir.filePath(folder + "/ZK3-1.qsv"), header, records);
        if (mp4)
            ProbeFileWriter::writeBytes(m_dir.filePath(folder + "/ZK3-1.mp4"), "video");
        return data;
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
