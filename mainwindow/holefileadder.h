#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "datafiles/fileheader.h"
#include "datafiles/holefilereader.h"
#include "datafiles/lynxheader.h"

class DataBaseOperation;
class QObject;

// The add-data-files command without its dialogs: for each chosen image data file it asks (through
// the caller's prompts) whether to rebase and mirror, refuses duplicates and malformed files, and
// stores the file's index row, rock and pixel tables and, when the side files agree, the gamma,
// gamma-mark and depth-record tables. A file is stored in one transaction, on a connection to the
// project of its own: it lands whole or, whatever stops it (a full disk, a kill), not at all.
class HoleFileAdder
{
public:
    struct Prompts {
        // "Rebase the file whose first row lies at this depth (m)?" Unset: no.
        std::function<bool(double depth, const QString &path)> askRebase;
        // "Mirror this backward recording?" No skips the file. Unset: no.
        std::function<bool(const QString &path)> askMirror;
        // A refusal to show the user (title "警告").
        std::function<void(const QString &text)> warn;
        // What the add is doing now, for a progress display; always called on the thread that called addFiles.
        // Unset: nothing shown.
        std::function<void(const QString &text)> step;
        // Runs the long parts of adding a file (its rebased or mirrored copy; reading it and its side files and
        // writing them into the project: seconds for a long hole) so that the window stays alive meanwhile,
        // returning when it is done. The work must run from start to end on one thread (it opens and closes a
        // connection there); the caller's thread must go on handling its events meanwhile for step to be shown.
        // Unset: run in place.
        std::function<void(const std::function<void()> &work)> runLong;
        // The store waits for another program's hold on the project (true: the add may then be cancelled), or has
        // stopped waiting (false); called as step is. Unset: nothing shown.
        std::function<void(bool waiting)> waiting;
    };

    enum Check { Accepted, AlreadyInProject, NameClash, Missing, BadFormat, Damaged };

    explicit HoleFileAdder(DataBaseOperation *db);
    ~HoleFileAdder();

    // Adds the files in order and returns how many were stored. The project's paths and table names
    // are taken once at the start and grow with every file stored, so two files of one run cannot
    // share tables; each file is checked against the index once more inside its own transaction, so that a
    // file another program stored meanwhile under the same names is refused as well. The database's current
    // file and models are left as they were, but for the hole-file index model, which is read again when a
    // file was stored.
    int addFiles(const QStringList &paths, const Prompts &prompts);
    // Ends the running addFiles early: the file being stored is given up (nothing of it stays, files stored before
    // it stay) and no later file is tried. Called on the thread of addFiles while it runs (from a prompt or an event
    // handled meanwhile).
    void cancel() { m_cancel = true; }

    // Takes the project's file paths and their table base names.
    void takeExistingNames();
    // Whether path may be added: not already listed, no table-name clash (ASCII case ignored, as SQLite
    // does), present and passing the header check.
    Check checkFile(const QString &path) const;
    // AlreadyInProject or NameClash when path is listed or would share the tables of a listed path; else Accepted.
    static Check listedClash(const QStringList &listed, const QString &path);
    // The user's warning for a refusal; empty for Accepted and Missing. A file refused as malformed because it
    // ends inside a row says so on a line of its own (cutShortText).
    static QString refusalText(Check check, const QString &path);
    // Why an image data file cut short by a copy is malformed, naming the row it ends inside; empty for any
    // other file.
    static QString cutShortText(const QString &path);
    // Stores one checked file (index row, rock and pixel tables, side files unless sideFiles is false) and lists its
    // names.
    bool importFile(const QString &path, int index, bool sideFiles = true);
    // The side files of the backward survey at source (its gamma log and depth files, as the add reads them beside
    // it) mirrored beside its mirrored copy at mirrored, under the copy's name, so that the copy goes in with its gamma
    // log and depth records at the depths of its rows. True when the gamma log and the first depth file lie beside the
    // copy, made by this add or the same as it would make; false when the copy is to go in without side files (none
    // beside the survey, a pair the add would not read, one not carried). notCarried gets what was not carried, each
    // "path：reason", for the user.
    static bool carrySideFiles(const QString &source, const QString &mirrored, QStringList *notCarried);
    // The survey at path rebased (MiscUtils::zeroQsiFileDepth) with its side files, as the add reads them beside it:
    // each rebased with its rows (MiscUtils::rebaseQsiSideFile) under its own name, its original kept beside the
    // survey's original under "_原始文件" names, so that the survey goes in with its gamma log and depth records at the
    // depths of its rows. Returns path, or empty when the survey was not rebased (every file then as it was). carried
    // false: the survey is to go in without side files (none, a pair the add would not read, a set not rebased whole,
    // which then stays as it was); notCarried gets what was not read, each "path：reason", for the user.
    static QString rebaseWithSideFiles(const QString &path, bool *carried, QStringList *notCarried);
    // The files of the last addFiles that were accepted but could not be stored, each "path：reason", for
    // the user (refusals go through Prompts::warn).
    const QStringList &failures() const { return m_failures; }
    // The files of the last addFiles left out because it was cancelled: the one given up and those not tried.
    const QStringList &cancelled() const { return m_cancelled; }
    // The gamma logs and depth files of the survey's name beside the files the last addFiles stored that were not
    // read, each "path：reason", for the user: the survey went in without them.
    const QStringList &sideFilesLeftOut() const { return m_sideFilesLeftOut; }
    // Of the gamma log and first depth file beside the survey at path, those lying there that the add does not read,
    // each "path：reason": a name also present in another letter case, or in several with none of the exact name
    // (which one Windows would open cannot be told), a file that cannot be opened for reading, a gamma log without a
    // depth file to read (and the other way round), and a pair whose headers disagree. A depth file alone is a
    // recording without a gamma log, and not said.
    // Entries of those names that are no file to read (a folder, a named pipe, a link to nothing) are said as well,
    // and, in a folder that cannot be listed, the side files not found in the letter cases looked for.
    static QStringList unreadSideFiles(const QString &path, const HoleFileReader::SideFiles &sides);
    // The gamma logs beside the files the last addFiles stored of which some records were not stored, each
    // "path：what and why" (above the surface, damaged, values that are no number, a depth logged twice). A log of
    // which nothing was stored is in sideFilesLeftOut.
    const QStringList &grdRecordsLeftOut() const { return m_grdRecordsLeftOut; }
    // What of a gamma log the add leaves out, one line a reason: of logged records, notNumbers (their numbers in the
    // file) held a value that is no number, outside were far beyond the image, jumps cut off by a jump no logging run
    // makes, and order tells what depth order dropped.
    static QStringList grdLeftOutReasons(int logged, const QVector<int> &notNumbers, int outside, int jumps,
                                         const HoleFileReader::GrdOrder &order);
    // The depth (m) of a file's first image row, from its header and the first row's encoder distance.
    static double surveyStartDepth(const QString &path, double encoderDepth);
    // What makes a survey that passed the header check unfit to be stored or opened, as the detailed check of the
    // repair tool finds it: rows whose counts break from the rows before them (a card's broken count, a second
    // stitching run), a backward survey's negative counts, a width changed over rows of another width, or a header
    // whose depths no hole has. Empty when the survey is sound (a header whose row count or total disagrees with
    // sound rows alone is taken, as before). Reads every row.
    static QString surveyDamage(const QString &path);
    // The user's refusal of a damaged survey at the add, naming the damage and the repair tool where it can mend it.
    static QString damageRefusalText(const QString &path, const QString &damage);
    // The damage, sending the user to the repair tool where it can mend it: "<damage>，请先用“文件修复”修复！".
    static QString damageAdvice(const QString &path, const QString &damage);
    // Of a survey whose rows all carry one count (a single row, or an encoder that never counted), its length and why
    // it cannot be shown: "只有 1 行图像数据（10.00 m 处），深度长度为 0 m，无法显示". Empty for any other survey.
    static QString zeroLengthText(const QString &path);

private:
    // The survey's header (zero past what could be read), opened without waiting on what is no regular file.
    static bool readSurveyHeader(const QString &path, LYNXheader *header);
    // A side file beside a survey as the add reads it, and the ending of its name.
    struct SideFile {
        QString path;
        QString ending; // ".grd", "-1.qsv", "-2.qsv" ...
        bool depthFile;
    };
    // The gamma log, the first depth file and the further ones beside source (whose pair agrees), as the add reads
    // them. The series ends at the first number with nothing of its name; at one the add cannot pick (several in
    // other letter cases, an entry that is no file) it ends too, and unlisted gets what is there, each
    // "path：reason".
    static QList<SideFile> sideFileSeries(const QString &source, const HoleFileReader::SideFiles &sides,
                                          QStringList *unlisted);
    // How storing a file ended.
    struct StoreResult {
        bool stored = false;
        // Not Accepted: the index, read inside the transaction, names the file or its tables.
        Check refusal = Accepted;
        // Another program's lock on the project outlasted the wait.
        bool busy = false;
        // The database's reason, if any.
        QString why;
        // Side files not read, each "path：reason".
        QStringList sideFilesLeftOut;
        // Not empty: the survey's rows turned out damaged as they were read (surveyDamage), and it was not stored.
        QString damage;
        // Gamma logs stored without some of their records (grdRecordsLeftOut).
        QStringList grdRecordsLeftOut;
    };
    // The reading and writing of one file on the calling thread, through a connection of its own to the
    // project: one transaction from its first table to its index row. Unless stored, nothing of it is in the
    // project.
    StoreResult storeFile(const QString &path, const FileHeader &header, bool sideFiles);
    bool importSideFiles(DataBaseOperation &db, const QString &path, const HoleFileReader::SideFiles &sides,
                         const LYNXheader &header, QStringList &sideFilesLeftOut, QStringList &grdRecordsLeftOut);
    // Of unreadSideFiles: the gamma log and first depth file found that are not read because the other one of the
    // pair cannot be read or they disagree.
    static QStringList unreadPair(const QString &path, const HoleFileReader::SideFiles &sides);
    // Drops the current file's data tables (leftovers of an add by an earlier version that never finished); only
    // called once the index, read in the same transaction, names no file of these tables.
    static bool dropFileTables(DataBaseOperation &db);
    // Prompts::step and Prompts::waiting from whichever thread stores the file.
    void showStep(const QString &text);
    void showWaiting(bool waiting);
    // Runs show on the caller's thread: at once there, else when that thread next handles its events.
    void onCallerThread(const std::function<void()> &show);
    // Prompts::runLong, or the work in place when it is unset: the copies and the storing of a file.
    void runLong(const std::function<void()> &work);

    DataBaseOperation *m_db = nullptr;
    QString m_projectPath;
    QStringList m_paths;
    QStringList m_failures;
    QStringList m_cancelled;
    QStringList m_sideFilesLeftOut;
    QStringList m_grdRecordsLeftOut;
    // Set from the caller's thread, read by the store's.
    std::atomic<bool> m_cancel{false};
    Prompts m_prompts;
    // Lives on the thread of the caller, which shows the steps a worker reports; gone with the adder, and
    // with it any step still on its way.
    std::unique_ptr<QObject> m_stepContext;
};
