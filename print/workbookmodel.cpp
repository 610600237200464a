/*
 * Holds the sheets of a workbook and guards their names when sheets are added or renamed. A name
 * given from outside passes isValidSheetName() and then isNameTaken() before the list is touched,
 * so a refusal leaves the model as it was. Default names come from defaultSheetName(), which does
 * its own search for a free one.
 */
#include "print/workbookmodel.h"

WorkbookModel::WorkbookModel()
{
    m_sheets.append(WorkbookSheet(QStringLiteral("Sheet1")));
}

int WorkbookModel::appendSheet()
{
    m_sheets.append(WorkbookSheet(defaultSheetName()));
    return m_sheets.size() - 1;
}

bool WorkbookModel::appendSheet(const WorkbookSheet &sheet, QString *why)
{
    if (!isValidSheetName(sheet.name(), why))
        return false;
    if (isNameTaken(sheet.name())) {
        if (why)
            *why = QStringLiteral("another sheet has that name");
        return false;
    }
    m_sheets.append(sheet);
    return true;
}

bool WorkbookModel::renameSheet(int index, const QString &name, QString *why)
{
    if (index < 0 || index >= m_sheets.size()) {
        if (why)
            *why = QStringLiteral("no such sheet");
        return false;
    }
    if (!isValidSheetName(name, why))
        return false;
    // The sheet's own index is left out of the comparison, so "data" can be renamed to "Data"
    // although the two are equal when case is ignored.
    if (isNameTaken(name, index)) {
        if (why)
            *why = QStringLiteral("another sheet has that name");
        return false;
    }
    m_sheets[index].setName(name);
    return true;
}

bool WorkbookModel::isValidSheetName(const QString &name, QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (name.isEmpty())
        return refuse(QStringLiteral("the name is empty"));
    // size() counts UTF-16 units, so a character outside the basic plane takes two of the 31.
    if (name.size() > MaxSheetNameLength)
        return refuse(QStringLiteral("the name is longer than 31 characters"));
    for (const QChar c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            return refuse(QStringLiteral("the name holds one of [ ] : * ? / \\"));
    }
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return refuse(QStringLiteral("the name starts or ends with an apostrophe"));
    return true;
}

bool WorkbookModel::isNameTaken(const QString &name, int except) const
{
    for (int i = 0; i < m_sheets.size(); ++i) {
        if (i != except && m_sheets[i].name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString WorkbookModel::defaultSheetName() const
{
    // With sheets "Sheet1" and "Sheet3" the search starts at 3, finds it taken and gives "Sheet4".
    // It ends because the list holds finitely many names.
    for (int n = m_sheets.size() + 1;; ++n) {
        const QString name = QStringLiteral("Sheet%1").arg(n);
        if (!isNameTaken(name))
            return name;
    }
}
