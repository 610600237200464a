#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The real office readers the workbook and document tests check our files with: Debian's python3 with
// its python3-openpyxl, and LibreOffice run headless with a throw-away profile. Each test skips, saying
// so, when a tool is missing.
class OfficeTools
{
public:
    // Debian's own interpreter: another python3 earlier on PATH may not see Debian's python3-* packages.
    static QString python();
    // Whether the interpreter can import the module (e.g. "openpyxl").
    static bool havePythonModule(const char *module);
    static bool haveOpenpyxl() { return havePythonModule("openpyxl"); }
    // Runs a script given as text with its arguments; its standard output, or an empty array with the
    // reason in err (err stays empty on success).
    static QByteArray runPython(const char *script, const QStringList &args, QString *err);

    // LibreOffice's program, empty when it is not installed.
    static QString soffice();
    // One headless run with a profile under profileDir (one start serves every file given in args); false
    // when it failed, with its output in output.
    static bool runSoffice(const QString &profileDir, const QStringList &args, QString *output = nullptr);
    // The conversion texts LibreOffice needs for UTF-8 CSV (anything else turns Chinese into "?").
    static QString csvExportFilter() { return QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"); }
    static QString csvImportFilter() { return QStringLiteral("--infilter=CSV:44,34,76"); }
};
