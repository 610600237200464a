#include "stitching/projectinfoedit.h"

#include <QCoreApplication>
#include <QTextCodec>

#include <cmath>
#include <cstring>
#include <limits>

#include "datafiles/miscutils.h"
#include "trajectory/companionfile.h"
#include "datafiles/headerfieldaccess.h"
#include "datafiles/holediametersegments.h"
#include "numeric/miscutils_numeric.h"

namespace
{

QTextCodec *gb18030()
{
    static QTextCodec *codec = QTextCodec::codecForName("GB18030");
    return codec;
}

QString decodeHoleNumber(const FileHeader &h)
{
    const char *field = h.lynxHeader.bore_number;
    const int n = int(qstrnlen(field, sizeof h.lynxHeader.bore_number));
    return gb18030() ? gb18030()->toUnicode(field, n) : QString::fromLocal8Bit(field, n);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("ImageFileInfoWidget", text);
}

// The end depth in cm by the rule every tool shows it with; the start depth for a header whose depths no
// hole has.
int endDepthCm(const FileHeader &h)
{
    int end = 0;
    return MiscUtils::headerEndDepthCm(&h.lynxHeader, &end, "ProjectInfoEdit") ? end
                                                                               : MiscUtils::getQsiFileBeginDepth(&h);
}

// The end depth the companion's report rows state, in single precision as the fresh companion computes it.
float reportEndDepth(const FileHeader &h)
{
    const double start = MiscUtils::getQsiFileBeginDepth(&h) / 100.0;
    return float(start) + float(h.lynxHeader.total_pulses) * float(MiscUtils::getQsiFilePulseStep(&h)) / 1000.0f;
}

// One of the four angles: returns whether it was written.
bool applyAngle(FileHeader &h, int offset, const QString &shown, const QString &entered)
{
    if (entered == shown)
        return false;
    const double value = entered.toDouble();
    // "nan" and "inf" convert; no angle may hold them, so the stored one stays.
    if (!std::isfinite(value)) {
        qWarning("输入的角度不是有限数值，不保存 ... %s", qUtf8Printable(entered));
        return false;
    }
    if (HeaderFieldAccess::sameValue(HeaderFieldAccess::ext<double>(h, offset), value))
        return false;
    HeaderFieldAccess::setExt<double>(h, offset, value);
    return true;
}

} // namespace

QString ProjectInfoEdit::angleText(double value)
{
    return value == 0.0 ? QStringLiteral("0") : QString::number(value, 'f', 2);
}

ProjectInfoEdit::Texts ProjectInfoEdit::formTexts(const FileHeader &h)
{
    Texts t;
    const LYNXheader &l = h.lynxHeader;
    const double pulse = MiscUtils::getQsiFilePulseStep(&h);
    const int start = MiscUtils::getQsiFileBeginDepth(&h);
    qDebug("脉冲间距 ... %f", pulse);
    t.holeName = decodeHoleNumber(h);
    t.diameter = QString::number(l.bore_diameter);
    t.pulseStep = QString::number(pulse, 'f', 5);
    t.startDepth = QString::number(start);
    t.stopDepth = QString::number(endDepthCm(h));
    t.moveDirect = l.move_dir == 1 ? tr("前进") : tr("后退");
    t.installMode = l.compass_mode == 1 ? tr("水平模式") : tr("垂直模式");
    t.centreX = QString::number(l.centre_x);
    t.centreY = QString::number(l.centre_y);
    t.outerRing = QString::number(l.outer_radius);
    t.innerRing = QString::number(l.inner_radius);
    t.brightness = QStringLiteral("100");
    t.holeAzimuth = angleText(HeaderFieldAccess::ext<double>(h, HeaderFieldAccess::HoleAzimuth));
    t.holeInclination = angleText(HeaderFieldAccess::ext<double>(h, HeaderFieldAccess::HoleInclination));
    t.startAzimuth = angleText(HeaderFieldAccess::ext<double>(h, HeaderFieldAccess::StartAzimuth));
    t.declination = angleText(HeaderFieldAccess::ext<double>(h, HeaderFieldAccess::MagneticDeclination));
    t.startAzimuthEnabled = l.compass_mode != 1;
    return t;
}

QByteArray ProjectInfoEdit::holeNumberBytes(const QString &text)
{
    QString s = text;
    auto encode = [](const QString &v) { return gb18030() ? gb18030()->fromUnicode(v) : v.toLocal8Bit(); };
    QByteArray bytes = encode(s);
    while (bytes.size() > 39 && !s.isEmpty()) {
        // A character outside the basic plane is two code units; never leave half of one behind.
        const int drop = (s.size() >= 2 && s.at(s.size() - 1).isLowSurrogate()) ? 2 : 1;
        s.chop(drop);
        bytes = encode(s);
    }
    return bytes;
}

QString ProjectInfoEdit::unreadableField(const Texts &shown, const Texts &entered)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("ImageFileInfoWidget", text); };
    const struct {
        QString Texts::*field;
        const char *name;
        bool integer;
    } fields[] = {{&Texts::diameter, "钻孔直径(mm)", true},       {&Texts::startDepth, "初始深度(cm)", true},
                  {&Texts::stopDepth, "结束深度(cm)", true},      {&Texts::holeAzimuth, "钻孔方位角", false},
                  {&Texts::holeInclination, "钻孔倾斜角", false}, {&Texts::startAzimuth, "起始方位角", false},
                  {&Texts::declination, "磁偏角", false}};
    for (const auto &f : fields) {
        const QString &text = entered.*f.field;
        if (text == shown.*f.field)
            continue;
        bool ok = false;
        if (f.integer) {
            text.trimmed().toInt(&ok, 10);
        } else {
            const double value = text.trimmed().toDouble(&ok);
            ok = ok && std::isfinite(value);
        }
        if (!ok)
            return (f.integer ? tr("%1“%2”不是整数，请修改！") : tr("%1“%2”不是数字，请修改！"))
                .arg(tr(f.name), text.trimmed().left(20));
    }
    return QString();
}

int ProjectInfoEdit::apply(FileHeader &h, const Texts &shown, const Texts &entered)
{
    const double p = MiscUtils::getQsiFilePulseStep(&h);
    const int s = MiscUtils::getQsiFileBeginDepth(&h);
    const int length = endDepthCm(h) - s;
    int mask = 0;

    // 1. End depth, by rescaling the pulse step over the unchanged pulse count.
    if (entered.stopDepth != shown.stopDepth) {
        const int e = entered.stopDepth.toInt();
        if (e != s + length) {
            qDebug("updateDataFromWidget: 结束深度改变，需要改变相应编码器值!");
            const int n = e - s;
            if (n < 1)
                return 0;
            // Less than a centimetre of pulses cannot be rescaled, and the new step must fit its 32-bit field.
            if (length <= 0)
                return 0;
            // Scaled by the travel itself, not by its whole centimetres, so that the file then ends at e.
            const double travel = double(h.lynxHeader.total_pulses) * p / 10.0;
            const double units = std::trunc(double(n) / travel * p * 100000.0);
            if (!(units >= 1.0) || units > double(std::numeric_limits<qint32>::max()))
                return 0;
            MiscUtils::setQsiFilePulseStep(&h, int(units));
            mask = EndDepthChanged;
        }
    }

    // 2. Hole diameter (16-bit field; a value it cannot hold is not stored).
    if (entered.diameter != shown.diameter) {
        const int d = entered.diameter.toInt();
        if (d != h.lynxHeader.bore_diameter && d >= std::numeric_limits<qint16>::min() &&
            d <= std::numeric_limits<qint16>::max()) {
            h.lynxHeader.bore_diameter = qint16(d);
            mask |= DiameterChanged;
        }
    }

    // 3, 4. Hole azimuth and inclination.
    if (applyAngle(h, HeaderFieldAccess::HoleAzimuth, shown.holeAzimuth, entered.holeAzimuth))
        mask |= HoleAzimuthChanged;
    if (applyAngle(h, HeaderFieldAccess::HoleInclination, shown.holeInclination, entered.holeInclination))
        mask |= HoleInclinationChanged;

    // 5. Hole number.
    if (entered.holeName != shown.holeName && entered.holeName != decodeHoleNumber(h)) {
        const QByteArray bytes = holeNumberBytes(entered.holeName);
        std::memset(h.lynxHeader.bore_number, 0, sizeof h.lynxHeader.bore_number);
        std::memcpy(h.lynxHeader.bore_number, bytes.constData(), size_t(bytes.size()));
        mask |= HoleNumberChanged;
    }

    // 6. Start azimuth.
    if (applyAngle(h, HeaderFieldAccess::StartAzimuth, shown.startAzimuth, entered.startAzimuth))
        mask |= StartAzimuthChanged;

    // 7. Start depth; ignored when the end depth changed in the same pass.
    if (entered.startDepth != shown.startDepth) {
        const int s1 = entered.startDepth.toInt();
        if (s1 != s && !(mask & EndDepthChanged)) {
            MiscUtils::setQsiFileBeginDepth(&h, s1);
            mask |= StartDepthChanged;
            qDebug("初始深度改变 ... %d", int(h.lynxHeader.begin_depth));
        }
    }

    // 8. Magnetic declination.
    if (applyAngle(h, HeaderFieldAccess::MagneticDeclination, shown.declination, entered.declination))
        mask |= DeclinationChanged;
    return mask;
}

void ProjectInfoEdit::shiftSegments(FileHeader &header, int fromCm, int toCm)
{
    const float shift = float(toCm - fromCm) / 100.0f;
    for (int i = 0; i < HoleDiameterSegments::kMaxSegments; ++i) {
        const float depth = HeaderFieldAccess::segDepth(header, i);
        const float diameter = HeaderFieldAccess::segDiameter(header, i);
        if (HoleDiameterSegments::isValid(depth, diameter))
            HeaderFieldAccess::setSegment(header, i, depth + shift, diameter);
    }
}

QStringList ProjectInfoEdit::reportRowTexts(const FileHeader &header)
{
    QString diameter = QString::number(header.lynxHeader.bore_diameter);
    const QVector<HoleDiameterSegments::Segment> segments = HoleDiameterSegments::validSegments(header);
    if (!segments.isEmpty()) {
        float low = segments.first().diameter;
        float high = low;
        for (const HoleDiameterSegments::Segment &s : segments) {
            low = qMin(low, s.diameter);
            high = qMax(high, s.diameter);
        }
        if (HoleDiameterSegments::diameterText(low) != HoleDiameterSegments::diameterText(high))
            diameter = HoleDiameterSegments::diameterText(low) + QLatin1Char('~') +
                       HoleDiameterSegments::diameterText(high);
    }
    // As the fresh companion writes them.
    const double start = MiscUtils::getQsiFileBeginDepth(&header) / 100.0;
    return {diameter, MiscUtils::depthText(start), MiscUtils::depthText(double(reportEndDepth(header)))};
}

bool ProjectInfoEdit::refreshReportRows(FileHeader &header, const FileHeader &before)
{
    const QStringList now = reportRowTexts(header);
    const QStringList was = reportRowTexts(before);
    // The diameter row of a fresh companion holds the plain diameter even where segments came later; a companion
    // written before depths were rounded from their decimals holds the end depth's binary value to two decimals
    // (80.08 for 80.085 kept as a float).
    const QStringList plainWas = {QString::number(before.lynxHeader.bore_diameter), was.at(1),
                                  QString::number(double(reportEndDepth(before)), 'f', 2)};
    constexpr int kText = FileHeaderExt::kTextSize;
    bool changed = false;
    for (int row = 0; row < 3; ++row) {
        char *slot = header.headerExt.customParamValue[row + 1];
        const int n = int(qstrnlen(slot, size_t(kText)));
        const QString stored = gb18030() ? gb18030()->toUnicode(slot, n) : QString::fromLatin1(slot, n);
        if (stored == now.at(row) || (stored != was.at(row) && stored != plainWas.at(row)))
            continue;
        CompanionFile::setSlotText(slot, kText, now.at(row));
        changed = true;
    }
    return changed;
}
