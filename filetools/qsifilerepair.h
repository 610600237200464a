#pragma once

#include <QString>
#include <QtGlobal>

#include "datafiles/lynxheader.h"
#include "datafiles/surveyrowrule.h"

#include <QStringList>

// The repair dialog's plain work on image data files: the detailed check (codes 0 to 14), the repair
// of a repairable code into a new file, and the mirror. The files are read in blocks of rows and every
// output is written through the safe writer, so a failure leaves no partial copy.
class QsiFileRepair
{
public:
    struct Check {
        int code = 0;
        qint64 rowCount = 0;        // whole rows (set once the width is accepted)
        qint64 redundantBytes = 0;  // data bytes past the last whole row
        SurveyRowRule::Result rule; // the rows sorted (codes 11, 12, 14 to 17 name their rows from it)
    };

    // Runs the steps in their order and returns the first problem; header receives the first 512 bytes.
    // The rows of forward and upward surveys alike are sorted by SurveyRowRule once the data is found to be whole
    // rows: rows it cannot sort are code 16 (not repairable), stretches to be written apart code 17; damaged rows are
    // code 14 where the first of them lie at the head, 15 inside, 12 at the tail; a second stretch the survey stops at
    // is code 12 after a drop beyond the jump bound, else code 11 (after the steps 7 to 10). Code 13, after every other
    // step: the header's data size (+100) or file length (+24) is not the file's.
    static Check check(const QString &path, LYNXheader *header);
    static bool isRepairable(int code);

    // The corrected copy of source for a repairable code, its header counting the rows written (row count,
    // total pulses, data size and file length). What the check then finds in the copy is mended as well, pass by
    // pass, so that the copy written is one the check calls sound. False (no output, an earlier output of that
    // name untouched) when the source cannot be read, the output names the source, any write fails, or no sound
    // copy with rows can be made.
    // The repair of the row codes (11, 12, 14, 15) leaves out exactly the rows the rule does not take, every other
    // row at its depth; stretches the rows cannot tell from the survey (code 17) are written beside it (besidePath),
    // each with the rows of its own; leftOut receives a line for each place left out and each survey written beside.
    // A file already at a name written beside is replaced only where mayReplace names it (the user was asked);
    // otherwise nothing is written.
    static bool repair(const QString &source, const QString &destination, int code, QString *why = nullptr,
                       QStringList *leftOut = nullptr, const QStringList &mayReplace = QStringList());
    // The name of the index-th stretch written beside the repaired survey: "<destination without .qsi>_2.qsi", ….
    static QString besidePath(const QString &destination, int index);
    // The repair dialog's words for a check's code.
    static QString problemText(int code);

    // Rows last to first, pixels reversed, counts counted from the other end with invert, start depth moved
    // to the far end of the travel, direction the opposite of the source's (1 for backward, 2 for forward);
    // every row keeps its depth within half a pulse (MiscUtils::writeMirroredQsi).
    static bool mirror(const QString &source, const QString &destination, bool invert, QString *why = nullptr);
};
