#pragma once

#include <QList>
#include <QString>

#include "print/workbooksheet.h"

// A workbook held in memory: its sheets in order. A new workbook has the single sheet "Sheet1". Sheet
// names follow the spreadsheet's rules, which the writer library only partly enforces (it takes an empty
// name and writes a file the spreadsheet refuses), so every name is checked here first.
class WorkbookModel
{
public:
    static constexpr int MaxSheetNameLength = 31;

    WorkbookModel();

    int sheetCount() const { return m_sheets.size(); }
    WorkbookSheet &sheet(int index) { return m_sheets[index]; }
    const WorkbookSheet &sheet(int index) const { return m_sheets.at(index); }
    const QList<WorkbookSheet> &sheets() const { return m_sheets; }

    // Removes every sheet (a read workbook is filled from nothing).
    void clear() { m_sheets.clear(); }
    // Adds a sheet at the end under a default name and gives its index.
    int appendSheet();
    // Adds a read sheet as it stands; false when its name breaks the rules.
    bool appendSheet(const WorkbookSheet &sheet, QString *why = nullptr);
    // Gives the sheet a new name; a refused name changes nothing and says why.
    bool renameSheet(int index, const QString &name, QString *why = nullptr);

    // Not empty, at most 31 characters, none of [ ] : * ? / \, no apostrophe first or last.
    static bool isValidSheetName(const QString &name, QString *why = nullptr);
    // Whether another sheet than except has the name, ignoring case.
    bool isNameTaken(const QString &name, int except = -1) const;
    // "SheetN" with the smallest N from the sheet count on that no sheet has.
    QString defaultSheetName() const;

private:
    QList<WorkbookSheet> m_sheets;
};
