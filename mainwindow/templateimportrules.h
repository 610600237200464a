#pragma once

#include <QList>
#include <QSharedPointer>
#include <QStringList>

#include "datafiles/rockdesctempinfo.h"

// Which rows of a template workbook an import may add to the templates already present.
class TemplateImportRules
{
public:
    struct Result {
        QList<QSharedPointer<RockDescTempInfo>> accepted; // in workbook order, each a new copy with id 0
        int duplicates = 0;  // equal in type and text to a template present or to an earlier row
        int unknownType = 0; // a type that is no measuring tool whose marks are stored
        int emptyText = 0;   // no text, or only blanks
    };

    // Types the program stores marks under: 0 (none) to 5 (horizontal line); the fitted attitude is
    // stored as 2, so 6 never reaches a template.
    static bool isKnownType(int type);

    // The rows that are new: a known type, a text with more than blanks (compared and stored trimmed),
    // and no template of the same type and text among present or the rows accepted before it.
    static Result select(const QList<QSharedPointer<RockDescTempInfo>> &present,
                         const QList<QSharedPointer<RockDescTempInfo>> &imported);

    // The templates of present that an import leaving defaults and accepted would remove, each once as
    // "<type name>：<text>", in present's order.
    static QStringList removedBy(const QList<QSharedPointer<RockDescTempInfo>> &present,
                                 const QList<QSharedPointer<RockDescTempInfo>> &defaults,
                                 const QList<QSharedPointer<RockDescTempInfo>> &accepted);
};
