#include "app/appstartup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTextCodec>
#include <QTimer>

#include "app/apppaths.h"
#include "app/fontsubstitutions.h"
#include "app/screenfit.h"
#include "app/systemconfig.h"
#include "app/tracemessage.h"
#include "datafiles/miscutils.h"
#include "datafiles/stagedfolder.h"
#include "mainwindow/mainwindow.h"

AppStartup::AppStartup() : m_dir(QStringLiteral("/")) {}

AppStartup::~AppStartup() = default;

void AppStartup::setApplicationAttributes()
{
    // The video player draws into a native window of its own. By default asking for one turns every sibling
    // along its ancestors into a native window too, the view pages among them; a page holding OpenGL views that
    // became native while hidden lost its first paint (Qt composes such a window only once the X server exposed
    // it), so the first page shown after a video kept the pixels of another page. Only the player's widget and
    // its ancestors need native windows.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    MiscUtils::reuseLargePictureMemory();
}

QString AppStartup::settingsFilePath()
{
    return AppPaths::dataRoot() + QStringLiteral("etc/") + QStringLiteral("param_config.xml");
}

QString AppStartup::logFilePath()
{
    return AppPaths::dataRoot() + QStringLiteral("localDataDir/") + QStringLiteral("log.txt");
}

void AppStartup::initSettings()
{
    // "etc/" first, so that a missing settings file is created in this very run.
    QDir().mkpath(AppPaths::dataRoot() + QStringLiteral("etc/"));
    SystemConfig::init(settingsFilePath());
}

bool AppStartup::installTranslation()
{
    SystemConfig::setLang(1);
    bool loaded = false;
    if (SystemConfig::getLang() == 1)
        loaded = m_translator.load(QStringLiteral(":/language/qt_zh_CN.qm"), QString(), QString(), QString());
    QCoreApplication::installTranslator(&m_translator);
    return loaded;
}

void AppStartup::setLocaleCodec()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

bool AppStartup::acquireInstanceGuard()
{
    return m_guard.create();
}

bool AppStartup::waitForClosingInstance(int closingWaitMs)
{
    // No instance answered: nothing to wait for.
    if (!m_guard.failure().isEmpty())
        return false;
    // Not closing: it runs on, or it ended since the guard was refused, and then the guard is free.
    if (!m_guard.heldByClosingInstance())
        return acquireInstanceGuard();
    qDebug("上一次运行的程序正在退出，等待它结束");
    // The closing program has no window left: without a word the start would seem to do nothing.
    QProgressDialog word(QCoreApplication::translate("QObject", "上一次运行的程序正在退出，请稍候……"), QString(), 0, 0);
    word.setWindowTitle(QCoreApplication::translate("QObject", "提示"));
    word.setWindowFlags((word.windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint &
                        ~Qt::WindowContextHelpButtonHint);
    word.setMinimumDuration(0);
    word.show();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < closingWaitMs) {
        QEventLoop pause;
        QTimer::singleShot(100, &pause, &QEventLoop::quit);
        pause.exec();
        if (acquireInstanceGuard())
            return true;
        // Ended between the two looks, or another start took the guard meanwhile, which then runs.
        if (!m_guard.heldByClosingInstance())
            return acquireInstanceGuard();
    }
    qDebug("上一次运行的程序未能按时退出");
    return false;
}

bool AppStartup::sayLockWait(std::unique_ptr<QProgressDialog> &box, const QString &lockFile)
{
    if (!box) {
        qWarning("单实例保护的锁文件被其他程序占用，等待 ... %s", qUtf8Printable(lockFile));
        box = std::make_unique<QProgressDialog>(
            QCoreApplication::translate("QObject",
                                        "另一个程序正占用单实例保护的锁文件，启动正在等待它释放（最长约 10 秒）……\n%1")
                .arg(QDir::toNativeSeparators(lockFile)),
            QCoreApplication::translate("QObject", "取消"), 0, 0);
        box->setWindowTitle(QCoreApplication::translate("QObject", "提示"));
        box->setWindowFlags(box->windowFlags() & ~Qt::WindowContextHelpButtonHint);
        box->setWindowModality(Qt::ApplicationModal);
        box->setMinimumDuration(0);
        box->show();
    }
    QCoreApplication::processEvents();
    // 取消, Esc or the title bar's close.
    return !box->wasCanceled() && box->isVisible();
}

void AppStartup::showAlreadyRunning()
{
    QMessageBox::information(nullptr, QCoreApplication::translate("QObject", "警告"),
                             QCoreApplication::translate("QObject", "已经有一个实例正在运行!"), QMessageBox::Ok);
}

void AppStartup::showGuardFailure(const QString &why)
{
    qWarning("单实例保护无法建立, 程序未启动 ... %s", qUtf8Printable(why));
    QMessageBox::warning(nullptr, QCoreApplication::translate("QObject", "警告"),
                         QCoreApplication::translate("QObject", "无法建立单实例保护，程序未启动：\n%1").arg(why),
                         QMessageBox::Ok);
}

QStringList AppStartup::createDataFolders()
{
    const QString root = AppPaths::dataRoot();
    QStringList failures;
    for (const char *folder : {"etc/", "localDataDir/", "sDataDir/", "uDataDir/"}) {
        const QString path = root + QLatin1String(folder);
        QString why;
        if (m_dir.exists(path) || AppPaths::makeFolder(path, &why))
            continue;
        qWarning("数据文件夹无法建立 ... %s, %s", qUtf8Printable(path), qUtf8Printable(why));
        failures << QCoreApplication::translate("QObject", "无法建立数据文件夹 %1（%2）")
                        .arg(QDir::toNativeSeparators(path), why);
    }
    return failures;
}

QString AppStartup::startProblems(const QStringList &folderFailures, bool logOpen)
{
    QStringList lines = folderFailures;
    const QString settingsWhy = SystemConfig::writeFailure();
    // Only a settings file that is there is said to be kept.
    if (!settingsWhy.isEmpty())
        lines << (QFileInfo::exists(settingsFilePath())
                      ? QCoreApplication::translate(
                            "QObject", "设置文件 %1 无法写入（%2）：原有的设置文件保持不变，本次更改的设置不会保存")
                      : QCoreApplication::translate("QObject", "设置文件 %1 无法写入（%2）：本次更改的设置不会保存"))
                     .arg(QDir::toNativeSeparators(settingsFilePath()), settingsWhy);
    if (!logOpen)
        lines << QCoreApplication::translate("QObject", "日志文件 %1 无法打开：本次运行不记录日志")
                     .arg(QDir::toNativeSeparators(logFilePath()));
    if (lines.isEmpty())
        return QString();
    return QCoreApplication::translate("QObject", "程序的数据目录 %1 无法正常使用：\n%2")
        .arg(QDir::toNativeSeparators(AppPaths::dataRoot()), lines.join(QLatin1Char('\n')));
}

void AppStartup::showStartProblems(const QString &text)
{
    qWarning("数据目录无法正常使用 ... %s", qUtf8Printable(text));
    QMessageBox::warning(nullptr, QCoreApplication::translate("QObject", "警告"), text, QMessageBox::Ok);
}

void AppStartup::showSettingsWriteFailure(const QString &why)
{
    const QString text =
        QFileInfo::exists(settingsFilePath())
            ? QCoreApplication::translate("QObject", "设置未能保存到 %1（%2），原有的设置文件保持不变。")
            : QCoreApplication::translate("QObject", "设置未能保存到 %1（%2）。");
    QMessageBox::warning(QApplication::activeWindow(), QCoreApplication::translate("QObject", "提示"),
                         text.arg(QDir::toNativeSeparators(settingsFilePath()), why), QMessageBox::Ok);
}

bool AppStartup::openLog()
{
    const bool open = TraceMessage::openLogFile(logFilePath());
    qInstallMessageHandler(TraceMessage::messageHandler);
    return open;
}

void AppStartup::initSharedState()
{
    MiscUtils::initRockTypeList();
    MiscUtils::initScreenScale();
    MiscUtils::findTrackProgram();
}

void AppStartup::installFontSubstitutions()
{
    FontSubstitutions::install();
}

void AppStartup::applyApplicationFont()
{
    m_font = QFont();
    m_font.setPixelSize(MiscUtils::getScaledSize(13, false));
    m_font.setFamily(QStringLiteral("Microsoft YaHei"));
    m_font.setWeight(50);
    QApplication::setFont(m_font);
}

int AppStartup::run()
{
    installFontSubstitutions();
    // Every dialog from here on, the first boxes of the start-up included, opens within its screen.
    ScreenFit::install();
    initSettings();
    installTranslation();
    setLocaleCodec();
    std::unique_ptr<QProgressDialog> lockWait;
    m_guard.setWaitNotice([&lockWait](const QString &lockFile) { return sayLockWait(lockWait, lockFile); });
    const bool guarded = acquireInstanceGuard() || waitForClosingInstance();
    m_guard.setWaitNotice({});
    lockWait.reset();
    if (!guarded) {
        // The user gave up waiting for the lock: nothing more to say.
        if (m_guard.waitCancelled()) {
            qDebug("等待单实例保护的锁文件时已取消，程序未启动");
            return 0;
        }
        // Only an instance that answered is said to run.
        if (m_guard.failure().isEmpty())
            showAlreadyRunning();
        else
            showGuardFailure(m_guard.failure());
        return 0;
    }
    const QStringList folderFailures = createDataFolders();
    const bool logOpen = openLog();
    const QString problems = startProblems(folderFailures, logOpen);
    if (!problems.isEmpty())
        showStartProblems(problems);
    // A later save that fails (the disk filled up while the program runs) is said when the window is back in
    // the event loop: setters run inside dialogs and on workers.
    SystemConfig::setWriteFailureHandler([](const QString &why) {
        QMetaObject::invokeMethod(
            qApp, [why] { showSettingsWriteFailure(why); }, Qt::QueuedConnection);
    });
    // What a report killed last time left beside its page images (in a folder others may share) goes now, unless
    // a program still writes it.
    StagedFolder::removeKilledStagings("AppStartup");
    initSharedState();
    applyApplicationFont();

    MainWindow window;
    window.show();
    const int result = QApplication::exec();
    qDebug("主窗口已关闭，程序结束前完成剩余工作");
    // The window is gone; what is still finished before the program ends (a stitching run's queued frames) keeps
    // the guard, and a start meanwhile waits for it rather than being told that the program runs.
    m_guard.markClosing();
    SystemConfig::setWriteFailureHandler({});
    return result;
}
