#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QSignalSpy;

// Outside programs that read and write workbooks in the tests: python3-openpyxl through Debian's own
// interpreter and LibreOffice headless. Tests skip, saying so, when one of them is not installed.
class SpreadsheetTools
{
public:
    // Debian's own interpreter: another python3 earlier on PATH may not see Debian's python3-openpyxl.
    static QString python();
    static bool haveOpenpyxl();
    // Runs the script with the arguments; its standard output, or an empty array with err set (never empty)
    // when it failed.
    static QByteArray runPython(const char *script, const QStringList &args, QString *err);

    static bool haveLibreOffice();
    // One LibreOffice run with a throw-away profile in profileDir; false with its output when it failed.
    static bool libreOffice(const QString &profileDir, const QStringList &args, QString *output);

    // The look of every cell of a sheet (font, fill, borders, alignment, number format) as openpyxl reads it,
    // compared with the same cell of another sheet: one line per difference ("A1 font.b: True / False"), or
    // err set. Colours compare as RGB; automatic and the theme's text colour are alike.
    static QStringList formatDifferences(const QString &fileA, int sheetA, const QString &fileB, int sheetB,
                                         QString *err);
    // The same description of one cell's look, "key=value" lines, for checking single properties.
    static QStringList cellFormat(const QString &file, int sheet, const QString &cell, QString *err);

    // A copy of a workbook in the folder named by ORBIS_SAVE_FRAMES, when set, to look at by hand.
    static void keepForLooking(const QString &file);

    // The first argument of every emission, as integers (the progress values of a worker).
    static QList<int> intValues(const QSignalSpy &spy);
};
