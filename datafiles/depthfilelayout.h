#pragma once

#include "datafiles/lynxheader.h"

#include <QtGlobal>

class QIODevice;

// How the records of a depth file (qsv) lie after its 512-byte header. Current files hold 36-byte records
// in save mode ("Save" in the version text), else 20-byte ones; old save-mode files hold 40-byte records
// whose first 36 bytes are a current record. 9 old records take the bytes of 10 current ones, so where the
// size fits both (or neither) the first records decide: those of the old layout are taken only when they
// read soundly as old records and better than as current ones.
class DepthFileLayout
{
public:
    static constexpr int kHeaderBytes = 512;
    static constexpr int kOldRecordSize = 40;

    // Reads the header and the first records of the device (open for reading, of size bytes) from its
    // start; false (with a log line) when the header cannot be read. The device's position is left after
    // the header.
    bool inspect(QIODevice &device, qint64 size);

    const LYNXheader &header() const { return m_header; }
    bool isSaveType() const { return m_saveType; }
    // The old 40-byte layout.
    bool isOld() const { return m_recordBytes == kOldRecordSize; }
    // Bytes of one record as the file holds it: 20, 36 or 40.
    int recordBytes() const { return m_recordBytes; }
    qint64 wholeRecords() const { return m_wholeRecords; }
    // Bytes after the last whole record (what a cut leaves of a record).
    qint64 spareBytes() const { return m_spareBytes; }

private:
    LYNXheader m_header = {};
    bool m_saveType = false;
    int m_recordBytes = 0;
    qint64 m_wholeRecords = 0;
    qint64 m_spareBytes = 0;
};
