#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedPointer>

#include "datafiles/grrockdescinfo.h"
#include "datafiles/rockdescinfo.h"

// The user's changes to a mark (what differs between its version as read and its edited copy) moved onto the row as
// the project now holds it: the other values stay as they stand there.
RockDescInfo rebasedMark(const RockDescInfo &asRead, const RockDescInfo &edited, const RockDescInfo &standing);
GrRockDescInfo rebasedMark(const GrRockDescInfo &asRead, const GrRockDescInfo &edited, const GrRockDescInfo &standing);

// The marks an edit dialog works on: the list as this program read it and the dialog's copies of it, which the
// dialog edits in place. A save refused because another program changed or removed some of the rows meanwhile hands
// those rows, as the project now holds them, to takeStanding: the user's changes to a changed row move onto it and
// it becomes the row as read, so that the next save stores what the user typed over what the dialog has shown, and
// a row changed once more after that is refused again. A removed row stays in the dialog but is never stored again.
template <typename Mark> class MarkEditCopies
{
public:
    explicit MarkEditCopies(const QList<QSharedPointer<Mark>> &asRead) : m_asRead(asRead)
    {
        for (const QSharedPointer<Mark> &mark : asRead)
            m_copies.append(QSharedPointer<Mark>::create(*mark));
    }

    const QList<QSharedPointer<Mark>> &asRead() const { return m_asRead; }
    // The dialog's list: the same records throughout, so that what the dialog shows is what is stored.
    const QList<QSharedPointer<Mark>> &copies() const { return m_copies; }
    // The copies a save writes: all but the removed rows.
    QList<QSharedPointer<Mark>> toStore() const
    {
        QList<QSharedPointer<Mark>> marks;
        for (const QSharedPointer<Mark> &mark : m_copies) {
            if (!m_removed.contains(mark->id))
                marks.append(mark);
        }
        return marks;
    }

    // standing: the rows a save met changed or gone (null), by id, as the project holds them now.
    void takeStanding(const QHash<int, QSharedPointer<Mark>> &standing)
    {
        for (auto it = standing.cbegin(); it != standing.cend(); ++it) {
            const int at = indexOf(it.key());
            if (at < 0)
                continue;
            if (!it.value()) {
                m_removed.insert(it.key());
                m_standing.insert(it.key(), it.value());
                continue;
            }
            *m_copies.at(at) = rebasedMark(*m_asRead.at(at), *m_copies.at(at), *it.value());
            m_asRead[at] = it.value();
            m_standing.insert(it.key(), it.value());
        }
    }
    // Every row another program changed or removed that a save of this dialog has met, as last seen (null: removed).
    const QHash<int, QSharedPointer<Mark>> &standing() const { return m_standing; }

private:
    int indexOf(int id) const
    {
        for (int i = 0; i < m_copies.size(); ++i) {
            if (m_copies.at(i)->id == id)
                return i;
        }
        return -1;
    }

    QList<QSharedPointer<Mark>> m_asRead;
    QList<QSharedPointer<Mark>> m_copies;
    QSet<int> m_removed;
    QHash<int, QSharedPointer<Mark>> m_standing;
};
