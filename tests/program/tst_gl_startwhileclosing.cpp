// A start of the program while another instance is there, with real processes on the virtual X display: the first
// instance runs in a process of its own (this executable in its child part, started as the program starts), the
// second is the program itself, started as a user starts it. While the first one runs on, the second says so in its
// box, which is answered through the X server. While the first one closes (its window closed by the window system in
// the middle of a stitching run, the run's queued frames still being stitched), the second waits for it with a word
// on the screen and then opens its window; the first always ends, however slow its stitching.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstring>

#include "app/appstartup.h"
#include "app/singleinstanceguard.h"
#include "datafiles/lynxheader.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "stitching/imagesplit.h"
#include "stitching/showsplitwidget.h"
#include "stitching/splitsetupdlg.h"
#include "support/programchild.h"
#include "support/inkcount.h"
#include "support/ringframerenderer.h"
#include "support/testpaths.h"
#include "support/testwait.h"
#include "support/videofixture.h"
#include "support/xscreen.h"
#include "video/showvideowidget.h"
#include "video/videowidget.h"

namespace
{

constexpr char kChildVariable[] = "ORBIS_START_WHILE_CLOSING";
const char *const kWindowTitle = "孔壁影像仪软件分析系统";

using ProgramChild::say;
using ProgramChild::shownWindow;

// Destroyed with the main window's children, after the window's own objects (the video page and its stitching)
// are gone and before the instance guard is released: the closing program stays there, holding its guard, until
// the test lets it end, so that a start meets it however long that start takes.
class TeardownHold : public QObject
{
public:
    TeardownHold(QObject *parent, const QString &release, const QElapsedTimer &closed)
        : QObject(parent), m_release(release), m_closed(closed)
    {
    }
    ~TeardownHold() override
    {
        say("held " + QByteArray::number(m_closed.isValid() ? m_closed.elapsed() : -1));
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(m_release) && waited.elapsed() < 4 * TestWait::kLimitMs)
            QThread::msleep(10);
        say("released");
    }

private:
    QString m_release;
    const QElapsedTimer &m_closed;
};

// The first instance. "running": says its window and runs until it is closed. "closing": plays the recording on
// the video page, stitching, its engine slowed by delayMs a frame; once the run has stitched and frames wait in its
// queue, says its window; closed, it says so, and its teardown waits for the release file at its end.
int firstInstance(const QString &mode, const QString &clip, int delayMs, const QString &release)
{
    int step = 0;
    int pictures = 0;
    int shown = 0;
    QElapsedTimer closed;
    QTimer driver;
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] {
        closed.start();
        driver.stop();
        say("closed");
    });
    QObject::connect(&driver, &QTimer::timeout, [&] {
        MainWindow *window = shownWindow();
        if (!window)
            return;
        if (mode == QLatin1String("running")) {
            if (step == 0)
                say("window " + QByteArray::number(qulonglong(window->winId())));
            step = 1;
            return;
        }
        auto *page = window->findChild<ShowVideoWidget *>();
        auto *video = page->findChild<VideoWidget *>();
        ImageSplit *engine = page->findChild<ShowSplitWidget *>()->engine();
        if (step == 0) {
            step = 1;
            new TeardownHold(window, release, closed);
            window->updateDataFaceType(3);
            QObject::connect(video, &VideoWidget::yuvInfoChanged, [&] { ++pictures; });
            QObject::connect(engine, &ImageSplit::produceSplitImage, [&] { ++shown; });
            page->openVideoFile(clip);
        } else if (step == 1 && pictures >= 2) {
            step = 2;
            QTimer::singleShot(0, page->findChild<SplitSetupDlg *>(), &QDialog::accept);
            page->on_btnSplitSetup_clicked();
            if (!page->isStitchReady())
                say("set-up refused");
        } else if (step == 2 && video->isPlaying() == 0) {
            step = 3;
            engine->setExtraFrameDelay(delayMs);
            shown = 0;
            page->findChild<QPushButton *>(QStringLiteral("btnStartSpliting"))->click();
            page->findChild<QPushButton *>(QStringLiteral("btnPlay"))->click();
        } else if (step == 3 && shown >= 2 && engine->queuedFrames() >= 1) {
            step = 4;
            say("window " + QByteArray::number(qulonglong(window->winId())));
        }
    });
    driver.start(20);
    AppStartup startup;
    return startup.run();
}

// A process's standard output as it comes, and its lines.
struct Said {
    QProcess &process;
    QByteArray all;
    // The last line starting with start, waiting for it up to the limit; empty when none came (or the process
    // ended without it).
    QByteArray line(const QByteArray &start, int limitMs = TestWait::kLimitMs)
    {
        QByteArray found;
        TestWait::until(
            [&] {
                process.waitForReadyRead(20);
                all += process.readAllStandardOutput();
                for (const QByteArray &l : all.split('\n'))
                    if (l.startsWith(start))
                        found = l;
                return !found.isEmpty() || process.state() == QProcess::NotRunning;
            },
            limitMs);
        return found;
    }
};

// Kills a process left running by a failed test.
struct Reaper {
    QProcess &p;
    ~Reaper()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(TestWait::kLimitMs);
        }
    }
};

} // namespace

class TestStartWhileClosing : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_clip;
    int m_case = 0;
    QString m_root, m_tmp, m_why;

    QProcessEnvironment environment(const QString &tmp = QString()) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORBIS_VIEWER_DATA_ROOT", m_root); // where the instance guard's key file is
        env.insert("TMPDIR", tmp.isEmpty() ? m_tmp : tmp);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove(kChildVariable);
        return env;
    }

    void startFirst(QProcess &first, const QString &mode, int delayMs, const QString &release)
    {
        QProcessEnvironment env = environment();
        env.insert(kChildVariable, QStringList{mode, m_clip, QString::number(delayMs), release}.join('|'));
        first.setProcessEnvironment(env);
        first.start(QCoreApplication::applicationFilePath(), QStringList());
    }

    // The program started as a user starts it (in a terminal whose TMPDIR may be another).
    void startSecond(QProcess &second, const QString &tmp = QString())
    {
        second.setProcessEnvironment(environment(tmp));
        second.start(TestPaths::program(), QStringList());
    }

    // The first visible window of the process whose title matches one of the patterns; which one in *matched.
    qulonglong waitWindow(const QProcess &process, const QStringList &titles, QString *matched,
                          int limitMs = 4 * TestWait::kLimitMs)
    {
        qulonglong window = 0;
        TestWait::until(
            [&] {
                for (const QString &title : titles)
                    if ((window = XScreen::visibleWindow(process.processId(), title)) != 0) {
                        *matched = title;
                        return true;
                    }
                return process.state() == QProcess::NotRunning;
            },
            limitMs);
        return window;
    }

    // The window is on the X screen with its text: ink inside it.
    static bool showsText(qulonglong window)
    {
        QImage screen;
        QRect place;
        const bool shown = TestWait::until([&] {
            place = XScreen::windowGeometry(window);
            screen = XScreen::grabScreen();
            return !place.isEmpty() && TestInk::darkPixels(screen, place) > 50;
        });
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            screen.copy(place).save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                                        .filePath(QStringLiteral("startwhileclosing_%1_%2.png")
                                                      .arg(QLatin1String(QTest::currentTestFunction()))
                                                      .arg(QLatin1String(QTest::currentDataTag()))));
        return shown;
    }

    // Whole: a header whose rows, sizes and last counter agree with the rows on disk; why not, when it is not.
    static QString surveyFault(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("no survey at %1").arg(path);
        const QByteArray bytes = f.readAll();
        if (bytes.size() < 512)
            return QStringLiteral("no header");
        LYNXheader h;
        std::memcpy(&h, bytes.constData(), 512);
        const qint64 rowBytes = qint64(h.width) * 2;
        if (h.width != 1286 || h.rows < 1 || bytes.size() != 512 + h.rows * rowBytes ||
            h.data_size != h.rows * rowBytes || h.file_length != bytes.size())
            return QStringLiteral("header of %1 rows for %2 bytes").arg(h.rows).arg(bytes.size());
        qint32 last = 0;
        std::memcpy(&last, bytes.constData() + 512 + (h.rows - 1) * rowBytes + 2560, 4);
        if (h.total_pulses != last)
            return QStringLiteral("last counter %1 in the header, %2 in the last row").arg(h.total_pulses).arg(last);
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(XScreen::inputAvailable(), "xdotool is needed (scripts/install-deps.sh installs it)");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // A recording of the ring camera moving down the wall a stitching pace a picture, and its depth file.
        RingFrameRenderer ring;
        const QSharedPointer<FileHeader> record = ring.fileHeader();
        ImageSplit engine;
        QVERIFY(engine.setFileHeaderInfo(record));
        const int pace = engine.stepPace();
        const double rowsPerPulse = engine.pulseStep() * engine.meanPixel();
        QVector<int> counters;
        for (int k = 0; k < 300; ++k)
            counters << 4000 + k * pace;
        m_clip = m_dir.filePath("ZK5.mp4");
        QVERIFY(VideoFixture::encodeYuv420(
            m_clip, VideoFixture::shape(QStringLiteral("25 fps 1/12800")), 896, 512, counters.size(),
            [&](int k) { return ring.renderYuv420((counters[k] - counters.first()) * rowsPerPulse); }, false));
        QVERIFY(ring.writeDepthFile(m_dir.filePath("ZK5.qsv"), counters, record));
    }

    void init()
    {
        ++m_case;
        m_root = m_dir.filePath(QStringLiteral("root%1").arg(m_case));
        m_tmp = m_dir.filePath(QStringLiteral("tmp%1").arg(m_case));
        QVERIFY(QDir().mkpath(m_root) && QDir().mkpath(m_tmp));
        QFile::remove(m_dir.filePath("ZK5.qsi"));
    }
    void cleanup()
    {
        // An instance killed by a failed test left its guard: one look removes it.
        SingleInstanceGuard(SingleInstanceGuard::defaultKey(), m_root + QStringLiteral("/etc")).create();
    }

    // While an instance runs, a start says so in its box, as it always did, and ends when the box is answered;
    // the running instance goes on. A terminal or a session module may give the second start another temporary
    // folder: it is the same user's program on the same settings and projects, and refused all the same.
    void startWhileTheProgramRunsIsRefused_data()
    {
        QTest::addColumn<bool>("anotherTemporaryFolder");
        QTest::newRow("the same temporary folder") << false;
        QTest::newRow("another temporary folder") << true;
    }
    void startWhileTheProgramRunsIsRefused()
    {
        QFETCH(bool, anotherTemporaryFolder);
        const QString otherTmp = m_dir.filePath(QStringLiteral("othertmp%1").arg(m_case));
        QVERIFY(QDir().mkpath(otherTmp));
        QProcess first;
        Reaper firstReaper{first};
        startFirst(first, QStringLiteral("running"), 0, QString());
        QVERIFY(first.waitForStarted(TestWait::kLimitMs));
        Said firstSaid{first};
        const QByteArray window = firstSaid.line("window ", 4 * TestWait::kLimitMs);
        QVERIFY2(!window.isEmpty(), firstSaid.all.constData());

        QProcess second;
        Reaper secondReaper{second};
        startSecond(second, anotherTemporaryFolder ? otherTmp : QString());
        QVERIFY(second.waitForStarted(TestWait::kLimitMs));
        QString matched;
        const qulonglong box = waitWindow(second, {QStringLiteral("^警告$"), QStringLiteral("孔壁影像仪")}, &matched);
        QVERIFY2(
            box && matched == QStringLiteral("^警告$"),
            qPrintable(QStringLiteral("the second start showed %1").arg(box ? matched : QStringLiteral("nothing"))));
        QVERIFY(showsText(box));
        // The user reads it and presses Return, the pointer over the box.
        XScreen::pointInto(box);
        XScreen::key(QStringLiteral("Return"));
        QVERIFY2(second.waitForFinished(TestWait::kLimitMs), "the refused start did not end after its box");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The running instance goes on, its window shown.
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(XScreen::visibleWindow(first.processId(), QString::fromUtf8(kWindowTitle)) != 0);
        QVERIFY(XScreen::sendDeleteWindow(window.mid(7).toULongLong()));
        QVERIFY(first.waitForFinished(4 * TestWait::kLimitMs));
        QCOMPARE(first.exitCode(), 0);
    }

    // The first instance's window closed in the middle of a stitching run: the run's queued frames are stitched
    // (or, from a stitching too slow for the close's patience, those not begun given up) while the program has no
    // window left. A start meanwhile waits for it, saying so, and opens its window once the first has ended.
    void startWhileTheProgramClosesWaitsForIt_data()
    {
        QTest::addColumn<int>("delayMs"); // the first instance's stitching: its time a frame beyond its own
        // A frame of 200 ms keeps frames waiting in the queue when the window closes, however quick the machine,
        // and the few of them are stitched well within the close's patience.
        QTest::newRow("stitching within the close's patience") << 200;
        QTest::newRow("stitching slower than a close waits for it") << 4000;
    }
    void startWhileTheProgramClosesWaitsForIt()
    {
        QFETCH(int, delayMs);
        const QString release = m_dir.filePath(QStringLiteral("release%1").arg(m_case));
        QProcess first;
        Reaper firstReaper{first};
        startFirst(first, QStringLiteral("closing"), delayMs, release);
        QVERIFY(first.waitForStarted(TestWait::kLimitMs));
        Said firstSaid{first};
        const QByteArray window = firstSaid.line("window ", 4 * TestWait::kLimitMs);
        QVERIFY2(!window.isEmpty(), firstSaid.all.constData());
        // Closed as a title-bar button closes it.
        QVERIFY(XScreen::sendDeleteWindow(window.mid(7).toULongLong()));
        QVERIFY2(!firstSaid.line("closed").isEmpty(), firstSaid.all.constData());

        QProcess second;
        Reaper secondReaper{second};
        startSecond(second);
        QVERIFY(second.waitForStarted(TestWait::kLimitMs));
        QString matched;
        const qulonglong word = waitWindow(
            second, {QStringLiteral("^提示$"), QStringLiteral("^警告$"), QString::fromUtf8(kWindowTitle)}, &matched);
        QVERIFY2(word && matched == QStringLiteral("^提示$"),
                 qPrintable(QStringLiteral("while the first instance closes, the second start showed %1")
                                .arg(word ? matched : QStringLiteral("nothing"))));
        QVERIFY(showsText(word));
        QCOMPARE(first.state(), QProcess::Running);

        // The first ends once its teardown is through, the stitching ended or given up.
        const QByteArray held = firstSaid.line("held ", 4 * TestWait::kLimitMs);
        QVERIFY2(!held.isEmpty(), firstSaid.all.constData());
        QFile(release).open(QIODevice::WriteOnly);
        QVERIFY2(first.waitForFinished(2 * TestWait::kLimitMs), "the closed program did not end");
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        qInfo("the stitching and the rest of the close took %s ms", held.mid(5).constData());
        // The survey is whole: its queued frames stitched, or, from a stitching too slow for the close, those not
        // begun given up and the frame under way ended.
        const QString fault = surveyFault(m_dir.filePath("ZK5.qsi"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // The waiting start goes on as a start does: its word goes, its window comes.
        const qulonglong opened = waitWindow(second, {QString::fromUtf8(kWindowTitle)}, &matched);
        QVERIFY2(opened, "the waiting start never opened its window");
        QVERIFY(
            TestWait::until([&] { return XScreen::visibleWindow(second.processId(), QStringLiteral("^提示$")) == 0; }));
        QVERIFY(XScreen::sendDeleteWindow(opened));
        QVERIFY(second.waitForFinished(4 * TestWait::kLimitMs));
        QCOMPARE(second.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    const QString part = qEnvironmentVariable(kChildVariable);
    if (!part.isEmpty()) {
        AppStartup::setApplicationAttributes();
        QApplication app(argc, argv);
        MiscUtils::initRockTypeList();
        const QStringList fields = part.split('|');
        return firstInstance(fields.value(0), fields.value(1), fields.value(2).toInt(), fields.value(3));
    }
    QApplication app(argc, argv);
    TestStartWhileClosing test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_startwhileclosing.moc"
