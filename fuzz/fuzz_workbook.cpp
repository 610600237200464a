// Workbooks of the Excel imports and templates, through the workbook reader, with the caps lowered so
// that a run stays small; what it reads must stay inside the sheet and inside the caps.

#include "fuzz/fuzzsupport.h"

#include "print/workbookmodel.h"
#include "print/workbookreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("book.xlsx"), data, size);
    WorkbookReader::Limits limits;
    limits.maxPartBytes = qint64(8) << 20;
    limits.maxTotalBytes = qint64(32) << 20;
    limits.maxCells = 200000;
    limits.maxSheets = 64;
    WorkbookModel model;
    if (WorkbookReader::read(path, &model, nullptr, limits)) {
        qint64 cells = 0;
        FuzzSupport::require(model.sheetCount() >= 1 && model.sheetCount() <= limits.maxSheets);
        for (const WorkbookSheet &sheet : model.sheets()) {
            FuzzSupport::require(WorkbookModel::isValidSheetName(sheet.name()));
            cells += sheet.cellCount();
            if (!sheet.isEmpty()) {
                const WorkbookSheet::Range r = sheet.usedRange();
                FuzzSupport::require(WorkbookSheet::isValidPosition(r.firstRow, r.firstColumn) &&
                                     WorkbookSheet::isValidPosition(r.lastRow, r.lastColumn));
                sheet.cellText(r.lastRow, r.lastColumn);
            }
            for (const WorkbookSheet::Range &m : sheet.merges())
                FuzzSupport::require(!m.isSingleCell() && WorkbookSheet::isValidPosition(m.lastRow, m.lastColumn));
        }
        FuzzSupport::require(cells <= limits.maxCells);
    }
    WorkbookSheet first;
    WorkbookReader::readFirstSheet(path, &first, nullptr, limits);
    return 0;
}
