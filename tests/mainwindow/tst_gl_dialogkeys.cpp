// The main dialogs and questions answered with the keyboard alone, as a crew does: every key through the X server
// on the virtual display, under a window manager (openbox) that gives the keyboard to the window it raises, as a
// desktop does. Return presses 确定 or nothing, never a stepper or a file picker; the questions that remove a
// survey or end the program take Return as 否.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "database/showdatabasewidget.h"
#include "mainwindow/mainwindow.h"
#include "rockdesc/rockdescpreeditdlg.h"
#include "support/datafilefixture.h"
#include "support/dialogkeyrun.h"
#include "support/holefileadding.h"
#include "support/keyeddialogs.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/testwait.h"
#include "support/xscreen.h"

// Two kinds of test share one window manager, which initTestCase starts before a key is sent. The
// dialog tests build a dialog from KeyedDialogs, let DialogKeyRun play the strokes, then compare
// how it ended and the state left behind. The question tests show a real MainWindow, tell
// ModalHelper which question to expect and which key answers it, then send the key that raises it.
class TestGlDialogKeys : public QObject
{
    Q_OBJECT
private:
    // Holds the data root and configuration file for the whole run; the folder goes when the test
    // object does.
    QTemporaryDir m_dir;
    // Has to outlive every test function, since the keyboard focus they rely on comes from this
    // process.
    QProcess m_windowManager;

    // The main window up and holding the keyboard.
    bool showActive(QWidget &window)
    {
        window.show();
        // Exposure alone is not enough: X sends keys to the window that has the focus, so a key
        // sent before the window is active could go elsewhere. A window that is never exposed
        // fails at once, without the second wait.
        return QTest::qWaitForWindowExposed(&window) && TestWait::until([&] { return window.isActiveWindow(); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The strokes travel through the X server, so under another platform plugin such as
        // offscreen they would not reach the dialogs.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(XScreen::inputAvailable(), "xdotool is needed (scripts/install-deps.sh installs it)");
        // Windows open and close many times within this one process; by default Qt would quit the
        // application after the last of them closed.
        qApp->setQuitOnLastWindowClosed(false);
        // Set before the configuration is initialised and before a window exists, so that whatever
        // reads the variable later gets the temporary folder.
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
        QVERIFY(QDir().mkpath(m_dir.filePath("root")));
        SystemConfig::init(m_dir.filePath("root/param_config.xml"));
        QString why;
        QVERIFY2(XScreen::startWindowManager(m_windowManager, &why), qPrintable(why));
    }

    void cleanupTestCase()
    {
        XScreen::stopWindowManager(m_windowManager);
    }

    // Each row names a dialog in KeyedDialogs::kinds(), the strokes in order, the DialogKeyRun
    // ending (as an int, so the enum needs no metatype) and the text that kind's state function
    // must give afterwards. A stroke is a key, or an action such as "focus:" or "clear:" followed
    // by an object name.
    void dialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("strokes");
        QTest::addColumn<int>("ending");
        QTest::addColumn<QString>("state");
        const QString ring = QStringLiteral("centre 192,192 radii 150,100 hole %1");
        QTest::newRow("拼接参数设置, hole number typed, Return")
            << "拼接参数设置" << QStringList{"focus:lEditHoleName", "clear:lEditHoleName", "type:ZK-9", "Return"}
            << int(DialogKeyRun::Accepted) << ring.arg("ZK-9");
        // If Return pressed the stepper, the centre would no longer read 192,192; if it accepted
        // the dialog, the ending would not be Rejected.
        QTest::newRow("拼接参数设置, Return on a stepper, Esc")
            << "拼接参数设置" << QStringList{"focus:btnCenterPointXSub", "Return", "Esc"} << int(DialogKeyRun::Rejected)
            << ring.arg("ZK-1");
        // With both depths typed, neither Return closes the dialog or adds the segment: the count
        // stays 0 and the typed values remain.
        QTest::newRow("孔径设置, segment typed, Return twice")
            << "孔径设置" << QStringList{"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "Return", "Return"}
            << int(DialogKeyRun::StaysOpen) << "segments 0, typed 1.5|110";
        QTest::newRow("孔径设置, Return in the table")
            << "孔径设置" << QStringList{"focus:tableWidgetDiameter", "Return"} << int(DialogKeyRun::Accepted)
            << "segments 0, typed |";
        QTest::newRow("孔径设置, segment typed, Tab, Tab, Space")
            << "孔径设置" << QStringList{"focus:lEditStartDepth", "type:1.5", "Tab", "type:110", "Tab", "Tab", "Space"}
            << int(DialogKeyRun::StaysOpen) << "segments 1, typed 1.5|110";
        // Return from the table with a segment still typed raises a question; the last Return
        // answers it, and the dialog closes with that segment counted.
        QTest::newRow("孔径设置, segment typed, Return in the table, Return on the question")
            << "孔径设置" << QStringList{"focus:lEditStartDepth",     "type:1.5",    "Tab",   "type:110",
                                         "focus:tableWidgetDiameter", "then:Return", "Return"}
            << int(DialogKeyRun::Accepted) << "segments 1, typed 1.5|110";
        // Holding the key makes the X server repeat it, yet only one segment may result.
        QTest::newRow("孔径设置, Space held on 添加")
            << "孔径设置" << QStringList{"focus:lEditStartDepth",    "type:1.5",  "Tab", "type:110",
                                         "focus:btnAddHoleDiameter", "hold:Space"}
            << int(DialogKeyRun::StaysOpen) << "segments 1, typed 1.5|110";
        QTest::newRow("图片选择列表, Left, Return")
            << "图片选择列表" << QStringList{"focus:listWidgetImage", "Left", "Return"} << int(DialogKeyRun::Accepted)
            << "1";
        // This row and the next differ only in the last key: Up takes the middle number from 2 to
        // 1, which Esc discards (3 2 3) and Return keeps (3 1 3).
        QTest::newRow("岩性描述设置, Up on 角度小数位数, Esc")
            << "岩性描述设置" << QStringList{"focus:cBoxDecimalAngle", "Up", "Esc"} << int(DialogKeyRun::Rejected)
            << "decimals 3 2 3";
        QTest::newRow("岩性描述设置, Up on 角度小数位数, Return")
            << "岩性描述设置" << QStringList{"focus:cBoxDecimalAngle", "Up", "Return"} << int(DialogKeyRun::Accepted)
            << "decimals 3 1 3";
        QTest::newRow("文件路径修正, path typed, Return")
            << "文件路径修正" << QStringList{"focus:lEditlCurrPath", "type:E:/new/ZK-9.qsi", "Return"}
            << int(DialogKeyRun::Accepted) << "E:/new/ZK-9.qsi";
        QTest::newRow("文件修复, hole number typed, Return")
            << "文件修复" << QStringList{"focus:lEditHoleName", "type:ZK-9", "Return"} << int(DialogKeyRun::StaysOpen)
            << "ZK-9";
        // The Rejected ending has to come from Esc, so it also shows that Return left the dialog
        // open; the typed depth is still there.
        QTest::newRow("文件分割, depth typed, Return, Esc")
            << "文件分割" << QStringList{"focus:lEditFileStartDepth1", "type:30", "Return", "Esc"}
            << int(DialogKeyRun::Rejected) << "30";
    }

    void dialogs()
    {
        QFETCH(QString, dialog);
        QFETCH(QStringList, strokes);
        QFETCH(int, ending);
        QFETCH(QString, state);
        const KeyedDialogs::Kind &kind = KeyedDialogs::kinds()[dialog];
        std::unique_ptr<QDialog> d(kind.make());
        const DialogKeyRun run(d.get(), strokes, DialogKeyRun::Input::XServer, kind.whenShown);
        // Checked first, because the ending and state of a run that never finished would say
        // nothing about the keys.
        QVERIFY2(run.ending() != DialogKeyRun::NoEnd, "the dialog did not take its keys");
        // Only the question a "then:" stroke answered; and, for a held key, the refusal of a second segment at the
        // same depth: the X server's repeats reach Qt as repeats most times, but now and then one comes as a press
        // of its own, which may add nothing more.
        const bool held = strokes.contains(QStringLiteral("hold:Space"));
        for (const QString &other : run.others())
            QVERIFY2(other.endsWith(QLatin1String("]")) || (held && other.contains(QStringLiteral("已在列表中"))),
                     qPrintable(other));
        // Compared by name, so that a failure prints the endings in words instead of numbers.
        QCOMPARE(DialogKeyRun::endingName(run.ending()), DialogKeyRun::endingName(ending));
        // The dialog object is still owned here, so its state can be read even after it has
        // closed.
        QCOMPARE(kind.state(d.get()), state);
    }

    // Tab from a table goes on to the next control, round the dialog and back to the table.
    void tabLeavesTheTable()
    {
        const KeyedDialogs::Kind &kind = KeyedDialogs::kinds()[QStringLiteral("岩性描述预编辑")];
        std::unique_ptr<QDialog> d(kind.make());
        const DialogKeyRun run(d.get(), {"focus:tableWidgetRock", "Tab", "Tab", "Tab", "Tab", "Tab"},
                               DialogKeyRun::Input::XServer, kind.whenShown);
        QCOMPARE(DialogKeyRun::endingName(run.ending()), DialogKeyRun::endingName(DialogKeyRun::StaysOpen));
        // Six entries: the table focused at the start, then one for each of the five Tabs, the
        // last of them back on the table.
        QCOMPARE(run.focusTrail(), QStringList({"tableWidgetRock", "plainTextEditDesc", "radioButtonHead", "btnConfirm",
                                                "btnCancel", "tableWidgetRock"}));
        // A plain text edit can also take Tab as a character; the unchanged description shows that
        // none was typed into it on the way.
        QCOMPARE(static_cast<RockDescPreEditDlg *>(d.get())->getDescText(), QStringLiteral("灰岩"));
    }

    // Delete in the file table, then Return: the survey stays in the project.
    void removalQuestion()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString project = dir.filePath("project.db"), zk = dir.filePath("ZK1.qsi");
        // The rows start at 1000 cm and lie 1 cm apart, so 201 of them cover 10 m to 12 m.
        QVERIFY(DataFileFixture::writeQsi(zk, DataFileFixture::header(70, 1000), 201, 20));
        QCOMPARE(addHoleFilesToProject(project, {zk}), 1);
        MainWindow window;
        MainWindowTestAccess::setArguments(window, {QStringLiteral("OrbisViewer")});
        QVERIFY(showActive(window));
        QVERIFY(window.openStartupFile(project));
        auto *table = window.findChild<ShowDataBaseWidget *>();
        QVERIFY(table);
        // Delete needs both a current row and the keyboard in the table; row 0 is the only survey
        // in this project.
        table->setCurrentCell(0, 0);
        table->setFocus();
        ModalHelper modal;
        modal.setKeysThroughXServer(true);
        // Registered before the key goes out, since the question can appear as soon as events are
        // processed.
        modal.expectKey(QStringLiteral("是否确定从数据库中移除文件"), Qt::Key_Return);
        XScreen::key(QStringLiteral("Delete"));
        // A failure also ends the wait, so a wrong question is reported at once instead of after
        // the time limit; the check of isDone below then tells the two apart.
        WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
        // The question must be gone before the database is read, or a removal could still be under
        // way.
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().first().clicked, QStringLiteral("否"));
        // The survey is still the project's first entry, under its original path.
        QCOMPARE(MainWindowTestAccess::database(window)->getHoleFilePath(0), zk);
    }

    // Esc, then Return: the program runs on.
    void exitQuestion()
    {
        MainWindow window;
        MainWindowTestAccess::setArguments(window, {QStringLiteral("OrbisViewer")});
        QVERIFY(showActive(window));
        ModalHelper modal;
        modal.setKeysThroughXServer(true);
        // No project is open here, so the question has to come from Escape in the bare main
        // window.
        modal.expectKey(QStringLiteral("您可能误碰到ESC按键，确认退出程序么？"), Qt::Key_Return);
        XScreen::key(QStringLiteral("Escape"));
        WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().first().clicked, QStringLiteral("否"));
        // The clicked button shows only the answer; the visible window shows that the program
        // acted on it.
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TestGlDialogKeys)
#include "tst_gl_dialogkeys.moc"
