#include "trajectory/trackdesignstore.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstddef>

#include "datafiles/lynxheader.h"

namespace
{
constexpr qint64 kCompanionSize = qint64(sizeof(LYNXheader) + sizeof(FileHeaderExt));
constexpr qint64 kDesignOffset = qint64(sizeof(LYNXheader) + offsetof(FileHeaderExt, nTrackDesignTag));
constexpr qint64 kDesignBytes =
    qint64(offsetof(FileHeaderExt, reserved_2784) - offsetof(FileHeaderExt, nTrackDesignTag));

bool usable(double inclination, double azimuth)
{
    return std::isfinite(inclination) && std::isfinite(azimuth) && std::fabs(inclination) <= 360.0 &&
           std::fabs(azimuth) <= 360.0;
}
} // namespace

bool TrackDesignStore::read(const FileHeaderExt &ext, Design &design)
{
    const bool above = ext.nTrackDesignTag == FileHeaderExt::kTrackDesignTagAbove;
    if (ext.nTrackDesignTag != FileHeaderExt::kTrackDesignTag && !above)
        return false;
    if (!usable(ext.dTrackDesignInclination, ext.dTrackDesignAzimuth)) {
        qWarning("TrackDesignStore::read: 设计轨迹参数无效, 忽略 ... %f, %f", ext.dTrackDesignInclination,
                 ext.dTrackDesignAzimuth);
        return false;
    }
    design.inclination = ext.dTrackDesignInclination;
    design.azimuth = ext.dTrackDesignAzimuth;
    if (above) {
        if (ext.dTrackDesignInclination == 90.0 && ext.dTrackDesignAzimuth == 0.0)
            design = Design();
        else
            design.inclination = -ext.dTrackDesignInclination;
    }
    return true;
}

void TrackDesignStore::write(FileHeaderExt &ext, const Design &design)
{
    ext.nTrackDesignTag = FileHeaderExt::kTrackDesignTag;
    ext.dTrackDesignInclination = design.inclination;
    ext.dTrackDesignAzimuth = design.azimuth;
}

QString TrackDesignStore::companionPath(const QString &imagePath)
{
    const QFileInfo info(imagePath);
    return info.absolutePath() + QLatin1Char('/') + info.baseName() + QLatin1String(".qsx");
}

bool TrackDesignStore::readFromCompanion(const QString &imagePath, Design &design)
{
    QFile file(companionPath(imagePath));
    if (!file.open(QIODevice::ReadOnly) || file.size() != kCompanionSize || !file.seek(kDesignOffset))
        return false;
    FileHeaderExt ext{};
    char *at = reinterpret_cast<char *>(&ext) + offsetof(FileHeaderExt, nTrackDesignTag);
    if (file.read(at, kDesignBytes) != kDesignBytes)
        return false;
    return read(ext, design);
}

bool TrackDesignStore::writeToCompanion(const QString &imagePath, const Design &design)
{
    const QString path = companionPath(imagePath);
    QFile file(path);
    if (!file.exists() || file.size() != kCompanionSize || !file.open(QIODevice::ReadWrite) ||
        !file.seek(kDesignOffset)) {
        qWarning("TrackDesignStore::writeToCompanion: 无法写入设计轨迹参数 ... %s", qUtf8Printable(path));
        return false;
    }
    FileHeaderExt ext{};
    write(ext, design);
    const char *at = reinterpret_cast<const char *>(&ext) + offsetof(FileHeaderExt, nTrackDesignTag);
    if (file.write(at, kDesignBytes) != kDesignBytes || !file.flush()) {
        qWarning("TrackDesignStore::writeToCompanion: 写入失败 ... %s", qUtf8Printable(path));
        return false;
    }
    return true;
}
