#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "print/workbookformat.h"

class WorkbookModel;
class WorkbookSheet;

// The caps on what one read may unpack and keep.
struct WorkbookReaderLimits {
    qint64 maxPartBytes = qint64(64) << 20;   // one unpacked part
    qint64 maxTotalBytes = qint64(256) << 20; // every part read for one workbook
    qint64 maxCells = 4000000;                // cells of all sheets together
    int maxSheets = 1024;
    int maxFormats = 65536; // entries of each list of the style part (the spreadsheet allows 64000 formats)
};

// Reads ".xlsx" workbooks (the package unzipped with minizip, the parts parsed with QXmlStreamReader) into
// a WorkbookModel. Sheets are found the way the spreadsheet finds them: the package's relationships name
// the workbook part, the workbook lists its sheets in order and its relationships name each sheet's part
// (never guessed from file names: LibreOffice puts its first sheet at "rId2"). Files come from outside:
// every part is unpacked only up to a cap, cells are stored sparsely and counted, references past the
// spreadsheet's last row or column are refused; a file that is not a zip package, lacks a part or holds
// broken XML gives false with the reason, never a crash.
class WorkbookReader
{
public:
    using Limits = WorkbookReaderLimits;

    // Every sheet, with values, cell formats, merged ranges and column widths.
    static bool read(const QString &path, WorkbookModel *out, QString *error = nullptr,
                     const Limits &limits = Limits());
    // The first sheet alone.
    static bool readFirstSheet(const QString &path, WorkbookSheet *out, QString *error = nullptr,
                               const Limits &limits = Limits());

    // The steps on their own, for the benchmark and the tests. parseSheet counts its cells into
    // cellBudget and fails once the budget is spent; a cell's style index names one of cellFormats (the style
    // part's, none when not given), an index past them the default format.
    static bool parseSharedStrings(const QByteArray &xml, QVector<QString> *out, QString *error = nullptr);
    static bool parseSheet(const QByteArray &xml, const QVector<QString> &sharedStrings, WorkbookSheet *out,
                           QString *error = nullptr, qint64 *cellBudget = nullptr,
                           const QVector<WorkbookFormat> *cellFormats = nullptr);
    // "B12" into row 12 and column 2 (both from 1); false for anything else or past the sheet's end.
    static bool parseCellReference(const QStringRef &text, int *row, int *column);
};
