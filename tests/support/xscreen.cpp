#include "support/xscreen.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

namespace XScreen
{

bool inputAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

QString xdotool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return QString();
    // search answers 1 when it found nothing: an empty answer, not a failure.
    if (process.exitCode() != 0 && args.value(0) != QLatin1String("search"))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void moveTo(const QPoint &at)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
}

void click(const QPoint &at)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

void doubleClick(const QPoint &at)
{
    // Both clicks in one command, so a busy machine cannot stretch them past the double-click interval.
    xdotool(
        {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2", "--delay", "1", "1"});
}

void key(const QString &keys)
{
    xdotool({"key", keys});
}

void type(const QString &text)
{
    xdotool({"type", "--delay", "5", text});
}

qulonglong visibleWindow(qint64 pid, const QString &titlePattern)
{
    const QString out =
        xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", titlePattern});
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed().toULongLong();
}

QRect windowGeometry(qulonglong window)
{
    const QString out = xdotool({"getwindowgeometry", "--shell", QString::number(window)});
    auto value = [&out](const char *name) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(name)),
                                                             QRegularExpression::MultilineOption)
                                              .match(out);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

void pointInto(qulonglong window)
{
    const QRect at = windowGeometry(window);
    if (!at.isEmpty())
        moveTo(at.center());
}

QImage grabScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

} // namespace XScreen
