#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QVector2D>

#include "datafiles/rockdescinfo.h"

// The rules of the dip check and repair command that need no window: where the project database is
// backed up, how a dip is written, and how a corrected dip replaces the old one in a description.
class DipRepairRules
{
public:
    // What the check may write into one attitude mark. A mark drawn in a hole that climbs and stored before such
    // holes were taken the way they run holds a dip direction of the old computation as well: a new dip beside it
    // would be an attitude of no plane, so the whole attitude is rewritten, or nothing.
    enum Rewrite {
        RewriteDip,      // only the dip number (a hole going down or level: its dip direction stands)
        RewriteAttitude, // dip direction and dip together, in the notation the text is written in
        RewriteNothing,  // not offered: the whole attitude cannot be recomputed or written back
    };

    enum BackupResult {
        BackupCopied, // a fresh copy was written
        BackupKept,   // a backup of an earlier repair is already there and stays as it is
        BackupFailed, // no backup exists: nothing may be rewritten
    };

    // The backup beside the project database: its file name with "-" and the data file's base name
    // inserted after the database's base name ("D:/data/survey.db" and "K12.qsi" give
    // "D:/data/survey-K12.db"). Only the file name changes, never a folder of the path.
    static QString backupPath(const QString &databasePath, const QString &dataFilePath);
    // Copies the database to target unless a backup is already there.
    static BackupResult backupDatabase(const QString &databasePath, const QString &target);

    // "%.0f", "%.1f", "%.2f" for 0, 1 and 2 decimals, "%.3f" for any other count.
    static QString formatDip(double dip, int decimals);

    // Replaces the dip of an attitude text (the number just before its last "°") by newDip when that
    // number reads as oldDip; no other number of the text is touched. False when the text holds no
    // such number.
    static bool replaceDipText(QString &text, const QString &oldDip, const QString &newDip);

    // Replaces the attitude of a text (dip direction oldDirection and dip oldDip as one of the notations of
    // AttitudeNotation writes them with decimals decimals, its last occurrence) by newDirection and newDip in the
    // same notation. False, with the text unchanged, when the text holds no such attitude.
    static bool replaceAttitudeText(QString &text, double oldDirection, double oldDip, double newDirection,
                                    double newDip, int decimals);

    // Applies the ticked corrections to copies of the marks. attitudePositions are the list positions of
    // the attitude marks in list order; each ordinal of checkedRows picks one of them and the pair of
    // the same ordinal (current dip, corrected dip). Ordinals without a mark or a pair are skipped.
    // rewrites and directions (dip direction as written, corrected; degrees) say per ordinal what is written: a
    // missing entry rewrites the dip only; RewriteAttitude rewrites dip direction and dip together, and leaves the
    // mark as it is when its text holds no attitude to rewrite; RewriteNothing skips the mark.
    // Returns the number of marks changed.
    static int applyCorrections(QList<QSharedPointer<RockDescInfo>> &copies, const QVector<int> &attitudePositions,
                                const QVector<int> &checkedRows, int decimals, const QVector<QVector2D> &pairs,
                                const QVector<Rewrite> &rewrites = {}, const QVector<QVector2D> &directions = {});
};
