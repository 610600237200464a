#pragma once

#include <QString>

class WorkbookModel;

// Writes a WorkbookModel as an ".xlsx" package through libxlsxwriter: texts as strings (an empty text is
// no cell unless it has a format), numbers as numbers, booleans, each cell's format (one library format for
// all cells that look alike), merged ranges with their upper-left value and format, column widths, row
// heights (those a file set, and for rows of wrapped text of several lines the height it takes). The
// package is written under a temporary name in the target folder and renamed over the target only when
// complete, so a failed save leaves an existing file as it was. The content is xlsx whatever the name's
// suffix (spreadsheets recognise a workbook by its content).
class WorkbookWriter
{
public:
    // False when the file was not written; error says why.
    static bool write(const WorkbookModel &model, const QString &fileName, QString *error = nullptr);
};
