#pragma once

// Shared set-up of the fuzz entry points: an application object (the readers use Qt's translation and
// paths), a quiet log, and a private folder to write each input into as the file a reader opens.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace FuzzSupport
{

inline void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// Called at the start of every input; the first call sets everything up.
inline QTemporaryDir &workDir()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *a = new QCoreApplication(argc, argv);
        if (qEnvironmentVariableIsEmpty("ORBIS_FUZZ_VERBOSE"))
            qInstallMessageHandler(quietMessages);
        return a;
    }();
    Q_UNUSED(app)
    static QTemporaryDir dir;
    static bool rootSet = [] {
        qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(dir.path() + QStringLiteral("/root/")));
        return true;
    }();
    Q_UNUSED(rootSet)
    return dir;
}

// Writes the input to name in the private folder and returns its path.
inline QString writeInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = workDir().filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

// Empties the private folder of everything the last input left behind.
inline void clearWorkDir()
{
    QDir dir(workDir().path());
    for (const QString &entry : dir.entryList(QDir::Files | QDir::NoDotAndDotDot))
        dir.remove(entry);
}

// Stops the run where an invariant of the readers does not hold, so the fuzzer reports the input.
inline void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace FuzzSupport
