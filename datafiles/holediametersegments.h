#pragma once

#include <QString>
#include <QVector>

#include "datafiles/fileheader.h"

// The ten variable-diameter segments of a record (start depth and diameter, both in metres) and the rules of
// the hole-diameter dialog, kept apart from its widgets.
class HoleDiameterSegments
{
public:
    static constexpr int kMaxSegments = 10;
    static constexpr float kEmpty = -100.0f;

    struct Segment {
        float depth = 0.0f;    // m
        float diameter = 0.0f; // m
        bool operator==(const Segment &o) const { return depth == o.depth && diameter == o.diameter; }
    };

    // Entries holding a segment (depth above -100, diameter above 0), in array order.
    static QVector<Segment> validSegments(const FileHeader &header);
    static bool isValid(float depth, float diameter) { return depth > kEmpty && diameter > 0.0f; }

    // The diameter (whole mm, halves up) at a depth (m): that of the segment with the greatest start depth not
    // below it (of equal start depths the later entry), else the record's nominal diameter.
    static int diameterMmAt(const FileHeader &header, double depth);

    // What a segment can hold as the table shows and stores it. A start depth, to the millimetre, lies above the
    // -100 m that marks an empty entry and no deeper than any hole; a diameter, in whole millimetres, is at least 1
    // (0 marks no segment) and no more than the record's own hole-diameter field (16 bits) holds.
    static constexpr double kMinStartDepth = -99.999;
    static constexpr double kMaxStartDepth = 15000.0;
    static constexpr int kMaxDiameterMm = 32767;

    // A typed diameter in mm: a number that comes to whole millimetres within 1 .. kMaxDiameterMm, given back as
    // those whole millimetres; false otherwise.
    static bool parseDiameterMm(const QString &text, double *mm);
    // A start depth typed in metres: the whole text a finite number ("28.7m" or "28,7" is none) that comes, to the
    // millimetre, within kMinStartDepth .. kMaxStartDepth, given back to the millimetre; false otherwise.
    static bool parseStartDepth(const QString &text, double *depth);
    // The refusals of a typed value, naming what may be typed.
    static QString startDepthRefusal();
    static QString diameterRefusal();

    // Writes the rows (in table order) back: a later row with the same depth replaces an earlier one, and the
    // segments are stored in ascending depth order with every other entry emptied. Nothing is written, and
    // false returned, when the rows hold exactly the stored (depth, diameter) pairs.
    static bool writeSegments(FileHeader &header, const QVector<Segment> &rows);

    // Table texts of a segment: depth in m with 3 decimals, diameter in mm without decimals.
    static QString depthText(float depth);
    static QString diameterText(float diameterM) { return QString::number(double(diameterM) * 1000.0, 'f', 0); }
};
