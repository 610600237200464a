#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "datafiles/lynxheader.h"
#include "datafiles/trackfileheader.h"

// Writes the trajectory file (qsg) of an image data file: the 512-byte trajectory header, then one
// 13-byte record per row chosen by spacing, the last row closing them.
class TrackFileWriter
{
public:
    enum Result {
        Written = 0,
        SourceUnreadable, // no 512-byte header, or rows without room for pixels and the row tail
        WriteFailed,      // the output could not be created or written; nothing of it is left
    };

    // Clears the header and fills it from the image data file's header, all but the hole depth and spacing.
    static void fillTrackFileHeader(TrackFileHeader &header, const LYNXheader &source);
    // The fields of a trajectory header that the image data file knows: hole number, diameter, pulse step,
    // start depth, declination and compass mode. Nothing else changes.
    static void fillFileFields(TrackFileHeader &header, const LYNXheader &source);
    // The hole depth (m) as its text field holds it.
    static void setHoleDepth(TrackFileHeader &header, double metres);

    // Writes qsgPath from imagePath, one record each time the encoder has advanced by spacingCm since
    // the last record, and one of the last row where it lies beyond the last record. The header carries the design and
    // the parameters entered for the file when its companion keeps them. progress (when given) is called with 20 once
    // the header is written. The output replaces an existing file of that name only when it is complete.
    static Result exportTrackFile(const QString &imagePath, const QString &qsgPath, double spacingCm,
                                  const std::function<void(int)> &progress = {});

    // At most maxChars of an ASCII text, then a terminator, in a zero-filled field.
    static void setTextField(char *field, int fieldSize, const QByteArray &text, int maxChars);
};
