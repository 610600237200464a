#include "support/videofixture.h"

#include <QDebug>
#include <QProcess>

#include <limits>

bool VideoFixture::run(const QStringList &args, int timeoutMs)
{
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args);
    if (!ff.waitForFinished(timeoutMs) || ff.exitStatus() != QProcess::NormalExit || ff.exitCode() != 0) {
        qWarning() << "ffmpeg failed:" << args << ff.readAllStandardError();
        return false;
    }
    return true;
}

bool VideoFixture::h264(const QString &path, int width, int height, double seconds, int gop, const QStringList &extra)
{
    const QString source = QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(seconds);
    QStringList args{"-f",
                     "lavfi",
                     "-i",
                     source,
                     "-c:v",
                     "libx264",
                     "-pix_fmt",
                     "yuv420p",
                     "-bf",
                     "0",
                     "-g",
                     QString::number(gop),
                     "-keyint_min",
                     QString::number(gop),
                     "-sc_threshold",
                     "0",
                     "-preset",
                     "ultrafast"};
    args << extra << path;
    return run(args);
}

QByteArray VideoFixture::rawDecode(const QString &path, const QString &pixelFormat, const QStringList &extraIn)
{
    QProcess ff;
    QStringList args{"-nostdin", "-v", "error"};
    args << extraIn << "-i" << path << "-f"
         << "rawvideo"
         << "-pix_fmt" << pixelFormat << "-";
    ff.start(QStringLiteral("ffmpeg"), args);
    if (!ff.waitForFinished(120000) || ff.exitCode() != 0)
        return QByteArray();
    return ff.readAllStandardOutput();
}

QString VideoFixture::probe(const QString &path, const QString &entries)
{
    QProcess ff;
    ff.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries", entries, "-of",
                                         "default=noprint_wrappers=1", path});
    if (!ff.waitForFinished(60000) || ff.exitCode() != 0)
        return QString();
    return QString::fromUtf8(ff.readAllStandardOutput());
}

QStringList VideoFixture::frameHashes(const QString &path, const QStringList &extraIn)
{
    QProcess ff;
    QStringList args{"-nostdin", "-v", "error"};
    args << extraIn << "-i" << path << "-map"
         << "0:v:0"
         << "-f"
         << "framemd5"
         << "-";
    ff.start(QStringLiteral("ffmpeg"), args);
    if (!ff.waitForFinished(120000) || ff.exitCode() != 0)
        return QStringList();
    QStringList hashes;
    for (const QByteArray &line : ff.readAllStandardOutput().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        hashes << QString::fromLatin1(line.split(',').last().trimmed());
    }
    return hashes;
}

QVector<QVector<qint64>> VideoFixture::packetTimes(const QString &path, const QString &stream)
{
    QProcess ff;
    ff.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", stream, "-show_entries",
                                         "packet=pts,dts,duration", "-of", "csv=p=0", path});
    QVector<QVector<qint64>> rows;
    if (!ff.waitForFinished(60000) || ff.exitCode() != 0)
        return rows;
    for (const QByteArray &line : ff.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() < 3)
            continue;
        QVector<qint64> row;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            const qint64 v = fields[i].toLongLong(&ok);
            row << (ok ? v : std::numeric_limits<qint64>::min());
        }
        rows << row;
    }
    return rows;
}

QString VideoFixture::unevenStamps(const QVector<QVector<qint64>> &packets, int expected)
{
    if (packets.size() != expected)
        return QStringLiteral("%1 packets, expected %2").arg(packets.size()).arg(expected);
    const qint64 step = packets.value(0).value(2);
    if (step <= 0)
        return QStringLiteral("first duration %1").arg(step);
    for (int k = 0; k < packets.size(); ++k) {
        const QVector<qint64> &p = packets[k];
        if (p.size() < 3 || p[0] != k * step || p[1] != k * step || p[2] != step)
            return QStringLiteral("packet %1: pts %2 dts %3 duration %4, step %5")
                .arg(k)
                .arg(p.value(0))
                .arg(p.value(1))
                .arg(p.value(2))
                .arg(step);
    }
    return QString();
}
