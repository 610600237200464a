// The program closed while a file tool's operation is stuck in a read that never returns (a named pipe opened
// for reading, no writer ever): the end gives up on it within its bound, says what it was working on, the process
// ends, and the next start of the program opens its window instead of meeting the guard of the one that hangs.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstdio>

#include <sys/stat.h>

#include "app/appstartup.h"
#include "datafiles/miscutils.h"
#include "filetools/fileprocess.h"
#include "filetools/fileprocessassistant.h"
#include "mainwindow/mainwindow.h"
#include "support/modalhelper.h"
#include "support/programchild.h"
#include "support/windowsystemclose.h"

namespace
{

constexpr char kChildVariable[] = "ORBIS_END_WITH_STUCK_TOOL";
constexpr int kLimitMs = 120000;

using ProgramChild::shownWindow;

// The program with a merge whose worker is stuck opening the pipe; once it is stuck, the window is closed as the
// title-bar button closes it, and the word of the end is answered with Return.
int stuckAndClose(const QString &pipe)
{
    std::atomic<bool> stuck{false};
    bool started = false, closing = false;
    std::unique_ptr<ModalHelper> modal;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        MainWindow *window = shownWindow();
        if (!started && window) {
            started = true;
            FileProcess *tools = window->findChild<FileProcess *>();
            if (!tools)
                return;
            tools->worker()->setJobStartHook([&stuck, pipe](const FileToolJob &) {
                stuck = true;
                QFile file(pipe);
                file.open(QIODevice::ReadOnly); // waits for a writer that never comes
            });
            FileToolJob job;
            job.kind = FileToolJob::MergeQsi;
            job.sourceFiles = QStringList{pipe, pipe + QStringLiteral("2")};
            job.destFiles = QStringList{pipe + QStringLiteral("-merged.qsi")};
            tools->worker()->postJob(job);
            return;
        }
        if (window && stuck.load() && !closing) {
            closing = true;
            modal.reset(new ModalHelper);
            modal->expectKey(QStringLiteral("文件合并：") + pipe, Qt::Key_Return);
            closeFromWindowSystem(window);
        }
    });
    driver.start(20);
    AppStartup startup;
    const int result = startup.run();
    const bool said = modal && modal->isDone();
    std::fputs(said ? "said\n" : "not said\n", stdout);
    if (!said && modal)
        std::fprintf(stderr, "%s\n", qUtf8Printable(modal->report()));
    std::fflush(stdout);
    return result;
}

// The program started again: its window shows and is closed.
int startAndClose()
{
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (MainWindow *window = shownWindow()) {
            std::fputs("window\n", stdout);
            std::fflush(stdout);
            window->close();
        }
    });
    closer.start(20);
    AppStartup startup;
    return startup.run();
}

} // namespace

class TestEndWithStuckTool : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Runs this executable as the program in the given part; its output once it ended. ended is false when it did
    // not end in time (it is then killed).
    QByteArray runChild(const QString &part, bool *ended)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildVariable), part);
        env.insert(QStringLiteral("ORBIS_VIEWER_DATA_ROOT"), m_dir.filePath(QStringLiteral("root")));
        env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        *ended = child.waitForStarted(kLimitMs) && child.waitForFinished(kLimitMs) &&
                 child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(kLimitMs);
        }
        if (!*ended)
            qWarning("%s", child.readAllStandardError().right(4000).constData());
        return child.readAllStandardOutput();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("root"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("tmp"))));
    }

    void endGivesUpOnAStuckOperation()
    {
        const QString pipe = m_dir.filePath(QStringLiteral("ZK-1.qsi"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        bool ended = false;
        const QByteArray said = runChild(QStringLiteral("stuck:") + pipe, &ended);
        QVERIFY2(ended, "the program did not end while a file tool's operation was stuck");
        QVERIFY2(said.contains("said\n") && !said.contains("not said"), said.constData());
        // The guard went with it: the next start opens its window.
        const QByteArray next = runChild(QStringLiteral("start:"), &ended);
        QVERIFY2(ended && next.contains("window\n"), next.constData());
    }
};

int main(int argc, char **argv)
{
    const QString part = qEnvironmentVariable(kChildVariable);
    if (!part.isEmpty()) {
        AppStartup::setApplicationAttributes();
        QApplication app(argc, argv);
        MiscUtils::initRockTypeList();
        if (part.startsWith(QLatin1String("stuck:")))
            return stuckAndClose(part.section(QLatin1Char(':'), 1));
        return startAndClose();
    }
    QApplication app(argc, argv);
    TestEndWithStuckTool test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endwithstucktool.moc"
