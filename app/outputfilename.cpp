/*
 * Completes a chosen file name with the output's suffix without doubling an ending already there.
 */
#include "app/outputfilename.h"

QString OutputFileName::withSuffix(const QString &chosen, const QString &suffix, const QStringList &shortForms)
{
    if (chosen.endsWith(suffix, Qt::CaseInsensitive))
        return chosen;
    for (const QString &shortForm : shortForms) {
        // With suffix ".xlsx" and short form ".xls", "a.xls" gains only "x" and becomes "a.xlsx".
        if (suffix.startsWith(shortForm, Qt::CaseInsensitive) && chosen.endsWith(shortForm, Qt::CaseInsensitive))
            return chosen + suffix.mid(shortForm.size());
    }
    return chosen + suffix;
}
