#pragma once

#include <QString>

#include "datafiles/fileheader.h"

// The companion file (qsx) kept beside every image data file: a copy of the record's LYNXheader
// (512 bytes) followed by the FileHeaderExt block (10,240 bytes), nothing else. This class holds the
// defaults of a fresh record and the load, create and save steps; it shows no window, so callers turn
// the returned message into a message box.
class CompanionFile
{
public:
    static constexpr qint64 kFileSize = 10752;

    // Outcome of a step: ok, and a text for the user when a message box is due (empty otherwise).
    struct Result {
        bool ok = false;
        QString message;
    };

    // Folder of the data file + "/" + its base name (up to the first dot) + ".qsx".
    static QString companionPath(const QString &dataFilePath);

    // Fills the extension block of record from record's LYNXheader and sets the header's window length
    // (1.0 m) and section step (0.05 m). The block is expected zero-filled.
    static void initFileHeaderExt(FileHeader *record);
    // Writes the trajectory-header defaults into record (done on every open).
    static void initTrackFileHeader(FileHeader *record);
    // Fills the trajectory header of record with what the file knows (hole number, diameter, pulse step, start
    // depth, declination, compass mode) and with the design and the other parameters kept in its extension block,
    // when they are kept (done on every open, after initTrackFileHeader). Kept parameters set the image header's
    // declination as well; true when they were kept, so that the caller turns the stations read by them.
    static bool fillTrackFileInfo(FileHeader *record);

    // Reads the companion of dataFilePath into record's LYNXheader and extension block, or, when there
    // is none, builds both from the data file's header and the defaults and creates the companion.
    // A companion of another size is moved aside to a free "_old" name first and never read; when it
    // cannot be moved it is left untouched, the defaults are used and message says so (ok stays true).
    // On failure message holds the text of a warning box, or is empty when none is due.
    static Result loadOrCreate(const QString &dataFilePath, FileHeader *record);

    // Writes record's LYNXheader and extension block over the existing companion of dataFilePath. Never
    // creates the file, and never writes over a file of another size (one that could not be moved aside).
    // On failure message holds the text of an information box. blChanged is left to the caller.
    static Result save(const QString &dataFilePath, const FileHeader &record);

    // The free name a wrong-sized companion is moved to: "<base>_old.qsx", then "<base>_old_2.qsx", ...
    // Only the file name changes; empty when no free name is left.
    static QString freeOldName(const QString &companionPath);

    // Brings every field of a loaded extension block that a view or computation relies on into its valid
    // range: scale steps 1..10, a positive hole diameter, finite angles within a turn, finite depths and
    // segments. A field out of range gets its default and one log line. Returns the names of the fields
    // changed. Only the record changes; the file stays as it is until the user saves. dataHeader, the
    // header of the image data file itself, gives an unusable hole diameter its value.
    static QStringList sanitizeLoaded(FileHeader *record, const LYNXheader *dataHeader = nullptr);

    // Zero-fills a text slot and copies the GB18030 bytes of text into it, at most size bytes.
    static void setSlotText(char *slot, int size, const QString &text);
};
