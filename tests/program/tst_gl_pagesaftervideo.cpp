// The pages shown after a video has played, as a user meets them: the program in a process of its own on the
// virtual X display (no window manager), driven by real mouse and key input through the X server, and the
// X screen grabbed from this process. Where the buttons are comes from a twin main window built here on the
// same survey and never mapped, whose layout is the program's own.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/appstartup.h"
#include "app/singleinstanceguard.h"
#include "database/showdatabasewidget.h"
#include "imageview/imageplanarhelperwidget.h"
#include "mainwindow/mainwindow.h"
#include "rockdesc/grcurvehelperwidget.h"
#include "rockdesc/grimagehelperwidget.h"
#include "support/holefileadding.h"
#include "support/inkcount.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/testpaths.h"
#include "support/testwait.h"
#include "support/twocoloursurvey.h"
#include "support/videofixture.h"
#include "support/xscreen.h"
#include "video/videowidget.h"

namespace
{

const char *const kWindowTitle = "孔壁影像仪软件分析系统";

bool isBlack(QRgb c)
{
    return qMax(qRed(c), qMax(qGreen(c), qBlue(c))) < 24;
}

// Strong colour, which the test pattern of the recording has and a dialog's greys have not.
bool isColoured(QRgb c)
{
    return qMax(qRed(c), qMax(qGreen(c), qBlue(c))) - qMin(qRed(c), qMin(qGreen(c), qBlue(c))) > 100;
}

// Share of the box's pixels within a small distance of the same pixels of the other picture.
double sameShare(const QImage &a, const QImage &b, const QRect &box)
{
    const QRect r = box.intersected(a.rect()).intersected(b.rect());
    if (r.isEmpty())
        return 0.0;
    qint64 n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) <= 24 && qAbs(qGreen(p) - qGreen(q)) <= 24 && qAbs(qBlue(p) - qBlue(q)) <= 24)
                ++n;
        }
    return double(n) / (double(r.width()) * r.height());
}

// The survey with its gamma log and the gamma log's depth file, so that the gamma page opens, and a recording.
bool writeSurvey(const QString &folder)
{
    if (!TwoColourSurvey::write(folder))
        return false;
    const LYNXheader qsv = TwoColourSurvey::depthFileHeader();
    const QVector<DepthFrameInfo> frames = ProbeFileWriter::evenDepthRecords(1000, TwoColourSurvey::kEncoderStep);
    if (!ProbeFileWriter::writeQsv(folder + "/ZK1-1.qsv", qsv, frames.mid(0, 100)))
        return false;
    // The recording (750 frames) and more depth records than frames, as the stitching set-up needs.
    return ProbeFileWriter::writeQsv(folder + "/ZK1.qsv", qsv, frames) &&
           VideoFixture::h264(folder + "/ZK1.MP4", 640, 480, 30) &&
           addHoleFilesToProject(folder + "/project.db", {folder + "/ZK1.qsi"}) == 1;
}

// Where things are on the screen while the program shows its window, taken from the twin.
struct Places {
    QRect window;
    QRect holeRow;
    QMap<QString, QPoint> tools; // tool-bar buttons by action name
    QRect planar;                // the unrolled image of the image page
    QRect strip, curve;          // the gamma page's image strip and curve
    QPoint play, file, setup;    // the video page's buttons
    QRect picture;               // where the video page draws the recording's picture
};

QRect onScreen(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint()) + window->geometry().topLeft(), w->size());
}

void settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestPagesAfterVideo : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    QString m_survey, m_second;
    Places m_at;
    QProcess *m_program = nullptr;
    QString m_dataRoot;
    QString m_guardDir; // the started program's temporary folder
    QString m_why;
    int m_start = 0;

    QString path(const QString &name) const { return m_tmp.filePath(name); }
    qint64 pid() const { return m_program ? m_program->processId() : 0; }

    int logCount(const QString &text) const
    {
        QFile log(m_dataRoot + "/localDataDir/log.txt");
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return QString::fromUtf8(log.readAll()).count(text);
    }

    // Waits until the condition holds for the X screen; on failure keeps the last grab beside the render
    // output (when asked for) and says what was seen.
    bool waitScreen(const QString &what, const std::function<bool(const QImage &)> &condition)
    {
        QImage last;
        if (TestWait::until([&] {
                last = XScreen::grabScreen();
                return condition(last);
            }))
            return true;
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR") && QDir().mkpath(qEnvironmentVariable("ORBIS_RENDER_DIR")))
            last.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                          .filePath(QStringLiteral("%1_%2.png")
                                        .arg(QLatin1String(QTest::currentTestFunction()),
                                             QLatin1String(QTest::currentDataTag()))));
        m_why = QStringLiteral("the screen never showed %1").arg(what);
        return false;
    }

    bool waitLog(const QString &text, int count)
    {
        if (TestWait::until([&] { return logCount(text) >= count; }))
            return true;
        m_why = QStringLiteral("the log never said \"%1\" %2 times").arg(text).arg(count);
        return false;
    }

    qulonglong waitWindow(const QString &title, int limitMs = TestWait::kLimitMs)
    {
        qulonglong window = 0;
        if (!TestWait::until([&] { return (window = XScreen::visibleWindow(pid(), title)) != 0; }, limitMs))
            m_why = QStringLiteral("no window \"%1\" came").arg(title);
        return window;
    }

    bool waitGone(qulonglong window, const QString &title)
    {
        if (TestWait::until([&] { return XScreen::visibleWindow(pid(), title) != window; }))
            return true;
        m_why = QStringLiteral("the window \"%1\" stayed").arg(title);
        return false;
    }

    // Answers a file dialog by typing the path into it.
    bool answerFileDialog(const QString &title, const QString &filePath)
    {
        const qulonglong dialog = waitWindow(QStringLiteral("^%1$").arg(title));
        if (!dialog)
            return false;
        XScreen::pointInto(dialog);
        XScreen::key("ctrl+a");
        XScreen::type(filePath);
        XScreen::key("Return");
        return waitGone(dialog, QStringLiteral("^%1$").arg(title));
    }

    void rest() { XScreen::moveTo(m_at.window.topLeft() + QPoint(m_at.window.width() - 40, 10)); }

    void press(const QString &tool)
    {
        XScreen::click(m_at.tools.value(tool));
        rest();
    }

    static bool showsSurvey(const QImage &screen, const QRect &box)
    {
        return TestInk::share(screen, box, TwoColourSurvey::isGreen) >= 0.1 &&
               TestInk::share(screen, box, TwoColourSurvey::isMagenta) >= 0.1;
    }

    bool startProgram(const QString &project)
    {
        ++m_start;
        m_dataRoot = path(QStringLiteral("root%1").arg(m_start));
        m_guardDir = path(QStringLiteral("guard%1").arg(m_start));
        QDir().mkpath(m_guardDir);
        m_program = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORBIS_VIEWER_DATA_ROOT", m_dataRoot);
        env.insert("TMPDIR", m_guardDir);
        env.insert("QT_QPA_PLATFORM", "xcb");
        m_program->setProcessEnvironment(env);
        m_program->setStandardOutputFile(QProcess::nullDevice());
        m_program->setStandardErrorFile(QProcess::nullDevice());
        m_program->start(TestPaths::program(), {project});
        if (!m_program->waitForStarted()) {
            m_why = "the program did not start";
            return false;
        }
        // A first start on a busy machine reads its fonts and settings for a while.
        const qulonglong window = waitWindow(kWindowTitle, 4 * TestWait::kLimitMs);
        if (!window) {
            QStringList shown;
            const QString ids =
                XScreen::xdotool({"search", "--onlyvisible", "--pid", QString::number(pid()), "--name", ""});
            for (const QString &id : ids.split('\n', Qt::SkipEmptyParts))
                shown << XScreen::xdotool({"getwindowname", id}).trimmed();
            m_why += QStringLiteral(" (program %1, exit %2, its windows: %3)")
                         .arg(m_program->state() == QProcess::Running ? "running" : "ended")
                         .arg(m_program->exitCode())
                         .arg(shown.join(", "));
            return false;
        }
        const QRect placed = XScreen::windowGeometry(window);
        if (placed != m_at.window) {
            m_why = QStringLiteral("the program's window is at %1,%2 %3x%4, the twin's at %5,%6 %7x%8")
                        .arg(placed.x())
                        .arg(placed.y())
                        .arg(placed.width())
                        .arg(placed.height())
                        .arg(m_at.window.x())
                        .arg(m_at.window.y())
                        .arg(m_at.window.width())
                        .arg(m_at.window.height());
            return false;
        }
        rest();
        return true;
    }

    bool openHole()
    {
        // The file table lists the hole once its row has text.
        if (!waitScreen("the hole's row", [&](const QImage &s) { return TestInk::darkPixels(s, m_at.holeRow) > 20; }))
            return false;
        XScreen::doubleClick(m_at.holeRow.center());
        rest();
        return waitScreen("the survey on the image page", [&](const QImage &s) { return showsSurvey(s, m_at.planar); });
    }

    // The video page, a recording chosen through its file dialog, played until its picture shows, paused.
    bool playAndPause()
    {
        const QString face3 = QStringLiteral("参数界面类型为 faceIndex ... 3");
        const int shown = logCount(face3);
        press("activeViewVideo");
        if (!waitLog(face3, shown + 1))
            return false;
        XScreen::click(m_at.file);
        if (!answerFileDialog("文件名", m_survey + "/ZK1.MP4"))
            return false;
        QImage first;
        if (!waitScreen("the recording's picture", [&](const QImage &s) {
                first = s;
                return TestInk::share(s, m_at.picture, isColoured) >= 0.2;
            }))
            return false;
        if (!waitScreen("the recording playing",
                        [&](const QImage &s) { return sameShare(first, s, m_at.picture) < 0.99; }))
            return false;
        const QString pressed = QStringLiteral("开始播放视频文件!");
        const int presses = logCount(pressed);
        XScreen::click(m_at.play);
        rest();
        if (!waitLog(pressed, presses + 1))
            return false;
        // Paused once two grabs in a row show the same picture.
        QImage before = XScreen::grabScreen();
        if (!TestWait::until([&] {
                const QImage now = XScreen::grabScreen();
                const bool same = sameShare(before, now, m_at.picture) == 1.0;
                before = now;
                return same;
            })) {
            m_why = "the picture never stood still";
            return false;
        }
        return true;
    }

    Places computePlaces(const QString &project)
    {
        Places at;
        // The program measures its style with the screen's resolution; Qt Test's main says 96 dpi.
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, false);
        qputenv("ORBIS_VIEWER_DATA_ROOT", path("twinroot").toUtf8());
        AppStartup::installFontSubstitutions();
        AppStartup::initSettings();
        AppStartup::initSharedState();
        AppStartup startup;
        startup.applyApplicationFont();

        MainWindow twin;
        MainWindowTestAccess::setArguments(twin, {QStringLiteral("OrbisViewer")});
        twin.setAttribute(Qt::WA_DontShowOnScreen);
        twin.show();
        {
            ModalHelper modal;
            twin.openStartupFile(project);
            QMetaObject::invokeMethod(&twin, "onSelectedFile", Q_ARG(int, 0));
            settle();
            if (!modal.isDone() || !modal.seen().isEmpty() || !twin.isFileOpened())
                qWarning() << "the twin did not open the hole:" << modal.report();
        }
        at.window = twin.geometry();
        for (const char *name :
             {"activeViewImage", "activeViewVideo", "activeViewGrCurve", "activeViewGapAna", "actionFileNew"}) {
            if (auto *button = twin.findChild<QWidget *>(QStringLiteral("toolButton_") + name))
                at.tools.insert(name, onScreen(button, &twin).center());
        }
        if (auto *table = twin.findChild<ShowDataBaseWidget *>()) {
            if (table->rowCount() > 0 && table->item(0, 3)) {
                const QRect cell = table->visualItemRect(table->item(0, 3));
                at.holeRow = cell.translated(onScreen(table->viewport(), &twin).topLeft());
            }
        }
        if (auto *planar = twin.findChild<ImagePlanarHelperWidget *>())
            at.planar = onScreen(planar, &twin);

        auto trigger = [&twin](const char *action) {
            if (auto *a = twin.findChild<QAction *>(QLatin1String(action)))
                a->trigger();
            settle();
        };
        trigger("activeViewGrCurve");
        if (auto *strip = twin.findChild<GrImageHelperWidget *>())
            at.strip = onScreen(strip, &twin);
        if (auto *curve = twin.findChild<GrCurveHelperWidget *>())
            at.curve = onScreen(curve, &twin);

        trigger("activeViewVideo");
        if (auto *play = twin.findChild<QPushButton *>("btnPlay"))
            at.play = onScreen(play, &twin).center();
        if (auto *file = twin.findChild<QPushButton *>("btnFile"))
            at.file = onScreen(file, &twin).center();
        if (auto *setup = twin.findChild<QPushButton *>("btnSplitSetup"))
            at.setup = onScreen(setup, &twin).center();
        if (auto *video = twin.findChild<VideoWidget *>()) {
            // The 4:3 picture fills the widget's height, centred.
            const QRect area = onScreen(video, &twin);
            const int w = qMin(area.width(), area.height() * 4 / 3);
            at.picture = QRect(area.left() + (area.width() - w) / 2, area.top(), w, area.height());
        }
        return at;
    }

private slots:
    void initTestCase()
    {
        if (!XScreen::inputAvailable())
            QSKIP("xdotool is not installed (scripts/install-deps.sh installs it)");
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display");
        QVERIFY(m_tmp.isValid());
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        m_survey = path("survey");
        m_second = path("second");
        QVERIFY(writeSurvey(m_survey));
        QVERIFY(writeSurvey(path("twin")));
        QVERIFY(QDir().mkpath(m_second));
        QVERIFY(QFile::copy(m_survey + "/ZK1.qsi", m_second + "/ZK1.qsi"));

        m_at = computePlaces(path("twin/project.db"));
        QVERIFY(!m_at.window.isEmpty());
        QVERIFY(!m_at.holeRow.isEmpty());
        QCOMPARE(m_at.tools.size(), 5);
        QVERIFY(!m_at.planar.isEmpty() && !m_at.strip.isEmpty() && !m_at.curve.isEmpty());
        QVERIFY(!m_at.play.isNull() && !m_at.file.isNull() && !m_at.setup.isNull() && !m_at.picture.isEmpty());
    }

    void cleanup()
    {
        if (m_program) {
            m_program->kill();
            m_program->waitForFinished();
            delete m_program;
            m_program = nullptr;
            // The killed program left its instance guard behind, in its data root: attaching to it once removes it.
            SingleInstanceGuard(SingleInstanceGuard::defaultKey(), m_dataRoot + QStringLiteral("/etc")).create();
        }
    }

    // The first page chosen after the video is the page painted, and its picture is the survey.
    void firstPageAfterVideo_data()
    {
        QTest::addColumn<QString>("before"); // a page visited before the video
        QTest::addColumn<QString>("after");  // the page chosen after it; "new project": a hole of a new project
        QTest::newRow("展开图") << QString() << "activeViewImage";
        QTest::newRow("裂隙分析, then the video, then 展开图") << "activeViewGapAna"
                                                               << "activeViewImage";
        QTest::newRow("测井曲线") << QString() << "activeViewGrCurve";
        QTest::newRow("a new project's hole") << QString() << "new project";
    }
    void firstPageAfterVideo()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QVERIFY2(startProgram(m_survey + "/project.db"), qPrintable(m_why));
        QVERIFY2(openHole(), qPrintable(m_why));
        if (!before.isEmpty()) {
            const QString face6 = QStringLiteral("参数界面类型为 faceIndex ... 6");
            press(before);
            QVERIFY2(waitLog(face6, 1), qPrintable(m_why));
        }
        QVERIFY2(playAndPause(), qPrintable(m_why));

        if (after == "activeViewImage") {
            press(after);
            QVERIFY2(waitScreen("the survey on the image page",
                                [&](const QImage &s) { return showsSurvey(s, m_at.planar); }),
                     qPrintable(m_why));
        } else if (after == "activeViewGrCurve") {
            press(after);
            // The strip shows the survey and the curve area is the curve's own, not another page.
            QVERIFY2(waitScreen("the gamma page",
                                [&](const QImage &s) {
                                    // The file table above it is painted too, its hole's row not black.
                                    return TestInk::share(s, m_at.holeRow, isBlack) < 0.2 &&
                                           showsSurvey(s, m_at.strip) &&
                                           TestInk::share(s, m_at.curve, TwoColourSurvey::isGreen) < 0.01 &&
                                           TestInk::share(s, m_at.curve, TwoColourSurvey::isMagenta) < 0.01 &&
                                           TestInk::darkPixels(s, m_at.curve) > 100;
                                }),
                     qPrintable(m_why));
        } else {
            press("actionFileNew");
            QVERIFY2(answerFileDialog("新建数据库", m_second + "/project.db"), qPrintable(m_why));
            const qulonglong box = waitWindow("^提示$");
            QVERIFY2(box, qPrintable(m_why));
            XScreen::pointInto(box);
            XScreen::key("Return"); // "是": add holes now
            QVERIFY2(waitGone(box, "^提示$"), qPrintable(m_why));
            QVERIFY2(answerFileDialog("添加文件", m_second + "/ZK1.qsi"), qPrintable(m_why));
            QVERIFY2(openHole(), qPrintable(m_why));
        }
    }

    // A dialog closed over the paused video leaves the paused picture, not a hole in it.
    void pausedVideoAfterDialog()
    {
        QVERIFY2(startProgram(m_survey + "/project.db"), qPrintable(m_why));
        QVERIFY2(openHole(), qPrintable(m_why));
        QVERIFY2(playAndPause(), qPrintable(m_why));
        const QImage paused = XScreen::grabScreen();

        XScreen::click(m_at.setup);
        const qulonglong dialog = waitWindow("^拼接参数设置$");
        QVERIFY2(dialog, qPrintable(m_why));
        const QRect covered = XScreen::windowGeometry(dialog).intersected(m_at.picture);
        QVERIFY(covered.width() > 100 && covered.height() > 100);
        XScreen::pointInto(dialog);
        XScreen::key("Escape");
        QVERIFY2(waitGone(dialog, "^拼接参数设置$"), qPrintable(m_why));
        rest();
        QVERIFY2(waitScreen("the paused picture where the dialog was",
                            [&](const QImage &s) { return sameShare(paused, s, covered) >= 0.95; }),
                 qPrintable(m_why));
    }
};

QTEST_MAIN(TestPagesAfterVideo)
#include "tst_gl_pagesaftervideo.moc"
