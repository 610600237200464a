/*
 * Decides which imported templates are added and which present ones an import would drop. Both
 * decisions reduce a template to its type and trimmed text and look that key up in a set, so rows
 * differing only in outer blanks count as the same. No state is kept between calls, and the
 * caller's lists stay unchanged.
 */
#include "mainwindow/templateimportrules.h"

#include <QCoreApplication>
#include <QPair>
#include <QSet>
#include <QString>

namespace
{
using Key = QPair<int, QString>;
}

bool TemplateImportRules::isKnownType(int type)
{
    return type >= 0 && type <= 5;
}

TemplateImportRules::Result TemplateImportRules::select(const QList<QSharedPointer<RockDescTempInfo>> &present,
                                                        const QList<QSharedPointer<RockDescTempInfo>> &imported)
{
    Result result;
    QSet<Key> seen;
    for (const QSharedPointer<RockDescTempInfo> &t : present)
        if (t)
            seen.insert(Key(t->desc_type, t->desc_info.trimmed()));
    for (const QSharedPointer<RockDescTempInfo> &t : imported) {
        if (!t)
            continue;
        // The order of the checks decides the counter: a blank row of type 9 raises unknownType,
        // not emptyText.
        if (!isKnownType(t->desc_type)) {
            ++result.unknownType;
            continue;
        }
        const QString text = t->desc_info.trimmed();
        if (text.isEmpty()) {
            ++result.emptyText;
            continue;
        }
        const Key key(t->desc_type, text);
        if (seen.contains(key)) {
            ++result.duplicates;
            continue;
        }
        seen.insert(key);
        // Storing the trimmed text in a new object leaves the imported row as it was read.
        QSharedPointer<RockDescTempInfo> copy(new RockDescTempInfo);
        copy->desc_type = t->desc_type;
        copy->desc_info = text;
        result.accepted.append(copy);
    }
    return result;
}

QStringList TemplateImportRules::removedBy(const QList<QSharedPointer<RockDescTempInfo>> &present,
                                           const QList<QSharedPointer<RockDescTempInfo>> &defaults,
                                           const QList<QSharedPointer<RockDescTempInfo>> &accepted)
{
    // Starts as the templates that survive, then also takes each one reported, so a single lookup
    // covers both reasons to skip.
    QSet<Key> kept;
    for (const auto *list : {&defaults, &accepted})
        for (const QSharedPointer<RockDescTempInfo> &t : *list)
            if (t)
                kept.insert(Key(t->desc_type, t->desc_info.trimmed()));
    QStringList removed;
    for (const QSharedPointer<RockDescTempInfo> &t : present) {
        if (!t)
            continue;
        const Key key(t->desc_type, t->desc_info.trimmed());
        if (kept.contains(key))
            continue;
        kept.insert(key); // named once
        removed << QCoreApplication::translate("TemplateImportRules", "%1（类型 %2）").arg(key.second).arg(key.first);
    }
    return removed;
}
