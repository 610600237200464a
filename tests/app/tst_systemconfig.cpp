/*
 * Tests a settings store that keeps its values in static memory and mirrors them in an XML file,
 * where each key is an element preceded by a comment. A hand-written table of expected names,
 * texts and values drives the order and round-trip checks, while small helpers read or alter the
 * file directly, without going through SystemConfig. Before each slot or data row, init picks a
 * file named after the slot and deletes any old copy. Because SystemConfig is static, its path and
 * values outlive a slot, so tests that depend on them load their own file with SystemConfig::init.
 * The other slots cover damaged files, failed and partial writes, threads and conversions at load.
 */
#include <QDomDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>

#include "app/configxmlfile.h"
#include "app/systemconfig.h"
#include "support/smallfilesystem.h"

namespace
{

// One expected setting. QVariant and std::function hide the differing value types, so a single
// test body can handle strings, integers, doubles and booleans alike.
struct KeyRow {
    const char *name;
    const char *comment;
    // The exact text in a fresh file, including the number of decimals: "2.000000" and "0.000"
    // belong to differently formatted doubles.
    QString defaultText;
    // Differs from the default, so a setter that did nothing would be noticed.
    QVariant newValue;
    // The text expected in the file after the setter ran. It can be less precise than newValue,
    // which memory still holds in full.
    QString newText;
    // Differs from newValue where writing rounds the number or loading limits it.
    QVariant valueAfterRestart;
    // Converts the variant to the type its setter takes, for example with toInt or toBool.
    std::function<void(const QVariant &)> set;
    std::function<QVariant()> get;
};

// Written from the key table by hand: name, comment, default as written, a new value, its text, and the
// value read back at the next start (load bounds included).
QVector<KeyRow> keyRows()
{
    // The folder keys default to the desktop, which depends on the machine, so their expected text
    // is computed instead of written out.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Row order is part of the expectation: row i is compared with key i and with the i-th comment
    // and element in a fresh file. The sample path mixes Chinese characters, a blank and
    // characters that XML must escape. For doubles, 12.3456789 becomes "12.345679" with six
    // decimals and "12.346" with three. The value 25 for nGapAanSectionLen is written unchanged
    // but comes back as 19 at the next load, and 5 for nGapAanRoseType comes back as 1. Booleans
    // use the opposite of their default.
    return {
        {"strConfigVersion", "文件版本号", QStringLiteral("V1.0"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         QStringLiteral("/数据/新 文件夹<&>"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         [](const QVariant &v) { SystemConfig::setConfigVersion(v.toString()); },
         [] { return QVariant(SystemConfig::getConfigVersion()); }},
        {"strLastDbOpenFilePath", "上一次打开数据库路径", desktop, QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         QStringLiteral("/数据/新 文件夹<&>"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         [](const QVariant &v) { SystemConfig::setLastDbOpenFilePath(v.toString()); },
         [] { return QVariant(SystemConfig::getLastDbOpenFilePath()); }},
        {"strLastQsiOpenFilePath", "上一次添加qsi文件路径", desktop, QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         QStringLiteral("/数据/新 文件夹<&>"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         [](const QVariant &v) { SystemConfig::setLastQsiOpenFilePath(v.toString()); },
         [] { return QVariant(SystemConfig::getLastQsiOpenFilePath()); }},
        {"strLastRepairFilePath", "上一次修复文件打开路径", desktop, QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         QStringLiteral("/数据/新 文件夹<&>"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         [](const QVariant &v) { SystemConfig::setLastRepairFilePath(v.toString()); },
         [] { return QVariant(SystemConfig::getLastRepairFilePath()); }},
        {"strLastVideoFilePath", "上一次视频文件打开路径", desktop, QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         QStringLiteral("/数据/新 文件夹<&>"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         [](const QVariant &v) { SystemConfig::setLastVideoFilePath(v.toString()); },
         [] { return QVariant(SystemConfig::getLastVideoFilePath()); }},
        {"strLastMergeFilePath", "上一次合并打开路径", desktop, QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         QStringLiteral("/数据/新 文件夹<&>"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         [](const QVariant &v) { SystemConfig::setLastMergeFilePath(v.toString()); },
         [] { return QVariant(SystemConfig::getLastMergeFilePath()); }},
        {"strLastSplitFilePath", "上一次切割打开路径", desktop, QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         QStringLiteral("/数据/新 文件夹<&>"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         [](const QVariant &v) { SystemConfig::setLastSplitFilePath(v.toString()); },
         [] { return QVariant(SystemConfig::getLastSplitFilePath()); }},
        {"strLastConvertFilePath", "上一次转换打开路径", desktop, QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         QStringLiteral("/数据/新 文件夹<&>"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         [](const QVariant &v) { SystemConfig::setLastConvertFilePath(v.toString()); },
         [] { return QVariant(SystemConfig::getLastConvertFilePath()); }},
        {"rockDepthDecimalLen", "岩性描述深度小数点位数", QStringLiteral("3"), QVariant(-7), QStringLiteral("-7"),
         QVariant(-7), [](const QVariant &v) { SystemConfig::setRockDepthDecimalLen(v.toInt()); },
         [] { return QVariant(SystemConfig::getRockDepthDecimalLen()); }},
        {"rockAngleDecimalLen", "岩性描述角度小数点位数", QStringLiteral("2"), QVariant(-7), QStringLiteral("-7"),
         QVariant(-7), [](const QVariant &v) { SystemConfig::setRockAngleDecimalLen(v.toInt()); },
         [] { return QVariant(SystemConfig::getRockAngleDecimalLen()); }},
        {"rockAreaDecimalLen", "岩性描述面积小数点位数", QStringLiteral("3"), QVariant(-7), QStringLiteral("-7"),
         QVariant(-7), [](const QVariant &v) { SystemConfig::setRockAreaDecimalLen(v.toInt()); },
         [] { return QVariant(SystemConfig::getRockAreaDecimalLen()); }},
        {"rockDescAddTempType", "岩性模板添加类型", QStringLiteral("0"), QVariant(-7), QStringLiteral("-7"),
         QVariant(-7), [](const QVariant &v) { SystemConfig::setRockDescAddTempType(v.toInt()); },
         [] { return QVariant(SystemConfig::getRockDescAddTempType()); }},
        {"strRecTitleText", "打印标题栏", QStringLiteral("检测报告"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         QStringLiteral("/数据/新 文件夹<&>"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         [](const QVariant &v) { SystemConfig::setRecTitleText(v.toString()); },
         [] { return QVariant(SystemConfig::getRecTitleText()); }},
        {"strRecPageHeader", "页眉内容", QString(), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         QStringLiteral("/数据/新 文件夹<&>"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         [](const QVariant &v) { SystemConfig::setRecPageHeader(v.toString()); },
         [] { return QVariant(SystemConfig::getRecPageHeader()); }},
        {"strRecPageFooter", "页脚内容", QString(), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         QStringLiteral("/数据/新 文件夹<&>"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         [](const QVariant &v) { SystemConfig::setRecPageFooter(v.toString()); },
         [] { return QVariant(SystemConfig::getRecPageFooter()); }},
        {"recTitleFontSize", "标题栏字体大小", QStringLiteral("12"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecTitleFontSize(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecTitleFontSize()); }},
        {"recTextFontSize", "正文字体大小", QStringLiteral("4"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecTextFontSize(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecTextFontSize()); }},
        {"recHeaderFontSize", "刻度字体大小", QStringLiteral("4"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecHeaderFontSize(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecHeaderFontSize()); }},
        {"recScaleFontSize", "岩性字体大小", QStringLiteral("4"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecScaleFontSize(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecScaleFontSize()); }},
        {"recRockFontSize", "页眉字体大小", QStringLiteral("0"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecRockFontSize(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecRockFontSize()); }},
        {"recFooterFontSize", "页脚字体大小", QStringLiteral("0"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecFooterFontSize(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecFooterFontSize()); }},
        {"recPageNumType", "页码类型", QStringLiteral("0"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecPageNumType(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecPageNumType()); }},
        {"recPageLeftMargin", "左页边距", QStringLiteral("2"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecPageLeftMargin(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecPageLeftMargin()); }},
        {"recPageTopMargin", "上页边距", QStringLiteral("2"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecPageTopMargin(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecPageTopMargin()); }},
        {"recPageRightMargin", "右页边距", QStringLiteral("2"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecPageRightMargin(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecPageRightMargin()); }},
        {"recPageBottomMargin", "下页边距", QStringLiteral("2"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecPageBottomMargin(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecPageBottomMargin()); }},
        {"blRecPageHeader", "是否打印页眉", QStringLiteral("0"), QVariant(true), QStringLiteral("1"), QVariant(true),
         [](const QVariant &v) { SystemConfig::setBlRecPageHeader(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecPageHeader()); }},
        {"blRecPageFooter", "是否打印页脚", QStringLiteral("0"), QVariant(true), QStringLiteral("1"), QVariant(true),
         [](const QVariant &v) { SystemConfig::setBlRecPageFooter(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecPageFooter()); }},
        {"blRecPageNum", "是否打印页码", QStringLiteral("0"), QVariant(true), QStringLiteral("1"), QVariant(true),
         [](const QVariant &v) { SystemConfig::setBlRecPageNum(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecPageNum()); }},
        {"recImageRows", "每页图片行数", QStringLiteral("1"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecImageRows(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecImageRows()); }},
        {"recImageCols", "每页图片列数", QStringLiteral("1"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecImageCols(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecImageCols()); }},
        {"recSectionLen", "每页段长", QStringLiteral("2.000000"), QVariant(12.3456789), QStringLiteral("12.345679"),
         QVariant(12.345679), [](const QVariant &v) { SystemConfig::setRecSectionLen(v.toDouble()); },
         [] { return QVariant(SystemConfig::getRecSectionLen()); }},
        {"recPageStyle", "页码显示格式", QStringLiteral("0"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecPageStyle(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecPageStyle()); }},
        {"recStartDepth", "打印起始深度", QStringLiteral("-100.000000"), QVariant(12.3456789),
         QStringLiteral("12.345679"), QVariant(12.345679),
         [](const QVariant &v) { SystemConfig::setRecStartDepth(v.toDouble()); },
         [] { return QVariant(SystemConfig::getRecStartDepth()); }},
        {"recStopDepth", "打印结束深度", QStringLiteral("-100.000000"), QVariant(12.3456789),
         QStringLiteral("12.345679"), QVariant(12.345679),
         [](const QVariant &v) { SystemConfig::setRecStopDepth(v.toDouble()); },
         [] { return QVariant(SystemConfig::getRecStopDepth()); }},
        {"blRecRockInfo", "是否打印岩性描述信息", QStringLiteral("1"), QVariant(false), QStringLiteral("0"),
         QVariant(false), [](const QVariant &v) { SystemConfig::setBlRecRockInfo(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecRockInfo()); }},
        {"blRecElevation", "是否打印高程标尺", QStringLiteral("1"), QVariant(false), QStringLiteral("0"),
         QVariant(false), [](const QVariant &v) { SystemConfig::setBlRecElevation(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecElevation()); }},
        {"blRecSingleCylinder", "是否打印独立的3D柱状图图片", QStringLiteral("0"), QVariant(true), QStringLiteral("1"),
         QVariant(true), [](const QVariant &v) { SystemConfig::setBlRecSingleCylinder(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecSingleCylinder()); }},
        {"blRecScaler", "是否打印比例尺", QStringLiteral("1"), QVariant(false), QStringLiteral("0"), QVariant(false),
         [](const QVariant &v) { SystemConfig::setBlRecScaler(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecScaler()); }},
        {"blRecDepthCoor", "是否显示深度标尺", QStringLiteral("1"), QVariant(false), QStringLiteral("0"),
         QVariant(false), [](const QVariant &v) { SystemConfig::setBlRecDepthCoor(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecDepthCoor()); }},
        {"blRecAutoMargin", "是否自动调整边距以适应列宽", QStringLiteral("0"), QVariant(true), QStringLiteral("1"),
         QVariant(true), [](const QVariant &v) { SystemConfig::setBlRecAutoMargin(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecAutoMargin()); }},
        {"blRecVarRadium", "是否显示可变孔径", QStringLiteral("1"), QVariant(false), QStringLiteral("0"),
         QVariant(false), [](const QVariant &v) { SystemConfig::setBlRecVarRadium(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecVarRadium()); }},
        {"blRecDepth", "是否显示刻度标尺", QStringLiteral("1"), QVariant(false), QStringLiteral("0"), QVariant(false),
         [](const QVariant &v) { SystemConfig::setBlRecDepth(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecDepth()); }},
        {"recImageOutputMode", "图片输出模式", QStringLiteral("0"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setRecImageOutputMode(v.toInt()); },
         [] { return QVariant(SystemConfig::getRecImageOutputMode()); }},
        {"blRecElevationVal", "是否打印高程深度", QStringLiteral("0"), QVariant(true), QStringLiteral("1"),
         QVariant(true), [](const QVariant &v) { SystemConfig::setBlRecElevationVal(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecElevationVal()); }},
        {"blRecRockMark", "是否打印岩性标记", QStringLiteral("1"), QVariant(false), QStringLiteral("0"),
         QVariant(false), [](const QVariant &v) { SystemConfig::setBlRecRockMark(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecRockMark()); }},
        {"blRecRockMarkNo", "是否打印岩性标记标号", QStringLiteral("1"), QVariant(false), QStringLiteral("0"),
         QVariant(false), [](const QVariant &v) { SystemConfig::setBlRecRockMarkNo(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecRockMarkNo()); }},
        {"blRecRockGapInfo", "是否打印裂隙分布图", QStringLiteral("1"), QVariant(false), QStringLiteral("0"),
         QVariant(false), [](const QVariant &v) { SystemConfig::setBlRecRockGapInfo(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecRockGapInfo()); }},
        {"nRockDescListMode", "岩性描述列表输出格式", QStringLiteral("0"), QVariant(-7), QStringLiteral("-7"),
         QVariant(-7), [](const QVariant &v) { SystemConfig::setRockDescListMode(v.toInt()); },
         [] { return QVariant(SystemConfig::getRockDescListMode()); }},
        {"nCZDescFormat", "产状表述格式", QStringLiteral("0"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setCZDescFormat(v.toInt()); },
         [] { return QVariant(SystemConfig::getCZDescFormat()); }},
        {"nCZAngleDescFormat", "产状角度表述格式", QStringLiteral("0"), QVariant(-7), QStringLiteral("-7"),
         QVariant(-7), [](const QVariant &v) { SystemConfig::setCZAngleDescFormat(v.toInt()); },
         [] { return QVariant(SystemConfig::getCZAngleDescFormat()); }},
        {"nImageBrightness", "图像亮度补偿", QStringLiteral("0"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setImageBrightness(v.toInt()); },
         [] { return QVariant(SystemConfig::getImageBrightness()); }},
        {"nImageContrast", "图像饱和度补偿", QStringLiteral("0"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setImageContrast(v.toInt()); },
         [] { return QVariant(SystemConfig::getImageContrast()); }},
        {"nLang", "系统语言类型", QStringLiteral("1"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setLang(v.toInt()); }, [] { return QVariant(SystemConfig::getLang()); }},
        {"fGapAnaStartDepth", "裂隙分析表起始深度", QStringLiteral("0.000"), QVariant(12.3456789),
         QStringLiteral("12.346"), QVariant(12.346),
         [](const QVariant &v) { SystemConfig::setGapAnaStartDepth(v.toDouble()); },
         [] { return QVariant(SystemConfig::getGapAnaStartDepth()); }},
        {"nGapAanSectionLen", "裂隙分析表页长", QStringLiteral("0"), QVariant(25), QStringLiteral("25"), QVariant(19),
         [](const QVariant &v) { SystemConfig::setGapAanSectionLen(v.toInt()); },
         [] { return QVariant(SystemConfig::getGapAanSectionLen()); }},
        {"nGapAanRoseType", "裂隙分析图玫瑰图类型", QStringLiteral("0"), QVariant(5), QStringLiteral("5"), QVariant(1),
         [](const QVariant &v) { SystemConfig::setGapAanRoseType(v.toInt()); },
         [] { return QVariant(SystemConfig::getGapAanRoseType()); }},
        {"blRecTitle", "是否打印标题栏", QStringLiteral("1"), QVariant(false), QStringLiteral("0"), QVariant(false),
         [](const QVariant &v) { SystemConfig::setBlRecTitle(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecTitle()); }},
        {"blRecCylinder3D", "是否打印3D柱状图", QStringLiteral("1"), QVariant(false), QStringLiteral("0"),
         QVariant(false), [](const QVariant &v) { SystemConfig::setBlRecCylinder3D(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecCylinder3D()); }},
        {"blRecFisher", "是否打印节理等密图", QStringLiteral("1"), QVariant(false), QStringLiteral("0"),
         QVariant(false), [](const QVariant &v) { SystemConfig::setBlRecFisher(v.toBool()); },
         [] { return QVariant(SystemConfig::getBlRecFisher()); }},
        {"nMileageFormat", "里程格式", QStringLiteral("1"), QVariant(-7), QStringLiteral("-7"), QVariant(-7),
         [](const QVariant &v) { SystemConfig::setMileageFormat(v.toInt()); },
         [] { return QVariant(SystemConfig::getMileageFormat()); }},
        {"strMileagePrefix", "里程前缀", QString(), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         QStringLiteral("/数据/新 文件夹<&>"), QVariant(QStringLiteral("/数据/新 文件夹<&>")),
         [](const QVariant &v) { SystemConfig::setMileagePrefix(v.toString()); },
         [] { return QVariant(SystemConfig::getMileagePrefix()); }},
    };
}

// A file that cannot be opened gives a null document. sysconfigOf then returns a null element and
// keyTexts an empty map, so the failure shows up as a mismatch in the caller instead of a crash.
QDomDocument readDoc(const QString &path)
{
    QDomDocument doc;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        doc.setContent(&file, true);
    return doc;
}

// The name of the root is not checked, which matters for files whose root is not "config". Only a
// direct child of the root is found.
QDomElement sysconfigOf(const QDomDocument &doc)
{
    return doc.documentElement().firstChildElement(QStringLiteral("sysconfig"));
}

// Reduces the file to tag and text, so comments and order are ignored. A repeated tag would leave
// just its last text in the map, which is why tests that look for duplicates count child nodes
// instead.
QMap<QString, QString> keyTexts(const QString &path)
{
    QMap<QString, QString> texts;
    const QDomElement sys = sysconfigOf(readDoc(path));
    // Stepping from element to element skips the comment in front of each key.
    for (QDomElement e = sys.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        texts.insert(e.tagName(), e.text());
    return texts;
}

// A file that is missing or cannot be opened gives the same empty result as an empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when the helper returns, so the content is on disk before a following load. A
// failing QVERIFY leaves only this helper; the calling slot still continues, though it is recorded
// as failed.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Replaces the text of one key element in the file, keeping everything else.
void editKey(const QString &path, const QString &key, const QString &text, bool remove = false)
{
    // The file is parsed afresh and saved without touching SystemConfig, so its values in memory
    // stay as they were until the next load.
    QDomDocument doc = readDoc(path);
    QDomElement sys = sysconfigOf(doc);
    QDomElement e = sys.firstChildElement(key);
    // A misspelt or absent key is reported here instead of silently editing nothing.
    QVERIFY(!e.isNull());
    if (remove) {
        // The comment has to go first, because once the element is detached it no longer has a
        // previous sibling. This relies on the comment standing directly before its element, as
        // the store writes it.
        sys.removeChild(e.previousSibling()); // its comment
        sys.removeChild(e);
    } else {
        // The old content is emptied completely, so the new text node becomes the element's only
        // child.
        while (e.hasChildNodes())
            e.removeChild(e.firstChild());
        e.appendChild(doc.createTextNode(text));
    }
    // The indent of 4 matches the layout that the store itself writes.
    writeFile(path, doc.toByteArray(4));
}

} // namespace

class TestSystemConfig : public QObject
{
    Q_OBJECT
private:
    // A member, so the folder lasts through all slots and is removed together with the test
    // object.
    QTemporaryDir m_dir;
    // The settings file of the running slot, assigned anew by init.
    QString m_path;

private slots:
    void initTestCase()
    {
        // Conversions between local 8-bit text and QString become UTF-8, so the Chinese texts do
        // not depend on the locale of the machine.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        // Set before any slot runs, so code that reads this variable is pointed at the temporary
        // folder and not at real user data.
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
    }
    void init()
    {
        // The name comes from the slot alone, so all data rows of one slot share the same path.
        m_path = m_dir.filePath(QStringLiteral("%1.xml").arg(QTest::currentTestFunction()));
        // Without this, a data row would load what the previous row saved. Files with other names,
        // such as those moved aside, are not removed here.
        QFile::remove(m_path);
    }

    void freshFileListsEveryKeyInOrder()
    {
        // The path does not exist yet, so this call has to create the file with defaults.
        SystemConfig::init(m_path);
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray raw = file.readAll();
        // The raw bytes are checked because parsing would hide the quote style, the line breaks
        // and the four-space indent.
        QVERIFY2(raw.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config>\n    <sysconfig>\n        <!--"),
                 raw.left(120).constData());

        const QDomDocument doc = readDoc(m_path);
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("config"));
        const QDomNodeList nodes = sysconfigOf(doc).childNodes();
        const QVector<KeyRow> rows = keyRows();
        // Comparing the sizes first catches a key that was added to the store but not to the
        // table, or the other way round.
        QCOMPARE(rows.size(), SystemConfig::KeyCount);
        // Each key takes two nodes, its comment at 2 * i and its element at 2 * i + 1, so key 0
        // fills nodes 0 and 1. The blank text between them does not count, since the parser drops
        // it.
        QCOMPARE(nodes.size(), 2 * SystemConfig::KeyCount);
        for (int i = 0; i < rows.size(); ++i) {
            QVERIFY(nodes.at(2 * i).isComment());
            QCOMPARE(nodes.at(2 * i).toComment().data(), QString::fromUtf8(rows[i].comment));
            QCOMPARE(nodes.at(2 * i + 1).toElement().tagName(), QString::fromLatin1(rows[i].name));
            QCOMPARE(nodes.at(2 * i + 1).toElement().text(), rows[i].defaultText);
        }
    }

    // Every key: default in the file, its setter writes only its own element, and the value survives a restart.
    void everyKeyRoundTrips_data()
    {
        QTest::addColumn<int>("index");
        // Only the index travels through the data table, because KeyRow is not registered as a
        // meta type. The key name labels the row, so a failure names the key at once.
        const QVector<KeyRow> rows = keyRows();
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(rows[i].name) << i;
    }
    void everyKeyRoundTrips()
    {
        QFETCH(int, index);
        // The row is copied, because keyRows returns a temporary that is destroyed at the end of
        // this statement and a reference into it would dangle.
        const KeyRow row = keyRows().at(index);
        const QString name = QString::fromLatin1(row.name);
        // The index is used for both the table and the store, so a difference in order must be
        // ruled out before anything else is compared.
        QCOMPARE(QString::fromLatin1(SystemConfig::keyInfo(index).name), name);

        SystemConfig::init(m_path);
        QCOMPARE(row.get(), SystemConfig::defaultValue(index));
        // A snapshot of the whole file, so that the effect of one setter on all other keys can be
        // checked.
        QMap<QString, QString> before = keyTexts(m_path);
        QCOMPARE(before.value(name), row.defaultText);

        row.set(row.newValue);
        // Memory keeps the value exactly as set. The section length still reads 12.3456789 here
        // although the file holds "12.345679", and 25 is not limited until the next load.
        QCOMPARE(row.get(), row.newValue);
        QMap<QString, QString> after = keyTexts(m_path);
        QCOMPARE(after.value(name), row.newText);
        // The changed key is taken out of both maps; what remains must be equal, so a setter that
        // rewrites or drops a neighbouring key fails.
        before.remove(name);
        after.remove(name);
        QCOMPARE(after, before); // no other key touched

        // Clears the new value from memory, so whatever the getter returns after the load must
        // have come from the file. This also shows that resetting memory alone does not write the
        // defaults to disk.
        SystemConfig::resetDefaults();
        SystemConfig::init(m_path);
        // Doubles went through decimal text, so they are compared with a small tolerance; the
        // other types must match exactly.
        if (row.valueAfterRestart.userType() == QMetaType::Double)
            QVERIFY2(qAbs(row.get().toDouble() - row.valueAfterRestart.toDouble()) < 1e-12,
                     qPrintable(QString::number(row.get().toDouble() - row.valueAfterRestart.toDouble())));
        else
            QCOMPARE(row.get(), row.valueAfterRestart);
    }

    void missingKeyResetsAllToDefaults()
    {
        SystemConfig::init(m_path);
        // Both values differ from their defaults, so a reset can be told apart from values that
        // were simply kept.
        SystemConfig::setRecImageRows(5);
        SystemConfig::setRecTitleText(QStringLiteral("孔 A"));
        // Removes the element and its comment, which leaves the file well-formed but one key
        // short.
        editKey(m_path, "nLang", QString(), true);

        SystemConfig::init(m_path);
        // One absent key is enough to discard all loaded values, so the 5 set above becomes the
        // default 1 again. The checks on the file below show that the reset reaches the disk too.
        QCOMPARE(SystemConfig::getRecImageRows(), 1);
        QCOMPARE(SystemConfig::getRecTitleText(), QStringLiteral("检测报告"));
        const QMap<QString, QString> texts = keyTexts(m_path);
        QCOMPARE(texts.value("recImageRows"), QStringLiteral("1"));
        QCOMPARE(texts.value("strRecTitleText"), QStringLiteral("检测报告"));
        const QDomElement sys = sysconfigOf(readDoc(m_path));
        // The absent key is added at the end with its comment before it, not at its old position.
        // Code that reads this file therefore cannot rely on key order.
        QCOMPARE(sys.lastChild().toElement().tagName(), QStringLiteral("nLang"));
        QCOMPARE(sys.lastChild().previousSibling().toComment().data(), QStringLiteral("系统语言类型"));
        // The total is back to two nodes per key, so the reset reused the existing elements
        // instead of adding them a second time.
        QCOMPARE(sys.childNodes().size(), 2 * SystemConfig::KeyCount);
    }

    void malformedFileRebuilt_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("rootName");
        // An empty file and plain garbage offer no root to keep, so a new "config" root is
        // expected.
        QTest::newRow("empty file") << QByteArray() << "config";
        QTest::newRow("not xml") << QByteArray("garbage <<<") << "config";
        // This one is well-formed and keeps its own root name, but its first child is not
        // sysconfig. After the load the root must have exactly one child, so the "other" element
        // is dropped along with the nLang inside it.
        QTest::newRow("other first child")
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<settings><other><nLang>0</nLang></other><sysconfig/></settings>")
            << "settings";
        QTest::newRow("root without children") << QByteArray("<config/>") << "config";
    }
    void malformedFileRebuilt()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, rootName);
        writeFile(m_path, content);
        SystemConfig::setRecImageRows(9); // memory must come back to defaults
        SystemConfig::init(m_path);
        QCOMPARE(SystemConfig::getRecImageRows(), 1);
        const QDomDocument doc = readDoc(m_path);
        QCOMPARE(doc.documentElement().tagName(), rootName);
        // Shows that the rebuild replaced what stood under the root and did not add a second
        // section beside it.
        QCOMPARE(doc.documentElement().childNodes().size(), 1);
        QCOMPARE(sysconfigOf(doc).childNodes().size(), 2 * SystemConfig::KeyCount);
        // A spot check that the rebuilt file holds default texts in their normal number format.
        QCOMPARE(keyTexts(m_path).value("recSectionLen"), QStringLiteral("2.000000"));
    }

    void removedKeyAppendedBySetter()
    {
        SystemConfig::init(m_path);
        // The key disappears from the file only; the store has already loaded it and still has its
        // value.
        editKey(m_path, "recImageCols", QString(), true);
        // The setter works on the file as it is now and puts back the pair it cannot find. Unlike
        // SystemConfig::init, it does not treat an absent key as a reason to reset everything.
        SystemConfig::setRecImageCols(3);
        const QDomElement sys = sysconfigOf(readDoc(m_path));
        // Added as the last pair, with the same comment that a fresh file would carry.
        QCOMPARE(sys.lastChild().toElement().tagName(), QStringLiteral("recImageCols"));
        QCOMPARE(sys.lastChild().toElement().text(), QStringLiteral("3"));
        QCOMPARE(sys.lastChild().previousSibling().toComment().data(), QStringLiteral("每页图片列数"));
    }

    void saveAllOnCompleteFileAddsNothing()
    {
        SystemConfig::init(m_path);
        SystemConfig::setRecTitleText(QStringLiteral("x"));
        editKey(m_path, "recPageTopMargin", "8"); // another program's change is overwritten by a save-all
        // An argument of -1 saves all keys, while an index of zero or more picks a single key, as
        // in boolWrittenBackNormalised. Memory still holds the default margin of 2, so the 8 in
        // the file is replaced.
        SystemConfig::saveConfig(-1);
        const QDomElement sys = sysconfigOf(readDoc(m_path));
        // A full save has to update the existing elements. If it appended new ones, this count
        // would grow.
        QCOMPARE(sys.childNodes().size(), 2 * SystemConfig::KeyCount);
        QCOMPARE(keyTexts(m_path).value("recPageTopMargin"), QStringLiteral("2"));
        QCOMPARE(keyTexts(m_path).value("strRecTitleText"), QStringLiteral("x"));
    }

    void unknownElementsKept()
    {
        SystemConfig::init(m_path);
        QDomDocument doc = readDoc(m_path);
        QDomElement extra = doc.createElement("extraKey");
        extra.appendChild(doc.createTextNode("keep me"));
        // Placed after the known keys, where the store itself also appends.
        sysconfigOf(doc).appendChild(extra);
        writeFile(m_path, doc.toByteArray(4));
        // The element has to survive a load and then a setter call, so neither step may rebuild
        // the section from the known keys alone.
        SystemConfig::init(m_path);
        SystemConfig::setLang(1);
        QCOMPARE(keyTexts(m_path).value("extraKey"), QStringLiteral("keep me"));
    }

    void fileWithoutSysconfigIgnoresSaves()
    {
        SystemConfig::init(m_path);
        // The content is swapped after the load, so only the setter meets a file with no section;
        // a load would have rebuilt it.
        writeFile(m_path, "<config><other/></config>");
        SystemConfig::setRecImageRows(4);
        // The new value still takes effect in memory although there was nowhere to save it.
        QCOMPARE(SystemConfig::getRecImageRows(), 4);
        // With an indent of -1 the document is turned into text without added line breaks, so it
        // can be compared directly with the string written above.
        QCOMPARE(readDoc(m_path).toString(-1), QStringLiteral("<config><other/></config>"));
    }

    // A write that cannot complete must leave the old file whole and the new value in memory.
    void failedWriteKeepsFileAndMemory()
    {
        SystemConfig::init(m_path);
        ConfigXmlFile file;
        QDomDocument doc = readDoc(m_path);
        // Registered before the call because the warning is raised inside it, and the test fails
        // if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^saveXml: cannot write"));
        // The parent folders do not exist and saveXml does not create them, so the write is
        // refused with false.
        QVERIFY(!file.saveXml(doc, m_dir.filePath("missing/dir/param_config.xml")));

        // The settings folder goes away while the program runs: the setter logs, keeps the value.
        QTemporaryDir gone;
        // A second temporary folder is used so that deleting it leaves the files of the other
        // slots alone.
        const QString path = gone.filePath("param_config.xml");
        // The load succeeds while the folder exists, so the failure below comes from the save
        // alone.
        SystemConfig::init(path);
        QVERIFY(gone.remove());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^saveXml: cannot write"));
        SystemConfig::setRecImageRows(6);
        QCOMPARE(SystemConfig::getRecImageRows(), 6);
        // The setter must not bring the deleted folder back by recreating its path.
        QVERIFY(!QFile::exists(path));
    }

    // A write that stops part-way (full disk, crash) leaves the previous file as it was.
    void partialWriteKeepsOldFile()
    {
        SystemConfig::init(m_path);
        SystemConfig::setRecImageRows(3);
        const QByteArray before = readBytes(m_path);
        // The limit is a static setting, so it reaches the file object that the setter uses
        // internally. It must be lifted again with -1 after the attempt, or saves in later slots
        // would fail as well.
        ConfigXmlFile::setWriteFailureAfter(200);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^saveXml: write failed"));
        SystemConfig::setRecImageRows(7);
        ConfigXmlFile::setWriteFailureAfter(-1);
        // Memory and disk now differ on purpose: 7 is in use, while the file keeps the last
        // complete save with 3.
        QCOMPARE(SystemConfig::getRecImageRows(), 7);
        // A byte comparison also catches a file that was cut short or only partly rewritten, which
        // a look at one key might miss.
        QCOMPARE(readBytes(m_path), before);
        QCOMPARE(keyTexts(m_path).value("recImageRows"), QStringLiteral("3"));
        // The patterns match a temporary file that is named after the settings file with a suffix
        // added, so an interrupted save must clean up after itself.
        const QStringList left = QDir(m_dir.path()).entryList({"*.xml.*", "*~"}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
    }

    // A disk with no room left (a real, small file system, filled up): no save empties or cuts the settings file,
    // whose remembered values the next start still reads; the first failure after a write that succeeded is handed
    // to the handler once, naming the full disk, however many setters fail after it, and again after room came back
    // and went.
    void fullDiskKeepsTheSettingsFile()
    {
        QTemporaryDir base;
        const QString mnt = base.filePath(QStringLiteral("mnt"));
        QVERIFY(QDir().mkpath(mnt));
        // The body reports through its return value, 0 for success and a different number for each
        // failed check. QVERIFY cannot be used inside it, because that macro returns without a
        // value and the lambda must return a char.
        const char answer = SmallFileSystem::run(mnt, QStringLiteral("size=1m"), [&mnt]() -> char {
            const QString path = mnt + QStringLiteral("/etc/param_config.xml");
            if (!QDir().mkpath(mnt + QStringLiteral("/etc")))
                return 10;
            // Counts how often the handler was called. The counter and the text are captured by
            // reference, so the handler must be taken out before they go out of scope.
            int told = 0;
            QString toldWhy;
            SystemConfig::setWriteFailureHandler([&](const QString &why) {
                ++told;
                toldWhy = why;
            });
            // Creates the file while there is still room, which gives the later steps a complete
            // version to protect.
            SystemConfig::init(path);
            SystemConfig::setLastDbOpenFilePath(QStringLiteral("/数据/办公室/ZK14"));
            SystemConfig::setRecImageRows(3);
            // The version that every failed save below must leave unchanged.
            const QByteArray before = readBytes(path);
            // The size check makes sure that the reference copy is a full settings file; comparing
            // against a truncated one would prove nothing.
            if (before.size() < 1000 || !SystemConfig::writeFailure().isEmpty())
                return 11;

            // From here on, saving a new copy has no room to succeed.
            SmallFileSystem::fillBlocks(mnt);
            // The next start: loads, then stores the language key, as start-up does.
            SystemConfig::init(path);
            SystemConfig::setLang(1);
            SystemConfig::setRecImageRows(7);
            SystemConfig::setLastQsiOpenFilePath(QStringLiteral("/数据/卡"));
            if (readBytes(path) != before)
                return 1;
            // Several saves have failed by now, yet told must be 1: the first failure raises it
            // from 0 and the later ones add nothing, because no save has succeeded in between.
            if (SystemConfig::writeFailure().isEmpty() || told != 1 || toldWhy.isEmpty())
                return 2;
            // The system's cause, not what is left of it once the file is closed ("Unknown error").
            if (!toldWhy.contains(QStringLiteral("磁盘已满")))
                return 8;
            // Hidden files are listed too, so a leftover temporary of any name would show up
            // beside the settings file.
            if (QDir(mnt + QStringLiteral("/etc")).entryList(QDir::Files | QDir::Hidden) !=
                QStringList{QStringLiteral("param_config.xml")})
                return 3;
            // What the user set stays in memory.
            if (SystemConfig::getRecImageRows() != 7)
                return 4;

            // A start after that reads every remembered value.
            SystemConfig::init(path);
            // The row count is 3 again and not 7, because the 7 only ever existed in memory. The
            // database path was saved before the disk filled up and has to survive.
            if (SystemConfig::getLastDbOpenFilePath() != QStringLiteral("/数据/办公室/ZK14") ||
                SystemConfig::getRecImageRows() != 3)
                return 5;

            // Room again: saved, and the failure forgotten; full again: said again.
            QFile::remove(mnt + QStringLiteral("/blocks"));
            // The first save that succeeds after the failures. It must clear the stored failure,
            // which also arms the handler for the next one.
            SystemConfig::setRecImageRows(5);
            if (!SystemConfig::writeFailure().isEmpty() || keyTexts(path).value("recImageRows") != "5")
                return 6;
            SmallFileSystem::fillBlocks(mnt);
            SystemConfig::setRecImageRows(6);
            // The handler refers to local variables of this lambda, so it is replaced by an empty
            // one before they disappear.
            SystemConfig::setWriteFailureHandler({});
            // The second full disk raises the count from 1 to 2, and the file still shows the 5
            // from the save in between, not the 6.
            return told == 2 && keyTexts(path).value("recImageRows") == "5" ? 0 : 7;
        });
        // This answer means that the small file system could not be set up, so the slot is skipped
        // and not counted as a failure.
        if (answer == SmallFileSystem::kNoMount)
            QSKIP("no mount namespace of the test's own (needs root or unprivileged user namespaces)");
        // Compared as an int so that a failure prints the number of the check, not a character.
        QCOMPARE(int(answer), 0);
    }

    // A damaged file would fail (or crash the parser) at every start: it is kept aside under a free
    // "_old" name and the settings start again from defaults.
    void damagedFileMovedAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray deep = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config><sysconfig>";
        // The elements are balanced and therefore well-formed, but nested 60000 levels deep. The
        // problem is depth and not syntax, so a check for errors alone would not stop it.
        deep += QByteArray("<a>").repeated(60000) + QByteArray("</a>").repeated(60000);
        deep += "</sysconfig></config>";
        QTest::newRow("deep nesting") << deep;
        // The doubled quote breaks the declaration while the elements after it are fine.
        QTest::newRow("broken declaration")
            << QByteArray("<?xml version=\"\"1.0\" encoding=\"utf-8\"?>\n<config><sysconfig/></config>");
        QTest::newRow("not xml") << QByteArray("garbage <<<");
    }
    void damagedFileMovedAside()
    {
        QFETCH(QByteArray, content);
        // Cutting the last 4 characters removes ".xml", so the backup is named after the slot with
        // "_old.xml" at the end, and the next one ends in "_old_2.xml".
        const QString aside = m_path.left(m_path.size() - 4) + QStringLiteral("_old.xml");
        const QString aside2 = m_path.left(m_path.size() - 4) + QStringLiteral("_old_2.xml");
        // init deletes only the settings file. Backups from the previous data row would occupy
        // these names and push the new ones to other numbers.
        QFile::remove(aside);
        QFile::remove(aside2);
        writeFile(m_path, content);
        SystemConfig::setRecImageRows(9);
        SystemConfig::init(m_path);
        QCOMPARE(SystemConfig::getRecImageRows(), 1);
        // The backup must equal the original byte for byte, so the file is moved or copied as it
        // is and not written out again from a parsed form.
        QCOMPARE(readBytes(aside), content);
        QCOMPARE(keyTexts(m_path).size(), SystemConfig::KeyCount);
        // Shows that the replacement is a working settings file that accepts ordinary saves.
        SystemConfig::setRecImageRows(4);
        QCOMPARE(keyTexts(m_path).value("recImageRows"), QStringLiteral("4"));

        // The next damaged file takes the next free name and keeps the first one.
        writeFile(m_path, content);
        // The first backup name is taken now, so the search goes on to "_old_2" and must not
        // overwrite the earlier copy.
        SystemConfig::init(m_path);
        QCOMPARE(readBytes(aside2), content);
        QCOMPARE(readBytes(aside), content);
        QCOMPARE(keyTexts(m_path).size(), SystemConfig::KeyCount);
    }

    // Qt parses the declaration into single quotes; it is written back in the form it was created in.
    void declarationWrittenBackWithDoubleQuotes()
    {
        // Single quotes are valid XML, so this file is loaded normally and not moved aside. Its
        // empty section makes the load write all keys, which sends the declaration through the
        // save path.
        writeFile(m_path, "<?xml version='1.0' encoding='utf-8'?>\n<config><sysconfig/></config>");
        SystemConfig::init(m_path); // keys missing: every key is written
        QVERIFY2(readBytes(m_path).startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"),
                 readBytes(m_path).left(60).constData());
        QCOMPARE(keyTexts(m_path).size(), SystemConfig::KeyCount);
    }

    void saveReplacesFileWhole()
    {
        SystemConfig::init(m_path);
        // QSaveFile writes a temporary file and renames it: no temporary is left behind.
        SystemConfig::setRecImageRows(2);
        const QStringList left = QDir(m_dir.path()).entryList({"*.xml.*", "*~"}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
        // The file in place is the complete new version, with every key present.
        QCOMPARE(keyTexts(m_path).size(), SystemConfig::KeyCount);
    }

    void concurrentReadsAndWrites()
    {
        SystemConfig::init(m_path);
        // Written by the reader thread and tested by the main thread. A flag is used because a
        // test macro would only return from the thread's own function.
        std::atomic<bool> bad{false};
        QThread *reader = QThread::create([&bad] {
            for (int i = 0; i < 2000; ++i) {
                const QString title = SystemConfig::getRecTitleText();
                // Two kinds of title are legal: the default, if the reader is early, and a text
                // from the loop below. Anything else, such as an empty or half-written string,
                // means that a read met an unfinished change.
                if (title != QStringLiteral("检测报告") && !title.startsWith(QStringLiteral("报告标题")))
                    bad = true;
            }
        });
        // This thread changes another key than the main thread does, but both save to the same
        // file. If two saves could overlap, each starting from the old file, one of the two
        // changes would be lost.
        QThread *writer = QThread::create([] {
            for (int i = 0; i < 50; ++i)
                SystemConfig::setRecImageRows(i);
        });
        reader->start();
        writer->start();
        for (int i = 0; i < 50; ++i)
            SystemConfig::setRecTitleText(QStringLiteral("报告标题 %1").arg(i));
        // Both threads must have ended before they are deleted, since destroying a running QThread
        // aborts the program. Waiting also makes the flag final before it is tested.
        reader->wait();
        writer->wait();
        delete reader;
        delete writer;
        QVERIFY(!bad);
        // Reading the file again checks what really reached the disk. Both loops end at 49, so
        // both keys must show 49; a lost update would leave an older number.
        SystemConfig::init(m_path);
        QCOMPARE(SystemConfig::getRecTitleText(), QStringLiteral("报告标题 49"));
        QCOMPARE(SystemConfig::getRecImageRows(), 49);
    }

    void fontSizes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("points");
        // Within the range the size is the index plus 8: index 0 gives 8 points, 4 gives 12, 12
        // gives 20 and 18 gives 26. Indexes below 0 or above 18 fall back to 12 points.
        QTest::newRow("first") << 0 << 8;
        QTest::newRow("last") << 18 << 26;
        QTest::newRow("past last") << 19 << 12;
        QTest::newRow("negative") << -1 << 12;
        QTest::newRow("default title") << 12 << 20;
        QTest::newRow("default text") << 4 << 12;
    }
    void fontSizes()
    {
        QFETCH(int, index);
        QFETCH(int, points);
        QCOMPARE(SystemConfig::getFontPointSize(index), points);
    }
    void fontSizeIndex_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("index");
        // The reverse lookup subtracts 8, so 26 points gives index 18. Sizes outside 8 to 26 give
        // index 4, which stands for the same 12 points used as the fallback in the other
        // direction.
        QTest::newRow("8") << 8 << 0;
        QTest::newRow("26") << 26 << 18;
        QTest::newRow("7") << 7 << 4;
        QTest::newRow("27") << 27 << 4;
    }
    void fontSizeIndex()
    {
        QFETCH(int, points);
        QFETCH(int, index);
        QCOMPARE(SystemConfig::getFontSizeIndex(points), index);
    }

    void loadConversions_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        // The load limits this key to 0 to 19, so 25 becomes 19 and -3 becomes 0, while 7 passes
        // unchanged.
        QTest::newRow("section len above") << "nGapAanSectionLen"
                                           << "25" << QVariant(19);
        QTest::newRow("section len below") << "nGapAanSectionLen"
                                           << "-3" << QVariant(0);
        QTest::newRow("section len inside") << "nGapAanSectionLen"
                                            << "7" << QVariant(7);
        // Positive numbers become 1 and negative ones 0, so the stored type ends up with one of
        // two values.
        QTest::newRow("rose type positive") << "nGapAanRoseType"
                                            << "5" << QVariant(1);
        QTest::newRow("rose type negative") << "nGapAanRoseType"
                                            << "-1" << QVariant(0);
        // Booleans are read as numbers: 2 and 1 count as true, while a word such as "yes" is not a
        // number and gives false, even though the default of blRecTitle is true.
        QTest::newRow("bool two") << "blRecSingleCylinder"
                                  << "2" << QVariant(true);
        QTest::newRow("bool one") << "blRecSingleCylinder"
                                  << "1" << QVariant(true);
        QTest::newRow("bool text") << "blRecTitle"
                                   << "yes" << QVariant(false);
        // Text that is not a number gives 0 and not the key's default, which is 1 here.
        QTest::newRow("int text") << "recImageRows"
                                  << "abc" << QVariant(0);
        QTest::newRow("int negative") << "recPageLeftMargin"
                                      << "-12" << QVariant(-12);
        // Unreadable text gives 0.0, but "nan" and "-inf" are treated differently: they do parse
        // as doubles, and the load then puts the default 2.0 in place of a value that is not
        // finite.
        QTest::newRow("double text") << "recSectionLen"
                                     << "x1" << QVariant(0.0);
        QTest::newRow("double nan") << "recSectionLen"
                                    << "nan" << QVariant(2.0);
        QTest::newRow("double infinite") << "recSectionLen"
                                         << "-inf" << QVariant(2.0);
        QTest::newRow("double value") << "recStartDepth"
                                      << "12.5" << QVariant(12.5);
        // The parser drops text made only of blanks, so the value arrives as an empty string.
        QTest::newRow("blank string") << "strRecPageHeader"
                                      << "   " << QVariant(QString());
        // Loading does not check whether a remembered folder still exists; the path is kept as
        // written.
        QTest::newRow("missing folder kept") << "strLastQsiOpenFilePath"
                                             << "/no/such/folder" << QVariant("/no/such/folder");
    }
    void loadConversions()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        // The first load creates a complete file, so editKey finds its key. The second then reads
        // the edited text, with no absent key that would trigger a reset.
        SystemConfig::init(m_path);
        editKey(m_path, key, text);
        SystemConfig::init(m_path);
        // Turns the name into an index so that one generic accessor can serve settings of every
        // type.
        const int index = SystemConfig::keyNames().indexOf(key);
        QCOMPARE(SystemConfig::value(index), expected);
        // Loading alone never rewrites the file.
        QCOMPARE(keyTexts(m_path).value(key), text.trimmed().isEmpty() ? QString() : text);
    }

    void boolWrittenBackNormalised()
    {
        SystemConfig::init(m_path);
        // The text "2" loads as true, but it is not the form in which the store writes a boolean.
        editKey(m_path, "blRecSingleCylinder", "2");
        SystemConfig::init(m_path);
        QCOMPARE(SystemConfig::getBlRecSingleCylinder(), true);
        // 37 is the zero-based position of blRecSingleCylinder in the key table, so adding a key
        // before it means changing this number. Only the true or false value was kept in memory,
        // so the save writes "1" and the original "2" is gone.
        SystemConfig::saveConfig(37);
        QCOMPARE(keyTexts(m_path).value("blRecSingleCylinder"), QStringLiteral("1"));
    }
};

// The store needs no windows, so the tests run on a core application and also work without a
// display.
QTEST_GUILESS_MAIN(TestSystemConfig)
#include "tst_systemconfig.moc"
