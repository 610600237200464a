// The program's window closed through the window system while its video page plays a recording, with a real
// process on the virtual X display: the program (this executable in its child part, started as the program starts)
// plays the recording; this process sends the WM_DELETE_WINDOW message a title-bar button sends, and looks at how
// the program ended: a normal end with exit code 0, never a signal.
//
// Closed by the window system, the window loses its native windows at once, the player's among them, while the
// widgets live on until the program deletes them. A player still playing draws into a window that is gone. Two
// things decide whether that crashes, and the child makes both certain. How soon the program deletes its widgets
// after the close: once the event loop has ended (every native window gone), the child keeps the widgets until the
// player has drawn a few more pictures, or has ended its play. What a draw into a window that is gone does: the X
// server refuses its requests, Qt's handler of Xlib errors passes over them, and the driver goes on with the sizes a
// failed query left, which crashes it in some runs only; in the child an Xlib error is fatal (an abort, as Xlib's
// own handler ends a program), so that the first such draw ends the program every run.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include "app/appstartup.h"
#include "app/singleinstanceguard.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "support/programchild.h"
#include "support/testwait.h"
#include "support/videofixture.h"
#include "support/xscreen.h"
#include "video/showvideowidget.h"
#include "video/videoplayer.h"
#include "video/videowidget.h"

namespace
{

constexpr char kChildVariable[] = "ORBIS_CLOSE_WHILE_PLAYING";
// Pictures the player must have drawn after the window went before the program may delete its widgets.
constexpr int kPicturesAfterTheWindow = 3;

using ProgramChild::say;
using ProgramChild::shownWindow;

int fatalXError(Display *, XErrorEvent *error)
{
    std::fprintf(stderr, "X error %d on request %d.%d: a draw into a window that is gone\n", int(error->error_code),
                 int(error->request_code), int(error->minor_code));
    std::abort();
}

// Xlib is loaded by the player (SDL draws through it) once it plays; the program does not link it itself.
bool makeXErrorsFatal()
{
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    const auto set = reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, "XSetErrorHandler"));
    if (!set)
        return false;
    set(fatalXError);
    return true;
}

// The program playing the recording on its video page ("playing"), or paused on a picture ("paused", asked to
// draw it again once the window is gone, as an uncovered window asks). Says its window once pictures come.
int playingProgram(const QString &mode, const QString &clip)
{
    int step = 0;
    std::atomic<int> shown{0};
    VideoPlayer *player = nullptr;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        MainWindow *window = shownWindow();
        if (!window)
            return;
        auto *page = window->findChild<ShowVideoWidget *>();
        auto *video = page ? page->findChild<VideoWidget *>() : nullptr;
        if (!video)
            return;
        if (step == 0) {
            step = 1;
            player = video->player();
            QObject::connect(
                player, &VideoPlayer::yuvInfoChanged, player, [&] { ++shown; }, Qt::DirectConnection);
            window->updateDataFaceType(3);
            page->openVideoFile(clip);
        } else if (step == 1 && shown >= 2) {
            step = 2;
            if (mode == QLatin1String("paused"))
                video->togglePause();
            if (!makeXErrorsFatal())
                say("no Xlib");
            say("window " + QByteArray::number(qulonglong(window->winId())));
        }
    });
    driver.start(20);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
        driver.stop();
        if (!player)
            return;
        // Every native window is gone by now; the widgets, the player among them, are still there. The player
        // draws a few more pictures (a paused one draws its picture again), unless its play has ended.
        int drawnAfter = 0;
        for (; drawnAfter < kPicturesAfterTheWindow && player->currentState(); ++drawnAfter) {
            if (mode == QLatin1String("paused"))
                player->redraw();
            if (player->waitPictureShown(QString(), nullptr) != 0)
                break;
        }
        say("held " + QByteArray(player->currentState() ? "playing " : "stopped ") + QByteArray::number(drawnAfter));
    });
    AppStartup startup;
    return startup.run();
}

} // namespace

class TestCloseWhilePlaying : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_clip;
    int m_case = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(XScreen::inputAvailable(), "xdotool is needed (scripts/install-deps.sh installs it)");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Long enough to be still playing whatever the machine's pace.
        m_clip = m_dir.filePath("ZK9.mp4");
        QVERIFY(VideoFixture::h264(m_clip, 320, 240, 60.0));
    }

    void closedByTheWindowSystem_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("playing") << QStringLiteral("playing");
        QTest::newRow("paused, drawn again") << QStringLiteral("paused");
    }
    void closedByTheWindowSystem()
    {
        QFETCH(QString, mode);
        ++m_case;
        const QString root = m_dir.filePath(QStringLiteral("root%1").arg(m_case));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, mode + '|' + m_clip);
        env.insert("ORBIS_VIEWER_DATA_ROOT", root);
        env.insert("QT_QPA_PLATFORM", "xcb");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(TestWait::kLimitMs));
        struct Reaper {
            QProcess &p;
            QString root;
            ~Reaper()
            {
                if (p.state() != QProcess::NotRunning) {
                    p.kill();
                    p.waitForFinished(TestWait::kLimitMs);
                }
                // A program that did not end by itself left its guard: one look removes it.
                SingleInstanceGuard(SingleInstanceGuard::defaultKey(), root + QStringLiteral("/etc")).create();
            }
        } reaper{child, root};

        QByteArray said;
        auto line = [&](const QByteArray &start, int limitMs) {
            QByteArray found;
            TestWait::until(
                [&] {
                    child.waitForReadyRead(20);
                    said += child.readAllStandardOutput();
                    for (const QByteArray &l : said.split('\n'))
                        if (l.startsWith(start))
                            found = l;
                    return !found.isEmpty() || child.state() == QProcess::NotRunning;
                },
                limitMs);
            return found;
        };
        const QByteArray window = line("window ", 4 * TestWait::kLimitMs);
        QVERIFY2(!window.isEmpty(), said.constData());
        QVERIFY2(!said.contains("no Xlib"), "the player draws without Xlib here: its errors cannot be made fatal");
        QVERIFY(XScreen::sendDeleteWindow(window.mid(7).toULongLong()));
        QVERIFY2(child.waitForFinished(4 * TestWait::kLimitMs), "the program did not end after its window closed");
        said += child.readAllStandardOutput();
        // How the program ended: a signal is a crash, whatever it printed before.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("the program ended by signal %1 (%2) after its window closed; it said:\n%3")
                                .arg(child.exitCode())
                                .arg(QString::fromLatin1(strsignal(child.exitCode())))
                                .arg(QString::fromUtf8(said))));
        QVERIFY2(child.exitCode() == 0,
                 qPrintable(
                     QStringLiteral("exit code %1; it said:\n%2").arg(child.exitCode()).arg(QString::fromUtf8(said))));
        // The play had ended before the widgets went, and nothing was drawn after the window.
        QVERIFY2(said.contains("held stopped 0"), said.constData());
    }
};

int main(int argc, char **argv)
{
    const QString part = qEnvironmentVariable(kChildVariable);
    if (!part.isEmpty()) {
        AppStartup::setApplicationAttributes();
        QApplication app(argc, argv);
        MiscUtils::initRockTypeList();
        return playingProgram(part.section('|', 0, 0), part.section('|', 1));
    }
    QApplication app(argc, argv);
    TestCloseWhilePlaying test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_closewhileplaying.moc"
