/*
 * Keeps 62 typed settings in memory and mirrors them in an XML file, each addressed by its row
 * number in a static table. Init loads the file, refills it with defaults or puts a damaged one
 * aside; after that a setter changes memory first and then writes the document to disk. One mutex
 * guards path, document and failure state, a shared mutex guards the values, and where both are
 * held the file mutex comes first. A thread may install a snapshot that answers its reads instead
 * of the store. Write failures are noted under the mutex and reported after its release.
 */
#include "app/systemconfig.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVector>

#include "app/apppaths.h"
#include "app/configxmlfile.h"

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace
{

// The key table: the order is the key index, the order of a file written from scratch and the index
// that each setter saves.
const SystemConfig::KeyInfo kKeys[] = {
    {"strConfigVersion", SystemConfig::String, "V1.0", QT_TRANSLATE_NOOP("SystemConfig", "文件版本号"),
     "配置文件版本号", 6}, // 0
    {"strLastDbOpenFilePath", SystemConfig::String, nullptr, QT_TRANSLATE_NOOP("SystemConfig", "上一次打开数据库路径"),
     "上一次数据库打开路径", 6}, // 1
    {"strLastQsiOpenFilePath", SystemConfig::String, nullptr,
     QT_TRANSLATE_NOOP("SystemConfig", "上一次添加qsi文件路径"), "上一次添加qsi文件路径", 6}, // 2
    {"strLastRepairFilePath", SystemConfig::String, nullptr,
     QT_TRANSLATE_NOOP("SystemConfig", "上一次修复文件打开路径"), "上一次修复文件打开路径", 6}, // 3
    {"strLastVideoFilePath", SystemConfig::String, nullptr, QT_TRANSLATE_NOOP("SystemConfig", "上一次视频文件打开路径"),
     "上一次视频文件打开路径", 6}, // 4
    {"strLastMergeFilePath", SystemConfig::String, nullptr, QT_TRANSLATE_NOOP("SystemConfig", "上一次合并打开路径"),
     "上一次合并打开路径", 6}, // 5
    {"strLastSplitFilePath", SystemConfig::String, nullptr, QT_TRANSLATE_NOOP("SystemConfig", "上一次切割打开路径"),
     "上一次切割打开路径", 6}, // 6
    {"strLastConvertFilePath", SystemConfig::String, nullptr, QT_TRANSLATE_NOOP("SystemConfig", "上一次转换打开路径"),
     "上一次转换打开路径", 6}, // 7
    {"rockDepthDecimalLen", SystemConfig::Int, "3", QT_TRANSLATE_NOOP("SystemConfig", "岩性描述深度小数点位数"),
     "岩性描述深度小数点位数", 6}, // 8
    {"rockAngleDecimalLen", SystemConfig::Int, "2", QT_TRANSLATE_NOOP("SystemConfig", "岩性描述角度小数点位数"),
     "岩性描述角度小数点位数", 6}, // 9
    {"rockAreaDecimalLen", SystemConfig::Int, "3", QT_TRANSLATE_NOOP("SystemConfig", "岩性描述面积小数点位数"),
     "岩性描述面积小数点位数", 6}, // 10
    {"rockDescAddTempType", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "岩性模板添加类型"),
     "岩性模板添加类型", 6}, // 11
    {"strRecTitleText", SystemConfig::String, "检测报告", QT_TRANSLATE_NOOP("SystemConfig", "打印标题栏"), "打印标题栏",
     6},                                                                                                          // 12
    {"strRecPageHeader", SystemConfig::String, "", QT_TRANSLATE_NOOP("SystemConfig", "页眉内容"), "页眉内容", 6}, // 13
    {"strRecPageFooter", SystemConfig::String, "", QT_TRANSLATE_NOOP("SystemConfig", "页脚内容"), "页脚内容", 6}, // 14
    {"recTitleFontSize", SystemConfig::Int, "12", QT_TRANSLATE_NOOP("SystemConfig", "标题栏字体大小"), "标题栏字体大小",
     6}, // 15
    {"recTextFontSize", SystemConfig::Int, "4", QT_TRANSLATE_NOOP("SystemConfig", "正文字体大小"), "正文字体大小",
     6}, // 16
    {"recHeaderFontSize", SystemConfig::Int, "4", QT_TRANSLATE_NOOP("SystemConfig", "刻度字体大小"), "刻度字体大小",
     6}, // 17
    {"recScaleFontSize", SystemConfig::Int, "4", QT_TRANSLATE_NOOP("SystemConfig", "岩性字体大小"), "岩性字体大小",
     6}, // 18
    {"recRockFontSize", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "页眉字体大小"), "页眉字体大小",
     6}, // 19
    {"recFooterFontSize", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "页脚字体大小"), "页脚字体大小",
     6},                                                                                                           // 20
    {"recPageNumType", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "页码类型"), "页码类型", 6},      // 21
    {"recPageLeftMargin", SystemConfig::Int, "2", QT_TRANSLATE_NOOP("SystemConfig", "左页边距"), "左页边距", 6},   // 22
    {"recPageTopMargin", SystemConfig::Int, "2", QT_TRANSLATE_NOOP("SystemConfig", "上页边距"), "上页边距", 6},    // 23
    {"recPageRightMargin", SystemConfig::Int, "2", QT_TRANSLATE_NOOP("SystemConfig", "右页边距"), "右页边距", 6},  // 24
    {"recPageBottomMargin", SystemConfig::Int, "2", QT_TRANSLATE_NOOP("SystemConfig", "下页边距"), "下页边距", 6}, // 25
    {"blRecPageHeader", SystemConfig::Bool, "false", QT_TRANSLATE_NOOP("SystemConfig", "是否打印页眉"), "是否打印页眉",
     6}, // 26
    {"blRecPageFooter", SystemConfig::Bool, "false", QT_TRANSLATE_NOOP("SystemConfig", "是否打印页脚"), "是否打印页脚",
     6}, // 27
    {"blRecPageNum", SystemConfig::Bool, "false", QT_TRANSLATE_NOOP("SystemConfig", "是否打印页码"), "是否打印页码",
     6}, // 28
    {"recImageRows", SystemConfig::Int, "1", QT_TRANSLATE_NOOP("SystemConfig", "每页图片行数"), "每页图片行数",
     6}, // 29
    {"recImageCols", SystemConfig::Int, "1", QT_TRANSLATE_NOOP("SystemConfig", "每页图片列数"), "每页图片列数",
     6},                                                                                                          // 30
    {"recSectionLen", SystemConfig::Double, "2.0", QT_TRANSLATE_NOOP("SystemConfig", "每页段长"), "每页段长", 6}, // 31
    {"recPageStyle", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "页码显示格式"), "页码显示格式",
     6}, // 32
    {"recStartDepth", SystemConfig::Double, "-100.0", QT_TRANSLATE_NOOP("SystemConfig", "打印起始深度"), "打印起始深度",
     6}, // 33
    {"recStopDepth", SystemConfig::Double, "-100.0", QT_TRANSLATE_NOOP("SystemConfig", "打印结束深度"), "打印结束深度",
     6}, // 34
    {"blRecRockInfo", SystemConfig::Bool, "true", QT_TRANSLATE_NOOP("SystemConfig", "是否打印岩性描述信息"),
     "是否打印岩性描述信息", 6}, // 35
    {"blRecElevation", SystemConfig::Bool, "true", QT_TRANSLATE_NOOP("SystemConfig", "是否打印高程标尺"),
     "是否打印高程标尺", 6}, // 36
    {"blRecSingleCylinder", SystemConfig::Bool, "false",
     QT_TRANSLATE_NOOP("SystemConfig", "是否打印独立的3D柱状图图片"), "是否打印独立的3D柱状图图片", 6}, // 37
    {"blRecScaler", SystemConfig::Bool, "true", QT_TRANSLATE_NOOP("SystemConfig", "是否打印比例尺"), "是否打印比例尺",
     6}, // 38
    {"blRecDepthCoor", SystemConfig::Bool, "true", QT_TRANSLATE_NOOP("SystemConfig", "是否显示深度标尺"),
     "是否显示深度标尺", 6}, // 39
    {"blRecAutoMargin", SystemConfig::Bool, "false", QT_TRANSLATE_NOOP("SystemConfig", "是否自动调整边距以适应列宽"),
     "是否自动调整边距以适应列宽", 6}, // 40
    {"blRecVarRadium", SystemConfig::Bool, "true", QT_TRANSLATE_NOOP("SystemConfig", "是否显示可变孔径"),
     "是否显示可变孔径", 6}, // 41
    {"blRecDepth", SystemConfig::Bool, "true", QT_TRANSLATE_NOOP("SystemConfig", "是否显示刻度标尺"),
     "是否显示刻度标尺", 6}, // 42
    {"recImageOutputMode", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "图片输出模式"), "图片输出模式",
     6}, // 43
    {"blRecElevationVal", SystemConfig::Bool, "false", QT_TRANSLATE_NOOP("SystemConfig", "是否打印高程深度"),
     "是否打印高程深度", 6}, // 44
    {"blRecRockMark", SystemConfig::Bool, "true", QT_TRANSLATE_NOOP("SystemConfig", "是否打印岩性标记"),
     "是否打印岩性标记", 6}, // 45
    {"blRecRockMarkNo", SystemConfig::Bool, "true", QT_TRANSLATE_NOOP("SystemConfig", "是否打印岩性标记标号"),
     "是否打印岩性标号", 6}, // 46
    {"blRecRockGapInfo", SystemConfig::Bool, "true", QT_TRANSLATE_NOOP("SystemConfig", "是否打印裂隙分布图"),
     "是否打印裂隙分布图", 6}, // 47
    {"nRockDescListMode", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "岩性描述列表输出格式"),
     "岩性描述列表输出格式", 6}, // 48
    {"nCZDescFormat", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "产状表述格式"), "产状表述格式",
     6}, // 49
    {"nCZAngleDescFormat", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "产状角度表述格式"),
     "产状角度表述格式", 6}, // 50
    {"nImageBrightness", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "图像亮度补偿"), "图像亮度补偿",
     6}, // 51
    {"nImageContrast", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "图像饱和度补偿"), "图像饱和度补偿",
     6},                                                                                                     // 52
    {"nLang", SystemConfig::Int, "1", QT_TRANSLATE_NOOP("SystemConfig", "系统语言类型"), "系统语言类型", 6}, // 53
    {"fGapAnaStartDepth", SystemConfig::Double, "0.0", QT_TRANSLATE_NOOP("SystemConfig", "裂隙分析表起始深度"), nullptr,
     3}, // 54
    {"nGapAanSectionLen", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "裂隙分析表页长"), nullptr,
     6}, // 55
    {"nGapAanRoseType", SystemConfig::Int, "0", QT_TRANSLATE_NOOP("SystemConfig", "裂隙分析图玫瑰图类型"), nullptr,
     6}, // 56
    {"blRecTitle", SystemConfig::Bool, "true", QT_TRANSLATE_NOOP("SystemConfig", "是否打印标题栏"), "是否打印标题栏",
     6}, // 57
    {"blRecCylinder3D", SystemConfig::Bool, "true", QT_TRANSLATE_NOOP("SystemConfig", "是否打印3D柱状图"),
     "是否打印3D柱状图", 6}, // 58
    {"blRecFisher", SystemConfig::Bool, "true", QT_TRANSLATE_NOOP("SystemConfig", "是否打印节理等密图"),
     "是否打印节理等密图", 6},                                                                                    // 59
    {"nMileageFormat", SystemConfig::Int, "1", QT_TRANSLATE_NOOP("SystemConfig", "里程格式"), "里程格式", 6},     // 60
    {"strMileagePrefix", SystemConfig::String, "", QT_TRANSLATE_NOOP("SystemConfig", "里程前缀"), "里程前缀", 6}, // 61
};
// Catches a missing or extra row but not two swapped ones: the order has to be checked by hand
// against the accessor list at the end.
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == SystemConfig::KeyCount, "one row per key");

// Rows with special treatment: 12 is translated when its default is taken, 55 and 56 are bounded
// on loading. These numbers must move with their rows.
const int kTitleTextIndex = 12;
const int kGapSectionLenIndex = 55;
const int kGapRoseTypeIndex = 56;

// Turns a row's default text into a QVariant of the row's type. It is worked out anew at each
// call, so the desktop path and the translated title reflect that moment. The index is not checked
// here; callers keep it within 0 to 61.
QVariant defaultFor(int index)
{
    const SystemConfig::KeyInfo &key = kKeys[index];
    switch (key.type) {
    case SystemConfig::String:
        // Null marks the last-used paths, rows 1 to 7, whose default depends on the machine and so
        // cannot stand in the table.
        if (!key.defaultText)
            return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // Only this default goes through the translator. Once saved it is plain text in the file,
        // so a later change of language does not alter it.
        if (index == kTitleTextIndex)
            return QCoreApplication::translate("SystemConfig", key.defaultText);
        return QString::fromUtf8(key.defaultText);
    case SystemConfig::Int:
        return QByteArray(key.defaultText).toInt();
    case SystemConfig::Bool:
        // The table spells booleans as words while the file holds 1 or 0, so this test suits the
        // table only; convertLoaded() reads the file's form.
        return qstrcmp(key.defaultText, "true") == 0;
    case SystemConfig::Double:
        return QByteArray(key.defaultText).toDouble();
    }
    return QVariant();
}

// One value per row in table order, so a position in the result is the index that value() and
// setValue() take.
QVector<QVariant> allDefaults()
{
    QVector<QVariant> values(SystemConfig::KeyCount);
    for (int i = 0; i < SystemConfig::KeyCount; ++i)
        values[i] = defaultFor(i);
    return values;
}

// Everything the store keeps. Built on first use, which happens before anything can read a value, so
// the values hold their defaults from the start.
struct ConfigState {
    // The same mutex also covers the three failure fields below.
    ConfigXmlFile file; // its mutex guards path and document
    QString path;
    QDomDocument doc;
    // Report workers read values while the GUI thread may set them: the values have a lock of their own.
    // Standard locks rather than Qt's, so that the thread-sanitizer build sees them.
    std::shared_mutex valuesLock;
    // Holds KeyCount entries at all times: it is replaced only by allDefaults() or by a loaded
    // vector of that size, and setValue() relies on this when it indexes.
    QVector<QVariant> values = allDefaults();
    // Why the last write of the file failed (empty once one succeeds); the handler hears of the first failure
    // after a success, so that a disk that stays full is said once, not at every setter.
    QString writeFailure;
    // Raised by a failure no handler has received yet; lowered by delivery, by a successful write,
    // by init() and by installing a handler.
    bool failureToSay = false;
    // May be empty; failures are then kept in writeFailure and nothing is called.
    std::function<void(const QString &)> failureHandler;
};

ConfigState &state()
{
    // A local static is built once even if several threads arrive together. The first caller
    // triggers the defaults, so a translator installed later does not change the title already
    // held here.
    static ConfigState s;
    return s;
}

// Writes the document and notes how that went. The caller holds the settings lock.
void writeDocument(ConfigState &s, const QString &path)
{
    QString why;
    if (s.file.saveXml(s.doc, path, &why)) {
        // A success also drops a failure not yet delivered, because the document has now reached
        // the file.
        s.writeFailure.clear();
        s.failureToSay = false;
        return;
    }
    // Tested before the reason is overwritten: of three failures in a row only the first finds the
    // text empty and raises the flag, while the text follows the latest one.
    if (s.writeFailure.isEmpty())
        s.failureToSay = true;
    s.writeFailure = why;
}

// Hands a failure not yet said to the handler, outside the settings lock (the handler may read settings).
void sayNewFailure()
{
    ConfigState &s = state();
    std::function<void(const QString &)> handler;
    QString why;
    {
        // Callers must have released this mutex, since one thread cannot lock a std::mutex twice.
        std::lock_guard<std::mutex> locker(s.file.mutex());
        if (!s.failureToSay || !s.failureHandler)
            return;
        // Lowered under the lock, so two threads arriving together deliver the failure once.
        s.failureToSay = false;
        // Handler and reason are copied because another thread may replace either as soon as the
        // lock is gone.
        handler = s.failureHandler;
        why = s.writeFailure;
    }
    handler(why);
}

QVariant convertLoaded(int index, const QString &text)
{
    bool ok = false;
    switch (kKeys[index].type) {
    case SystemConfig::String:
        return text;
    case SystemConfig::Int: {
        int v = text.toInt(&ok);
        return ok ? v : 0;
    }
    case SystemConfig::Bool: {
        // Matches the digits textOf() writes. Any nonzero integer counts as true, but the word
        // "true" does not convert and so counts as false.
        int v = text.toInt(&ok);
        return ok && v != 0;
    }
    case SystemConfig::Double: {
        double v = text.toDouble(&ok);
        // "nan" and "inf" convert successfully; no setting may hold them.
        if (ok && !std::isfinite(v)) {
            qWarning("配置项不是有限数值，使用默认值 ... %s, %s", kKeys[index].name, qUtf8Printable(text));
            return defaultFor(index);
        }
        return ok ? v : 0.0;
    }
    }
    return QVariant();
}

// The way back from convertLoaded(): gives the text stored in the file. The two must agree on the
// form of each type, or a saved value would not survive the next load.
QString textOf(int index, const QVariant &value)
{
    const SystemConfig::KeyInfo &key = kKeys[index];
    switch (key.type) {
    case SystemConfig::String:
        return value.toString();
    case SystemConfig::Int:
        return QString::number(value.toInt());
    case SystemConfig::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case SystemConfig::Double:
        // Fixed notation with the row's own number of decimals: 2.0 in row 31 becomes 2.000000,
        // and 0.12345 in row 54, which has three, becomes 0.123. Memory keeps the full value until
        // the file is loaded again, which then yields the rounded one.
        return QString::number(value.toDouble(), 'f', key.decimals);
    }
    return QString();
}

} // namespace

SystemConfig::SystemConfig(QObject *parent) : QObject(parent) {}

SystemConfig::~SystemConfig() = default;

const SystemConfig::KeyInfo &SystemConfig::keyInfo(int index)
{
    // The check disappears where QT_NO_DEBUG is defined, so the range is the caller's duty. The
    // returned row is static and stays valid for the whole run.
    Q_ASSERT(index >= 0 && index < KeyCount);
    return kKeys[index];
}

// Lists the names in table order, so a position in the list is also the key index.
QStringList SystemConfig::keyNames()
{
    QStringList names;
    for (const KeyInfo &key : kKeys)
        names << QString::fromLatin1(key.name);
    return names;
}

// Comes from the table, not the store, so it is unaffected by what has been loaded or set.
QVariant SystemConfig::defaultValue(int index)
{
    return defaultFor(index);
}

namespace
{
// The copy of the settings the current thread reads instead of the store, if any.
thread_local std::unique_ptr<QVector<QVariant>> t_snapshot;
} // namespace

// Copies everything under one shared lock, so all values belong to the same moment and no setter
// can fall between two of them. It reads the store even on a thread that has a snapshot installed.
QVector<QVariant> SystemConfig::snapshot()
{
    ConfigState &s = state();
    std::shared_lock<std::shared_mutex> locker(s.valuesLock);
    return s.values;
}

// From here on value() on this thread answers from the copy, and changes made by other threads
// stay invisible until the snapshot is cleared. A vector of the wrong size is ignored, which
// leaves any snapshot installed earlier in force.
void SystemConfig::useSnapshotOnThisThread(const QVector<QVariant> &values)
{
    if (values.size() == KeyCount)
        t_snapshot.reset(new QVector<QVariant>(values));
}

// Returns this thread to the live store. Without this call the copy lasts as long as the thread,
// which matters on a pool thread that goes on to other work.
void SystemConfig::clearSnapshotOnThisThread()
{
    t_snapshot.reset();
}

QVariant SystemConfig::value(int index)
{
    // No lock is needed, as the copy belongs to this thread alone. For an index out of range
    // QVector::value() gives an invalid QVariant, which the numeric getters turn into 0.
    if (t_snapshot)
        return t_snapshot->value(index);
    ConfigState &s = state();
    std::shared_lock<std::shared_mutex> locker(s.valuesLock);
    return s.values.value(index);
}

// Changes memory only; saveConfig() brings the value to disk. The index must lie within 0 to 61,
// because the store is indexed directly.
void SystemConfig::setValue(int index, const QVariant &value)
{
    // The thread's own copy has to follow. Otherwise a getter would still return the old value
    // here, and saveConfigUnlocked(), which reads through value(), would write that old value to
    // the file.
    if (t_snapshot && index >= 0 && index < t_snapshot->size())
        (*t_snapshot)[index] = value;
    ConfigState &s = state();
    std::unique_lock<std::shared_mutex> locker(s.valuesLock);
    s.values[index] = value;
}

// Goes through value(), so a snapshot on the calling thread decides the text.
QString SystemConfig::valueText(int index)
{
    return textOf(index, value(index));
}

// Empty before init() and also after a damaged file could not be renamed.
QString SystemConfig::configFilePath()
{
    ConfigState &s = state();
    std::lock_guard<std::mutex> locker(s.file.mutex());
    return s.path;
}

void SystemConfig::init(const QString &filePath)
{
    {
        std::lock_guard<std::mutex> locker(state().file.mutex());
        // Forgets failures from an earlier file, so whatever is reported below belongs to this
        // one.
        state().writeFailure.clear();
        state().failureToSay = false;
        initUnlocked(filePath);
    }
    // Called after the inner block has released the mutex, because sayNewFailure() locks it again
    // and the handler may call back into this class.
    sayNewFailure();
}

// Empty while the latest write succeeded. Reading the reason does not count as delivery, so the
// handler can still receive it.
QString SystemConfig::writeFailure()
{
    ConfigState &s = state();
    std::lock_guard<std::mutex> locker(s.file.mutex());
    return s.writeFailure;
}

// Replaces the previous handler; an empty function stops the calls. The handler runs on whichever
// thread delivers the failure, so one that touches widgets must pass the message on to the GUI
// thread.
void SystemConfig::setWriteFailureHandler(const std::function<void(const QString &)> &handler)
{
    ConfigState &s = state();
    std::lock_guard<std::mutex> locker(s.file.mutex());
    s.failureHandler = handler;
    // A failure from before is the installer's to say (see writeFailure()).
    s.failureToSay = false;
}

// Replaces all values in memory with those in the file. Nothing is written, so no report follows
// as it does in the methods that save.
void SystemConfig::loadConfig()
{
    std::lock_guard<std::mutex> locker(state().file.mutex());
    loadConfigUnlocked();
}

// The bare document and then the values are written under one lock, so no other thread's save can
// come between the two writes.
void SystemConfig::createConfigFile(const QString &filePath, const QString &rootName)
{
    {
        std::lock_guard<std::mutex> locker(state().file.mutex());
        createConfigFileUnlocked(filePath, rootName);
    }
    sayNewFailure();
}

// Saves one row, or all of them for -1. The value is taken from memory, so setValue() has to come
// first.
void SystemConfig::saveConfig(qint16 index)
{
    {
        std::lock_guard<std::mutex> locker(state().file.mutex());
        saveConfigUnlocked(index);
    }
    sayNewFailure();
}

// Affects memory only; the file keeps its contents until the next save. The defaults are built
// before the lock is taken, so readers wait just for the assignment.
void SystemConfig::resetDefaults()
{
    const QVector<QVariant> defaults = allDefaults();
    ConfigState &s = state();
    std::unique_lock<std::shared_mutex> locker(s.valuesLock);
    s.values = defaults;
}

// Looks into the first element below the root whatever its tag, so initUnlocked() tests the tag
// beforehand. Without a root the lookups yield null elements and the answer is false. Only
// presence counts: an element without text passes.
bool SystemConfig::hasAllKeys(const QDomDocument &doc)
{
    const QDomElement sysconfig = doc.documentElement().firstChildElement();
    for (const KeyInfo &key : kKeys) {
        if (sysconfig.firstChildElement(QString::fromLatin1(key.name)).isNull())
            return false;
    }
    return true;
}

// Leaves the store with either the file's values or the defaults on every path. The caller holds
// the file mutex, which the helpers called here expect as well.
void SystemConfig::initUnlocked(const QString &filePath)
{
    ConfigState &s = state();
    // Set before any branch, because loading and saving take the path from here and not from an
    // argument.
    s.path = filePath;
    if (!QFile::exists(filePath)) {
        createConfigFileUnlocked(filePath, QStringLiteral("config"));
        return;
    }

    // A damaged file (not XML, or nested deep enough to bring the parser down) would fail or crash every
    // start: keep it aside for the user and start again from defaults.
    QString reason;
    // An empty file skips the scan: it has no contents to keep, and createConfigFileUnlocked() can
    // build a new document in its place.
    if (QFileInfo(filePath).size() > 0 && !ConfigXmlFile::scanXml(filePath, &reason)) {
        const QString aside = AppPaths::freeOldName(filePath);
        qWarning("配置文件已损坏，改名后重建 ... %s, %s, %s", qUtf8Printable(filePath), qUtf8Printable(aside),
                 qUtf8Printable(reason));
        if (aside.isEmpty() || !QFile::rename(filePath, aside)) {
            qWarning("配置文件改名失败，本次使用默认值 ... %s", qUtf8Printable(filePath));
            // Never parse or write that file again in this run.
            s.path.clear();
            // No write has taken place, so the failure is noted by hand; init() then reports it
            // like a failed write.
            s.writeFailure = tr("文件已损坏且无法改名保留，本次使用默认设置");
            s.failureToSay = true;
            s.doc.clear();
            resetDefaults();
            return;
        }
        createConfigFileUnlocked(filePath, QStringLiteral("config"));
        return;
    }

    s.file.loadXml(s.doc, filePath);
    QDomElement root = s.doc.documentElement();
    const QDomElement first = root.firstChildElement();
    qDebug("第一个子节点 element.tagName() ... %s", qUtf8Printable(first.tagName()));
    // firstChildElement() passes over comments, so a comment ahead of sysconfig does not matter.
    if (!first.isNull() && first.tagName() == QLatin1String("sysconfig")) {
        const bool all = hasAllKeys(s.doc);
        qDebug("flag ... %d", all ? 1 : 0);
        if (all) {
            loadConfigUnlocked();
        } else {
            // One missing key resets everything: with 61 of 62 present, those 61 stored values are
            // replaced by defaults too. The save adds the missing element, so once it succeeds the
            // next start finds all keys and loads them.
            resetDefaults();
            saveConfigUnlocked(-1);
        }
        return;
    }

    // No usable settings below the root: start again from defaults under the existing root.
    while (!root.isNull() && root.hasChildNodes())
        root.removeChild(root.firstChild());
    createConfigFileUnlocked(filePath, QStringLiteral("config"));
}

// Writes a document with a new sysconfig element, then fills it with defaults. The caller holds
// the file mutex.
void SystemConfig::createConfigFileUnlocked(const QString &filePath, const QString &rootName)
{
    ConfigState &s = state();
    s.file.createXml(s.doc, filePath, rootName);
    if (s.doc.documentElement().isNull()) {
        // The file exists but held no element (an empty file, say): build it like a new one.
        s.doc.clear();
        // Goes in ahead of the root, since XML allows the declaration only at the very start.
        s.doc.appendChild(s.doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"utf-8\""));
        s.doc.appendChild(s.doc.createElement(rootName));
    }
    // hasAllKeys() and loadConfigUnlocked() read the first element below the root, so no other
    // element may stand before this one.
    s.doc.documentElement().appendChild(s.doc.createElement(QStringLiteral("sysconfig")));
    // Must reach the disk before the final step, because saveConfigUnlocked() loads the file again
    // and gives up if it finds no sysconfig in it.
    writeDocument(s, filePath);
    resetDefaults();
    // Saves to the stored path, not to the argument; initUnlocked() has made them the same.
    saveConfigUnlocked(-1);
}

void SystemConfig::loadConfigUnlocked()
{
    ConfigState &s = state();
    s.file.loadXml(s.doc, s.path);
    const QDomElement sysconfig = s.doc.documentElement().firstChildElement();

    // Collected in a local vector and put in place at the end, so readers see all old or all new
    // values and never wait for the parsing.
    QVector<QVariant> loaded(KeyCount);
    for (int i = 0; i < KeyCount; ++i) {
        // Found by name, so the order of elements in the file is free; of two with the same name
        // the first counts.
        const QString text = sysconfig.firstChildElement(QString::fromLatin1(kKeys[i].name)).text();
        loaded[i] = convertLoaded(i, text);
    }
    // Keeps the stored number within 0 to 19: 25 loads as 19 and -3 as 0.
    loaded[kGapSectionLenIndex] = qBound(0, loaded[kGapSectionLenIndex].toInt(), 19);
    // Folds the stored number to two choices: 5 loads as 1 and -1 as 0.
    loaded[kGapRoseTypeIndex] = loaded[kGapRoseTypeIndex].toInt() > 0 ? 1 : 0;

    // Taken while the file mutex is held. Code that took the two locks in the opposite order could
    // deadlock with this, so the setters release the values lock before they save.
    std::unique_lock<std::shared_mutex> locker(s.valuesLock);
    s.values = loaded;
}

// Updates the chosen rows in a freshly loaded document and writes the whole document back. The
// caller holds the file mutex but must not hold the values lock, which valueText() takes for each
// row.
void SystemConfig::saveConfigUnlocked(qint16 index)
{
    ConfigState &s = state();
    qDebug("保存系统配置 ... %d", index);
    // Starting from the file as it stands keeps comments and elements that the table does not
    // know.
    s.file.loadXml(s.doc, s.path);
    QDomElement sysconfig = s.doc.documentElement().firstChildElement(QStringLiteral("sysconfig"));
    if (sysconfig.isNull())
        return;

    const bool all = index == -1;
    qDebug("flag ... %d", all ? 1 : 0);
    // -1 gives the range 0 to 61, and 8 gives 8 to 8. Other negative numbers and those above 61
    // fail the test below, so no element changes, though the document is still written.
    const int first = all ? 0 : index;
    const int last = all ? KeyCount - 1 : index;
    if (first >= 0 && last < KeyCount) {
        for (int i = first; i <= last; ++i) {
            const KeyInfo &key = kKeys[i];
            const QString name = QString::fromLatin1(key.name);
            const QString text = valueText(i);
            QDomElement element = sysconfig.firstChildElement(name);
            // A new element gets its explanatory comment in the current language just before it.
            // An element already in the file keeps whatever comment it has.
            if (element.isNull()) {
                sysconfig.appendChild(s.doc.createComment(QCoreApplication::translate("SystemConfig", key.comment)));
                element = s.doc.createElement(name);
                element.appendChild(s.doc.createTextNode(text));
                sysconfig.appendChild(element);
                continue;
            }
            // Null if the element is empty or starts with something other than text; a text node
            // is then added.
            QDomText textNode = element.firstChild().toText();
            if (textNode.isNull()) {
                textNode = s.doc.createTextNode(text);
                element.appendChild(textNode);
            } else {
                // Replaced in place, because loading joins all text in the element: a second node
                // holding 4 after one holding 3 would load as 34.
                textNode.setData(text);
            }
            // Rows 54 to 56 have no label, and a null pointer must not be passed for %s.
            if (key.logLabel)
                qDebug("%s: newText.isNull() ... %d, %s", key.logLabel, 0, qUtf8Printable(textNode.nodeName()));
        }
    }
    // One write per call, even when all 62 rows have changed.
    writeDocument(s, s.path);
}

// Maps the positions 0 to 18 to 8 to 26 points, so 4 gives 12. Any other index also gives 12.
int SystemConfig::getFontPointSize(int index)
{
    return (index >= 0 && index <= 18) ? index + 8 : 12;
}

// The way back from getFontPointSize(): 26 points give 18. Sizes outside 8 to 26 give 4, the
// position of 12 points, so both fallbacks agree.
int SystemConfig::getFontSizeIndex(int pointSize)
{
    return (pointSize >= 8 && pointSize <= 26) ? pointSize - 8 : 4;
}

// --- per-key accessors ---
#define CONFIG_STRING(Name, Index)                                                                                     \
    QString SystemConfig::get##Name()                                                                                  \
    {                                                                                                                  \
        return value(Index).toString();                                                                                \
    }                                                                                                                  \
    void SystemConfig::set##Name(const QString &v)                                                                     \
    {                                                                                                                  \
        setValue(Index, v);                                                                                            \
        saveConfig(Index);                                                                                             \
    }
// As in the other accessor macros, the setter stores before it saves, since the save reads the
// value back from the store. Each call therefore costs a reload and a write of the file.
#define CONFIG_INT(Name, Index)                                                                                        \
    int SystemConfig::get##Name()                                                                                      \
    {                                                                                                                  \
        return value(Index).toInt();                                                                                   \
    }                                                                                                                  \
    void SystemConfig::set##Name(int v)                                                                                \
    {                                                                                                                  \
        setValue(Index, v);                                                                                            \
        saveConfig(Index);                                                                                             \
    }
// The value is kept as a bool in memory and becomes 1 or 0 only in textOf().
#define CONFIG_BOOL(Name, Index)                                                                                       \
    bool SystemConfig::get##Name()                                                                                     \
    {                                                                                                                  \
        return value(Index).toBool();                                                                                  \
    }                                                                                                                  \
    void SystemConfig::set##Name(bool v)                                                                               \
    {                                                                                                                  \
        setValue(Index, v);                                                                                            \
        saveConfig(Index);                                                                                             \
    }
// The getter returns the value at full precision until the next load, after which it has the
// decimals that textOf() wrote.
#define CONFIG_DOUBLE(Name, Index)                                                                                     \
    double SystemConfig::get##Name()                                                                                   \
    {                                                                                                                  \
        return value(Index).toDouble();                                                                                \
    }                                                                                                                  \
    void SystemConfig::set##Name(double v)                                                                             \
    {                                                                                                                  \
        setValue(Index, v);                                                                                            \
        saveConfig(Index);                                                                                             \
    }

// Each number is a row of kKeys and must match it in position and type: 8 belongs to
// rockDepthDecimalLen, an Int row. A wrong number still compiles but reads and saves a different
// setting. A new key needs a row at the end of the table, a raised KeyCount and a line here;
// existing files lack its element, so the next init() resets them to defaults.
CONFIG_STRING(ConfigVersion, 0)
CONFIG_STRING(LastDbOpenFilePath, 1)
CONFIG_STRING(LastQsiOpenFilePath, 2)
CONFIG_STRING(LastRepairFilePath, 3)
CONFIG_STRING(LastVideoFilePath, 4)
CONFIG_STRING(LastMergeFilePath, 5)
CONFIG_STRING(LastSplitFilePath, 6)
CONFIG_STRING(LastConvertFilePath, 7)
CONFIG_INT(RockDepthDecimalLen, 8)
CONFIG_INT(RockAngleDecimalLen, 9)
CONFIG_INT(RockAreaDecimalLen, 10)
CONFIG_INT(RockDescAddTempType, 11)
CONFIG_STRING(RecTitleText, 12)
CONFIG_STRING(RecPageHeader, 13)
CONFIG_STRING(RecPageFooter, 14)
CONFIG_INT(RecTitleFontSize, 15)
CONFIG_INT(RecTextFontSize, 16)
CONFIG_INT(RecHeaderFontSize, 17)
CONFIG_INT(RecScaleFontSize, 18)
CONFIG_INT(RecRockFontSize, 19)
CONFIG_INT(RecFooterFontSize, 20)
CONFIG_INT(RecPageNumType, 21)
CONFIG_INT(RecPageLeftMargin, 22)
CONFIG_INT(RecPageTopMargin, 23)
CONFIG_INT(RecPageRightMargin, 24)
CONFIG_INT(RecPageBottomMargin, 25)
CONFIG_BOOL(BlRecPageHeader, 26)
CONFIG_BOOL(BlRecPageFooter, 27)
CONFIG_BOOL(BlRecPageNum, 28)
CONFIG_INT(RecImageRows, 29)
CONFIG_INT(RecImageCols, 30)
CONFIG_DOUBLE(RecSectionLen, 31)
CONFIG_INT(RecPageStyle, 32)
CONFIG_DOUBLE(RecStartDepth, 33)
CONFIG_DOUBLE(RecStopDepth, 34)
CONFIG_BOOL(BlRecRockInfo, 35)
CONFIG_BOOL(BlRecElevation, 36)
CONFIG_BOOL(BlRecSingleCylinder, 37)
CONFIG_BOOL(BlRecScaler, 38)
CONFIG_BOOL(BlRecDepthCoor, 39)
CONFIG_BOOL(BlRecAutoMargin, 40)
CONFIG_BOOL(BlRecVarRadium, 41)
CONFIG_BOOL(BlRecDepth, 42)
CONFIG_INT(RecImageOutputMode, 43)
CONFIG_BOOL(BlRecElevationVal, 44)
CONFIG_BOOL(BlRecRockMark, 45)
CONFIG_BOOL(BlRecRockMarkNo, 46)
CONFIG_BOOL(BlRecRockGapInfo, 47)
CONFIG_INT(RockDescListMode, 48)
CONFIG_INT(CZDescFormat, 49)
CONFIG_INT(CZAngleDescFormat, 50)
CONFIG_INT(ImageBrightness, 51)
CONFIG_INT(ImageContrast, 52)
CONFIG_INT(Lang, 53)
CONFIG_DOUBLE(GapAnaStartDepth, 54)
CONFIG_INT(GapAanSectionLen, 55)
CONFIG_INT(GapAanRoseType, 56)
CONFIG_BOOL(BlRecTitle, 57)
CONFIG_BOOL(BlRecCylinder3D, 58)
CONFIG_BOOL(BlRecFisher, 59)
CONFIG_INT(MileageFormat, 60)
CONFIG_STRING(MileagePrefix, 61)
