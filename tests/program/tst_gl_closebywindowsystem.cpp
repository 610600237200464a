// The program's window closed through the window system during a Word report, as a user closes it with the
// title-bar button: the program runs in a process of its own on the virtual X display under a window manager
// that keeps the progress box above other windows, as desktop window managers do; this process sends the
// WM_DELETE_WINDOW message to the program's window over its own X connection and answers the question with a
// real click through the X server. The question must be there to be clicked, at every moment of the report.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QtTest>

#include <algorithm>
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
#include "support/testwait.h"
#include "support/xscreen.h"
#include "support/openedurls.h"

namespace
{

constexpr char kChildVariable[] = "ORBIS_CLOSE_BY_WINDOW_SYSTEM";

using ProgramChild::say;
using ProgramChild::shownWindow;

// The program with its project and survey open and a Word report of it running. The report waits at the first
// progress value from `moment` on ("moment" is said) until the question is up, so that the close lands at that
// moment however busy the machine is; the window's X id and, once the question shows, the place of its "是" in
// the question's box are said. Nothing here closes or answers anything.
int reportChild(const QString &project, const QString &report, int moment)
{
    OpenedUrls urls;
    QDesktopServices::setUrlHandler("file", &urls, "open");
    QSemaphore asked;
    std::atomic<bool> held{false};
    bool started = false, told = false;
    QPoint toldAt;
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
            SystemConfig::setRecStopDepth(12.0);
            SystemConfig::setRecSectionLen(0.5);
            SystemConfig::setRecImageRows(1);
            SystemConfig::setRecImageCols(1);
            SystemConfig::setBlRecCylinder3D(false);
            auto *printer = window->findChild<PrinterOperation *>();
            WordOperation *worker = printer->printerPreviewDialog()->wordOperation();
            QObject::connect(
                worker, &WordOperation::progressPrompt, worker,
                [&](int value) {
                    if (value >= moment && !held.exchange(true)) {
                        say("moment");
                        asked.tryAcquire(1, TestWait::kLimitMs);
                    }
                },
                Qt::DirectConnection);
            say("window " + QByteArray::number(qulonglong(window->winId())));
            answers.reset(new DialogAnswerer({report, QStringLiteral("是(Y)")}));
            window->findChild<QAction *>(QStringLiteral("actionFileExportToWord"))->trigger();
            answers.reset();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed() &&
            box->text().contains(QStringLiteral("是否取消导出并退出程序"))) {
            // The box's size and its buttons are laid out by requests posted when it shows, which a busy machine
            // may not have handled when this timer comes; a place that changes after it was said is said again.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
                if (button->text() == QStringLiteral("是") && button->isVisible()) {
                    // Where in the box: the window manager places the box once it is mapped, after Qt has
                    // said where it would be, so only the X server knows the box's place on the screen.
                    const QPoint at = button->mapTo(box, button->rect().center());
                    if (told && at == toldAt)
                        continue;
                    say("question " + QByteArray::number(at.x()) + ' ' + QByteArray::number(at.y()));
                    toldAt = at;
                    if (!told)
                        asked.release();
                    told = true;
                }
            }
        }
    });
    driver.start(20);
    AppStartup startup;
    const int result = startup.run();
    asked.release(); // never leaves the worker waiting
    return result;
}

} // namespace

class TestCloseByWindowSystem : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QProcess m_windowManager;
    QString m_project;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(XScreen::inputAvailable(), "xdotool is needed (scripts/install-deps.sh installs it)");
        QVERIFY(QDir().mkpath(m_dir.filePath("root")) && QDir().mkpath(m_dir.filePath("tmp")));
        const QString folder = m_dir.filePath("survey");
        QVERIFY(QDir().mkpath(folder));
        const QString qsi = folder + "/ZK7.qsi";
        m_project = folder + "/project.db";
        // 2 m from 10 m, 1 mm a row.
        QVERIFY(DataFileFixture::writeQsi(qsi, DataFileFixture::header(70, 1000), 2001, 2));
        QCOMPARE(addHoleFilesToProject(m_project, {qsi}), 1);
        // A desktop's window manager keeps a window that asks for it above the others.
        QString why;
        QVERIFY2(XScreen::startWindowManager(m_windowManager, &why), qPrintable(why));
    }
    void cleanupTestCase()
    {
        XScreen::stopWindowManager(m_windowManager);
    }

    void closeDuringAWordReport_data()
    {
        QTest::addColumn<int>("moment"); // the progress value from which on the window is closed
        QTest::newRow("at the first page") << 2;
        QTest::newRow("mid-way") << 30;
        QTest::newRow("while the pictures are placed") << 75;
    }
    void closeDuringAWordReport()
    {
        QFETCH(int, moment);
        const QString report = m_dir.filePath("survey/ZK7.docx");
        QFile::remove(report);
        QVERIFY(DocxWriter::write(DocxDocument(), report));
        QFile earlierFile(report);
        QVERIFY(earlierFile.open(QIODevice::ReadOnly));
        const QByteArray earlier = earlierFile.readAll();
        earlierFile.close();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, m_project + '|' + report + '|' + QString::number(moment));
        env.insert("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root"));
        env.insert("TMPDIR", m_dir.filePath("tmp"));
        env.remove("QT_QPA_PLATFORM");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(TestWait::kLimitMs));
        struct Reaper {
            QProcess &p;
            ~Reaper()
            {
                if (p.state() != QProcess::NotRunning) {
                    p.kill();
                    p.waitForFinished(TestWait::kLimitMs);
                }
            }
        } reaper{child};

        QByteArray said;
        auto line = [&](const QByteArray &start) -> QByteArray {
            QByteArray found;
            TestWait::until([&] {
                child.waitForReadyRead(20);
                said += child.readAllStandardOutput();
                for (const QByteArray &l : said.split('\n'))
                    if (l.startsWith(start))
                        found = l;
                return !found.isEmpty() || child.state() == QProcess::NotRunning;
            });
            return found;
        };
        const QByteArray window = line("window ");
        QVERIFY2(!window.isEmpty(), said.constData());
        QVERIFY2(!line("moment").isEmpty(), said.constData());
        QVERIFY(XScreen::sendDeleteWindow(window.mid(7).toULongLong()));
        QList<QByteArray> question = line("question ").split(' ');
        QVERIFY2(question.size() == 3, said.constData());
        // The user's click on "是", on the box as the X server shows it, where the window manager put it: it
        // reaches the button only when nothing covers it. Should the box say its button moved after the click,
        // the user clicks it where it now is.
        int clicks = 0;
        bool shown = false;
        const bool ended = TestWait::until([&] {
            child.waitForReadyRead(20);
            said += child.readAllStandardOutput();
            if (child.state() == QProcess::NotRunning)
                return true;
            const QList<QByteArray> lines = said.split('\n');
            const int told = int(std::count_if(lines.begin(), lines.end(),
                                               [](const QByteArray &l) { return l.startsWith("question "); }));
            if (told == clicks)
                return false;
            const qulonglong id = XScreen::visibleWindow(child.processId(), QStringLiteral("^提示$"));
            const QRect box = id ? XScreen::windowGeometry(id) : QRect();
            if (box.isEmpty())
                return false;
            shown = true;
            for (auto l = lines.rbegin(); l != lines.rend(); ++l)
                if (l->startsWith("question ")) {
                    question = l->split(' ');
                    break;
                }
            XScreen::click(box.topLeft() + QPoint(question.at(1).toInt(), question.at(2).toInt()));
            clicks = told;
            return false;
        });
        QVERIFY2(ended, shown ? "the question under the window's close could not be answered: the program runs on"
                              : "the question is not on the screen");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QFile after(report);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), earlier);
    }
};

int main(int argc, char **argv)
{
    const QString part = qEnvironmentVariable(kChildVariable);
    if (!part.isEmpty()) {
        AppStartup::setApplicationAttributes();
        QApplication app(argc, argv);
        MiscUtils::initRockTypeList();
        return reportChild(part.section('|', 0, 0), part.section('|', 1, 1), part.section('|', 2, 2).toInt());
    }
    QApplication app(argc, argv);
    TestCloseByWindowSystem test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_closebywindowsystem.moc"
