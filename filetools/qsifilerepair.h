#pragma once

#include <QString>
#include <QtGlobal>

#include "datafiles/lynxheader.h"
#include "datafiles/surveyrowrule.h"

#include <QStringList>

// The repair dialog's plain work on image data files: the detailed check (codes 0 to 18), the repair
// of a repairable code into a new file (with the surveys written beside it), the mirror and the header change. The
// files are read in blocks of rows and every output is written whole before it takes its name, so a failure leaves
// no partial copy.
class QsiFileRepair
{
public:
    struct Check {
        int code = 0;
        qint64 rowCount = 0;        // whole rows (set once the width is accepted)
        qint64 redundantBytes = 0;  // data bytes past the last whole row
        SurveyRowRule::Result rule; // the rows sorted (codes 11, 12, 14 to 17 name their rows from it)
        bool restart = false;       // code 12 for a second run from zero, not for damage at the file's end
    };

    // Runs the steps in their order and returns the first problem; header receives the first 512 bytes.
    // The rows of forward and upward surveys alike are sorted by SurveyRowRule once the data is found to be whole
    // rows: rows it cannot sort are code 16 (not repairable), stretches to be written apart code 17; damaged rows are
    // code 14 where the first of them lie at the head, 15 inside, 12 at the tail; a second stretch the survey stops at
    // is code 12 after a drop beyond the jump bound, else code 11 (after the steps 7 to 10). Code 13, after every other
    // step: the header's data size (+100) or file length (+24) is not the file's. Code 18, before the rows are sorted:
    // the header's pulse step or start depth gives no depth a hole has (what every tool refuses), which the repair
    // cannot mend and the header change can.
    static Check check(const QString &path, LYNXheader *header);
    static bool isRepairable(int code);

    // The corrected copy of source for a repairable code, its header counting the rows written (row count,
    // total pulses, data size and file length). What the check then finds in the copy is mended as well, pass by
    // pass, so that the copy written is one the check calls sound. False (no output, an earlier output of that
    // name untouched) when the source cannot be read, the output names the source, any write fails, or no sound
    // copy with rows can be made.
    // The repair of the row codes (11, 12, 14, 15) leaves out exactly the rows the rule does not take, every other
    // row at its depth; stretches the rows cannot tell from the survey (code 17) are written beside it (besidePath),
    // each with the rows of its own (an upward count's sign mended; rows beyond any hole re-based to go on from the
    // survey), one file at a time; leftOut receives a line for each place left out and each survey written beside.
    // The copy and every survey beside take their names together or not at all: where a later name cannot be
    // written, every earlier file of the user's is as it was. A file already at a name written beside is replaced
    // only where mayReplace names it (the user was asked), and none that is no plain file; otherwise nothing is
    // written.
    static bool repair(const QString &source, const QString &destination, int code, QString *why = nullptr,
                       QStringList *leftOut = nullptr, const QStringList &mayReplace = QStringList());
    // The name of the index-th stretch written beside the repaired survey: "<destination without .qsi>_2.qsi", ….
    static QString besidePath(const QString &destination, int index);
    // The repair dialog's words for a check's code, and for what the check found (a second run from zero is no
    // damage at the file's end).
    static QString problemText(int code);
    static QString problemText(const Check &check);

    // The header change: writes header over the first 512 bytes of the survey at path, in place, only while the file
    // still holds the header the user was shown (shown) and shownSize bytes; false, with why for the user, where it
    // does not (naming each change) or where the header on disk is not the one wanted after the write (the earlier
    // one is then written back and read back, and why says whether it is).
    static bool rewriteHeader(const QString &path, const LYNXheader &shown, qint64 shownSize, const LYNXheader &header,
                              QString *why);
    // Each field in which two headers differ, before and after: "总脉冲数：5998 → 1998".
    static QStringList headerChanges(const LYNXheader &before, const LYNXheader &after);

    // Rows last to first, pixels reversed, counts counted from the other end with invert, start depth moved
    // to the far end of the travel, direction the opposite of the source's (1 for backward, 2 for forward);
    // every row keeps its depth within half a pulse (MiscUtils::writeMirroredQsi).
    static bool mirror(const QString &source, const QString &destination, bool invert, QString *why = nullptr);
};
