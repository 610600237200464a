#pragma once

#include <QString>

class WorkbookModel;

// Writes a WorkbookModel as an ".xlsx" package through libxlsxwriter: texts as strings (an empty text is
// no cell), numbers as numbers, booleans, merged ranges with their upper-left value, column widths. The
// package is written under a temporary name in the target folder and renamed over the target only when
// complete, so a failed save leaves an existing file as it was. The content is xlsx whatever the name's
// suffix (spreadsheets recognise a workbook by its content).
class WorkbookWriter
{
public:
    // False when the file was not written; error says why.
    static bool write(const WorkbookModel &model, const QString &fileName, QString *error = nullptr);
};
