#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "datafiles/depthrecordindex.h"

// The video page's file and number rules, kept out of the widget.
class VideoPageRules
{
    Q_DECLARE_TR_FUNCTIONS(VideoPageRules)
public:
    // "hh:mm:ss" of whole seconds.
    static QString timeText(qint64 seconds);
    // The depth file beside a recording: folder/base.qsv, base = the name before its first dot, as found in any
    // letter case of the name (else that name itself).
    static QString depthFilePath(const QString &videoPath);
    // The first image data file name beside a recording that does not exist yet: folder/base.qsi, then
    // folder/base-001.qsi, base-002.qsi, … so stitching never overwrites an earlier result.
    static QString freeImageFilePath(const QString &videoPath);
    // Video and depth file match when the video's last minus first frame index is below the record count: all
    // there is to go by where the recording's pictures cannot be read.
    static bool framesMatch(qint64 recordCount, qint64 firstIndex, qint64 lastIndex);
    // Why stitching cannot pair the recording's pictures (their places, from the first picture) with the depth
    // records, each picture with the record of its own frame index, for the user; empty when it can. Refused only
    // where pictures lack records: none has one, or the records end before the recording does (its last pictures
    // lie farther past the last record than the records lie apart, a record a picture being one apart). Pictures
    // before the first record or between records are left out by the stitching and said at its end.
    static QString depthRecordsRefusal(const DepthRecordIndex &index, const QVector<PlaceRun> &pictures);
    // The slider second under x in a slider of the given width (x × (max − min) / width, truncated).
    static int sliderSeconds(int x, int minimum, int maximum, int width);
};
