#include "spreadsheettools.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

QString SpreadsheetTools::python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

bool SpreadsheetTools::haveOpenpyxl()
{
    QProcess p;
    p.start(python(), {"-c", "import openpyxl"});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray SpreadsheetTools::runPython(const char *script, const QStringList &args, QString *err)
{
    QProcess p;
    p.start(python(), QStringList{"-c", QString::fromUtf8(script)} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *err = QString::fromUtf8(p.readAllStandardError());
        if (err->isEmpty())
            *err = QStringLiteral("python failed");
        return QByteArray();
    }
    err->clear();
    return p.readAllStandardOutput();
}

bool SpreadsheetTools::haveLibreOffice()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

bool SpreadsheetTools::libreOffice(const QString &profileDir, const QStringList &args, QString *output)
{
    QProcess lo;
    lo.start(QStandardPaths::findExecutable(QStringLiteral("soffice")),
             QStringList{"--headless", "-env:UserInstallation=file://" + profileDir} + args);
    const bool ok = lo.waitForFinished(240000) && lo.exitStatus() == QProcess::NormalExit && lo.exitCode() == 0;
    *output = QString::fromUtf8(lo.readAllStandardOutput() + lo.readAllStandardError());
    return ok;
}

QList<int> SpreadsheetTools::intValues(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &args : spy)
        values << args.at(0).toInt();
    return values;
}
