#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QDomDocument;

// The program's user settings. Every value lives in memory and is read through a static getter; every
// setter stores the value and at once writes that one key into "param_config.xml". The class is never
// instantiated: its meta-object only gives the translation context of the file's comments.
class SystemConfig : public QObject
{
    Q_OBJECT
public:
    enum ValueType { String, Int, Bool, Double };

    // One row of the key table. The row's place in the table is the key's index.
    struct KeyInfo {
        const char *name; // element name in the file
        ValueType type;
        const char *defaultText; // nullptr: the user's desktop folder at the time the defaults are set
        const char *comment;     // written before the element, translated in the context "SystemConfig"
        const char *logLabel;    // label of the save log line; nullptr: no line
        int decimals;            // doubles only
    };

    static constexpr int KeyCount = 62;
    static const KeyInfo &keyInfo(int index);
    static QStringList keyNames();

    // Loads the file at filePath, or creates it with defaults when it is missing or malformed.
    static void init(const QString &filePath);
    static QString configFilePath();
    static void loadConfig();
    static void resetDefaults();
    static void createConfigFile(const QString &filePath, const QString &rootName);
    // Writes one key (0 to KeyCount - 1) or, for -1, every key.
    static void saveConfig(qint16 index);
    // Why the settings file could not be written last time (the old file kept whole); empty once a write succeeds.
    static QString writeFailure();
    // Called, on the thread that wrote, when a write fails after the one before succeeded; a disk that stays full
    // is said once. A failure from before the handler was set is the caller's to say.
    static void setWriteFailureHandler(const std::function<void(const QString &why)> &handler);

    // A key's default and its value as held in memory (String: QString, Int: int, Bool: bool, Double: double).
    static QVariant defaultValue(int index);
    static QVariant value(int index);
    // The key's value as written to the file.
    static QString valueText(int index);

    // Report font-size index <-> point size.
    static int getFontPointSize(int index);
    static int getFontSizeIndex(int pointSize);

    // --- one getter and one setter per key, in key-table order ---
    static QString getConfigVersion();
    static void setConfigVersion(const QString &value);
    static QString getLastDbOpenFilePath();
    static void setLastDbOpenFilePath(const QString &value);
    static QString getLastQsiOpenFilePath();
    static void setLastQsiOpenFilePath(const QString &value);
    static QString getLastRepairFilePath();
    static void setLastRepairFilePath(const QString &value);
    static QString getLastVideoFilePath();
    static void setLastVideoFilePath(const QString &value);
    static QString getLastMergeFilePath();
    static void setLastMergeFilePath(const QString &value);
    static QString getLastSplitFilePath();
    static void setLastSplitFilePath(const QString &value);
    static QString getLastConvertFilePath();
    static void setLastConvertFilePath(const QString &value);
    static int getRockDepthDecimalLen();
    static void setRockDepthDecimalLen(int value);
    static int getRockAngleDecimalLen();
    static void setRockAngleDecimalLen(int value);
    static int getRockAreaDecimalLen();
    static void setRockAreaDecimalLen(int value);
    static int getRockDescAddTempType();
    static void setRockDescAddTempType(int value);
    static QString getRecTitleText();
    static void setRecTitleText(const QString &value);
    static QString getRecPageHeader();
    static void setRecPageHeader(const QString &value);
    static QString getRecPageFooter();
    static void setRecPageFooter(const QString &value);
    static int getRecTitleFontSize();
    static void setRecTitleFontSize(int value);
    static int getRecTextFontSize();
    static void setRecTextFontSize(int value);
    static int getRecHeaderFontSize();
    static void setRecHeaderFontSize(int value);
    static int getRecScaleFontSize();
    static void setRecScaleFontSize(int value);
    static int getRecRockFontSize();
    static void setRecRockFontSize(int value);
    static int getRecFooterFontSize();
    static void setRecFooterFontSize(int value);
    static int getRecPageNumType();
    static void setRecPageNumType(int value);
    static int getRecPageLeftMargin();
    static void setRecPageLeftMargin(int value);
    static int getRecPageTopMargin();
    static void setRecPageTopMargin(int value);
    static int getRecPageRightMargin();
    static void setRecPageRightMargin(int value);
    static int getRecPageBottomMargin();
    static void setRecPageBottomMargin(int value);
    static bool getBlRecPageHeader();
    static void setBlRecPageHeader(bool value);
    static bool getBlRecPageFooter();
    static void setBlRecPageFooter(bool value);
    static bool getBlRecPageNum();
    static void setBlRecPageNum(bool value);
    static int getRecImageRows();
    static void setRecImageRows(int value);
    static int getRecImageCols();
    static void setRecImageCols(int value);
    static double getRecSectionLen();
    static void setRecSectionLen(double value);
    static int getRecPageStyle();
    static void setRecPageStyle(int value);
    static double getRecStartDepth();
    static void setRecStartDepth(double value);
    static double getRecStopDepth();
    static void setRecStopDepth(double value);
    static bool getBlRecRockInfo();
    static void setBlRecRockInfo(bool value);
    static bool getBlRecElevation();
    static void setBlRecElevation(bool value);
    static bool getBlRecSingleCylinder();
    static void setBlRecSingleCylinder(bool value);
    static bool getBlRecScaler();
    static void setBlRecScaler(bool value);
    static bool getBlRecDepthCoor();
    static void setBlRecDepthCoor(bool value);
    static bool getBlRecAutoMargin();
    static void setBlRecAutoMargin(bool value);
    static bool getBlRecVarRadium();
    static void setBlRecVarRadium(bool value);
    static bool getBlRecDepth();
    static void setBlRecDepth(bool value);
    static int getRecImageOutputMode();
    static void setRecImageOutputMode(int value);
    static bool getBlRecElevationVal();
    static void setBlRecElevationVal(bool value);
    static bool getBlRecRockMark();
    static void setBlRecRockMark(bool value);
    static bool getBlRecRockMarkNo();
    static void setBlRecRockMarkNo(bool value);
    static bool getBlRecRockGapInfo();
    static void setBlRecRockGapInfo(bool value);
    static int getRockDescListMode();
    static void setRockDescListMode(int value);
    static int getCZDescFormat();
    static void setCZDescFormat(int value);
    static int getCZAngleDescFormat();
    static void setCZAngleDescFormat(int value);
    static int getImageBrightness();
    static void setImageBrightness(int value);
    static int getImageContrast();
    static void setImageContrast(int value);
    static int getLang();
    static void setLang(int value);
    static double getGapAnaStartDepth();
    static void setGapAnaStartDepth(double value);
    static int getGapAanSectionLen();
    static void setGapAanSectionLen(int value);
    static int getGapAanRoseType();
    static void setGapAanRoseType(int value);
    static bool getBlRecTitle();
    static void setBlRecTitle(bool value);
    static bool getBlRecCylinder3D();
    static void setBlRecCylinder3D(bool value);
    static bool getBlRecFisher();
    static void setBlRecFisher(bool value);
    static int getMileageFormat();
    static void setMileageFormat(int value);
    static QString getMileagePrefix();
    static void setMileagePrefix(const QString &value);

    // Report tasks read the settings as they stood when the task was posted: snapshot() copies every value,
    // and a thread given a copy reads it in place of the store (its own writes go to both) until cleared.
    static QVector<QVariant> snapshot();
    static void useSnapshotOnThisThread(const QVector<QVariant> &values);
    static void clearSnapshotOnThisThread();

private:
    explicit SystemConfig(QObject *parent = nullptr);
    ~SystemConfig() override;

    static void setValue(int index, const QVariant &value);
    static void initUnlocked(const QString &filePath);
    static void loadConfigUnlocked();
    static void createConfigFileUnlocked(const QString &filePath, const QString &rootName);
    static void saveConfigUnlocked(qint16 index);
    static bool hasAllKeys(const QDomDocument &doc);
};
