// Naming a clash of the companion file for the user: the value as the dialog that edits it names and shows it.
#include "trajectory/companionfile.h"

#include <QCoreApplication>
#include <QHash>

#include <cstring>
#include <functional>

#include "datafiles/holediametersegments.h"
#include "datafiles/miscutils.h"
#include "trajectory/trackdesignstore.h"

namespace
{

// Turns a field that two programs changed differently into a Clash the user can read. clashOf
// looks the field up by name in the table of shownValues, rebuilds a FileHeader from each of the
// two byte images and lets the table entry format both values the same way. A field without an
// entry keeps its bare name, and rawText reads its bytes by width. The table is built on first use
// and only read afterwards. The save calls clashOf for each conflict of a merge, before it writes
// anything.
QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The function gets the whole header rather than one value, because some entries combine several
// members, such as the segment list or the tagged inclination.
struct Shown {
    QString label;
    std::function<QString(const FileHeader &)> text;
};

// Keeps trailing zeros, so 12.5 with 2 decimals reads 12.50 and both sides of a clash show the
// same number of decimals.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString slotText(const char *slot)
{
    return LYNXheader::fieldText(slot, FileHeaderExt::kTextSize);
}

// Any nonzero flag counts as yes, not only 1.
QString yesNo(int flag)
{
    return flag ? tr("是") : tr("否");
}

// Joins one "depth: diameter" row per valid segment into a single line; a list without valid
// segments gives a word for none instead of an empty text.
QString segmentsText(const FileHeader &h)
{
    QStringList rows;
    for (const HoleDiameterSegments::Segment &s : HoleDiameterSegments::validSegments(h))
        rows << HoleDiameterSegments::depthText(s.depth) + tr(" 米: ") +
                    HoleDiameterSegments::diameterText(s.diameter) + tr(" 毫米");
    return rows.isEmpty() ? tr("无") : rows.join(tr("；"));
}

// The values a user edits, by field name, with the labels and the number formats of their dialogs (the
// trajectory parameter dialog, the project information, the rock-description set-up, the hole diameters).
const QHash<QString, Shown> &shownValues()
{
    // The labels are translated once, when this table is built, while the words inside the value
    // functions are translated on each call.
    static const QHash<QString, Shown> table = [] {
        QHash<QString, Shown> t;
        // The generic parameter lets one helper serve members of different numeric types;
        // QString::number then picks the overload for the member's type.
        const auto lynx = [](auto member) {
            return [member](const FileHeader &h) { return QString::number(h.lynxHeader.*member); };
        };
        t.insert("bore_number", {tr("钻孔编号"), [](const FileHeader &h) { return h.lynxHeader.boreNumberText(); }});
        t.insert("declination", {tr("磁偏角(°)"), lynx(&LYNXheader::declination)});
        // The save treats pulse_step and pulse_step_add as one value, so the number is computed
        // from the header and not read from the first word alone. The same holds for begin_depth
        // below.
        t.insert("pulse_step", {tr("脉冲间距(mm)"),
                                [](const FileHeader &h) { return fixed(MiscUtils::getQsiFilePulseStep(&h), 5); }});
        t.insert("begin_depth", {tr("初始深度(cm)"), [](const FileHeader &h) {
                                     return QString::number(MiscUtils::getQsiFileBeginDepth(&h));
                                 }});
        // Shown as an end depth computed from the header; when that computation reports failure,
        // the stored number is shown as it is.
        t.insert("total_pulses", {tr("结束深度(cm)"), [](const FileHeader &h) {
                                      int end = 0;
                                      return MiscUtils::headerEndDepthCm(&h.lynxHeader, &end, "CompanionFile")
                                                 ? QString::number(end)
                                                 : QString::number(h.lynxHeader.total_pulses);
                                  }});
        t.insert("bore_diameter", {tr("钻孔直径(mm)"), lynx(&LYNXheader::bore_diameter)});
        t.insert("centre_x", {tr("中心坐标X"), lynx(&LYNXheader::centre_x)});
        t.insert("centre_y", {tr("中心坐标Y"), lynx(&LYNXheader::centre_y)});
        t.insert("outer_radius", {tr("光环外径"), lynx(&LYNXheader::outer_radius)});
        t.insert("inner_radius", {tr("光环内径"), lynx(&LYNXheader::inner_radius)});
        // Only 1 reads as forward; every other stored value reads as backward.
        t.insert("move_dir", {tr("运动方向"), [](const FileHeader &h) {
                                  return h.lynxHeader.move_dir == 1 ? tr("前进") : tr("后退");
                              }});
        t.insert("compass_mode", {tr("罗盘安装状态"), [](const FileHeader &h) {
                                      return h.lynxHeader.compass_mode == 1 ? tr("水平模式") : tr("垂直模式");
                                  }});

        // The keys must be spelled exactly as buildFields spells them, or the lookup misses and
        // the raw form is shown. Keys count from 0 and labels from 1: i = 0 gives
        // customParamName[0] and the label number 1. The index is captured by value because the
        // functions outlive the loop.
        for (int i = 0; i < FileHeaderExt::kParamCount; ++i) {
            t.insert(QStringLiteral("customParamName[%1]").arg(i),
                     {tr("报告参数 %1 的名称").arg(i + 1),
                      [i](const FileHeader &h) { return slotText(h.headerExt.customParamName[i]); }});
            t.insert(QStringLiteral("customParamValue[%1]").arg(i),
                     {tr("报告参数 %1").arg(i + 1),
                      [i](const FileHeader &h) { return slotText(h.headerExt.customParamValue[i]); }});
        }
        t.insert("nHoleDiameter",
                 {tr("孔径(mm)"), [](const FileHeader &h) { return QString::number(h.headerExt.nHoleDiameter); }});
        t.insert("dStartDepth",
                 {tr("初始深度(m)"), [](const FileHeader &h) { return fixed(h.headerExt.dStartDepth, 2); }});
        t.insert("dMouthElevation",
                 {tr("孔口绝对高程"), [](const FileHeader &h) { return fixed(h.headerExt.dMouthElevation, 3); }});
        // Depths and diameters are one field in the save's list, hence the joined key and one text
        // for both.
        t.insert("fSegDepth+fSegDiameter", {tr("孔径设置"), segmentsText});
        // The tag decides in which sense the inclination is stored, so the number is read through
        // TrackDesignStore and not straight from the member.
        t.insert("nTrackDesignTag+dTrackDesignInclination", {tr("设计倾斜角(°)"), [](const FileHeader &h) {
                                                                 TrackDesignStore::Design design;
                                                                 TrackDesignStore::read(h.headerExt, design);
                                                                 return fixed(design.inclination, 2);
                                                             }});
        const auto track = [](double FileHeaderExt::*member, int decimals) {
            return [member, decimals](const FileHeader &h) { return fixed(h.headerExt.*member, decimals); };
        };
        t.insert("dTrackDesignAzimuth", {tr("设计方位角(°)"), track(&FileHeaderExt::dTrackDesignAzimuth, 2)});
        // The tag is only compared with its expected constant, so two different tags that both
        // miss it show the same text.
        t.insert("nTrackParamsTag", {tr("轨迹参数"), [](const FileHeader &h) {
                                         return h.headerExt.nTrackParamsTag == FileHeaderExt::kTrackParamsTag
                                                    ? tr("已设置")
                                                    : tr("未设置");
                                     }});
        t.insert("dTrackCollarEast", {tr("孔口东西坐标(m)"), track(&FileHeaderExt::dTrackCollarEast, 2)});
        t.insert("dTrackCollarNorth", {tr("孔口南北坐标(m)"), track(&FileHeaderExt::dTrackCollarNorth, 2)});
        t.insert("dTrackCollarElevation", {tr("孔口高层坐标(m)"), track(&FileHeaderExt::dTrackCollarElevation, 2)});
        t.insert("dTrackAllowedUpDown", {tr("允许上下偏差(m)"), track(&FileHeaderExt::dTrackAllowedUpDown, 2)});
        t.insert("dTrackAllowedLeftRight", {tr("允许左右偏差(m)"), track(&FileHeaderExt::dTrackAllowedLeftRight, 2)});
        t.insert("dTrackAllowedFinal", {tr("允许终孔偏差(m)"), track(&FileHeaderExt::dTrackAllowedFinal, 2)});
        t.insert("dTrackPitchAmend", {tr("倾斜角补偿(°)"), track(&FileHeaderExt::dTrackPitchAmend, 1)});
        t.insert("dTrackHeadingAmend", {tr("方位角补偿(°)"), track(&FileHeaderExt::dTrackHeadingAmend, 1)});
        t.insert("dTrackDeclination", {tr("磁偏角(°)"), track(&FileHeaderExt::dTrackDeclination, 1)});
        t.insert("blElevationAxis", {tr("深度显示设置"), [](const FileHeader &h) {
                                         return h.headerExt.blElevationAxis ? tr("高程") : tr("深度");
                                     }});
        t.insert("strReportTitle",
                 {tr("报告标题"), [](const FileHeader &h) { return slotText(h.headerExt.strReportTitle); }});
        t.insert("dHoleAzimuth", {tr("钻孔方位角"), track(&FileHeaderExt::dHoleAzimuth, 2)});
        t.insert("dHoleInclination", {tr("钻孔倾斜角"), track(&FileHeaderExt::dHoleInclination, 2)});
        t.insert("dStartAzimuth", {tr("起始方位角"), track(&FileHeaderExt::dStartAzimuth, 2)});
        t.insert("dMagneticDeclination", {tr("磁偏角"), track(&FileHeaderExt::dMagneticDeclination, 2)});
        t.insert("nGrScaleStep",
                 {tr("伽马曲线刻度"), [](const FileHeader &h) { return QString::number(h.headerExt.nGrScaleStep); }});
        t.insert("nTempScaleStep",
                 {tr("温度曲线刻度"), [](const FileHeader &h) { return QString::number(h.headerExt.nTempScaleStep); }});
        t.insert("blGrSmooth", {tr("伽马平滑"), [](const FileHeader &h) { return yesNo(h.headerExt.blGrSmooth); }});
        return t;
    }();
    return table;
}

// The reverse of bytesOf: the LYNXheader bytes come first and the FileHeaderExt bytes follow
// directly. The array must hold at least both sizes, as nothing is checked here.
FileHeader recordOf(const QByteArray &bytes)
{
    FileHeader h = {};
    std::memcpy(&h.lynxHeader, bytes.constData(), sizeof(LYNXheader));
    std::memcpy(&h.headerExt, bytes.constData() + sizeof(LYNXheader), sizeof(FileHeaderExt));
    return h;
}

// A value no dialog edits: its bytes read as the number or the text its width suggests.
QString rawText(const CompanionFile::Field &f, const QByteArray &bytes)
{
    // Only the first range of the field is read. The fields with a second range, pulse_step and
    // begin_depth, have table entries and do not get here.
    const char *at = bytes.constData() + f.offset;
    switch (f.size) {
    case 1:
        // Read as unsigned, so a byte of 0xFF shows as 255 and not as -1.
        return QString::number(quint8(*at));
    case 2: {
        qint16 v;
        // Copied rather than read through a cast pointer, since the offset need not be aligned for
        // the type.
        std::memcpy(&v, at, sizeof v);
        return QString::number(v);
    }
    case 4: {
        qint32 v;
        std::memcpy(&v, at, sizeof v);
        return QString::number(v);
    }
    case 8: {
        double v;
        std::memcpy(&v, at, sizeof v);
        return QString::number(v);
    }
    default:
        return LYNXheader::fieldText(at, f.size);
    }
}

} // namespace

CompanionFile::Clash CompanionFile::clashOf(const Field &field, const QByteArray &theirs, const QByteArray &ours)
{
    // theirsTaken is not decided here; the save sets it from the user's answer.
    Clash clash;
    clash.field = field.name;
    const auto it = shownValues().constFind(field.name);
    if (it == shownValues().constEnd()) {
        clash.label = field.name;
        clash.theirs = rawText(field, theirs);
        clash.ours = rawText(field, ours);
        return clash;
    }
    // Both images are rebuilt whole, since an entry may read more than the bytes of the clashing
    // field.
    const FileHeader theirRecord = recordOf(theirs);
    const FileHeader ourRecord = recordOf(ours);
    clash.label = it->label;
    // A report parameter is named by its own name, as the report set-up lists it.
    if (field.name.startsWith(QLatin1String("customParamValue["))) {
        // The prefix is 17 characters long, so "customParamValue[3]" leaves "3]", and the part
        // before the bracket gives 3.
        const int i = field.name.mid(17).section(QLatin1Char(']'), 0, 0).toInt();
        // The name comes from our record even when the other program has renamed the parameter.
        QString name = slotText(ourRecord.headerExt.customParamName[i]).trimmed();
        // Trimming comes first so that trailing blanks cannot hide the colon. One colon,
        // full-width or ASCII, is dropped: "Depth: " becomes "Depth".
        if (name.endsWith(QChar(0xFF1A)) || name.endsWith(QLatin1Char(':')))
            name.chop(1);
        // An empty name, or one that was just a colon, keeps the numbered label.
        if (!name.isEmpty())
            clash.label = name;
    }
    clash.theirs = it->text(theirRecord);
    clash.ours = it->text(ourRecord);
    return clash;
}
