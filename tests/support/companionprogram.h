#pragma once

#include <QString>

#include "trajectory/companionfile.h"

// Another program with the survey open (a second geologist on the same project): its record and what it knows of
// the companion. Opened as the main window opens a file: the companion read, the view lengths set, the trajectory
// header filled from it, the baseline settled.
struct CompanionProgram {
    FileHeader record = {};
    CompanionFile::Baseline baseline;

    bool open(const QString &qsi)
    {
        qsiPath = qsi;
        record = {};
        if (!CompanionFile::loadOrCreate(qsi, &record, &baseline).ok)
            return false;
        record.lynxHeader.section_length = 1.0f;
        record.lynxHeader.section_step = 0.05f;
        CompanionFile::initTrackFileHeader(&record);
        CompanionFile::fillTrackFileInfo(&record);
        CompanionFile::settleBaseline(record, baseline);
        return true;
    }
    // As the trajectory dialog keeps what was entered.
    void storeTrack() { CompanionFile::storeTrackInBlock(&record); }
    // As the trajectory dialog keeps the collar it was given.
    bool saveCollar(double east, double north, double elevation)
    {
        record.trackHeader.dCollarEast = east;
        record.trackHeader.dCollarNorth = north;
        record.trackHeader.dCollarElevation = elevation;
        storeTrack();
        return CompanionFile::save(qsiPath, record, baseline, CompanionFile::TrackFields).ok;
    }
    // As the save command keeps a mouth elevation typed in the rock-description set-up.
    bool saveMouthElevation(double metres)
    {
        record.headerExt.dMouthElevation = metres;
        return CompanionFile::save(qsiPath, record, baseline).ok;
    }
    QString qsiPath; // the survey's data file, as opened
};
