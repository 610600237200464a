// The program closed by the window system while a Word report runs, each run in a process of its own: the user
// is asked, the report stops, the process ends, the earlier report stays whole, and the next start of the
// program opens its window.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <atomic>
#include <cstdio>

#include "app/appstartup.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "print/printeroperation.h"
#include "print/printerpreviewdialog.h"
#include "report/docxdocument.h"
#include "report/docxwriter.h"
#include "report/wordoperation.h"
#include "support/programchild.h"
#include "support/datafilefixture.h"
#include "support/dialoganswerer.h"
#include "support/holefileadding.h"
#include "support/modalhelper.h"
#include "support/windowsystemclose.h"
#include "support/openedurls.h"

namespace
{

constexpr char kChildVariable[] = "ORBIS_CLOSE_DURING_REPORT";
constexpr int kLimitMs = 120000;

using ProgramChild::shownWindow;

// The program with the project open, its survey open and a Word report of it running; once the report has drawn
// its first page, the window is closed as the title-bar button closes it and the question is answered "是". The
// report waits at that page until then.
int reportAndClose(const QString &project, const QString &report)
{
    OpenedUrls urls;
    QDesktopServices::setUrlHandler("file", &urls, "open");
    QSemaphore closed;
    std::atomic<bool> held{false};
    bool started = false, asked = false, answered = false;
    std::unique_ptr<ModalHelper> modal;
    std::unique_ptr<DialogAnswerer> answers;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        MainWindow *window = shownWindow();
        if (!started && window) {
            started = true;
            if (!window->openStartupFile(project))
                return;
            QMetaObject::invokeMethod(window, "onSelectedFile", Q_ARG(int, 0));
            SystemConfig::setRecStartDepth(10.0);
            SystemConfig::setRecStopDepth(14.0);
            SystemConfig::setRecSectionLen(0.5);
            SystemConfig::setRecImageRows(1);
            SystemConfig::setRecImageCols(1);
            PrinterOperation *printer = nullptr;
            for (QWidget *w : QApplication::allWidgets())
                printer = printer ? printer : qobject_cast<PrinterOperation *>(w);
            WordOperation *worker = printer->printerPreviewDialog()->wordOperation();
            QObject::connect(
                worker, &WordOperation::progressPrompt, worker,
                [&](int value) {
                    if (value >= 2 && !held.exchange(true))
                        closed.acquire();
                },
                Qt::DirectConnection);
            // The file dialog asks before the earlier report is replaced, in the program's Chinese.
            answers.reset(new DialogAnswerer({report, QStringLiteral("是(Y)")}));
            window->findChild<QAction *>(QStringLiteral("actionFileExportToWord"))->trigger();
            if (!printer->isTaskRunning())
                std::fprintf(stderr, "no report: %s\n", qUtf8Printable(answers->texts.join(QLatin1Char('|'))));
            return;
        }
        if (started && held.load() && !asked) {
            asked = true;
            answers.reset();
            modal.reset(new ModalHelper);
            modal->expect(QStringLiteral("是否取消导出并退出程序"), QStringLiteral("是"));
            if (window)
                closeFromWindowSystem(window);
            answered = modal->isDone();
            if (!answered)
                std::fprintf(stderr, "%s\n", qUtf8Printable(modal->report()));
            closed.release();
        }
    });
    driver.start(20);
    AppStartup startup;
    const int result = startup.run();
    closed.release(); // never leaves the worker waiting
    std::fputs(answered ? "asked\n" : "not asked\n", stdout);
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

class TestCloseDuringReport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Runs this executable as the program in the given part; its output once it ended, or an empty text with a
    // failure when it did not end in time.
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
        if (!*ended) {
            // The program's own log says where it stood.
            QFile log(m_dir.filePath(QStringLiteral("root/localDataDir/log.txt")));
            if (log.open(QIODevice::ReadOnly))
                qWarning("%s", log.readAll().right(6000).constData());
            qWarning("%s", child.readAllStandardError().right(4000).constData());
        }
        return child.readAllStandardOutput();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("root"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("tmp"))));
    }

    void closeDuringAWordReport()
    {
        const QString folder = m_dir.filePath(QStringLiteral("survey"));
        QVERIFY(QDir().mkpath(folder));
        const QString qsi = folder + QStringLiteral("/ZK7.qsi");
        const QString project = folder + QStringLiteral("/project.db");
        // 4 m from 10 m, 1 mm a row.
        QVERIFY(DataFileFixture::writeQsi(qsi, DataFileFixture::header(70, 1000), 4001, 2));
        QCOMPARE(addHoleFilesToProject(project, {qsi}), 1);
        const QString report = folder + QStringLiteral("/ZK7.docx");
        QVERIFY(DocxWriter::write(DocxDocument(), report));
        QFile earlierFile(report);
        QVERIFY(earlierFile.open(QIODevice::ReadOnly));
        const QByteArray earlier = earlierFile.readAll();
        earlierFile.close();

        bool ended = false;
        const QByteArray said = runChild(QStringLiteral("report:") + project + QLatin1Char('|') + report, &ended);
        QVERIFY2(ended, "the program did not end after its window was closed during a report");
        QVERIFY2(said.contains("asked\n") && !said.contains("not asked"), said.constData());
        QFile after(report);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), earlier);
        // Nothing half-written beside it.
        const QStringList beside =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : beside)
            QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(beside.join(", ")));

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
        const QString args = part.section(QLatin1Char(':'), 1);
        if (part.startsWith(QLatin1String("report:")))
            return reportAndClose(args.section(QLatin1Char('|'), 0, 0), args.section(QLatin1Char('|'), 1));
        return startAndClose();
    }
    QApplication app(argc, argv);
    TestCloseDuringReport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_closeduringreport.moc"
