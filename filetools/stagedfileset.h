#pragma once

#include <QString>
#include <QVector>

// Files of one folder that take their names together or not at all, however many: each is written to a file of
// its own in a hidden folder beside them (one at a time, so that no limit on open files is met), and putInPlace()
// gives every one its name in turn, undoing the names already given when a later one cannot take its name, so that
// every file of the user's at those names is as it was. A run killed while it writes leaves the hidden folder, which
// the next start of the program empties (StagedFolder::removeKilledStagings); one killed while the names are given
// leaves each file whole, the earlier ones new and the later ones as they were.
class StagedFileSet
{
public:
    // Files that will be named in folder.
    explicit StagedFileSet(const QString &folder);
    ~StagedFileSet();
    StagedFileSet(const StagedFileSet &) = delete;
    StagedFileSet &operator=(const StagedFileSet &) = delete;

    // Makes the hidden folder; false with the system's reason.
    bool open(QString *why = nullptr);
    // A file in the hidden folder to write, named target once put in place; empty before open().
    QString stage(const QString &target);
    // A work file in the hidden folder, never put in place (removed with the folder).
    QString scratch(const QString &name) const;
    // Gives every staged file its target's name, each with the mode of the file it replaces (a plain create's where
    // there was none). False, with a sentence for the user naming the file, when one cannot: every name given before
    // is then taken back, and every file of the user's is as it was.
    bool putInPlace(QString *why = nullptr);
    // The staged files' targets, in the order they were staged.
    QVector<QString> targets() const;

private:
    struct Entry {
        QString staged;
        QString target;
    };
    QString m_folder;
    QString m_staging;
    QVector<Entry> m_entries;
};
