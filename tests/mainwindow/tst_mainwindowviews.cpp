// View and tool commands of the main window: the action states of each view type, the measuring-tool
// check marks, the floating clip window, the small commands that hand work on, and the user manual.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "app/systemconfig.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"

namespace
{

// Actions whose state depends on the view type. Hidden actions are left out: Qt keeps them disabled.
const QStringList kStateActions = {
    "actionFilePrintSetup",    "actionFilePrintPreview",  "actionFilePrint",         "actionFileExportToWord",
    "actionFileExportToExcel", "actionFileExportToImage", "actionFileSave",          "actionInfoProject",
    "actionInfoRockDesc",      "actionInfoDiameter",      "actionTrackInfoSetup",    "activeViewImage",
    "activeViewCylinder",      "activeViewRockInfo",      "activeViewTrack",         "activeViewVideo",
    "activeViewGrCurve",       "activeViewDensity",       "activeViewGap",           "activeViewGapAna",
    "actionViewSectionLen",    "actionViewJump",          "activeToolHLine",         "activeToolGap",
    "activeToolRockCZ",        "activeToolFittingCZ",     "activeToolRect",          "activeToolPolygon",
    "activeToolGrMark",        "activeToolCustomRock",    "activeToolCurrRockExcel", "activeToolOldRockDb",
    "activeToolAngleRepair"};

} // namespace

// Stands in for the desktop's file viewer: QDesktopServices hands URLs of a registered scheme to a
// named slot of an object, so the manual tests can record what would have been opened without
// starting a program.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // In order of arrival, so a test can check both that exactly one URL came and which one it
    // was.
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this method by its name through the meta-object system. It has to
    // stay a slot taking one QUrl, and a rename must also be made in the strings passed to
    // setUrlHandler.
    void openUrl(const QUrl &url) { urls << url; }
};

// Each test builds its own MainWindow on the stack, so marks, view type and record changes do not
// carry over from one test to the next. What is shared is process-wide: the settings made in
// initTestCase, the URL handler and the manual's file, which the tests that touch them put back
// themselves.
class TestMainWindowViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void viewTypeStates_data();
    void viewTypeStates();
    void currentViewKeepsItsMark();
    void measuringTools();
    void toolsOutsideTheImageViewDoNothing();
    void clipWindowClosesLeavingImageOrGamma_data();
    void clipWindowClosesLeavingImageOrGamma();
    void changesMarkTheRecord_data();
    void changesMarkTheRecord();
    void gammaMarkCancelClearsTheTool();
    void gammaExportNeedsData();
    void containingFolderNeedsARow();
    void aboutBox();
    void userManualMissing();
    void userManualOpensThroughTheDesktop();

private:
    // Searches the whole object tree by object name and gives null for an unknown name. Most
    // callers use the result unchecked, so renaming an action in the window means renaming it here
    // too.
    QAction *action(MainWindow &w, const QString &name) { return w.findChild<QAction *>(name); }
    // The window as after opening a data file with its gamma log: document actions on, no view yet.
    void openDocument(MainWindow &w)
    {
        MainWindowTestAccess::setGrDataExist(w, true);
        w.setActionsEnabled(false);
    }
    QStringList enabledStates(MainWindow &w);

    QTemporaryDir m_dir;
};

void TestMainWindowViews::initTestCase()
{
    // Everything below is placed in this directory, so nothing is worth running if it could not be
    // created.
    QVERIFY(m_dir.isValid());
    // Set before the configuration is initialised and before the first window is built, so that
    // both run with the temporary root in their environment.
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
    SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
    // Tests show and close top-level windows and dialogs; without this, closing the last visible
    // one would ask the application to quit in the middle of the run.
    qApp->setQuitOnLastWindowClosed(false);
}

QStringList TestMainWindowViews::enabledStates(MainWindow &w)
{
    // Collects names rather than flags, so that a failed comparison tells which action differs.
    // The result follows the order of kStateActions.
    QStringList enabled;
    for (const QString &name : kStateActions)
        if (action(w, name)->isEnabled())
            enabled << name;
    return enabled;
}

void TestMainWindowViews::viewTypeStates_data()
{
    // One row per view type, 0 to 7. The lists are exact: an action missing from "enabled" must be
    // disabled. actionFileSave stands in no row, because changing the view must not make an
    // unchanged record look unsaved.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("enabled"); // of kStateActions
    QTest::addColumn<QString>("checked"); // of the view and marking actions

    // Each shared fragment ends with a blank so that fragments can be joined with +. A blank left
    // over at the end does no harm, since the lists are split with empty parts skipped.
    const QString common = "actionFileExportToImage actionInfoProject actionInfoRockDesc actionInfoDiameter "
                           "actionTrackInfoSetup activeViewImage activeViewTrack activeViewVideo activeViewGrCurve "
                           "activeViewDensity activeViewGap activeViewGapAna ";
    const QString printing = "actionFilePrintSetup actionFilePrintPreview actionFilePrint actionFileExportToWord ";
    const QString tools = "activeToolHLine activeToolGap activeToolRockCZ activeToolFittingCZ activeToolRect "
                          "activeToolPolygon ";
    const QString imports = "activeToolCurrRockExcel activeToolOldRockDb activeToolAngleRepair ";

    // Without a view both lists are empty: every action of kStateActions is off and no action of
    // the window is ticked.
    QTest::newRow("0 none") << 0 << QString() << QString();
    QTest::newRow("1 image") << 1
                             << common + printing + tools + imports +
                                    "activeViewCylinder activeViewRockInfo actionViewSectionLen actionViewJump"
                             << "activeViewImage activeViewCylinder";
    QTest::newRow("2 trajectory") << 2 << common + "actionFileExportToExcel"
                                  << "activeViewTrack";
    QTest::newRow("3 video") << 3 << common << "activeViewVideo";
    QTest::newRow("4 density") << 4 << common << "activeViewDensity";
    QTest::newRow("5 distribution") << 5 << common + imports + "activeToolCustomRock"
                                    << "activeViewGap";
    QTest::newRow("6 analysis") << 6 << common + imports + "activeToolCustomRock"
                                << "activeViewGapAna";
    // The gamma view shares printing, the cylinder and the section length with the image view, but
    // has activeToolGrMark in place of the measuring tools.
    QTest::newRow("7 gamma") << 7 << common + printing + "activeViewCylinder actionViewSectionLen activeToolGrMark"
                             << "activeViewGrCurve activeViewCylinder";
}

void TestMainWindowViews::viewTypeStates()
{
    QFETCH(int, type);
    QFETCH(QString, enabled);
    QFETCH(QString, checked);

    MainWindow w;
    openDocument(w);
    // Stale marks from the previous view must go.
    w.updateDataFaceType(type == 0 ? 1 : (type == 1 ? 2 : 1));
    // Together with the step before, this gives every row something to clear. Row 4, for example,
    // comes from view 1 with the gap tool and the trajectory mark ticked, and must end with
    // activeViewDensity alone.
    action(w, "activeToolGap")->setChecked(true);
    action(w, "activeViewTrack")->setChecked(true);
    w.updateDataFaceType(short(type));

    // The window and its view container each report a type, and the two must agree after a change.
    QCOMPARE(w.getDataFaceType(), short(type));
    QCOMPARE(MainWindowTestAccess::viewContainer(w)->getDataFaceType(), short(type));

    QStringList expectedEnabled = enabled.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList actualEnabled = enabledStates(w);
    // Both sides are sorted, so the table may list actions in any order while an extra or a
    // missing one still fails.
    expectedEnabled.sort();
    actualEnabled.sort();
    QCOMPARE(actualEnabled, expectedEnabled);

    // Looks at all actions of the window, not only kStateActions, so a stray tick on any other
    // action fails the row as well.
    QStringList actualChecked;
    for (QAction *a : w.findChildren<QAction *>())
        if (a->isChecked())
            actualChecked << a->objectName();
    QStringList expectedChecked = checked.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    actualChecked.sort();
    expectedChecked.sort();
    QCOMPARE(actualChecked, expectedChecked);
}

void TestMainWindowViews::currentViewKeepsItsMark()
{
    MainWindow w;
    openDocument(w);
    // trigger() behaves like a click: a checkable action first flips its own mark and then emits
    // triggered. The window therefore sees the mark already changed.
    action(w, "activeViewTrack")->trigger();
    QCOMPARE(w.getDataFaceType(), short(2));
    const QStringList before = enabledStates(w);

    // A second click would untick it; the view stays and so does its mark.
    action(w, "activeViewTrack")->trigger();
    QCOMPARE(w.getDataFaceType(), short(2));
    QVERIFY(action(w, "activeViewTrack")->isChecked());
    QCOMPARE(enabledStates(w), before);

    // Out-of-range types are refused after the common reset.
    w.updateDataFaceType(9);
    // The number is taken over even though no view belongs to it; what shows the reset is that the
    // earlier view's mark has gone.
    QCOMPARE(w.getDataFaceType(), short(9));
    QVERIFY(!action(w, "activeViewTrack")->isChecked());
}

void TestMainWindowViews::measuringTools()
{
    MainWindow w;
    openDocument(w);
    w.updateDataFaceType(1);
    const QStringList six = {"activeToolGap",     "activeToolRockCZ", "activeToolRect",
                             "activeToolPolygon", "activeToolHLine",  "activeToolFittingCZ"};

    for (const QString &name : six) {
        // Every other tool carries a mark; switching this one on clears them all.
        for (const QString &other : six)
            action(w, other)->setChecked(other != name);
        // A control: this tool marks the gamma curves and must be left alone when the six image
        // tools clear one another.
        action(w, "activeToolGrMark")->setChecked(true);
        // The loop above left this tool unticked and the other five ticked, so the trigger
        // switches it on.
        action(w, name)->trigger();
        QVERIFY2(action(w, name)->isChecked(), qPrintable(name));
        for (const QString &other : six)
            if (other != name)
                QVERIFY2(!action(w, other)->isChecked(), qPrintable(name + " left " + other));
        QVERIFY(action(w, "activeToolGrMark")->isChecked()); // not one of the six

        // Switching it off sets no tool and clears nothing.
        const QString bystander = name == QLatin1String("activeToolGap") ? "activeToolRect" : "activeToolGap";
        // The bystander was cleared when the tool came on, so it is ticked again here. It must
        // differ from the tool under test, hence the rectangle for the gap tool and the gap tool
        // for the other five.
        action(w, bystander)->setChecked(true);
        action(w, name)->trigger();
        QVERIFY(!action(w, name)->isChecked());
        QVERIFY(action(w, bystander)->isChecked());
    }
}

void TestMainWindowViews::toolsOutsideTheImageViewDoNothing()
{
    MainWindow w;
    openDocument(w);
    w.updateDataFaceType(2);
    QAction *rockCZ = action(w, "activeToolRockCZ");
    QVERIFY(!rockCZ->isEnabled());

    // Triggered anyway (from code: menus and shortcuts skip disabled actions), the other tools keep
    // their marks.
    action(w, "activeToolGap")->setChecked(true);
    rockCZ->trigger();
    QVERIFY(action(w, "activeToolGap")->isChecked());
}

void TestMainWindowViews::clipWindowClosesLeavingImageOrGamma_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("closes");
    // In these rows the view being left decides: from 1 or 7 the clip window closes, even when
    // going from one of them to the other, while from 2 or 4 it stays open.
    QTest::newRow("image to trajectory") << 1 << 2 << true;
    QTest::newRow("gamma to video") << 7 << 3 << true;
    QTest::newRow("image to gamma") << 1 << 7 << true;
    QTest::newRow("trajectory to video") << 2 << 3 << false;
    QTest::newRow("density to analysis") << 4 << 6 << false;
}

void TestMainWindowViews::clipWindowClosesLeavingImageOrGamma()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, closes);

    MainWindow w;
    openDocument(w);
    w.updateDataFaceType(short(from));
    // The clip window floats on its own, one per main window.
    QList<QWidget *> clips;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (QLatin1String(widget->metaObject()->className()) == QLatin1String("ShowVideoPlaybackWidget"))
            clips << widget;
    // The search covers the whole application, so exactly one hit also shows that no clip window
    // of an earlier test's main window is still alive.
    QCOMPARE(clips.size(), 1);
    QWidget *clip = clips.first();
    QVERIFY(clip);
    // Shown by hand, because a window that was never visible would pass the closing rows without
    // proving anything.
    clip->show();
    w.updateDataFaceType(short(to));
    QCOMPARE(!clip->isVisible(), closes);
    clip->hide();
}

void TestMainWindowViews::changesMarkTheRecord_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("fromPrintService");
    QTest::newRow("gamma scale") << "grWaveScaleChanged" << false;
    QTest::newRow("report settings") << "printCtrlParamsChanged" << true;
}

void TestMainWindowViews::changesMarkTheRecord()
{
    QFETCH(QString, signal);
    QFETCH(bool, fromPrintService);

    MainWindow w;
    openDocument(w);
    // Both start states are checked first; otherwise a record already marked as changed would let
    // the test pass without the signal doing anything.
    QVERIFY(!w.isFileHeaderChanged());
    QVERIFY(!action(w, "actionFileSave")->isEnabled());
    QObject *sender = fromPrintService ? reinterpret_cast<QObject *>(MainWindowTestAccess::printer(w))
                                       : MainWindowTestAccess::viewContainer(w);
    // Invoking a signal by name emits it, as the sender itself would. The call returns false if no
    // such signal without arguments exists, so a renamed signal fails here.
    QVERIFY(QMetaObject::invokeMethod(sender, qPrintable(signal)));
    QVERIFY(w.isFileHeaderChanged());
    QVERIFY(action(w, "actionFileSave")->isEnabled());
}

void TestMainWindowViews::gammaMarkCancelClearsTheTool()
{
    MainWindow w;
    openDocument(w);
    w.updateDataFaceType(7);
    action(w, "activeToolGrMark")->trigger();
    QVERIFY(action(w, "activeToolGrMark")->isChecked());
    QVERIFY(QMetaObject::invokeMethod(MainWindowTestAccess::viewContainer(w), "grMapPolygonCancel"));
    QVERIFY(!action(w, "activeToolGrMark")->isChecked());
    // Cancelling the mark drops only the tool; the gamma view stays the current one.
    QCOMPARE(w.getDataFaceType(), short(7));
}

void TestMainWindowViews::gammaExportNeedsData()
{
    MainWindow w;
    ModalHelper modal;
    // The answer is registered before the command runs, because the warning has to be dealt with
    // during the call; isDone is asked as soon as it returns.
    modal.expect(QString::fromUtf8("检测到伽玛数据为空，导出数据失败！"), QStringLiteral("OK"));
    QVERIFY(QMetaObject::invokeMethod(MainWindowTestAccess::viewContainer(w), "grExportToTxt"));
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().first().title, QString::fromUtf8("警告"));

    // With samples there is no warning (the export dialog takes over).
    MainWindowTestAccess::setGrDataList(w, {QSharedPointer<GrDataInfo>::create()});
    ModalHelper none;
    QVERIFY(QMetaObject::invokeMethod(MainWindowTestAccess::viewContainer(w), "grExportToTxt"));
    for (const ModalHelper::Seen &seen : none.seen())
        QVERIFY2(!seen.text.contains(QString::fromUtf8("伽玛数据为空")), qPrintable(seen.text));
}

void TestMainWindowViews::containingFolderNeedsARow()
{
    MainWindow w;
    // A new window has no row selected, which the container reports as -1.
    QCOMPARE(MainWindowTestAccess::viewContainer(w)->getCurrentRow(), -1);
    ModalHelper modal;
    modal.expect(QString::fromUtf8("请选择对应的数据文件序号!"), QStringLiteral("OK"));
    QVERIFY(QMetaObject::invokeMethod(MainWindowTestAccess::viewContainer(w), "menuFileDirOpenTriggered"));
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().first().title, QString::fromUtf8("提示"));
}

void TestMainWindowViews::aboutBox()
{
    MainWindow w;
    ModalHelper modal;
    modal.expect(QString(), QString()); // any text; close it
    action(w, "actionAbout")->trigger();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    // The expectation accepts any dialog, so it is the class name that proves the about box was
    // the one opened.
    QCOMPARE(modal.seen().first().className, QStringLiteral("ShowAboutDialog"));
}

void TestMainWindowViews::userManualMissing()
{
    // The result is not checked: if there was no file to remove, the state wanted here already
    // holds.
    QFile::remove(MainWindow::userManualPath());
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");
    MainWindow w;
    ModalHelper modal;
    modal.expect(QString::fromUtf8("未找到使用手册"), QStringLiteral("OK"));
    action(w, "actionDocument")->trigger();
    // Unregistered before the first check, since a failing check returns from the test at once and
    // would leave the handler pointing at a destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QVERIFY(modal.seen().first().text.contains(QString::fromUtf8("孔壁影像仪分析软件使用手册.pdf")));
    QVERIFY(catcher.urls.isEmpty());
}

void TestMainWindowViews::userManualOpensThroughTheDesktop()
{
    const QString manual = MainWindow::userManualPath();
    // The manual is looked for beside the executable, so this test has to write a file there,
    // outside the temporary directory.
    QCOMPARE(QFileInfo(manual).absolutePath(), QCoreApplication::applicationDirPath());
    {
        // The inner scope closes the file, so its content is on disk before the command looks for
        // it.
        QFile file(manual);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
    }
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");
    MainWindow w;
    ModalHelper modal;
    action(w, "actionDocument")->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Removed before the checks for the same reason as the handler: a failure must not leave a
    // made-up manual beside the executable.
    QFile::remove(manual);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first(), QUrl::fromLocalFile(manual));
    // Turning the URL back into a path shows that the manual's Chinese file name survives the
    // conversion both ways.
    QCOMPARE(catcher.urls.first().toLocalFile(), manual);
}

// Supplies main(), which creates the application object and runs the private slots in the order of
// their declaration, initTestCase first and each _data slot before its test.
QTEST_MAIN(TestMainWindowViews)
#include "tst_mainwindowviews.moc"
