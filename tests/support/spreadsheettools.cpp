/*
 * Lets tests look at spreadsheets through outside programs, Python with openpyxl and LibreOffice,
 * each run as a child process that is waited for. The format checks pass one embedded script to
 * runPython, which hands back its standard output, a JSON array of strings that becomes a
 * QStringList. A failed run also ends as an empty list, so a caller must look at err before taking
 * an empty list to mean that nothing differs.
 */
#include "spreadsheettools.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

// The fixed path comes first, so a python3 that stands earlier on PATH, perhaps without openpyxl,
// is not picked.
QString SpreadsheetTools::python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

bool SpreadsheetTools::haveOpenpyxl()
{
    QProcess p;
    p.start(python(), {"-c", "import openpyxl"});
    // waitForFinished is also false when the program could not be started, so a machine without
    // Python simply answers no.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The args reach the script as sys.argv[1] onwards. err must not be null: it is cleared on success
// and never left empty on failure.
QByteArray SpreadsheetTools::runPython(const char *script, const QStringList &args, QString *err)
{
    QProcess p;
    p.start(python(), QStringList{"-c", QString::fromUtf8(script)} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *err = QString::fromUtf8(p.readAllStandardError());
        // A timeout or a failed start may leave nothing on standard error, and an empty err would
        // read as success.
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

// Takes the first argument of each recorded emission, in order, so the spied signal must have at
// least one; a value that does not convert counts as 0.
QList<int> SpreadsheetTools::intValues(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &args : spy)
        values << args.at(0).toInt();
    return values;
}

namespace
{

// Describes a cell's look as (key, value) pairs that compare across files whatever way each file names a
// colour.
const char *kFormatScript = R"PY(
import sys, json, openpyxl
from openpyxl.styles.colors import COLOR_INDEX

def color(c):
    if c is None:
        return "auto"
    if c.type == "rgb" and isinstance(c.rgb, str):
        return c.rgb[-6:].upper()
    if c.type == "indexed" and c.indexed is not None:
        return COLOR_INDEX[c.indexed][-6:].upper() if c.indexed < 64 else "auto"
    if c.type == "theme" and c.theme == 1 and not c.tint:
        return "auto"
    if c.type == "auto":
        return "auto"
    return "%s:%s:%s" % (c.type, c.theme, c.tint)

def describe(cell):
    f, fl, b, a = cell.font, cell.fill, cell.border, cell.alignment
    d = {"font.name": f.name, "font.sz": float(f.sz or 11), "font.b": bool(f.b), "font.i": bool(f.i),
         "font.u": f.u or "none", "font.strike": bool(f.strike), "font.color": color(f.color),
         "fill.pattern": fl.patternType or "none", "number_format": cell.number_format,
         "align.horizontal": a.horizontal or "general", "align.vertical": a.vertical or "bottom",
         "align.wrap": bool(a.wrap_text), "align.indent": int(a.indent or 0),
         "align.rotation": int(a.text_rotation or 0)}
    if fl.patternType and fl.patternType != "none":
        d["fill.fg"] = color(fl.fgColor)
        if fl.patternType != "solid":
            d["fill.bg"] = color(fl.bgColor)
    for side in ("left", "right", "top", "bottom"):
        s = getattr(b, side)
        d["border." + side] = (s.style or "none") if s is not None else "none"
        if s is not None and s.style:
            d["border." + side + ".color"] = color(s.color)
    return d

mode = sys.argv[1]
if mode == "cell":
    ws = openpyxl.load_workbook(open(sys.argv[2], "rb")).worksheets[int(sys.argv[3])]
    print(json.dumps(["%s=%s" % kv for kv in sorted(describe(ws[sys.argv[4]]).items())], ensure_ascii=False))
else:
    a = openpyxl.load_workbook(open(sys.argv[2], "rb")).worksheets[int(sys.argv[3])]
    b = openpyxl.load_workbook(open(sys.argv[4], "rb")).worksheets[int(sys.argv[5])]
    out = []
    for row in a.iter_rows():
        for cell in row:
            da, db = describe(cell), describe(b[cell.coordinate])
            for k in sorted(set(da) | set(db)):
                if da.get(k) != db.get(k):
                    out.append("%s %s: %s / %s" % (cell.coordinate, k, da.get(k), db.get(k)))
    print(json.dumps(out, ensure_ascii=False))
)PY";

// Empty or malformed JSON parses to a null document, whose array is empty, so a failed run passes
// through here without a special case.
QStringList jsonStrings(const QByteArray &json)
{
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(json).array())
        out << v.toString();
    return out;
}

} // namespace

// Each entry names the cell, the property and both values, such as "B2 font.b: True / False".
// Sheets count from 0. The cells compared are those in the used range of sheet A, so the order of
// the two files matters.
QStringList SpreadsheetTools::formatDifferences(const QString &fileA, int sheetA, const QString &fileB, int sheetB,
                                                QString *err)
{
    return jsonStrings(
        runPython(kFormatScript, {"compare", fileA, QString::number(sheetA), fileB, QString::number(sheetB)}, err));
}

// Gives the look of one cell as "key=value" strings sorted by key, such as "font.b=True", with the
// same keys that formatDifferences compares.
QStringList SpreadsheetTools::cellFormat(const QString &file, int sheet, const QString &cell, QString *err)
{
    return jsonStrings(runPython(kFormatScript, {"cell", file, QString::number(sheet), cell}, err));
}

void SpreadsheetTools::keepForLooking(const QString &file)
{
    if (!qEnvironmentVariableIsSet("ORBIS_SAVE_FRAMES"))
        return;
    const QString copy = qEnvironmentVariable("ORBIS_SAVE_FRAMES") + QLatin1Char('/') + QFileInfo(file).fileName();
    // QFile::copy does not overwrite, so the copy of an earlier run has to go first. Only the
    // file's name is kept, so of two files with the same name the later one stays.
    QFile::remove(copy);
    QFile::copy(file, copy);
}
