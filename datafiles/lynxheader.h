#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>

// The 512-byte header at the start of the image data file (qsi), the depth file (qsv) and the gamma
// data file (.grd), and the first 512 bytes of the companion file (qsx). Little-endian, every field at
// its natural alignment, so the struct is read and written as one block.
struct LYNXheader {
    char version[20];     // GB18030 version text, e.g. "qsi Ver20.06"; "Save" marks the probe's save mode
    qint32 header_size;   // always 512
    qint32 file_length;   // 512 + data_size
    char bore_number[40]; // hole number, GB18030
    qint16 declination;   // magnetic declination, whole degrees
    qint16 pulse_step;    // travel per encoder count in 1/1000 mm; used only when pulse_step_add is 0
    qint16 centre_x;      // ring centre in the camera frame, pixels
    qint16 centre_y;
    qint16 outer_radius;  // pixels
    qint16 inner_radius;  // pixels
    qint16 bore_diameter; // mm
    qint16 begin_depth;   // start depth in cm; 0x7FFF and 0x8000 mean begin_depth_add is added
    qint32 width;         // row length in 16-bit words: pixels + 6
    qint32 rows;          // number of rows
    qint32 total_pulses;  // encoder count of the last row
    qint16 word_96;       // written as 10, read by nothing
    qint16 word_98;       // written as 16, read by nothing
    qint32 data_size;     // rows * width * 2
    char reserved_104[20];
    qint32 red_mask;        // 0xF800
    qint32 green_mask;      // 0x07E0
    qint32 blue_mask;       // 0x001F
    qint32 compass_type;    // written as 1
    qint32 compass_mode;    // 1 ordinary, 2 image data file with inclinometer data
    qint32 move_dir;        // 1 forward, 2 backward (depth falls as the encoder grows)
    float section_length;   // display section length, m (companion data only)
    float section_step;     // display step kept with the section length
    qint32 begin_depth_add; // part of the start depth beyond the 16-bit range, cm
    qint32 pulse_step_add;  // pulse step in 1/100000 mm; wins over pulse_step when not 0
    char reserved_164[348];

    // Texts decoded as GB18030 up to the first zero byte or the end of their field.
    QString versionText() const;
    QString boreNumberText() const;

    // Bytes of one image row; 64-bit so that a broken width cannot overflow.
    qint64 rowBytes() const { return qint64(width) * 2; }

    // Whether the width describes rows that an image data file of fileSize bytes can hold: at least one
    // pixel plus the 6-word tail, a pixel count that fits ImageRowInfo, and one row within the file.
    // Readers refuse anything else so that a broken header never divides by zero, loops or allocates
    // more than the file holds.
    bool hasReadableRows(qint64 fileSize) const;

    // data_size and file_length of a file holding rows rows of this width after the header: the sizes every
    // writer stores, so that a file never tells another size than its own. A size past 32 bits keeps its
    // low 32 bits, as the stitching engine stores it.
    void setSizesOfRows(qint64 rows);
    // Whether data_size and file_length tell the size of a file of fileSize bytes. A file too large for the
    // 32-bit fields is not judged by them.
    bool sizesAgreeWith(qint64 fileSize) const;

    // Decodes a fixed-size GB18030 text field up to its first zero byte or its end.
    static QString fieldText(const char *field, int size);
    // Encodes text as GB18030 into a fixed-size field, zero-filled, cut at a character boundary so that a
    // terminator fits.
    static void setFieldText(char *field, int size, const QString &text);
};

// Headers and records are moved between files and structs as bytes.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the data files are little-endian");
static_assert(sizeof(LYNXheader) == 512, "LYNXheader is 512 bytes");
static_assert(offsetof(LYNXheader, header_size) == 20, "LYNXheader layout");
static_assert(offsetof(LYNXheader, file_length) == 24, "LYNXheader layout");
static_assert(offsetof(LYNXheader, bore_number) == 28, "LYNXheader layout");
static_assert(offsetof(LYNXheader, declination) == 68, "LYNXheader layout");
static_assert(offsetof(LYNXheader, pulse_step) == 70, "LYNXheader layout");
static_assert(offsetof(LYNXheader, centre_x) == 72, "LYNXheader layout");
static_assert(offsetof(LYNXheader, inner_radius) == 78, "LYNXheader layout");
static_assert(offsetof(LYNXheader, bore_diameter) == 80, "LYNXheader layout");
static_assert(offsetof(LYNXheader, begin_depth) == 82, "LYNXheader layout");
static_assert(offsetof(LYNXheader, width) == 84, "LYNXheader layout");
static_assert(offsetof(LYNXheader, rows) == 88, "LYNXheader layout");
static_assert(offsetof(LYNXheader, total_pulses) == 92, "LYNXheader layout");
static_assert(offsetof(LYNXheader, word_96) == 96, "LYNXheader layout");
static_assert(offsetof(LYNXheader, data_size) == 100, "LYNXheader layout");
static_assert(offsetof(LYNXheader, red_mask) == 124, "LYNXheader layout");
static_assert(offsetof(LYNXheader, compass_type) == 136, "LYNXheader layout");
static_assert(offsetof(LYNXheader, compass_mode) == 140, "LYNXheader layout");
static_assert(offsetof(LYNXheader, move_dir) == 144, "LYNXheader layout");
static_assert(offsetof(LYNXheader, section_length) == 148, "LYNXheader layout");
static_assert(offsetof(LYNXheader, section_step) == 152, "LYNXheader layout");
static_assert(offsetof(LYNXheader, begin_depth_add) == 156, "LYNXheader layout");
static_assert(offsetof(LYNXheader, pulse_step_add) == 160, "LYNXheader layout");
static_assert(offsetof(LYNXheader, reserved_164) == 164, "LYNXheader layout");
