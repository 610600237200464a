#pragma once

#include <QDir>
#include <QFont>
#include <QTranslator>

#include "app/singleinstanceguard.h"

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
    static void showAlreadyRunning();
    // When the guard could not be set up (no instance answered): says so and why; the program does not start.
    static void showGuardFailure(const QString &why);
    void createDataFolders();
    // Opens "localDataDir/log.txt" and sends every later message there.
    static bool openLog();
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
