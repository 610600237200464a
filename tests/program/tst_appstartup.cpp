#include <QApplication>
#include <QDomDocument>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/appstartup.h"
#include "app/singleinstanceguard.h"
#include "app/systemconfig.h"
#include "app/tracemessage.h"
#include "datafiles/miscutils.h"
#include "datafiles/stagedfolder.h"
#include "mainwindow/mainwindow.h"
#include "support/inkcount.h"
#include "support/smallfilesystem.h"
#include "support/windowsysteminput.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

QString keyText(const QString &settingsPath, const QString &key)
{
    QDomDocument doc;
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return QStringLiteral("<unreadable>");
    return doc.documentElement().firstChildElement("sysconfig").firstChildElement(key).text();
}

void setKeyText(const QString &settingsPath, const QString &key, const QString &text)
{
    QDomDocument doc;
    QFile file(settingsPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(doc.setContent(&file));
    file.close();
    QDomElement e = doc.documentElement().firstChildElement("sysconfig").firstChildElement(key);
    e.firstChild().toText().setData(text);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(doc.toByteArray(4));
}

} // namespace

// Start-up in this process: the guard's key file goes to the data root of each test, a temporary folder.
class TestAppStartup : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    QtMessageHandler m_testHandler = nullptr;
    QByteArray m_childOutput;

    void useDataRoot(const QString &root) { qputenv("ORBIS_VIEWER_DATA_ROOT", root.toUtf8()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        // Start-up installs the log handler; the test's own comes back after each test.
        m_testHandler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(m_testHandler);
    }
    void cleanup()
    {
        qInstallMessageHandler(m_testHandler);
        TraceMessage::closeLogFile();
    }

    void secondInstanceShowsWarningAndStops()
    {
        QTemporaryDir root;
        useDataRoot(root.path());
        SingleInstanceGuard running;
        QVERIFY(running.create());

        QString title, text;
        int buttons = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                buttons = box->buttons().size();
                box->button(QMessageBox::Ok)->click();
            }
        });
        closer.start(20);
        AppStartup startup;
        QCOMPARE(startup.run(), 0);
        QCOMPARE(title, QStringLiteral("警告"));
        QCOMPARE(text, QStringLiteral("已经有一个实例正在运行!"));
        QCOMPARE(buttons, 1);

        const QString etc = root.filePath("etc/param_config.xml");
        QVERIFY(QFile::exists(etc));
        QCOMPARE(keyText(etc, "nLang"), QStringLiteral("1"));
        for (const char *folder : {"localDataDir", "sDataDir", "uDataDir"})
            QVERIFY2(!QFileInfo::exists(root.filePath(folder)), folder);
    }

    // A guard that could not be set up (its key file a link to nothing) is said as such, with why, not as an
    // instance that runs; the program does not start. The box is answered with Return.
    void guardThatCannotBeSetUpIsSaid()
    {
        QTemporaryDir root;
        useDataRoot(root.path());
        QVERIFY(QDir().mkpath(root.filePath("etc")));
        const QString keyFile = SingleInstanceGuard().nativeKeys().value(0);
        QVERIFY2(keyFile.startsWith(root.filePath("etc/")), qPrintable(keyFile));
        QVERIFY(QFile::link(root.filePath("gone"), keyFile));

        QString text;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        closer.start(20);
        AppStartup startup;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^单实例保护无法建立"));
        QCOMPARE(startup.run(), 0);
        QVERIFY2(text.startsWith(QStringLiteral("无法建立单实例保护，程序未启动：")), qPrintable(text));
        QVERIFY2(text.contains(keyFile) && text.contains(QStringLiteral("是符号链接，但它指向的")), qPrintable(text));
        for (const char *folder : {"localDataDir", "sDataDir", "uDataDir"})
            QVERIFY2(!QFileInfo::exists(root.filePath(folder)), folder);
    }

    // An instance whose window has closed and which still finishes its work keeps its guard: a start meanwhile
    // waits for it with a word on the screen, and goes on as a first start once it has ended.
    void startWaitsForAClosingInstance()
    {
        QTemporaryDir root;
        useDataRoot(root.path());
        auto *closing = new SingleInstanceGuard;
        QVERIFY(closing->create());
        closing->markClosing();

        QString title, text, refused;
        bool sawWindow = false;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            // A refusal instead of the wait is answered, so that the test ends on it.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                refused = box->text();
                box->button(QMessageBox::Ok)->click();
            }
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *word = qobject_cast<QProgressDialog *>(w);
                if (word && word->isVisible() && closing) {
                    title = word->windowTitle();
                    text = word->labelText();
                    // The closing instance ends.
                    delete closing;
                    closing = nullptr;
                }
                if (qobject_cast<MainWindow *>(w) && w->isVisible()) {
                    sawWindow = true;
                    w->close();
                }
            }
        });
        watcher.start(20);
        AppStartup startup;
        QCOMPARE(startup.run(), 0);
        delete closing;
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QCOMPARE(title, QStringLiteral("提示"));
        QCOMPARE(text, QStringLiteral("上一次运行的程序正在退出，请稍候……"));
        QVERIFY(sawWindow);
        QVERIFY(QFileInfo(root.filePath("localDataDir/log.txt")).isFile());
    }

    // A closing instance that does not end within the wait is what a running one is: the start is refused.
    void closingInstanceThatDoesNotEndRefusesTheStart()
    {
        QTemporaryDir root;
        useDataRoot(root.path());
        SingleInstanceGuard closing;
        QVERIFY(closing.create());
        closing.markClosing();
        bool wordShown = false;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog *>(w) && w->isVisible())
                    wordShown = true;
        });
        watcher.start(10);
        AppStartup startup;
        QVERIFY(!startup.acquireInstanceGuard());
        QVERIFY(!startup.waitForClosingInstance(1000));
        QVERIFY(wordShown);
        QVERIFY(closing.isHeld());
        // One that runs on is not waited for at all.
        SingleInstanceGuard running(QStringLiteral("ORBIS_TEST_RUNNING_GUARD"));
        QVERIFY(running.create());
        SingleInstanceGuard start(QStringLiteral("ORBIS_TEST_RUNNING_GUARD"));
        QVERIFY(!start.create());
        QVERIFY(!start.heldByClosingInstance());
    }

    void firstStartRunsUntilWindowCloses()
    {
        QTemporaryDir root;
        useDataRoot(root.path());
        QDir().mkpath(root.filePath("etc"));
        // A settings file that held another language: start-up brings it back to Chinese.
        SystemConfig::init(root.filePath("etc/param_config.xml"));
        SystemConfig::setLang(0);
        QCOMPARE(keyText(root.filePath("etc/param_config.xml"), "nLang"), QStringLiteral("0"));

        bool sawWindow = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (qobject_cast<MainWindow *>(w) && w->isVisible()) {
                    sawWindow = true;
                    w->close();
                }
            }
        });
        closer.start(20);
        AppStartup startup;
        QCOMPARE(startup.run(), 0);
        QVERIFY(sawWindow);

        QCOMPARE(keyText(root.filePath("etc/param_config.xml"), "nLang"), QStringLiteral("1"));
        for (const char *folder : {"etc", "localDataDir", "sDataDir", "uDataDir"})
            QVERIFY2(QFileInfo(root.filePath(folder)).isDir(), folder);
        QFile log(root.filePath("localDataDir/log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("screen_w, screen_h, fScreenScale ... "));

        QCOMPARE(startup.applicationFont().family(), QStringLiteral("Microsoft YaHei"));
        QCOMPARE(startup.applicationFont().pixelSize(), MiscUtils::getScaledSize(13, false));
        QCOMPARE(startup.applicationFont().weight(), 50);
        QCOMPARE(QApplication::font().family(), QStringLiteral("Microsoft YaHei"));
        QCOMPARE(MiscUtils::getRockNameList().size(), 49);
    }

    // A page-image run killed in a shared folder left its hidden staging folder and its note: the start removes
    // them; a run still going (its folder held) keeps both.
    void killedRunsLeftoverGoesAtStart()
    {
        QTemporaryDir root;
        useDataRoot(root.path());
        const QString shared = root.filePath("shared/reports");
        const QRegularExpression member(QStringLiteral("^.+_[0-9].*\\.png$"));
        const QString killed = StagedFolder::createStaging(shared + QStringLiteral("/PNG"), nullptr, member);
        const QString going = StagedFolder::createStaging(shared + QStringLiteral("/PNG"), nullptr, member);
        QVERIFY(!killed.isEmpty() && !going.isEmpty());
        for (const QString &staging : {killed, going}) {
            QFile page(staging + QStringLiteral("/ZK1_1_10.00m.png"));
            QVERIFY(page.open(QIODevice::WriteOnly));
        }
        // The killed run: its hold gone with its process, its note left.
        const QDir notes(StagedFolder::notesFolder());
        const QStringList before = notes.entryList(QDir::Files);
        QCOMPARE(before.size(), 2);
        QMap<QString, QByteArray> kept;
        for (const QString &name : before) {
            QFile note(notes.filePath(name));
            QVERIFY(note.open(QIODevice::ReadOnly));
            kept.insert(name, note.readAll());
        }
        StagedFolder::releaseStaging(killed);
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            QFile note(notes.filePath(it.key()));
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write(it.value());
        }

        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<MainWindow *>(w) && w->isVisible())
                    w->close();
        });
        closer.start(20);
        AppStartup startup;
        QCOMPARE(startup.run(), 0);
        QVERIFY(!QFileInfo::exists(killed));
        QVERIFY(QFileInfo::exists(going + QStringLiteral("/ZK1_1_10.00m.png")));
        QCOMPARE(notes.entryList(QDir::Files).size(), 1);
        StagedFolder::releaseStaging(going);
        QCOMPARE(notes.entryList(QDir::Files), QStringList());
    }

    // A data root that cannot be made starts without settings file and log, and says so before the window, naming
    // the folders and why; the box is answered with Return through the window system.
    void unusableDataRootStillStarts()
    {
        QTemporaryDir base;
        QFile blocker(base.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString root = base.filePath("file/root");
        useDataRoot(root); // below a plain file: no folder can be made

        QString said;
        bool windowAfterBox = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box->isVisible() && said.isEmpty()) {
                said = box->text();
                queueKeyFromWindowSystem(box, Qt::Key_Return);
            }
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<MainWindow *>(w) && w->isVisible()) {
                    windowAfterBox = !said.isEmpty();
                    w->close();
                }
        });
        closer.start(20);
        AppStartup startup;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^saveXml: cannot write"));
        QCOMPARE(startup.run(), 0);
        QVERIFY(!QFileInfo::exists(root));
        QVERIFY(windowAfterBox);
        QVERIFY2(said.startsWith(QStringLiteral("程序的数据目录 %1 无法正常使用").arg(root + '/')), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("无法建立数据文件夹 %1").arg(root + "/localDataDir/")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("设置文件 %1 无法写入").arg(root + "/etc/param_config.xml")),
                 qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("本次运行不记录日志")), qPrintable(said));
    }

    // A data root on a full disk (a small file system of the test's own, filled up), fresh or with the settings of
    // an earlier start: the box names the system's cause in words the user knows, and says that the settings file
    // is kept only where there is one.
    void fullDataRootIsSaid_data()
    {
        QTest::addColumn<QString>("full");   // what the disk has none of left: "inodes" or "blocks"
        QTest::addColumn<bool>("before");    // the settings file of an earlier start is there
        QTest::addColumn<bool>("noFolders"); // the data folders cannot be made either
        QTest::newRow("no free inode, fresh root") << "inodes" << false << true;
        QTest::newRow("no room, fresh root") << "blocks" << false << false;
        QTest::newRow("no room, settings of an earlier start") << "blocks" << true << false;
    }
    void fullDataRootIsSaid()
    {
        QFETCH(QString, full);
        QFETCH(bool, before);
        QFETCH(bool, noFolders);
        QTemporaryDir base;
        const QString mnt = base.filePath("mnt");
        QVERIFY(QDir().mkpath(mnt));
        const char answer = SmallFileSystem::run(
            mnt, QStringLiteral("size=1m,nr_inodes=64"),
            [&mnt, &full, before]() -> char {
                qputenv("ORBIS_VIEWER_DATA_ROOT", (mnt + "/KESTROVA/ORBIS_VIEWER").toUtf8());
                if (before) {
                    AppStartup::initSettings();
                    if (!QFileInfo::exists(AppStartup::settingsFilePath()))
                        return 10;
                }
                if (full == QLatin1String("inodes"))
                    SmallFileSystem::fillInodes(mnt);
                else
                    SmallFileSystem::fillBlocks(mnt);
                AppStartup::initSettings();
                AppStartup startup;
                // Start-up stores the language key next, a write of the settings file.
                startup.installTranslation();
                const QString said = AppStartup::startProblems(startup.createDataFolders(), AppStartup::openLog());
                qInstallMessageHandler(nullptr);
                const QByteArray bytes = said.toUtf8();
                return ::write(1, bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0 : 1;
            },
            &m_childOutput);
        if (answer == SmallFileSystem::kNoMount)
            QSKIP("no mount namespace of the test's own (needs root or unprivileged user namespaces)");
        QCOMPARE(int(answer), 0);
        const QString said = QString::fromUtf8(m_childOutput);
        QCOMPARE(said.contains(QStringLiteral("无法建立数据文件夹")), noFolders);
        QVERIFY2(said.contains(QStringLiteral("磁盘已满或没有可用的文件节点（inode）")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("设置文件")), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("Unknown error")), qPrintable(said));
        QCOMPARE(said.contains(QStringLiteral("原有的设置文件保持不变")), before);
        if (noFolders)
            QVERIFY2(said.contains(QStringLiteral("本次运行不记录日志")), qPrintable(said));
    }

    // The guard's lock file held by another program (one stopped while it held it): the start says that it waits,
    // and 取消 (Esc here, through the window system) ends it at once, without a word of an instance that runs.
    void startWaitingForTheLockSaysSoAndCanBeCancelled()
    {
        QTemporaryDir root;
        useDataRoot(root.path());
        QVERIFY(QDir().mkpath(root.filePath("etc")));
        const QString lockFile = SingleInstanceGuard().lockPath();
        const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd != -1);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);

        QString text, refused;
        bool sawWindow = false;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                refused = box->text();
                box->button(QMessageBox::Ok)->click();
            }
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *word = qobject_cast<QProgressDialog *>(w);
                if (word && word->isVisible() && text.isEmpty()) {
                    text = word->labelText();
                    queueKeyFromWindowSystem(word, Qt::Key_Escape);
                }
                if (qobject_cast<MainWindow *>(w) && w->isVisible()) {
                    sawWindow = true;
                    w->close();
                }
            }
        });
        watcher.start(20);
        AppStartup startup;
        QCOMPARE(startup.run(), 0);
        ::close(fd);
        QVERIFY2(text.startsWith(QStringLiteral("另一个程序正占用单实例保护的锁文件，启动正在等待它释放")),
                 qPrintable(text));
        QVERIFY2(text.contains(lockFile), qPrintable(text));
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QVERIFY(!sawWindow);
        QVERIFY(!QFileInfo::exists(root.filePath("localDataDir")));
    }

    void chineseStandardButtons()
    {
        QTemporaryDir root;
        SystemConfig::init(root.filePath("param_config.xml"));
        AppStartup startup;
        QVERIFY(startup.installTranslation());
        QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
        QVERIFY2(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")),
                 qPrintable(box.button(QMessageBox::Yes)->text()));
        QVERIFY2(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")),
                 qPrintable(box.button(QMessageBox::No)->text()));
        QCOMPARE(SystemConfig::getLang(), 1);
    }

    void programFontShowsChinese_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("Microsoft YaHei") << "Microsoft YaHei"
                                         << "Noto Sans CJK SC";
        QTest::newRow("微软雅黑") << "微软雅黑"
                                  << "Noto Sans CJK SC";
        QTest::newRow("宋体") << "宋体"
                              << "Noto Serif CJK SC";
        QTest::newRow("Arial") << "Arial"
                               << "Liberation Sans";
    }
    void programFontShowsChinese()
    {
        QFETCH(QString, family);
        QFETCH(QString, resolved);
        if (!QFontDatabase().families().contains(resolved))
            QSKIP(qPrintable(resolved + " is not installed here"));
        AppStartup::installFontSubstitutions();
        QFont font(family);
        font.setPixelSize(13);
        QCOMPARE(QFontInfo(font).family(), resolved);
        if (resolved.startsWith("Noto"))
            QVERIFY(QFontMetrics(font).inFont(QChar(0x4E2D))); // 中
    }

    // Every sign the views print must leave ink: a font may list a character and still draw nothing for it
    // (WenQuanYi Micro Hei's "℃"), and then Qt never asks the next font.
    void signsHaveInk_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sign"); // position of the sign in the text
        for (const char *family : {"Microsoft YaHei", "宋体"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 ℃").arg(QString::fromUtf8(family))))
                << QString::fromUtf8(family) << QStringLiteral("温度(℃)") << 3;
            QTest::newRow(qPrintable(QStringLiteral("%1 °").arg(QString::fromUtf8(family))))
                << QString::fromUtf8(family) << QStringLiteral("倾角50°") << 4;
            QTest::newRow(qPrintable(QStringLiteral("%1 ③").arg(QString::fromUtf8(family))))
                << QString::fromUtf8(family) << QStringLiteral("标记③") << 2;
            QTest::newRow(qPrintable(QStringLiteral("%1 度").arg(QString::fromUtf8(family))))
                << QString::fromUtf8(family) << QStringLiteral("温度(℃)") << 1;
        }
    }
    void signsHaveInk()
    {
        QFETCH(QString, family);
        QFETCH(QString, text);
        QFETCH(int, sign);
        AppStartup::installFontSubstitutions();
        for (int pixels : {13, 40}) {
            QFont font(family);
            font.setPixelSize(pixels);
            const QFontMetrics fm(font);
            QImage image(fm.horizontalAdvance(text) + 20, fm.height() + 20, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                QPainter p(&image);
                p.setFont(font);
                p.setPen(Qt::black);
                p.drawText(10, 10 + fm.ascent(), text);
            }
            // The sign's box: from the advance of the text before it, as wide as its own advance.
            const int left = 10 + fm.horizontalAdvance(text.left(sign));
            const int width = fm.horizontalAdvance(text.mid(sign, 1));
            const QRect box(left, 10, width, fm.height());
            if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
                image.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                               .filePath(QStringLiteral("sign_%1_%2_%3.png").arg(family).arg(sign).arg(pixels)));
            QVERIFY2(width > 0, qPrintable(text));
            QVERIFY2(TestInk::darkPixels(image, box) >= pixels / 4,
                     qPrintable(QStringLiteral("%1 in %2 at %3 px: no ink in the sign's box (%4)")
                                    .arg(text.mid(sign, 1), QFontInfo(font).family())
                                    .arg(pixels)
                                    .arg(TestInk::darkPixels(image, box))));
        }
    }
};

QTEST_MAIN(TestAppStartup)
#include "tst_appstartup.moc"
