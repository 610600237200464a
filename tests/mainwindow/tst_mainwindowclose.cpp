// The exit command (Esc) and the window system's close: the questions they ask, what they write to the
// companion file, whether the window stays open and whether the project database is still open.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include "database/databaseoperation.h"
#include "mainwindow/mainwindow.h"
#include "app/systemconfig.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/testwait.h"
#include "support/windowsystemclose.h"
#include "support/windowsysteminput.h"

namespace
{

const char *const kEscText = "您可能误碰到ESC按键，确认退出程序么？";
const char *const kSaveText = "保存更改到";
const char *const kSaveFailedText = "保存文件失败";
// Size of the companion file that makeWindow() prepares; a save has to leave it unchanged.
const int kQsxSize = 10752;
// Any value but zero would do: qsxWritten() recognises a save partly by the first byte having
// become zero.
const char kFill = char(0xAB);

} // namespace

// init() and cleanup() run around every table row, so each close sequence starts with a new
// folder, a new configuration and no window. The window is kept in a member and not in the test
// function, because a failed check returns early and cleanup() still has to delete it.
class TestMainWindowClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closeSequences_data();
    void closeSequences();

    void escapeKeyRunsTheExitCommand();
    void slipQuestionComesBeforeTheSaveQuestion_data();
    void slipQuestionComesBeforeTheSaveQuestion();

private:
    // A main window shown with a project database open, optionally with a data file open whose
    // settings may carry an unsaved change; the companion file is filled with a known byte.
    MainWindow *makeWindow(bool fileOpen, bool changed, bool qsxPresent);
    bool qsxWritten() const;

    // A pointer, so that each row can have a fresh folder; created in init() and deleted in
    // cleanup().
    QTemporaryDir *m_dir = nullptr;
    MainWindow *m_window = nullptr;
    QString m_qsiPath;
    QString m_qsxPath;
};

void TestMainWindowClose::initTestCase()
{
    // Closing the window is what is tested here, and with Qt's default that would also ask the
    // application to quit while further rows are still to run.
    qApp->setQuitOnLastWindowClosed(false);
}

void TestMainWindowClose::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir->path().toUtf8());
    m_qsiPath = m_dir->filePath(QStringLiteral("ZK-01.qsi"));
    m_qsxPath = m_dir->filePath(QStringLiteral("ZK-01.qsx"));
    SystemConfig::init(m_dir->filePath(QStringLiteral("param_config.xml")));
}

void TestMainWindowClose::cleanup()
{
    // The window goes before the folder, because the project database it may have open lies in
    // there.
    delete m_window;
    // Reset so that a row which fails before it has built a window does not delete the old one
    // again.
    m_window = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

// Returns null if the database or the companion file cannot be prepared, after deleting the
// half-prepared window. Otherwise the caller takes ownership by storing the result in m_window.
MainWindow *TestMainWindowClose::makeWindow(bool fileOpen, bool changed, bool qsxPresent)
{
    auto *w = new MainWindow;
    // A program path with nothing after it, so that show() finds no project to open by itself.
    MainWindowTestAccess::setArguments(*w, {QStringLiteral("OrbisViewer")});
    DataBaseOperation *db = MainWindowTestAccess::database(*w);
    if (!db || !db->openDataBase(m_dir->filePath(QStringLiteral("project.db")))) {
        delete w;
        return nullptr;
    }
    // The companion file is left out for the "save fails" rows: without it a save ends in the
    // failure box.
    if (qsxPresent) {
        QFile qsx(m_qsxPath);
        if (!qsx.open(QIODevice::WriteOnly) || qsx.write(QByteArray(kQsxSize, kFill)) != kQsxSize) {
            delete w;
            return nullptr;
        }
    }
    if (fileOpen) {
        // The data file is never created on disk. The path and the header fields set here are what
        // make the window regard it as open.
        MainWindowTestAccess::setDataFilePath(*w, m_qsiPath);
        FileHeader *header = MainWindowTestAccess::fileHeader(*w);
        // Copies six bytes with the terminator, the same six that qsxWritten() looks for after a
        // save.
        std::strcpy(header->lynxHeader.bore_number, "ZK-01");
        header->blChanged = changed ? 1 : 0;
    }
    w->show();
    return w;
}

// Tells a real save from the prepared file by three signs: the size is unchanged, the bore number
// is in place and the first byte is zero instead of the fill. A missing file counts as not
// written.
bool TestMainWindowClose::qsxWritten() const
{
    QFile qsx(m_qsxPath);
    if (!qsx.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = qsx.readAll();
    // The bore number sits at +28 of the image header, the first block of the companion file.
    return bytes.size() == kQsxSize && bytes.mid(28, 6) == QByteArray("ZK-01\0", 6) && bytes.at(0) == 0;
}

void TestMainWindowClose::closeSequences_data()
{
    QTest::addColumn<bool>("fileOpen");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("qsxPresent");
    QTest::addColumn<QString>("via");         // "esc" key, "menu" entry or "window" system
    QTest::addColumn<QStringList>("answers"); // "question:button", in the order the questions come
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("changedAfter");
    QTest::addColumn<bool>("databaseOpen");

    // The prefixes end in the colon, so a prefix used alone is an answer with no button, which
    // stands for dismissing the box.
    const QString esc = QStringLiteral("esc:");
    const QString save = QStringLiteral("save:");
    const QString fail = QStringLiteral("fail:");

    const QString kEsc = QStringLiteral("esc");
    const QString kMenu = QStringLiteral("menu");
    const QString kWindow = QStringLiteral("window");

    // Exit command by its Esc key: the Esc question comes first, so that a slip meets nothing else; then the save
    // check.
    QTest::newRow("exit, no file, yes") << false << false << false << kEsc << QStringList{esc + "是"} << false << true
                                        << false << false;
    QTest::newRow("exit, no file, no") << false << false << false << kEsc << QStringList{esc + "否"} << false << false
                                       << false << true;
    QTest::newRow("exit, esc dismissed") << false << false << false << kEsc << QStringList{esc} << false << false
                                         << false << true;
    QTest::newRow("exit, no change, yes")
        << true << false << true << kEsc << QStringList{esc + "是"} << false << true << false << false;
    QTest::newRow("exit, save") << true << true << true << kEsc << QStringList{esc + "是", save + "是"} << true << true
                                << false << false;
    // A slip: nothing is asked about the changes, nothing written.
    QTest::newRow("exit, slip") << true << true << true << kEsc << QStringList{esc + "否"} << false << false << true
                                << true;
    QTest::newRow("exit, slip dismissed")
        << true << true << true << kEsc << QStringList{esc} << false << false << true << true;
    // The save question once.
    QTest::newRow("exit, discard") << true << true << true << kEsc << QStringList{esc + "是", save + "否"} << false
                                   << true << true << false;
    QTest::newRow("exit, cancel") << true << true << true << kEsc << QStringList{esc + "是", save + "取消"} << false
                                  << false << true << true;
    // After a failed save nothing is given up: the window stays, the change mark stays and the
    // database remains open.
    QTest::newRow("exit, save fails") << true << true << false << kEsc
                                      << QStringList{esc + "是", save + "是", fail + "OK"} << false << false << true
                                      << true;

    // Exit command from the menu: chosen on purpose, so only the save check asks.
    QTest::newRow("menu, no file") << false << false << false << kMenu << QStringList{} << false << true << false
                                   << false;
    QTest::newRow("menu, no change") << true << false << true << kMenu << QStringList{} << false << true << false
                                     << false;
    QTest::newRow("menu, save") << true << true << true << kMenu << QStringList{save + "是"} << true << true << false
                                << false;
    QTest::newRow("menu, discard") << true << true << true << kMenu << QStringList{save + "否"} << false << true << true
                                   << false;
    QTest::newRow("menu, cancel") << true << true << true << kMenu << QStringList{save + "取消"} << false << false
                                  << true << true;

    // Window-system close: no Esc question.
    QTest::newRow("window, no file") << false << false << false << kWindow << QStringList{} << false << true << false
                                     << false;
    QTest::newRow("window, no change") << true << false << true << kWindow << QStringList{} << false << true << false
                                       << false;
    QTest::newRow("window, save") << true << true << true << kWindow << QStringList{save + "是"} << true << true
                                  << false << false;
    QTest::newRow("window, discard") << true << true << true << kWindow << QStringList{save + "否"} << false << true
                                     << true << false;
    QTest::newRow("window, cancel") << true << true << true << kWindow << QStringList{save + "取消"} << false << false
                                    << true << true;
    QTest::newRow("window, save fails") << true << true << false << kWindow << QStringList{save + "是", fail + "OK"}
                                        << false << false << true << true;
}

void TestMainWindowClose::closeSequences()
{
    QFETCH(bool, fileOpen);
    QFETCH(bool, changed);
    QFETCH(bool, qsxPresent);
    QFETCH(QString, via);
    QFETCH(QStringList, answers);
    QFETCH(bool, written);
    QFETCH(bool, closed);
    QFETCH(bool, changedAfter);
    QFETCH(bool, databaseOpen);

    m_window = makeWindow(fileOpen, changed, qsxPresent);
    QVERIFY(m_window);

    ModalHelper modal;
    for (const QString &answer : answers) {
        // Splits at the first colon: "save:是" gives the question "save" and the button "是", while
        // "esc:" gives an empty button. A prefix other than "esc" or "save" selects the failure
        // text.
        const QString question = answer.section(QLatin1Char(':'), 0, 0);
        const QString button = answer.section(QLatin1Char(':'), 1);
        const char *text = question == QLatin1String("esc")    ? kEscText
                           : question == QLatin1String("save") ? kSaveText
                                                               : kSaveFailedText;
        modal.expect(QString::fromUtf8(text), button);
    }

    if (via == QLatin1String("esc")) {
        QApplication::setActiveWindow(m_window);
        // The Esc shortcut reaches the exit command only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(m_window, 30000));
        QTest::keyClick(m_window, Qt::Key_Escape);
    } else if (via == QLatin1String("menu")) {
        // A menu entry triggers its action directly, as this does.
        auto *exit = m_window->findChild<QAction *>(QStringLiteral("actionFileExit"));
        QVERIFY(exit);
        exit->trigger();
    } else {
        closeFromWindowSystem(m_window);
    }

    // The boxes are modal and are answered inside the call that started the exit, so the outcome
    // can be checked directly afterwards.
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(qsxWritten(), written);
    // Closing hides the window without deleting it, which is why its header and database can still
    // be read in the checks that follow.
    QCOMPARE(!m_window->isVisible(), closed);
    QCOMPARE(m_window->isFileHeaderChanged(), changedAfter);
    QCOMPARE(MainWindowTestAccess::database(*m_window)->isDataBaseOpen(), databaseOpen);
    // Save stays available exactly while a change is unsaved.
    if (fileOpen && changed) {
        auto *save = m_window->findChild<QAction *>(QStringLiteral("actionFileSave"));
        QVERIFY(save);
        if (!changedAfter)
            QVERIFY(!save->isEnabled());
    }
}

void TestMainWindowClose::escapeKeyRunsTheExitCommand()
{
    // No data file is open, so the Esc question is the only one that can come.
    m_window = makeWindow(false, false, false);
    QVERIFY(m_window);
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));

    ModalHelper modal;
    modal.expect(QString::fromUtf8(kEscText), QStringLiteral("否"));
    QTest::keyClick(m_window, Qt::Key_Escape);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1);
    QVERIFY(m_window->isVisible());
}

void TestMainWindowClose::slipQuestionComesBeforeTheSaveQuestion_data()
{
    QTest::addColumn<int>("key"); // the key that follows the Esc
    QTest::newRow("Esc, Return") << int(Qt::Key_Return);
    QTest::newRow("Esc, Esc") << int(Qt::Key_Escape);
}

// With unsaved changes, an Esc and one more key (a slip and a reflex) answer the slip question, whichever it is:
// nothing is written and the program stays, its changes still unsaved.
void TestMainWindowClose::slipQuestionComesBeforeTheSaveQuestion()
{
    QFETCH(int, key);
    m_window = makeWindow(true, true, true);
    QVERIFY(m_window);
    // Activation and the key below are queued as the window system would deliver them and take
    // effect only when events run, so each is followed by a wait.
    queueActivationFromWindowSystem(m_window);
    WAIT_VERIFY(m_window->isActiveWindow());
    ModalHelper modal;
    // The box is answered by a key press instead of a chosen button, which tests what the keyboard
    // alone would do to it.
    modal.expectKey(QString::fromUtf8(kEscText), Qt::Key(key));
    queueKeyFromWindowSystem(m_window, Qt::Key_Escape);
    // The wait ends on success or on the first recorded failure, so a wrong box is reported
    // without using up the whole time limit.
    WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
    // The checks wait until the box has really gone, since its answer takes effect after it
    // closes.
    WAIT_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1);
    // Return presses the default button and Esc the escape button, so this holds for both rows
    // only if "No" plays both parts.
    QCOMPARE(modal.seen().first().clicked, QStringLiteral("否"));
    QVERIFY(!qsxWritten());
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isFileHeaderChanged());
    QVERIFY(MainWindowTestAccess::database(*m_window)->isDataBaseOpen());
}

QTEST_MAIN(TestMainWindowClose)
#include "tst_mainwindowclose.moc"
