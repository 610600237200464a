#include "app/appstartup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTextCodec>
#include <QTimer>

#include "app/apppaths.h"
#include "app/fontsubstitutions.h"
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

void AppStartup::createDataFolders()
{
    const QString root = AppPaths::dataRoot();
    for (const char *folder : {"etc/", "localDataDir/", "sDataDir/", "uDataDir/"})
        m_dir.mkpath(root + QLatin1String(folder));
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
    initSettings();
    installTranslation();
    setLocaleCodec();
    if (!acquireInstanceGuard() && !waitForClosingInstance()) {
        // Only an instance that answered is said to run.
        if (m_guard.failure().isEmpty())
            showAlreadyRunning();
        else
            showGuardFailure(m_guard.failure());
        return 0;
    }
    createDataFolders();
    openLog();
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
    return result;
}
