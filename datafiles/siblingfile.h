#pragma once

#include <QString>
#include <QStringList>

// The files that lie beside a survey (its gamma log, depth files, recording and companion file), found as
// Windows finds them: a name matches in any letter case. The probe's field software writes "ZK-07.QSI" with
// "ZK-07.GRD" and "ZK-07-1.QSV", other tools lower-case endings; a copy to this system keeps whatever case
// the names had, and its file system tells them apart.
class SiblingFile
{
public:
    // The name beside a data file: its folder + "/" + its base name (up to the first dot) + ending, as
    // written here (nothing is looked up).
    static QString besideName(const QString &dataFilePath, const QString &ending);

    // What lies in path's folder under path's own name in any letter case.
    struct Lookup {
        // The regular files (links to them too): path's own name first when it is there, the others in name order.
        QStringList files;
        // The other entries of that name (a folder, a named pipe, a link to nothing), never to be opened for
        // reading: each "path：reason" for the user.
        QStringList notFiles;
        // False: the folder may be entered but not listed (a shared folder of mode 711 or 311, its files given by
        // name), so only the letter cases of caseVariants were looked for.
        bool listed = true;
    };
    static Lookup lookUp(const QString &path);
    // lookUp(path).files.
    static QStringList namesakes(const QString &path);
    // The letter cases a file name is looked for in where its folder cannot be listed, the name as given first:
    // as the field software and Windows copies write it (all capitals, "ZK.GRD", "ZK-1.QSV"), its suffix in
    // capitals, in small letters or with a capital first letter (the case of a survey's own suffix), and all small
    // letters. Each once.
    static QStringList caseVariants(const QString &fileName);
    // For the user, after "folder："：that the folder's names could not be listed, so that names (file names, looked
    // for as caseVariants gives them) were not found there and other letter cases of them cannot be.
    static QString notListedText(const QStringList &names);
    // Of namesakes(path), the one Windows would open under path: path itself when it is there, else the only
    // namesake. Empty when there is none, or several differing only by case and none is path itself (which
    // one Windows would take cannot be told here).
    static QString pick(const QString &path, const QStringList &namesakes);
    // Of namesakes, those that are not picked, each "path：reason" for the user: several differing only by case
    // with none of them path itself (picked empty), or a name in another case beside the one picked.
    static QStringList unreadNamesakes(const QStringList &namesakes, const QString &picked);
    // pick(path, namesakes(path)).
    static QString find(const QString &path);
    // find(path), or path itself when nothing is found: the name to read, or to create a new file under.
    static QString resolve(const QString &path);
    // resolve(besideName(dataFilePath, ending)).
    static QString beside(const QString &dataFilePath, const QString &ending);
};
