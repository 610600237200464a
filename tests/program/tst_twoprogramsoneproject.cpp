// Two geologists on one project, each with the whole program: this process is A's program, a child process B's,
// each with a data root of its own. A's removal of a hole (删除钻孔数据) is refused because B stored a mark on it while
// A was asked; afterwards both store marks, and every store is in the project once both have quit, the project's
// write lock free. A refusal that left A's write transaction open would keep the lock: B's stores would fail, and
// A's would show as stored and be rolled back when A quits.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

#include <unistd.h>

#include "app/appstartup.h"
#include "app/systemconfig.h"
#include "database/showdatabasewidget.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "rockdesc/rockczinfowidget.h"
#include "support/datafilefixture.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/markcommandstestaccess.h"
#include "support/modalhelper.h"
#include "support/programchild.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"
#include "support/windowsystemclose.h"
#include "support/windowsysteminput.h"

namespace
{

constexpr char kChildVariable[] = "ORBIS_COLLEAGUE_PROJECT";
constexpr char kAnswer[] = "colleague: ";
// A store that meets another program's lock waits for it before it fails: well beyond that wait.
constexpr int kLimitMs = 120000;
constexpr int kWidth = MarkCommandsTestAccess::kWidth;
constexpr int kEncoderStep = MarkCommandsTestAccess::kEncoderStep; // a row per 10 mm
constexpr int kStartCm = MarkCommandsTestAccess::kStartCm;         // 10 m

using ProgramChild::shownWindow;

bool writeHole(const QString &path, const char *hole, int rows)
{
    LYNXheader header = DataFileFixture::header(kWidth, kStartCm);
    std::memset(header.bore_number, 0, sizeof header.bore_number);
    std::memcpy(header.bore_number, hole, std::strlen(hole));
    return DataFileFixture::writeQsi(path, header, rows, kEncoderStep);
}

bool listsMark(MainWindow &w, const QString &text)
{
    for (const auto &mark : MainWindowTestAccess::rockDescList(w))
        if (mark->rock_desc == text)
            return true;
    return false;
}

// A gap picked at depth and stored with its description through the panel's "更新至数据库", clicked as a user clicks
// it. True when the window lists the mark without a word; a box (a refused store) is answered by modal, which
// expects none, and false.
bool storeThroughPanel(MainWindow &w, const QString &text, double depth, ModalHelper &modal)
{
    auto *panel = w.findChild<RockCZInfoWidget *>();
    if (!panel)
        return false;
    MarkCommandsTestAccess::finishGap(w, depth, depth + 0.1);
    panel->findChild<QPlainTextEdit *>(QStringLiteral("pTextEditRockCoreDesc"))->setPlainText(text);
    auto *store = panel->findChild<QPushButton *>(QStringLiteral("btnRefreshDatabase"));
    if (!store || !store->isVisible())
        return false;
    queueClickFromWindowSystem(store, store->rect().center());
    TestWait::until([&]() { return listsMark(w, text) || !modal.seen().isEmpty(); }, kLimitMs);
    return listsMark(w, text) && modal.seen().isEmpty();
}

// B's program: the project and its hole ZK1 opened, then the parent's lines on its standard input, one at a time:
// "store <text> <depth>" stores a mark as the user does and answers "stored <text>" or "refused <text>: <box>";
// "quit" closes the window as its title-bar button does, which ends the program.
int colleague(const QString &project, const QString &hole)
{
    bool started = false;
    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    commands.setEnabled(false);
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&]() {
        MainWindow *window = shownWindow();
        if (started || !window)
            return;
        started = true;
        driver.stop();
        // A screen as large as a geologist's: every button of the panel in reach.
        window->resize(1400, 900);
        ModalHelper modal;
        const bool open = window->openStartupFile(project) && MainWindowTestAccess::holeRow(*window, hole) >= 0 &&
                          QMetaObject::invokeMethod(window, "onSelectedFile",
                                                    Q_ARG(int, MainWindowTestAccess::holeRow(*window, hole))) &&
                          window->isFileOpened() && modal.seen().isEmpty();
        ProgramChild::say(QByteArray(kAnswer) + (open ? "ready" : "not ready " + modal.report().toUtf8()));
        commands.setEnabled(true);
    });
    QObject::connect(&commands, &QSocketNotifier::activated, [&]() {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            commands.setEnabled(false);
            return;
        }
        input.append(buffer, int(got));
        while (input.contains('\n')) {
            const int end = input.indexOf('\n');
            const QString line = QString::fromUtf8(input.left(end));
            input.remove(0, end + 1);
            MainWindow *window = shownWindow();
            if (!window)
                return;
            if (line == QLatin1String("quit")) {
                commands.setEnabled(false);
                closeFromWindowSystem(window);
                return;
            }
            const QString text = line.section(QLatin1Char(' '), 1, 1);
            const double depth = line.section(QLatin1Char(' '), 2, 2).toDouble();
            // One command at a time: the store runs event loops of its own.
            commands.setEnabled(false);
            ModalHelper modal;
            const bool stored = storeThroughPanel(*window, text, depth, modal);
            ProgramChild::say(
                QByteArray(kAnswer) + (stored ? "stored " : "refused ") + text.toUtf8() +
                (stored ? QByteArray() : ": " + modal.seenTexts().join('|').replace(QLatin1Char('\n'), ' ').toUtf8()));
            commands.setEnabled(true);
        }
    });
    driver.start(20);
    AppStartup startup;
    return startup.run();
}

} // namespace

class TestTwoProgramsOneProject : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;
    MainWindow *m_window = nullptr;
    QProcess *m_colleague = nullptr;
    QString m_project, m_zk1, m_zk2;

    ShowDataBaseWidget *fileTable() { return m_window->findChild<ShowDataBaseWidget *>(); }

    // B's next answer; empty (a failure) when B said nothing more within the limit.
    QString colleagueSays()
    {
        while (TestWait::until(
            [this]() { return m_colleague->canReadLine() || m_colleague->state() == QProcess::NotRunning; },
            kLimitMs)) {
            if (!m_colleague->canReadLine())
                break;
            const QString line = QString::fromUtf8(m_colleague->readLine()).trimmed();
            if (line.startsWith(QLatin1String(kAnswer)))
                return line.mid(int(std::strlen(kAnswer)));
        }
        return QString();
    }

    // B stores a mark through its window; its answer.
    QString colleagueStores(const QString &text, double depth)
    {
        m_colleague->write(QStringLiteral("store %1 %2\n").arg(text).arg(depth).toUtf8());
        return colleagueSays();
    }

private slots:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        for (const char *folder : {"a", "b", "tmp", "survey"})
            QVERIFY(QDir().mkpath(m_dir->filePath(QLatin1String(folder))));
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir->filePath("a").toUtf8());
        SystemConfig::init(m_dir->filePath("a/param_config.xml"));
        m_project = m_dir->filePath("survey/project.db");
        m_zk1 = m_dir->filePath("survey/ZK1.qsi");
        m_zk2 = m_dir->filePath("survey/ZK2.qsi");
        QVERIFY(writeHole(m_zk1, "ZK1", 300));
        QVERIFY(writeHole(m_zk2, "ZK2", 50));
        QCOMPARE(addHoleFilesToProject(m_project, {m_zk1, m_zk2}), 2);

        m_colleague = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildVariable), m_project + QLatin1Char('|') + m_zk1);
        env.insert(QStringLiteral("ORBIS_VIEWER_DATA_ROOT"), m_dir->filePath("b"));
        env.insert(QStringLiteral("TMPDIR"), m_dir->filePath("tmp"));
        m_colleague->setProcessEnvironment(env);
        m_colleague->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_colleague->start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(m_colleague->waitForStarted(kLimitMs));

        m_window = new MainWindow;
        MainWindowTestAccess::setArguments(*m_window, {QStringLiteral("OrbisViewer")});
        m_window->resize(1400, 900);
        m_window->show();
        QVERIFY(m_window->openStartupFile(m_project));
        ModalHelper modal;
        QVERIFY(QMetaObject::invokeMethod(m_window, "onSelectedFile",
                                          Q_ARG(int, MainWindowTestAccess::holeRow(*m_window, m_zk1))));
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QVERIFY(m_window->isFileOpened());
        QCOMPARE(colleagueSays(), QStringLiteral("ready"));
        // The hole has a mark of B's when A asks to remove it.
        QCOMPARE(colleagueStores(QStringLiteral("B0"), 10.5), QStringLiteral("stored B0"));
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        if (m_colleague && m_colleague->state() != QProcess::NotRunning) {
            m_colleague->kill();
            m_colleague->waitForFinished(kLimitMs);
        }
        delete m_colleague;
        m_colleague = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    void refusedRemovalThenStoresFromBoth_data()
    {
        QTest::addColumn<QString>("storedWhile"); // the question of A's removal that B's store comes during
        // Counted again before the open hole is closed: refused, and A's hole stays open.
        QTest::newRow("B stores while the removal question waits") << "removal";
        // Counted again under the project's write lock, once the hole is closed: refused there.
        QTest::newRow("B stores while the save question of the close waits") << "save";
    }

    void refusedRemovalThenStoresFromBoth()
    {
        QFETCH(QString, storedWhile);
        FileHeader *record = MainWindowTestAccess::fileHeader(*m_window);
        if (storedWhile == QLatin1String("save")) {
            record->headerExt.nHoleDiameter = 123;
            record->blChanged = 1;
        }
        const auto colleagueStoresB1 = [this](QWidget *) {
            QCOMPARE(colleagueStores(QStringLiteral("B1"), 11.0), QStringLiteral("stored B1"));
        };
        {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            const QString counted = QStringLiteral("该文件的 1 条岩性描述记录将一并删除");
            if (storedWhile == QLatin1String("removal"))
                modal.expect(counted, QStringLiteral("是"), colleagueStoresB1);
            else
                modal.expect(counted, QStringLiteral("是"));
            modal.expect(QStringLiteral("是否需要删除工程信息存储文件"), QStringLiteral("否"));
            if (storedWhile == QLatin1String("save"))
                modal.expect(QStringLiteral("保存更改到"), QStringLiteral("否"), colleagueStoresB1);
            modal.expect(QStringLiteral("询问后其他程序修改了该文件的测量记录，文件未移除"), QStringLiteral("OK"));
            fileTable()->setCurrentCell(MainWindowTestAccess::holeRow(*m_window, m_zk1), 0);
            m_window->findChild<QAction *>(QStringLiteral("actionFileSub"))->trigger();
            WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QVERIFY(MainWindowTestAccess::holeRow(*m_window, m_zk1) >= 0);
        // Refused before the close: nothing of A's is closed.
        QCOMPARE(m_window->isFileOpened(), storedWhile == QLatin1String("removal"));
        if (!m_window->isFileOpened()) {
            // A opens the hole again with a double-click on its row.
            const QRect row =
                fileTable()->visualItemRect(fileTable()->item(MainWindowTestAccess::holeRow(*m_window, m_zk1), 0));
            ModalHelper modal;
            queueDoubleClickFromWindowSystem(fileTable()->viewport(), row.center());
            WAIT_VERIFY(m_window->isFileOpened());
            QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
            QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk1);
        }

        // Stores from both, one after the other: none waits for a lock the refusal kept.
        QCOMPARE(colleagueStores(QStringLiteral("B2"), 11.5), QStringLiteral("stored B2"));
        {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            QVERIFY2(storeThroughPanel(*m_window, QStringLiteral("A1"), 12.0, modal), qPrintable(modal.report()));
        }
        QCOMPARE(colleagueStores(QStringLiteral("B3"), 12.5), QStringLiteral("stored B3"));

        // Both quit, as their title-bar buttons close them.
        {
            ModalHelper modal;
            QVERIFY(closeFromWindowSystem(m_window));
            QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        }
        delete m_window;
        m_window = nullptr;
        m_colleague->write("quit\n");
        QVERIFY(m_colleague->waitForFinished(kLimitMs));
        QCOMPARE(m_colleague->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_colleague->exitCode(), 0);

        // Every store is in the project, the hole too, and nothing holds the project or was left half-written.
        PlainSql sql(m_project);
        QVariantList stored = sql.column(QStringLiteral("SELECT rock_desc FROM table_ZK1_rock ORDER BY rock_desc"));
        QCOMPARE(stored, QVariantList({"A1", "B0", "B1", "B2", "B3"}));
        QCOMPARE(sql.scalar(QStringLiteral("SELECT count(*) FROM table_primary_info WHERE hole_num = 'ZK1'")).toInt(),
                 1);
        QVERIFY(!QFileInfo::exists(m_project + QStringLiteral("-journal")));
        QVERIFY2(sql.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(sql.lastError()));
        QVERIFY2(sql.exec(QStringLiteral("ROLLBACK")), qPrintable(sql.lastError()));
    }
};

int main(int argc, char **argv)
{
    const QString colleagueOf = qEnvironmentVariable(kChildVariable);
    if (!colleagueOf.isEmpty()) {
        AppStartup::setApplicationAttributes();
        QApplication app(argc, argv);
        return colleague(colleagueOf.section(QLatin1Char('|'), 0, 0), colleagueOf.section(QLatin1Char('|'), 1));
    }
    QApplication app(argc, argv);
    TestTwoProgramsOneProject test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twoprogramsoneproject.moc"
