#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "datafiles/fileheader.h"

// The companion file (qsx) kept beside every image data file: a copy of the record's LYNXheader
// (512 bytes) followed by the FileHeaderExt block (10,240 bytes), nothing else. This class holds the
// defaults of a fresh record and the load, create and save steps; it shows no window, so callers turn
// the returned message into a message box.
class CompanionFile
{
public:
    static constexpr qint64 kFileSize = 10752;

    // A value that this program and another one (another user with the same survey open) both changed, each to
    // its own, since this one read the file: named and shown as the dialogs that edit it show them.
    struct Clash {
        QString field;  // Field::name
        QString label;  // the dialog's own name of the value
        QString theirs; // the other program's value, as the file holds it now
        QString ours;   // this program's
        bool theirsTaken = false;
    };
    // Asked by a save before it writes over clashing values (each clash once): true takes the other program's
    // values of these clashes, false keeps ours.
    using ClashQuestion = std::function<bool(const QVector<Clash> &)>;

    // Outcome of a step: ok, and a text for the user when a message box is due (empty otherwise).
    struct Result {
        bool ok = false;
        QString message;
        // Of a save onto a file another program changed since it was read here: the fields that took its values
        // (a clash answered so included), and those both changed differently where this program's value was kept.
        QStringList taken;
        QStringList conflicts;
        // Every clash the save met, whichever value it kept.
        QVector<Clash> clashes;
        // Of a save: the companion it made, where the open made none (see Baseline::createAt); empty otherwise.
        QString created;
    };

    // What this program last knew of the companion, so that a save keeps what another program (another user
    // with the same survey open) stored meanwhile. Empty: nothing is known, a save writes the record as it is.
    struct Baseline {
        QByteArray file;   // the file's bytes as last read or written here
        QByteArray record; // the record's bytes as this program made them from those (open settings applied)
        // The open made no companion, as one of this name would stand beside others differing only by letter case
        // (file then holds the defaults it would have had): the first save makes it, under this name.
        QString createAt;
        bool isEmpty() const { return file.size() != int(kFileSize); }
        void clear()
        {
            file.clear();
            record.clear();
            createAt.clear();
        }
    };

    // The fields a save writes: all, or only the trajectory design and parameters (kept at once by the
    // trajectory dialog while the other edits wait for the save question).
    enum Scope { AllFields, TrackFields };

    // One value of the file, merged as a whole: a number, a text slot, the segment list, or a value kept in two
    // places (second range empty otherwise). Offsets are file offsets. A session field is set anew by every
    // open (view window lengths): it is this program's alone and never taken from the file.
    struct Field {
        QString name;
        int offset;
        int size;
        int offset2;
        int size2;
        bool session;
    };
    // Every byte of the file belongs to exactly one field.
    static const QVector<Field> &fields();

    // The bytes a save writes over theirs (the file as it is now) when ours is the record: within scope, a field
    // this program changed since base keeps ours, one only the other program changed takes theirs, and where
    // both changed it differently ours wins (listed in conflicts); outside scope the file keeps theirs. With an
    // empty base every field within scope is ours.
    struct Merged {
        QByteArray bytes;
        QStringList taken;
        QStringList conflicts;
    };
    static Merged merge(const Baseline &base, const QByteArray &ours, const QByteArray &theirs,
                        Scope scope = AllFields);

    // The record's LYNXheader and extension block as they go to the file.
    static QByteArray bytesOf(const FileHeader &record);
    // Records the record as the open left it (its settings applied, its trajectory filled) as the baseline's
    // record side; what the trajectory dialog would store of it counts as unchanged.
    static void settleBaseline(const FileHeader &record, Baseline &baseline);

    // Folder of the data file + "/" + its base name (up to the first dot) + ".qsx": an existing companion of that
    // name in any letter case (the field software writes ".QSX"), else that name itself, under which a new one is
    // created.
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
    // The same but the hole's depth, which stays: the design and the parameters kept in record's extension block
    // put into its trajectory header (kept parameters set the image header's declination, and the file's fields
    // follow it); true when parameters were kept.
    static bool readTrackFromBlock(FileHeader *record);
    // The other way: the design and the parameters of record's trajectory header (its collar corrections folded
    // in, the image header's declination) put into its extension block, as the trajectory dialog keeps them.
    static void storeTrackInBlock(FileHeader *record);

    // Reads the companion of dataFilePath into record's LYNXheader and extension block, or, when there
    // is none, builds both from the data file's header and the defaults and creates the companion.
    // A companion of another size is moved aside to a free "_old" name first and never read; when it
    // cannot be moved it is left untouched, the defaults are used and message says so (ok stays true).
    // On failure message holds the text of a warning box, or is empty when none is due. baseline, when given,
    // gets the bytes read or created (both sides; settleBaseline completes it once the open is done).
    // Companions beside it whose names differ from the one read only by letter case are not read, and message names
    // them (ok unchanged). Where several differ only by case and none has the exact name, none is read and none is
    // made: the record gets the defaults, message says so and where the first save will make one (createAt of
    // baseline). An entry of the exact name that is no file (a folder, a named pipe, a link to nothing) is neither
    // read nor replaced: defaults, and a save is refused. In a folder that cannot be listed, a companion made
    // because none was found in the letter cases looked for is said as well.
    // Without mayWrite (a project opened read-only) nothing is made or moved aside: the defaults are used and said.
    static Result loadOrCreate(const QString &dataFilePath, FileHeader *record, Baseline *baseline = nullptr,
                               bool mayWrite = true);

    // Writes record's LYNXheader and extension block over the existing companion of dataFilePath. Never
    // creates the file (but under the name baseline's createAt gives, then said in created), and never writes over
    // a file of another size (one that could not be moved aside) or over anything that is no file.
    // On failure message holds the text of an information box. blChanged is left to the caller.
    static Result save(const QString &dataFilePath, const FileHeader &record);
    // The same, onto the file as it is now (see merge): what another program stored since baseline stays. The
    // merged fields become the record's (its trajectory header follows a trajectory part taken from the file)
    // and the new baseline. A file changed again while the save ran is merged again. Where both changed a value,
    // ask (when given) decides before anything is written; without it ours is kept. Either way the result
    // reports the clashes.
    static Result save(const QString &dataFilePath, FileHeader &record, Baseline &baseline, Scope scope = AllFields,
                       const ClashQuestion &ask = ClashQuestion());

    // Brings into record the values of the named fields that another program stored in the companion since
    // baseline and that this program has not changed, as a save would take them, without writing: a dialog then
    // shows the file as it stands. Values both changed stay ours (the save asks about them). Returns the fields
    // taken; the baseline knows them as read.
    static QStringList follow(const QString &dataFilePath, FileHeader &record, Baseline &baseline,
                              const QStringList &names);
    // The names of the fields within scope.
    static QStringList fieldNames(Scope scope);
    // A clash on field between the file's bytes (theirs) and the record's (ours), named and shown as the dialogs
    // show the value.
    static Clash clashOf(const Field &field, const QByteArray &theirs, const QByteArray &ours);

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

private:
    // loadOrCreate on the companion named path.
    static Result loadOrCreateAt(const QString &path, const QString &dataFilePath, FileHeader *record,
                                 Baseline *baseline, bool mayWrite);
    // The record's header read from the data file and the defaults of a fresh block; nothing is written.
    static Result defaultsFromData(const QString &dataFilePath, FileHeader *record);
};
