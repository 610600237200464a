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

    // A typed diameter (mm) is accepted only when it is a number above 0.
    static bool parseDiameterMm(const QString &text, double *mm);
    // A start depth typed in metres: the whole text a finite number ("28.7m" or "28,7" is none); false otherwise.
    static bool parseStartDepth(const QString &text, double *depth);

    // Writes the rows (in table order) back: a later row with the same depth replaces an earlier one, and the
    // segments are stored in ascending depth order with every other entry emptied. Nothing is written, and
    // false returned, when the rows hold exactly the stored (depth, diameter) pairs.
    static bool writeSegments(FileHeader &header, const QVector<Segment> &rows);

    // Table texts of a segment: depth in m with 3 decimals, diameter in mm without decimals.
    static QString depthText(float depth);
    static QString diameterText(float diameterM) { return QString::number(double(diameterM) * 1000.0, 'f', 0); }
};
