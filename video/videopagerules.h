#pragma once

#include <QString>
#include <QtGlobal>

// The video page's file and number rules, kept out of the widget.
class VideoPageRules
{
public:
    // "hh:mm:ss" of whole seconds.
    static QString timeText(qint64 seconds);
    // The depth file beside a recording: folder/base.qsv, base = the name before its first dot, as found in any
    // letter case of the name (else that name itself).
    static QString depthFilePath(const QString &videoPath);
    // The first image data file name beside a recording that does not exist yet: folder/base.qsi, then
    // folder/base-001.qsi, base-002.qsi, … so stitching never overwrites an earlier result.
    static QString freeImageFilePath(const QString &videoPath);
    // Video and depth file match when the video's last minus first frame index is below the record count.
    static bool framesMatch(qint64 recordCount, qint64 firstIndex, qint64 lastIndex);
    // The slider second under x in a slider of the given width (x × (max − min) / width, truncated).
    static int sliderSeconds(int x, int minimum, int maximum, int width);
};
