#pragma once

#include <QString>

// Writes an attitude mark as text: the 22 notations of dip direction, dip and strike that the geologist
// chooses in the rock-description settings, and the one-line summary stored at the head of an attitude
// mark's description. The index numbers and texts are shared with the dip check and settings dialogs,
// which read the dip back as the last number before "°".
class AttitudeNotation
{
public:
    static constexpr int NotationCount = 22;

    // Decimals from the settings values: angles 0, 1 or 3 as set, else 2; depths 0, 1 or 2 as set, else 3.
    static int angleDecimals(int setting);
    static int depthDecimals(int setting);

    // The attitude in notation `notation` (0..21; any other index gives an empty text). `displayMode` 0
    // writes the dip direction as a full angle, 1 as an acute angle from north or south; any other value
    // writes it unchanged without quadrant letters. `angleSetting` is the raw angle decimals setting.
    static QString attitudeText(double dipDirection, double dip, int notation, int displayMode, int angleSetting);
    // The same with the angle decimals of the settings file.
    static QString attitudeText(double dipDirection, double dip, int notation, int displayMode);

    // "DR: top -- bottom m, H: height cm, attitude; " (the separator is a blank above notation 6). With
    // `asElevation` the two depths are written as elevations below `mouthElevation`; the height always
    // comes from the true depths. `depthSetting` and `angleSetting` are the raw decimals settings.
    static QString summary(double topDepth, double bottomDepth, double dipDirection, double dip, int notation,
                           int displayMode, bool asElevation, double mouthElevation, int depthSetting,
                           int angleSetting);
    // The same with the decimals of the settings file.
    static QString summary(double topDepth, double bottomDepth, double dipDirection, double dip, int notation,
                           int displayMode, bool asElevation, double mouthElevation);
    // The same with the elevations of the two points given, as an inclined hole has them (the mouth elevation
    // minus each point's vertical depth), and the decimals of the settings file.
    static QString summaryWithElevations(double topDepth, double bottomDepth, double topElevation,
                                         double bottomElevation, double dipDirection, double dip, int notation,
                                         int displayMode, bool asElevation);

private:
    static QString summaryText(double topDepth, double bottomDepth, double topElevation, double bottomElevation,
                               double dipDirection, double dip, int notation, int displayMode, bool asElevation,
                               int depthSetting, int angleSetting);
};
