#include "support/videofixture.h"

#include <QDebug>
#include <QProcess>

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
