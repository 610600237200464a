#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "datafiles/fileheader.h"

// The rules of the project information dialog, kept apart from its widgets: the texts its form shows for a
// record, and the write-back of the edited texts with its change mask.
class ProjectInfoEdit
{
public:
    enum ChangeBit {
        EndDepthChanged = 1, // pulse step rewritten
        DiameterChanged = 2,
        HoleAzimuthChanged = 4,
        HoleInclinationChanged = 8,
        HoleNumberChanged = 16,
        StartAzimuthChanged = 32,
        StartDepthChanged = 64,
        DeclinationChanged = 128,
    };

    struct Texts {
        QString holeName, diameter, pulseStep, startDepth, stopDepth, moveDirect, installMode;
        QString centreX, centreY, outerRing, innerRing, brightness;
        QString holeAzimuth, holeInclination, startAzimuth, declination;
        bool startAzimuthEnabled = false;
    };

    // The form is filled only for a zero-filled record or a companion record (file kind 0 or 5).
    static bool canFill(const FileHeader &header) { return header.nFileType == 0 || header.nFileType == 5; }
    static Texts formTexts(const FileHeader &header);

    // Writes back the fields whose text the user changed and returns the change mask (0: nothing written).
    // A field whose text is still the one the form showed is left alone, so an acceptance without edits
    // rewrites nothing (angles shown with two decimals are not rounded into the record). An end depth not
    // beyond the start depth, or one that cannot be reached by rescaling the pulse step, discards the whole
    // edit.
    static int apply(FileHeader &header, const Texts &shown, const Texts &entered);
    // The first changed field whose text is no number of its kind (whole centimetres and millimetres, finite
    // angles), in words naming it; empty when every changed field reads. apply() would store such a text as 0.
    static QString unreadableField(const Texts &shown, const Texts &entered);

    // "0" for exactly 0, otherwise fixed notation with 2 decimals.
    static QString angleText(double value);
    // The GB18030 encoding of a hole number, characters dropped from its end until it fits 39 bytes.
    static QByteArray holeNumberBytes(const QString &text);

    // Moves every diameter segment by the change of the start depth: the segments describe the wall on the
    // image, which moves with the start depth.
    static void shiftSegments(FileHeader &header, int fromCm, int toCm);
    // The texts the program writes into the report parameters' diameter, start depth and end depth rows:
    // the diameter in mm (the range "min~max" when the segments differ), depths in m with 2 decimals.
    static QStringList reportRowTexts(const FileHeader &header);
    // Rewrites those three rows where they still hold the program's text for before; a text the user typed
    // stays. Returns whether a row changed.
    static bool refreshReportRows(FileHeader &header, const FileHeader &before);
};
