/*
 * Keeps the class's static settings and the helpers for sizes, rock legends, text and icons.
 * initScreenScale stores the factor that scaleToScreen and getScaledSize use; until it runs, the
 * factor is 1.0. initRockTypeList fills the two rock lists, which are empty before that call, so
 * it has to come before their getters. The style sheet, text wrapping and icon helpers take what
 * they need as arguments and leave the static settings alone.
 */
#include "datafiles/miscutils.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>

#include "datafiles/trackprogramlookup.h"

namespace
{

// The rock types in the order that stored legend numbers (1-based) refer to.
const char *const kRockTypeNames =
    "煤;;砂;;粗砂;;中砂;;细砂;;粉砂;;砂砾岩;;砂岩;;粗砂岩;;中砂岩;;细砂岩;;粉砂质砂岩;;泥质砂岩;;粉砂岩;;"
    "泥质粉砂岩;;粘土岩（泥岩）;;泥晶灰岩（泥状灰岩）;;砂质灰岩;;含泥质灰岩;;泥质灰岩;;白云质灰岩;;泥灰岩;;"
    "砂质泥灰岩;;白云岩;;砂质白云岩;;泥质白云岩;;砾;;岩块（碎屑）;;砾石;;砂砾石;;角砾;;硅质泥岩;;碳质泥岩;;"
    "角砾岩;;砂质角砾岩;;泥质角砾岩;;砾岩;;粗砾岩;;中砾岩;;细砾岩;;含角砾砾岩;;砂质砾岩;;复成分砂岩;;"
    "含砂粉砂岩;;含泥砂质粉砂岩;;页岩;;砂质页岩;;粉砂质页岩;;页片状灰岩";

const double kPrinterScale = 3.125;

// Nearest integer with halves upward: -2.5 gives -2, 2.5 gives 3.
int roundHalfUp(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

} // namespace

double MiscUtils::s_screenScale = 1.0;
bool MiscUtils::s_trackProgramFound = false;
QString MiscUtils::s_trackProgramPath;
bool MiscUtils::s_azimuthGrData = false;
QStringList MiscUtils::rockTypeList;
QStringList MiscUtils::rockLegendList;

void MiscUtils::initRockTypeList()
{
    // Both lists are rebuilt together so that they always stay the same length.
    rockLegendList.clear();
    // Stored numbers start at 1, so number 1 is index 0. Empty parts are kept so that no later
    // name moves to another number; reordering the names would change what stored numbers mean.
    rockTypeList = QString::fromUtf8(kRockTypeNames).split(QStringLiteral(";;"), Qt::KeepEmptyParts);
    for (const QString &name : qAsConst(rockTypeList))
        rockLegendList.append(QStringLiteral(":/rock/Resources/symbol/") + name + QStringLiteral(".bmp"));
}

QStringList MiscUtils::getRockNameList()
{
    return rockTypeList;
}

QStringList MiscUtils::getRockImageList()
{
    return rockLegendList;
}

void MiscUtils::initScreenScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the factor keeps its earlier value.
    if (!screen)
        return;
    const QSize size = screen->size();
    s_screenScale = computeScreenScale(size.width(), size.height(), screen->logicalDotsPerInch());
    qDebug("screen_w, screen_h, fScreenScale ... %d x %d, %f", size.width(), size.height(), s_screenScale);
}

// Blends the DPI ratio c with the size ratios d and e against 1920 x 1080. For 3840 x 2160 at 144
// DPI, c is 1.5 and d and e are 2, so the row for c below both gives (1.5 + 2) / 2 = 1.75.
double MiscUtils::computeScreenScale(int w, int h, double logicalDpi)
{
    if (w <= 1920 && h <= 1080)
        return 1.0;
    const double c = logicalDpi / 96.0;
    const double d = w / 1920.0;
    const double e = h / 1080.0;
    // The first matching row wins; the rows cover every ordering of c, d and e.
    if (c > d && d > e)
        return (d + e) / 2;
    if (c > d && d < e)
        return (d + e) / 2;
    if (c > d && d == e)
        return (c + d) / 2;
    if (c <= d && c > e)
        return (d + e) / 2;
    if (c < d && c < e)
        return (c + e) / 2;
    if (c < d && c == e)
        return (c + d) / 2;
    if (c == d && c < e)
        return (c + e) / 2;
    return c; // c = d = e
}

double MiscUtils::getScreenScale()
{
    return s_screenScale;
}

int MiscUtils::scaleToScreen(int v)
{
    return roundHalfUp(v * s_screenScale);
}

// Does not depend on the screen factor: 10 gives 31.25, rounded to 31.
int MiscUtils::scaleToPrinter(int v)
{
    return roundHalfUp(v * kPrinterScale);
}

int MiscUtils::getScaledSize(int v, bool forPrinter)
{
    return forPrinter ? scaleToPrinter(v) : scaleToScreen(v);
}

// Rewrites the digits before each "px" and leaves the unit as written: at factor 1.5, "12px"
// becomes "18px" and "5PX" becomes "8PX".
QString MiscUtils::scaleStyleSheet(const QString &styleSheet, float factor)
{
    if (styleSheet.isEmpty() || factor == 1.0f)
        return styleSheet;
    static const QRegularExpression pixelSize(QStringLiteral("\\d+px"), QRegularExpression::CaseInsensitiveOption);
    QString result = styleSheet;
    int pos = 0;
    while (pos < result.size() - 1) {
        const QRegularExpressionMatch match = pixelSize.match(result, pos);
        if (!match.hasMatch())
            break;
        // The two characters taken off are the unit.
        const int digits = match.capturedLength() - 2;
        const int value = match.capturedRef().left(digits).toInt();
        const QString scaled = QString::number(roundHalfUp(double(value) * double(factor)));
        result.replace(match.capturedStart(), digits, scaled);
        // The search resumes after the new digits, so a value is not scaled twice even when its
        // length changes, as from 8 to 12.
        pos = match.capturedStart() + scaled.size();
    }
    return result;
}

QString MiscUtils::wrapTextToWidth(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    if (width <= 0 || metrics.horizontalAdvance(text) <= width)
        return text;
    QString result = text;
    int line = 1;
    for (int i = 1; i <= result.size(); ++i) {
        // The breaks inserted so far do not count: the prefix is measured as one line.
        QString prefix = result.left(i);
        prefix.remove(QLatin1Char('\n'));
        // The limit grows with the line count: at width 100 the first break goes in before the
        // character that takes the running total past 100, the second before the one that takes it
        // past 200.
        if (metrics.horizontalAdvance(prefix) > line * width) {
            result.insert(i - 1, QLatin1Char('\n'));
            ++line;
        }
    }
    return result;
}

// Flag and path are cleared first, so a search that finds nothing leaves no path from an earlier
// one.
void MiscUtils::findTrackProgram()
{
    setTrackProgramFound(false);
    setTrackProgramPath(QString());
    const TrackProgramLookup::Result result = TrackProgramLookup::findInstalled();
    if (result.found) {
        setTrackProgramFound(true);
        setTrackProgramPath(result.path);
    }
}

bool MiscUtils::isTrackProgramFound()
{
    return s_trackProgramFound;
}

void MiscUtils::setTrackProgramFound(bool found)
{
    s_trackProgramFound = found;
}

QString MiscUtils::getTrackProgramPath()
{
    return s_trackProgramPath;
}

void MiscUtils::setTrackProgramPath(const QString &path)
{
    s_trackProgramPath = path;
}

bool MiscUtils::isAzimuthGrData()
{
    return s_azimuthGrData;
}

void MiscUtils::setAzimuthGrData(bool azimuth)
{
    s_azimuthGrData = azimuth;
}

int MiscUtils::saveIconFile(const QString &imagePath)
{
    const QString suffix = QFileInfo(imagePath).suffix();
    // Without a suffix the replacement would leave the image's own path and overwrite the image.
    const QString iconPath = suffix.isEmpty()
                                 ? imagePath + QStringLiteral(".ico")
                                 : QString(imagePath).replace(QLatin1Char('.') + suffix, QStringLiteral(".ico"));
    QImage image;
    // The image is loaded before the icon file is opened, so an unreadable image does not create
    // or empty an icon file.
    if (!image.load(imagePath))
        return -1;
    // QPixmap needs a running QGuiApplication, so this method cannot be called before one exists.
    const QIcon icon(QPixmap::fromImage(image));
    QFile file(iconPath);
    if (file.open(QIODevice::WriteOnly))
        icon.pixmap(32, 32, QIcon::Normal, QIcon::Off).save(&file, "ICO");
    return 0;
}
