/*
 * Runs Python and LibreOffice as child processes and blocks until they end. A run succeeds only
 * when it finishes within its time limit, exits normally and returns code 0; a program that cannot
 * be started fails the same way.
 */
#include "officetools.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

QString OfficeTools::python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

bool OfficeTools::havePythonModule(const char *module)
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import %1").arg(QLatin1String(module))});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray OfficeTools::runPython(const char *script, const QStringList &args, QString *err)
{
    err->clear();
    QProcess p;
    // With -c, the script finds args from sys.argv[1] on.
    p.start(python(), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *err = QString::fromUtf8(p.readAllStandardError());
        // A run that times out may have printed nothing; the fixed text keeps err non-empty on
        // every failure.
        if (err->isEmpty())
            *err = QStringLiteral("python failed");
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

QString OfficeTools::soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

bool OfficeTools::runSoffice(const QString &profileDir, const QStringList &args, QString *output)
{
    QProcess lo;
    lo.start(soffice(), QStringList{QStringLiteral("--headless"), "-env:UserInstallation=file://" + profileDir} + args);
    const bool ok = lo.waitForFinished(240000) && lo.exitStatus() == QProcess::NormalExit && lo.exitCode() == 0;
    // Filled on success as well, standard output before standard error.
    if (output)
        *output = QString::fromUtf8(lo.readAllStandardOutput() + lo.readAllStandardError());
    return ok;
}
