#pragma once

#include <QString>

class InstalledProgramSource;

// Finds the sibling trajectory program among the installed programs. The rules are the same on
// every system; only the source of (display name, install location) pairs differs.
class TrackProgramLookup
{
public:
    struct Result {
        bool found = false;
        QString path;
    };

    static QString programDisplayName(); // part of the display name that identifies the program
    static QString programFileName();    // the executable inside the install location

    // Every entry is examined in order, so the last match wins.
    static Result find(const InstalledProgramSource &source);
    // The source for the system the program runs on (registry on Windows, desktop entries elsewhere).
    static Result findInstalled();
};
