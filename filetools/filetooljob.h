#pragma once

#include <QPair>
#include <QStringList>
#include <QVector>

// The parameters of one tool operation, copied from its dialog when the user starts it and carried
// with the posted call, so that a later start never changes an operation that is already running.
struct FileToolJob {
    enum Kind { MergeQsi, MergeMp4, MergeQsv, Split, Convert };

    Kind kind = MergeQsi;
    QStringList sourceFiles;
    QStringList destFiles;
    int mergeType = 0;
    bool overlap = false;
    int splitMode = 0;
    QVector<QPair<float, float>> splitRanges; // metres, in the order entered
    double pointInterval = 0.0;               // metres
    bool hasSplitRanges = false;              // the depth mode hands ranges, the interval mode an interval
};
