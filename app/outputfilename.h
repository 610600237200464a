#pragma once

#include <QString>
#include <QStringList>

// The name an output is written under when the user typed a name in a save dialog: a name typed without the
// output's suffix gets it (the dialog's filter names it, but a typed name keeps whatever it was given), so that the
// file is found again by the pickers that list that suffix.
class OutputFileName
{
public:
    // chosen as it stands when it ends with suffix (in any letter case); completed when it ends with one of
    // shortForms (".xls" for ".xlsx"); else chosen followed by suffix.
    static QString withSuffix(const QString &chosen, const QString &suffix, const QStringList &shortForms = {});
};
