#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/trackpointinfo.h"

struct FileHeader;

class QComboBox;
class QCompleter;
class QGroupBox;
class QHBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStringListModel;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;

// The rock-description panel of the information pane: the summary of the last finished measurement,
// the description box the user writes, and the table of the open file's stored marks. It has no file
// or database access: storing, deleting, selecting, jumping and exporting leave it as signals.
class RockCZInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RockCZInfoWidget(QWidget *parent = nullptr);
    ~RockCZInfoWidget() override;
    // Asked before a deletion asks its question: false refuses the deletion, the check having said why (a project
    // that takes no writes).
    void setDeletionCheck(std::function<bool()> check) { m_deletionCheck = std::move(check); }

    // A finished measurement. One that could still be stored and never was is replaced only when the user says
    // so; false when the user kept it (the new measurement is then not taken, and the kept one shows again).
    // A cancelled pick (an empty record) leaves nothing to show or store.
    bool setMapPolygonInfo(const QString &text, RockDescInfo info);
    // Gives up the measurement waiting to be stored (its pick was abandoned): nothing of it shows or is stored.
    void dropMeasurement();
    // Before the measurement is left behind (another hole, closing): a measurement that could still be stored
    // and never was is stored on 是 (with the description box's text, or its own summary when the box is empty)
    // or dropped on 否. False when it is still waiting (取消, Esc, or a store refused): the leave is then off.
    bool settleUnstoredMeasurement();
    // Esc with no pick under way: a measurement waiting to be stored is dropped when the user says so. False
    // when none was waiting (the Esc is then for something else).
    bool offerToDropMeasurement();
    // The store just asked for was refused (the project did not take it): the measurement and the typed
    // description stay, so that "更新至数据库" can try again.
    void refuseStore();
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    // The depth ranges of the list written again with the depth decimals set now; the row picked stays.
    void updateDepthTexts();
    // The record (its mouth elevation) and the trajectory's stations the descriptions take the elevations of a
    // pick's summary from, as the report does (MiscUtils::markDescriptionWithElevations); each shows them again.
    void setFileHeader(QSharedPointer<FileHeader> header);
    void setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations);
    // The descriptions written again, after the mouth elevation changed in the record.
    void updateDescriptionTexts();
    // Empties the list, the table and the typed texts; a measurement waiting to be stored keeps its summary and
    // its description.
    void clearData();
    void setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list);
    void setToolType(int tool);
    void setSelectedRockDesc(int index);
    // The id of the mark selected in the table; 0 when none is.
    int selectedRockDescId() const;
    void setPixelRange(int first, int last);
    // Depth range (m) of the open file: a measurement whose depths lie outside it is not stored.
    void setFileDepthRange(double begin, double end);
    // Whether "更新至数据库" has a measurement to store: one finished since the last store, inside the file.
    bool hasStorableMeasurement() const;
    // Empties the description box.
    void clearRockDescText();
    void appendRockDescText(const QString &text);
    void prependRockDescText(const QString &text);

    // The summary of a finished measurement as the panel shows it; depths always with 3 decimals.
    static QString summaryText(const QString &pointText, const RockDescInfo &info);
    // One cell of the depth column, with the decimals of the depth setting (0, 1, 2, else 3).
    static QString depthRangeText(double start, double stop, int decimals);
    // A stored mark's description as the list shows it.
    QString descriptionText(const RockDescInfo &record) const;

signals:
    // The measurement waiting to be stored changed: the one "更新至数据库" would store, or none.
    void unstoredMeasurementChanged(bool pending, RockDescInfo info);
    void addRockDescToDatabase(RockDescInfo info);
    void delRockDescToDatabase(int index);
    // Just before 清空记录 asks: the list is to show the marks as the project holds them now, so that the question
    // counts what the deletion takes.
    void deleteAllAsked();
    void rockDescSelectedChanged(int index);
    void rockDescJump(int index);
    void exportRockDescToExcel();

private slots:
    void on_btnPrependTempText_clicked();
    void on_btnAppendTempText_clicked();
    void on_btnAddRockCoreDesc_clicked();
    void on_btnClearRockCoreDesc_clicked();
    void on_btnRefreshDatabase_clicked();
    void on_btnDelRecord_clicked();
    void on_btnDelAllRecord_clicked();
    void on_btnExport2Excel_clicked();
    void onRockDescSelected(QTableWidgetItem *item);
    void onRockDescJump(QTableWidgetItem *item);

private:
    // A question with 是 and 否 (Esc answers 否); true when 是 was chosen.
    bool askYesNo(const QString &text, bool noByDefault);
    void setupUi();
    void fillTemplateCombo();
    void insertRockDescText(const QString &text, bool atStart);
    bool confirmDeletion(const QString &question);
    std::function<bool()> m_deletionCheck;
    // Whether the description box already holds the measurement's own summary.
    bool boxHoldsMeasurement() const;
    // False when the store was refused; the measurement and the box are then as they were.
    bool storeMeasurement(const QString &text);
    void showSummary();
    void setPending(bool pending);

    QVBoxLayout *verticalLayout = nullptr;
    QGroupBox *groupBoxRock = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QPlainTextEdit *pTextEditRealInfo = nullptr;
    QWidget *widgetTemp = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *labelRockDescTemp = nullptr;
    QComboBox *cBoxRockDescTemp = nullptr;
    QLineEdit *lEditRockDescTemp = nullptr;
    QPushButton *btnPrependTempText = nullptr;
    QPushButton *btnAppendTempText = nullptr;
    QLabel *labelRockCoreDesc = nullptr;
    QPlainTextEdit *pTextEditRockCoreDesc = nullptr;
    QWidget *widget_2 = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *btnAddRockCoreDesc = nullptr;
    QPushButton *btnClearRockCoreDesc = nullptr;
    QTableWidget *tableWidgetRockCore = nullptr;
    QWidget *widget_3 = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QPushButton *btnRefreshDatabase = nullptr;
    QPushButton *btnDelRecord = nullptr;
    QPushButton *btnDelAllRecord = nullptr;
    QPushButton *btnExport2Excel = nullptr;
    QCompleter *m_pCompleter = nullptr;
    QStringListModel *m_pCompleterModel = nullptr;

    int m_nFirstPixel = 0;
    int m_nLastPixel = 0;
    int m_nToolType = 0;
    RockDescInfo m_rockDescInfo;
    QString m_strPointText; // the points' depths and azimuths that came with m_rockDescInfo
    // A cancelled pick hands an empty record and a stored one is used up: neither may be stored (again).
    bool m_blMeasurementPending = false;
    bool m_blStoring = false;      // addRockDescToDatabase is being handled
    bool m_blStoreRefused = false; // ... and the project refused it
    double m_dFileBegin = 0.0;
    double m_dFileEnd = 0.0;
    bool m_blFileRangeKnown = false;
    QList<QSharedPointer<RockDescInfo>> m_rockDescList;
    QSharedPointer<FileHeader> m_pFileHeader;
    QList<QSharedPointer<TrackPointInfo>> m_trackStations;
    QList<QSharedPointer<RockDescTempInfo>> m_rockDescTempList;
};
