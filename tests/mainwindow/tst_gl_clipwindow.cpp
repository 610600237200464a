// The clip window as a user meets it on a desktop: the main window on the virtual X display under a window
// manager (openbox, which raises a window that is clicked, as desktop managers do), a survey with its recording
// open, and every click, menu and key through the X server. The clip is picked from the image page's and the gamma
// page's menus; a right click anywhere else in the main window then leaves it in sight, and a pick near the
// screen's edge opens it wholly on the screen. What is seen is judged on the X screen, as the server shows it.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "imageview/imageplanarhelperwidget.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "rockdesc/grcurvehelperwidget.h"
#include "support/holefileadding.h"
#include "support/inkcount.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/testwait.h"
#include "support/twocoloursurvey.h"
#include "support/videofixture.h"
#include "support/xscreen.h"
#include "video/showvideoplaybackwidget.h"
#include "video/videoimagewidget.h"

namespace
{

// The survey's wall, in colours the clip window never shows.
bool isSurveyColour(QRgb c)
{
    return TwoColourSurvey::isGreen(c) || TwoColourSurvey::isMagenta(c);
}

bool isBlack(QRgb c)
{
    return qMax(qRed(c), qMax(qGreen(c), qBlue(c))) < 24;
}

// Share of the pixels of picture a within a few levels of picture b, laid at offset in a.
double sameShare(const QImage &a, const QPoint &offset, const QImage &b)
{
    qint64 n = 0, all = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QPoint at = offset + QPoint(x, y);
            if (!a.rect().contains(at))
                continue;
            ++all;
            const QRgb p = a.pixel(at), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) <= 24 && qAbs(qGreen(p) - qGreen(q)) <= 24 && qAbs(qBlue(p) - qBlue(q)) <= 24)
                ++n;
        }
    return all ? double(n) / double(all) : 0.0;
}

// The survey, its gamma log, and the recording it was stitched from with its depth file: a numbered picture a
// centimetre.
bool writeSurvey(const QString &folder)
{
    const int rows = TwoColourSurvey::kRows;
    return TwoColourSurvey::write(folder) &&
           ProbeFileWriter::writeQsv(folder + "/ZK1-1.qsv", TwoColourSurvey::depthFileHeader(),
                                     ProbeFileWriter::evenDepthRecords(rows, TwoColourSurvey::kEncoderStep)) &&
           VideoFixture::numbered(folder + "/ZK1-1.mp4", VideoFixture::shape(QStringLiteral("25 fps 1/12800")), rows,
                                  96, 32) &&
           addHoleFilesToProject(folder + "/project.db", {folder + "/ZK1.qsi"}) == 1;
}

QPoint global(const QWidget *w, const QPoint &local)
{
    return w->mapToGlobal(local);
}

} // namespace

class TestGlClipWindow : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QProcess m_windowManager;
    MainWindow *m_window = nullptr;

    ShowVideoPlaybackWidget *clipWindow() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<ShowVideoPlaybackWidget *>(w))
                return found;
        return nullptr;
    }

    // A right click through the X server at the point of the screen; on the menu it opens, the entry whose text
    // contains entry is clicked through the X server too (an empty entry: the menu is closed with Escape). The
    // entry's text, or why there was none.
    QString rightClickMenu(const QPoint &at, const QString &entry)
    {
        QString chosen = QStringLiteral("no menu opened");
        bool answered = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed())
                return;
            poll.stop();
            answered = true;
            chosen = QStringLiteral("no entry \"%1\"").arg(entry);
            if (entry.isEmpty()) {
                chosen.clear();
                XScreen::key(QStringLiteral("Escape"));
                return;
            }
            for (QAction *a : menu->actions())
                if (a->isVisible() && a->isEnabled() && a->text().contains(entry)) {
                    chosen = a->text();
                    XScreen::click(menu->mapToGlobal(menu->actionGeometry(a).center()));
                    return;
                }
            XScreen::key(QStringLiteral("Escape"));
        });
        poll.start();
        XScreen::rightClick(at);
        TestWait::until([&] { return answered && !QApplication::activePopupWidget(); });
        QCoreApplication::processEvents();
        return chosen;
    }

    // The clip window as the X server shows it: mapped, with its picture (black about the numbered picture) and
    // its buttons where it lies, not the main window's pixels. Why not, when it is not.
    QString clipNotSeen(ShowVideoPlaybackWidget *clip)
    {
        const qulonglong id =
            XScreen::visibleWindow(QCoreApplication::applicationPid(), QStringLiteral("^视频滚动播放$"));
        if (!id)
            return QStringLiteral("the clip window is not mapped");
        const QRect client = XScreen::windowGeometry(id);
        const QImage screen = XScreen::grabScreen();
        auto *view = clip->findChild<VideoImageWidget *>();
        auto *play = clip->findChild<QPushButton *>(QStringLiteral("btnPlay"));
        const QRect picture(client.topLeft() + view->mapTo(clip, QPoint()), view->size());
        const double black = TestInk::share(screen, picture, isBlack);
        const double survey = TestInk::share(screen, picture, isSurveyColour);
        const QImage button = play->grab().toImage();
        const double same = sameShare(screen, client.topLeft() + play->mapTo(clip, QPoint()), button);
        if (black >= 0.3 && survey < 0.01 && same >= 0.9)
            return QString();
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            screen.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                            .filePath(QStringLiteral("clipwindow_%1.png").arg(QLatin1String(QTest::currentDataTag()))));
        return QStringLiteral("where the clip window lies the screen shows %1% black and %2% of the survey; its "
                              "play button %3% as drawn")
            .arg(qRound(black * 100))
            .arg(qRound(survey * 100))
            .arg(qRound(same * 100));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(XScreen::inputAvailable(), "xdotool is needed (scripts/install-deps.sh installs it)");
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
        QVERIFY(writeSurvey(m_dir.filePath("survey")));
        QString why;
        QVERIFY2(XScreen::startWindowManager(m_windowManager, &why), qPrintable(why));

        m_window = new MainWindow;
        ModalHelper modal;
        QVERIFY(m_window->openStartupFile(m_dir.filePath("survey/project.db")));
        QMetaObject::invokeMethod(m_window, "onSelectedFile", Q_ARG(int, 0));
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QVERIFY(m_window->isFileOpened());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QVERIFY(TestWait::until([&] {
            return XScreen::visibleWindow(QCoreApplication::applicationPid(), QStringLiteral("孔壁影像仪")) != 0;
        }));
    }

    void cleanupTestCase()
    {
        delete m_window;
        m_window = nullptr;
        XScreen::stopWindowManager(m_windowManager);
    }

    void cleanup()
    {
        // As the main window closes it: both pages offer a new clip again.
        MainWindowTestAccess::viewContainer(*m_window)->closePlaybackWidget();
        m_window->updateDataFaceType(1);
    }

    // A pick near the screen's edge opens the clip window wholly on the screen, title bar and borders included,
    // beside the picked place (which stays in sight). The first row is the window's first show, before the
    // window manager has framed it even once.
    void pickNearTheEdgeOpensTheClipOnTheScreen_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("where");
        QTest::newRow("image page, near the bottom (y 926 of 1080)") << 1 << "bottom";
        QTest::newRow("gamma page, near the bottom right corner") << 7 << "bottom right";
        QTest::newRow("image page, near the bottom again") << 1 << "bottom";
    }
    void pickNearTheEdgeOpensTheClipOnTheScreen()
    {
        QFETCH(int, page);
        QFETCH(QString, where);
        m_window->updateDataFaceType(short(page));
        auto *image = m_window->findChild<ImagePlanarHelperWidget *>();
        auto *curve = m_window->findChild<GrCurveHelperWidget *>();
        QWidget *view = page == 1 ? static_cast<QWidget *>(image) : curve;
        QVERIFY(TestWait::until([&] { return view->isVisible() && view->width() > 300 && view->height() > 300; }));
        QCoreApplication::processEvents();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(screen, QRect(0, 0, 1920, 1080));
        QRect area; // where the pick may go, on the screen
        if (page == 1) {
            const QMargins m = image->getMargins();
            area = QRect(global(image, QPoint(m.left(), m.top())),
                         global(image, QPoint(image->width() - m.right() - 1, image->height() - m.bottom() - 1)));
        } else {
            area = QRect(global(curve, curve->curveArea().topLeft()), global(curve, curve->curveArea().bottomRight()));
        }
        const QPoint pick = where == "bottom" ? QPoint(area.left() + 40, 926) : area.bottomRight() - QPoint(10, 10);
        QVERIFY2(area.contains(pick), qPrintable(QStringLiteral("the view lies at %1,%2 to %3,%4")
                                                     .arg(area.left())
                                                     .arg(area.top())
                                                     .arg(area.right())
                                                     .arg(area.bottom())));
        QCOMPARE(rightClickMenu(pick, QStringLiteral("当前深度视频")), QStringLiteral("显示当前深度视频"));
        ShowVideoPlaybackWidget *clip = clipWindow();
        QVERIFY(clip && clip->isVisible());
        QString why;
        QVERIFY2(TestWait::until([&] { return (why = clipNotSeen(clip)).isEmpty(); }), qPrintable(why));
        // Framed and placed by the window manager, as the X server shows it; a manager settles its frame at its
        // own pace, so the place is judged once it has stood still.
        const qulonglong id =
            XScreen::visibleWindow(QCoreApplication::applicationPid(), QStringLiteral("^视频滚动播放$"));
        QRect frame, client;
        QVERIFY(TestWait::until([&] {
            const QRect now = XScreen::frameGeometry(id);
            const bool still = now == frame && now != XScreen::windowGeometry(id);
            frame = now;
            return still;
        }));
        client = XScreen::windowGeometry(id);
        const QString placed = QStringLiteral("frame at %1,%2 %3x%4 for a pick at %5,%6")
                                   .arg(frame.x())
                                   .arg(frame.y())
                                   .arg(frame.width())
                                   .arg(frame.height())
                                   .arg(pick.x())
                                   .arg(pick.y());
        qInfo("%s", qPrintable(placed));
        QVERIFY2(screen.contains(frame), qPrintable(placed));
        QVERIFY2(!client.contains(pick), qPrintable(placed));
    }

    // The clip stays in sight above the main window, whatever the user clicks in that window afterwards.
    void rightClickElsewhereLeavesTheClipInSight_data()
    {
        QTest::addColumn<int>("page");        // 1 image, 7 gamma
        QTest::addColumn<QString>("clicked"); // where the right click goes afterwards
        QTest::newRow("image page, the depth axis") << 1 << "depth axis";
        QTest::newRow("image page, the image") << 1 << "image";
        QTest::newRow("gamma page, the curve") << 7 << "curve";
    }
    void rightClickElsewhereLeavesTheClipInSight()
    {
        QFETCH(int, page);
        QFETCH(QString, clicked);
        m_window->updateDataFaceType(short(page));
        auto *image = m_window->findChild<ImagePlanarHelperWidget *>();
        auto *curve = m_window->findChild<GrCurveHelperWidget *>();
        QVERIFY(image && curve);
        QWidget *view = page == 1 ? static_cast<QWidget *>(image) : curve;
        QVERIFY(TestWait::until([&] { return view->isVisible() && view->width() > 300 && view->height() > 300; }));
        QCoreApplication::processEvents();
        // Picked near the view's top left, so that the clip window lies over the view and leaves room beside it.
        QPoint pick, elsewhere;
        if (page == 1) {
            const QMargins m = image->getMargins();
            pick = global(image, QPoint(m.left() + 40, m.top() + 40));
            elsewhere = clicked == "image"
                            ? global(image, QPoint(image->width() - m.right() - 40, image->height() - m.bottom() - 40))
                            : global(image, QPoint(m.left() / 2, image->height() - m.bottom() - 40));
        } else {
            const QRect area = curve->curveArea();
            pick = global(curve, area.topLeft() + QPoint(30, 30));
            elsewhere = global(curve, area.bottomRight() - QPoint(30, 30));
        }
        QCOMPARE(rightClickMenu(pick, QStringLiteral("当前深度视频")), QStringLiteral("显示当前深度视频"));
        ShowVideoPlaybackWidget *clip = clipWindow();
        QVERIFY(clip && clip->isVisible());
        QString why;
        QVERIFY2(TestWait::until([&] { return (why = clipNotSeen(clip)).isEmpty(); }), qPrintable(why));
        QVERIFY2(!XScreen::frameGeometry(
                      XScreen::visibleWindow(QCoreApplication::applicationPid(), QStringLiteral("^视频滚动播放$")))
                      .contains(elsewhere),
                 "the clip window covers the place clicked next");

        // The depth axis opens no menu; the image and the curve open theirs, which the user leaves with Escape.
        const QString menu = rightClickMenu(elsewhere, QString());
        QCOMPARE(menu, clicked == "depth axis" ? QStringLiteral("no menu opened") : QString());
        QVERIFY(clip->isVisible());
        // What the window manager did with the click has reached the screen once the main window has seen it.
        QVERIFY2(TestWait::until([&] { return (why = clipNotSeen(clip)).isEmpty(); }), qPrintable(why));
        // It stays so: a window manager restacks at its own pace.
        for (int i = 0; i < 5; ++i)
            QVERIFY2((why = clipNotSeen(clip)).isEmpty(), qPrintable(why));
    }

    // The clip window takes the keys as it opens: the Esc the user then presses is for it and closes it. It never
    // reaches the main window, where Esc asks whether the program is to end.
    void escapeClosesTheClipNotTheProgram()
    {
        m_window->updateDataFaceType(1);
        auto *image = m_window->findChild<ImagePlanarHelperWidget *>();
        QVERIFY(image);
        QVERIFY(TestWait::until([&] { return image->isVisible() && image->width() > 300 && image->height() > 300; }));
        QCoreApplication::processEvents();
        // The main window has the keys before.
        XScreen::click(global(image, QPoint(image->getMargins().left() / 2, image->height() / 2)));
        QVERIFY(TestWait::until([&] { return QApplication::activeWindow() == m_window; }));
        const QMargins m = image->getMargins();
        QCOMPARE(rightClickMenu(global(image, QPoint(m.left() + 40, m.top() + 40)), QStringLiteral("当前深度视频")),
                 QStringLiteral("显示当前深度视频"));
        ShowVideoPlaybackWidget *clip = clipWindow();
        QVERIFY(clip && clip->isVisible());
        QVERIFY2(TestWait::until([&] { return QApplication::activeWindow() == clip; }),
                 qPrintable(QStringLiteral("the keys go to %1")
                                .arg(QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle()
                                                                  : QStringLiteral("no window"))));
        ModalHelper none;
        XScreen::key(QStringLiteral("Escape"));
        QVERIFY2(TestWait::until([&] { return !clip->isVisible(); }), "the clip window stays open after Esc");
        // The keys are the main window's again; by then an exit question would have come.
        QVERIFY(TestWait::until([&] { return QApplication::activeWindow() == m_window; }));
        QCoreApplication::processEvents();
        QVERIFY2(none.isDone() && none.seen().isEmpty(), qPrintable(none.report()));
        QVERIFY(m_window->isVisible());
        // The image page offers a clip again.
        QVERIFY(!image->isVideoShown());
    }
};

QTEST_MAIN(TestGlClipWindow)
#include "tst_gl_clipwindow.moc"
