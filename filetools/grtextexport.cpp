/*
 * Turns gamma samples into a fixed-width text table on disk. One step picks list indices by depth
 * distance, and another formats the samples at those indices and commits them through a
 * SafeFileWriter. The steps hold no state and are joined only by the index list, so both must be
 * given the same sample list.
 */
#include "filetools/grtextexport.h"

#include "datafiles/safefilewriter.h"
#include "numeric/miscutils_numeric.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextCodec>

const char *const GrTextExport::kLineEnd = "\r\n";

QString GrTextExport::headerLine()
{
    return QStringLiteral("%1      %2       %3")
        .arg(QCoreApplication::translate("GrTextExport", "深度(m)"),
             QCoreApplication::translate("GrTextExport", "温度(℃)  "),
             QCoreApplication::translate("GrTextExport", "伽玛(CPS)"));
}

// 12 is a minimum width: a longer value is not cut but pushes the columns after it to the right.
QString GrTextExport::recordLine(double depth, double temperature, double gamma)
{
    return QStringLiteral("%1%2%3")
        .arg(MiscUtils::depthText(depth), 12, QLatin1Char(' '))
        .arg(temperature, 12, 'f', 2, QLatin1Char(' '))
        .arg(gamma, 12, 'f', 2, QLatin1Char(' '));
}

// Expects depths that rise along the list. With depths 0.00, 0.04, 0.10, 0.17, 0.20, 0.26 and a
// spacing of 0.1 it returns 0, 2, 4, 5: the final step may be shorter than the spacing.
QVector<int> GrTextExport::select(const QList<QSharedPointer<GrDataInfo>> &samples, double spacing)
{
    // Depths on a 1 mm grid differ by binary fractions: 0.3 - 0.2 is 0.0999..., which must count as 0.1.
    constexpr double kTolerance = 1e-6;
    QVector<int> kept;
    const int n = samples.size();
    if (n == 0)
        return kept;
    kept << 0;
    double last = samples[0]->depth;
    for (int i = 1; i < n - 1; ++i) {
        if (samples[i]->depth - last >= spacing - kTolerance) {
            kept << i;
            last = samples[i]->depth;
        }
    }
    if (n > 1) {
        // Compared as the file shows them, with the one rounding every depth column uses.
        const auto shown = [&samples](int i) { return MiscUtils::depthText(samples[i]->depth); };
        // Two samples that show the same depth give kept = {0}, which is emptied here and ends as
        // {1}.
        if (shown(kept.last()) == shown(n - 1))
            kept.removeLast();
        kept << n - 1;
    }
    return kept;
}

QString GrTextExport::textFilePath(const QString &dataFile)
{
    const QFileInfo info(dataFile);
    return info.absolutePath() + QDir::separator() + info.baseName() + QStringLiteral(".txt");
}

bool GrTextExport::write(const QString &path, const QList<QSharedPointer<GrDataInfo>> &samples,
                         const QVector<int> &indices)
{
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    SafeFileWriter out(path);
    if (!codec || !out.open())
        return false;
    QString block = headerLine() + QLatin1String(kLineEnd);
    for (int i : indices) {
        // An index out of range or a null sample is skipped and does not fail the export.
        if (i < 0 || i >= samples.size() || !samples[i])
            continue;
        const GrDataInfo &s = *samples[i];
        block += recordLine(s.depth, s.temp_data, s.gr_data) + QLatin1String(kLineEnd);
        // Flushed after whole lines at 65536 characters, about 1700 lines, which bounds the memory
        // used.
        if (block.size() >= 1 << 16) {
            if (!out.write(codec->fromUnicode(block)))
                return false;
            block.clear();
        }
    }
    // Commit comes last, so each earlier false return leaves the old file in place.
    return out.write(codec->fromUnicode(block)) && out.commit();
}
