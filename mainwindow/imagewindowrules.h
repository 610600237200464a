#pragma once

#include <QString>
#include <QVector>

struct FileHeader;

// The arithmetic of the loaded row window: zoom levels, window lengths typed by the user, the depth
// step that follows a new length, and where the gamma page's image strip starts. No widgets, no files.
class ImageWindowRules
{
public:
    // Window length and depth step at zoom level 0 (also what opening a file sets).
    static constexpr float kBaseWindowLength = 1.0f;
    static constexpr float kBaseSectionStep = 0.05f;
    // Gamma window length and depth step after opening a file (its step follows the length the same way).
    static constexpr float kBaseGrWindowLength = 2.0f;
    static constexpr float kBaseGrDepthStep = 0.05f;

    struct Window {
        float length; // m
        float step;   // m
    };

    // Level n gives a window of 1 / 2^n m cut into steps of 0.05 / 2^n m.
    static Window zoomWindow(int level);
    // One zoom step towards the bound; at the bound the level stays.
    static int zoomedIn(int level, int maxLevel) { return level < maxLevel ? level + 1 : level; }
    static int zoomedOut(int level, int minLevel) { return level > minLevel ? level - 1 : level; }

    // A typed value counts as unchanged when 1 + new and 1 + old are equal in the fuzzy sense:
    // |a - b| * 10^12 <= min(|a|, |b|).
    static bool isUnchanged(double newValue, double oldValue);

    // The step that goes with a window length: the opening step scaled by length / opening length, so a
    // window always holds the same number of steps whatever lengths were set before (a step taken from the
    // ratio to the previous length shrinks below a millimetre after a long-to-short change and kills the
    // scroll bar).
    static float stepForLength(float length, float baseLength = kBaseWindowLength, float baseStep = kBaseSectionStep);

    // A window length can be used when it is a finite number above 0 and no longer than the depth range
    // it windows. The range is shown to the user with two decimals, so a length up to one hundredth
    // beyond it still counts as the whole range. A range that is not a positive number admits nothing.
    static bool isAcceptableLength(double length, double rangeLength);
    // The message for a refused length: what may be entered and that the old length stays.
    static QString refusalText(double rangeLength, double oldLength);

    // Depth range of an image data file, from its record's header: the start depth (cm) / 100 and that
    // plus total pulses * pulse step (mm) / 1000. The length is their difference.
    static double headerStopDepth(const FileHeader &header);
    static double headerDepthLength(const FileHeader &header);

    // The depth of the row nearest a depth (of equal distances the first), or the depth itself without rows.
    static float nearestRowDepth(const QVector<float> &rowDepths, float depth);

    // Start of the gamma page's image strip centred on depth: depth - length / 2, but never above the
    // file's start depth.
    static float grStripStart(float depth, float fileStartDepth, float windowLength);
};
