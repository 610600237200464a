#pragma once

// The shapes of depth files (qsv) met in the field, as one table for every reader of them: the two current
// layouts, the old 40-byte layout, files cut inside a record, headers whose version text names another
// layout than their records', and a file too short for its header. Every record is a probe's record as
// ProbeFileWriter::probeDepthFile writes it.

#include <QByteArray>
#include <QString>
#include <QVector>

#include "datafiles/depthframeinfo.h"

struct DepthFileShape {
    QString name;
    QByteArray bytes;
    // The records a reader takes, record n being DepthFileShapes::record(n); -1: the file is to be refused.
    int records = 0;
    // What the layout check finds: bytes per record as the file holds them (0: no header to read), and the
    // bytes past the last whole record.
    int recordBytes = 0;
    int spareBytes = 0;
};

namespace DepthFileShapes
{

constexpr int kFirstEncoder = 5000;
constexpr int kEncoderStep = 40;

QVector<DepthFileShape> all();
// Record n of every shape.
DepthFrameInfo record(int n);

} // namespace DepthFileShapes
