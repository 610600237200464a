#pragma once

// Surveys whose rows' counts begin where the recording began instead of at 0, as the add keeps them when the user
// answers "否" to its "深度归零" question: the first row lies well below the header's start depth. Beside them a
// survey whose rows begin at the header's start, which every output already placed right. A table of kinds for the
// tests that take a hole through the view and every output.

#include <QList>
#include <QString>
#include <QtGlobal>

#include "datafiles/lynxheader.h"

struct RecordedDepthSurvey {
    QString kind;
    QString baseName;  // the file's name without ".qsi"
    int headerStartCm; // the header's start depth
    int pulseUnits;    // pulse step, 1/100000 mm
    qint32 firstCount; // the first row's encoder count
    int countStep;     // counts from one row to the next
    int rows;
    double fractureDepth; // top of the stored fracture (m), 5 cm deep
    // A jump of gapCounts counts after row gapAfterRow (none when it is below 0): a survey whose depths jump over a
    // stretch of the hole, as the check lets pass.
    int gapAfterRow = -1;
    qint32 gapCounts = 0;
    // Recorded moving backward (the depths falling as the counts grow): the add's mirrored copy is what the project
    // holds, its rows from the shallowest to the deepest.
    bool backward = false;
    // With its gamma log (".grd", a record every 5 cm over the rows' depths) and its first depth file beside it.
    bool gamma = false;
    // Two parts merged by the merge tool: the row after row seamAfterRow repeats its count, the row that ended the
    // upper part and began the lower one (none when it is below 0).
    int seamAfterRow = -1;
    // Words a row: 6 of them its tail.
    int width = kWidth;

    // The three kinds: rows at 12.35 .. 14.35 m under a header that starts at 0 (1 mm a count and a row); rows at
    // 20 .. 40 m under a header that starts at 5 m (1 mm a count, 1 cm a row); rows at 10 .. 12 m from a header's
    // start of 10 m (1 mm a row), as a survey usually is.
    static QList<RecordedDepthSurvey> kinds();
    // The kinds and three more kept at their true depth: one recorded moving backward (rows at 33 .. 35 m under a
    // header that starts at 50 m, counts from 15,000), mirrored at the add; one with its gamma log, at 12.35 ..
    // 14.35 m; and two parts merged, at 25 .. 27 m under a header at 10 m, rows of 1024 pixels, the seam at 26.5 m.
    static QList<RecordedDepthSurvey> addAndOpenKinds();
    static RecordedDepthSurvey kindNamed(const QString &kind);

    double pulseStepMm() const { return pulseUnits / 100000.0; }
    // The encoder count of row n.
    qint64 count(int n) const
    {
        const int step = seamAfterRow >= 0 && n > seamAfterRow ? n - 1 : n;
        return firstCount + qint64(step) * countStep + (gapAfterRow >= 0 && n > gapAfterRow ? gapCounts : 0);
    }
    double headerStart() const { return headerStartCm / 100.0; }
    // Depth (m) of row n of the survey as the project holds it: the header's start plus the row's count times the
    // pulse step (of a backward survey, row n of its mirrored copy).
    double rowDepth(int n) const;
    // Depth (m) of the first row of the file as written, which the add's "深度归零" question names.
    double recordedFirstDepth() const;
    // The name of the file the project holds: the mirrored copy's for a backward survey.
    QString addedName() const;
    // The gamma log's records (mm) and the file of a gamma-bearing survey beside path.
    bool writeGammaLog(const QString &path) const;
    double firstDepth() const { return rowDepth(0); }
    double lastDepth() const { return rowDepth(rows - 1); }
    // The row nearest a depth.
    int rowAt(double depth) const;
    bool keptAtRecordedDepth() const { return firstCount != 0; }

    // The header of such a file: a stitching engine's, width-word rows (768 pixels unless said), a hole of 96 mm.
    LYNXheader header() const;
    // The file: every row mid grey but for the rows within half a centimetre of each whole metre, which are blue, so
    // that a page shows which depths it holds.
    bool write(const QString &path) const;

    static constexpr int kWidth = 774;
    static constexpr quint16 kGrey = 0x8410; // RGB565
    static constexpr quint16 kBlue = 0x001F;
};
