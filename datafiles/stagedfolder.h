#pragma once

#include <QRegularExpression>
#include <QString>

#include <functional>

// A set of files in a folder that is replaced as a whole: the new set is written into a hidden folder beside
// it ("." + folder name + ".part-" + six characters) and put in place in one step at the end, so a run that
// is killed or fails leaves the previous set (or none), never a part of each. Files of the folder that are
// not members of the set (the user's own, other sets) stay.
class StagedFolder
{
public:
    // Prefix of the hidden staging folders of folderName.
    static QString stagingPrefix(const QString &folderName);
    // Creates a staging folder for folder, empty on failure (why, when given, gets the system's reason). The
    // folder it becomes has a plain create's mode (MiscUtils::plainFolderMode), and keeps any right the folder it
    // replaces gave beyond that. The staging folder is held (a lock the system drops when the process ends, however
    // it ends) until releaseStaging: while held, no program's removeLeftovers touches it. With a member pattern,
    // the run is also noted under the data root, so that the next start of the program empties what a kill left
    // (removeKilledStagings).
    static QString createStaging(const QString &folder, QString *why = nullptr,
                                 const QRegularExpression &member = QRegularExpression());
    // Lets go of a staging folder made here (whatever became of it) and of its note.
    static void releaseStaging(const QString &staging);
    // At the program's start: empties, as removeLeftovers does, the folders beside which a run of this user's
    // programs noted a staging folder that no running program holds any more; a run still going (in another
    // program) keeps its folder and its note.
    static void removeKilledStagings(const char *caller);
    // Where the notes of the runs under way are kept.
    static QString notesFolder();
    // Whether this user may remove the entries of folder (a folder of another user without the group's right to
    // write is not), as putting a set in its place does; false with a sentence for the user naming the folder.
    static bool canEmpty(const QString &folder, QString *failure = nullptr);
    // Empties what a killed run left beside folder: its members, and the links it made to files still in
    // the folder. Anything else goes back into the folder (or stays, logged with caller). A staging folder some
    // program still holds (a run going on in this program or another), or whose hold cannot be checked, stays.
    static void removeLeftovers(const QString &folder, const QRegularExpression &member, const char *caller);
    // Puts the staged set in place of folder's members, keeping its other entries (linked into the staging
    // folder before the swap, folders moved across); then one exchange (or, where the file system has none,
    // two renames) makes the new set the folder, and the previous set is removed. step is told "linked" and
    // "swapped" as they happen. False, with a sentence for the user in failure naming the folders, when the new
    // set is not in place (the previous one stays: also when folder cannot be emptied, which is checked first), or
    // when the previous set could not be removed afterwards (the new set is in place, the rest of the previous
    // one stays in the hidden folder the sentence names).
    static bool putSetInPlace(const QString &staging, const QString &folder, const QRegularExpression &member,
                              const std::function<void(const char *)> &step, const char *caller,
                              QString *failure = nullptr);
};
