#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include "datafiles/grdatainfo.h"

// The gamma text table: its header and sample lines (shared by every gamma text export of the program:
// the export dialog, the print service and the developer dump), the thinning of the samples to a point
// spacing, and the writing of the table as a GB18030 text file with "\r\n" line ends.
class GrTextExport
{
public:
    static const char *const kLineEnd;

    // "深度(m)      温度(℃)         伽玛(CPS)": the three titles of the columns.
    static QString headerLine();
    // Depth (m), temperature and gamma count rate, each fixed with 2 decimals, right-aligned in 12 places.
    static QString recordLine(double depth, double temperature, double gamma);

    // Indices of the samples kept at spacing metres: the first, then each one at least the spacing below
    // the last kept (within 1 µm, so that samples on a millimetre grid keep exact steps), and the last. The last
    // takes the place of the one kept before it where both would show the same depth, so that no depth is written
    // twice.
    static QVector<int> select(const QList<QSharedPointer<GrDataInfo>> &samples, double spacing);

    // The depth column shows centimetres: samples kept closer than this would show the same depth.
    static constexpr double kDepthResolution = 0.01;

    // "<folder of dataFile>/<base name up to the first dot>.txt".
    static QString textFilePath(const QString &dataFile);

    // Writes the header and the lines of the chosen samples to path, replacing a file of that name only
    // once everything is written; false (the old file untouched) on any failure.
    static bool write(const QString &path, const QList<QSharedPointer<GrDataInfo>> &samples,
                      const QVector<int> &indices);
};
