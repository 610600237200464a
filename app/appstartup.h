#pragma once

#include <QDir>
#include <QFont>
#include <QTranslator>

#include <memory>

#include "app/singleinstanceguard.h"

class QProgressDialog;

// The program's start-up and run, once the application object exists. Members are released in the
// reverse order of their declaration: font, folder object, guard, translator.
class AppStartup
{
public:
    AppStartup();
    ~AppStartup();

    // Runs every step from the settings to the end of the event loop. Returns 0 when another instance
    // is running or the guard could not be set up, otherwise the event loop's result.
    int run();

    // Application attributes and the process's memory use, set before the application object exists (main
    // does it).
    static void setApplicationAttributes();

    // --- the steps, in the order run() takes them ---
    // Creates "etc/" under the data root and loads (or creates) "param_config.xml" there.
    static void initSettings();
    // Stores Chinese in the language key and installs the framework's Chinese texts. Returns whether
    // the translation loaded (it is installed either way).
    bool installTranslation();
    static void setLocaleCodec();
    bool acquireInstanceGuard();
    // When the instance that holds the guard is closing (its window gone, its work being finished), waits for it
    // with a word on the screen and takes the guard once it is free. False at once when that instance runs on, or
    // when it has not ended within closingWaitMs.
    bool waitForClosingInstance(int closingWaitMs = kClosingWaitMs);
    // Says that the start waits for the guard's lock file, which another program holds; false once the user
    // cancelled. The box is made at the first call.
    static bool sayLockWait(std::unique_ptr<QProgressDialog> &box, const QString &lockFile);
    static void showAlreadyRunning();
    // When the guard could not be set up (no instance answered): says so and why; the program does not start.
    static void showGuardFailure(const QString &why);
    // The data folders; returns one line for each that could not be made, with why.
    QStringList createDataFolders();
    // Opens "localDataDir/log.txt" and sends every later message there.
    static bool openLog();
    // What the start could not set up (data folders, settings file, log), in the words of its box; empty when
    // all of it stands.
    static QString startProblems(const QStringList &folderFailures, bool logOpen);
    static void showStartProblems(const QString &text);
    // Said once a write of the settings fails after one that succeeded (a disk filled up meanwhile).
    static void showSettingsWriteFailure(const QString &why);
    static void initSharedState();
    void applyApplicationFont();

    // Chinese and Windows font names map to fonts installed on Linux.
    static void installFontSubstitutions();
    static QString settingsFilePath();
    static QString logFilePath();

    const QFont &applicationFont() const { return m_font; }

    // How long a start waits for a closing instance: well beyond the longest a close takes to finish its work.
    static constexpr int kClosingWaitMs = 120000;

private:
    QTranslator m_translator;
    SingleInstanceGuard m_guard;
    QDir m_dir;
    QFont m_font;
};
