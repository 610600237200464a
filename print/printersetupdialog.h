#pragma once

#include <QDialog>
#include <QSharedPointer>

#include "datafiles/surveydepthrange.h"

struct FileHeader;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QSpacerItem;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;
class QWidget;
class WordOperation;

// The report set-up dialog "打印输出设置": what the printout, the page images and the Word report
// contain and how they look. Every change is written to the settings at once (the ten project
// parameters go into the open file's record); the five output buttons only pass the request on.
class PrinterSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PrinterSetupDialog(QWidget *parent = nullptr);
    ~PrinterSetupDialog() override;

    // Takes a share of the open file's record (releasing the one held before) and reloads every control.
    void setShareData(const QSharedPointer<FileHeader> &fileHeader);
    // The depths the open file's rows span. Where they begin below the header's start depth (a survey added with
    // its recorded depths kept) the report range defaults and falls back to them instead of the header's range.
    // Takes effect at the next loading (setShareData, showing).
    void setFileDepthRange(double start, double stop);
    // Fills every control from the settings and the record.
    void loadSettings();
    // Enables the controls that the image output mode uses.
    void updateOutputModeControls(int mode);
    // Shows, under the image settings, why the pages will get fewer columns than "每页列数" asks for;
    // hidden when they get them all.
    void updateColumnsNotice();

protected:
    // Reloads every control (and the column notice): the record and the settings may have changed since the
    // last showing.
    void showEvent(QShowEvent *event) override;

signals:
    void printCustomTextChanged();
    void printImageSetupChanged();
    void pageMarginChanged();
    void projectInfoCilcked();
    void outputWordCilcked();
    void outputImageCilcked();
    void printPreviewCilcked();
    void printCilcked();

private slots:
    void on_cBoxTitleTextFontSize_currentIndexChanged(int index);
    void on_cBoxContentFontSize_currentIndexChanged(int index);
    void on_cBoxScalerTextFontSize_currentIndexChanged(int index);
    void on_cBoxOutputMode_currentIndexChanged(int index);
    void on_cBoxRows_currentIndexChanged(int index);
    void on_cBoxCols_currentIndexChanged(int index);
    void on_cBoxSectionLen_currentIndexChanged(int index);
    void on_lEditStartDepth_editingFinished();
    void on_lEditStopDepth_editingFinished();
    void on_checkBoxScaler_stateChanged(int state);
    void on_checkBoxDepthScale_stateChanged(int state);
    void on_checkBoxElevation_stateChanged(int state);
    void on_checkBoxCylinderSingle_stateChanged(int state);
    void on_checkBoxCylinder3D_stateChanged(int state);
    void on_checkBoxFisher_stateChanged(int state);
    void on_checkBoxElevationVal_stateChanged(int state);
    void on_checkBoxRockInfo_stateChanged(int state);
    void on_checkBoxRockMark_stateChanged(int state);
    void on_checkBoxRockMarkNo_stateChanged(int state);
    void on_checkBoxVarRadium_stateChanged(int state);
    void on_checkBoxAutoMargin_stateChanged(int state);
    void on_checkBoxGapInfo_stateChanged(int state);
    void on_checkBoxTitleText_stateChanged(int state);
    void onContentMarginChanged(int value);
    void on_cBoxCylinderMileage_currentIndexChanged(int index);
    void on_lEditCylinderMileagePrefix_editingFinished();
    void onCustomTextEditingFinished();
    void onCellChanged(int row, int column);
    void on_btnProjectInfo_clicked();
    void on_btnExport2Word_clicked();
    void on_btnExport2Image_clicked();
    void on_btnPrintPreview_clicked();
    void on_btnPrint_clicked();
    void on_btnExit_clicked();

private:
    // The constructor's two steps; running them a second time would build a second form.
    void initDialog();
    void setupUi();
    void initConnections();

    void setupPageColumn();
    void setupImageGroup();

    // The open file's depth range an unset or refused report range takes (m): the record's start depth and its logged
    // length, or the rows' range where they begin elsewhere.
    void fileDepthRange(double *start, double *stop) const;

    QSharedPointer<FileHeader> m_fileHeader;
    SurveyDepthRange m_rowsRange;
    bool m_blRowsRangeKnown = false;
    bool m_blLoading = false;               // loadSettings is filling the controls: one notice check at its end
    WordOperation *m_layoutCheck = nullptr; // works out the columns the pages will get

    QHBoxLayout *hLayoutMain = nullptr;

    // Page column.
    QWidget *widgetPage = nullptr;
    QVBoxLayout *vLayoutPage = nullptr;
    QGroupBox *groupBoxOutPut = nullptr;
    QGridLayout *gridLayoutOutPut = nullptr;
    QTableWidget *tableWidgetCustomParams = nullptr;
    QGroupBox *groupBoxPageSetup = nullptr;
    QVBoxLayout *vLayoutPageSetup = nullptr;

    QGroupBox *groupBoxTitle = nullptr;
    QHBoxLayout *hLayoutTitle = nullptr;
    QLabel *labelTitleText = nullptr;
    QLineEdit *lEditTitleText = nullptr;
    QLabel *labelTitleTextFoneSize = nullptr;
    QComboBox *cBoxTitleTextFontSize = nullptr;
    QCheckBox *checkBoxTitleText = nullptr;

    QGroupBox *groupBoxContent = nullptr;
    QHBoxLayout *hLayoutContent = nullptr;
    QLabel *labelContentText = nullptr;
    QLineEdit *lEditContentText = nullptr;
    QLabel *labelContentFontSize = nullptr;
    QComboBox *cBoxContentFontSize = nullptr;
    QCheckBox *checkBoxContent = nullptr;

    QGroupBox *groupBoxScaler = nullptr;
    QHBoxLayout *hLayoutScaler = nullptr;
    QLabel *labelScalerText = nullptr;
    QLineEdit *lEditScalerText = nullptr;
    QLabel *labelScalerTextFontSize = nullptr;
    QComboBox *cBoxScalerTextFontSize = nullptr;
    QCheckBox *checkBoxScalerText = nullptr;

    QGroupBox *groupBoxPageNum = nullptr;
    QHBoxLayout *hLayoutPageNum = nullptr;
    QLabel *labelPageNumStyle = nullptr;
    QComboBox *cBoxPageNumStyle = nullptr;
    QCheckBox *checkBoxPageNum = nullptr;
    QSpacerItem *hSpacerPageNum = nullptr;

    QGroupBox *groupBoxCylinderSetup = nullptr;
    QHBoxLayout *hLayoutCylinderSetup = nullptr;
    QLabel *labelCylinderMileage = nullptr;
    QComboBox *cBoxCylinderMileage = nullptr;
    QLabel *labelCylinderMileagePrefix = nullptr;
    QLineEdit *lEditCylinderMileagePrefix = nullptr;

    QGroupBox *groupBoxPageMargin = nullptr;
    QHBoxLayout *hLayoutPageMargin = nullptr;
    QLabel *labelLeftMargin = nullptr;
    QSpinBox *spinBoxLeftMargin = nullptr;
    QLabel *labelRightMargin = nullptr;
    QSpinBox *spinBoxRightMargin = nullptr;
    QLabel *labelTopMargin = nullptr;
    QSpinBox *spinBoxTopMargin = nullptr;
    QLabel *labelBottomMargin = nullptr;
    QSpinBox *spinBoxBottomMargin = nullptr;

    // Image group.
    QGroupBox *groupBoxImage = nullptr;
    // The options over the buttons: on a short screen the options scroll and the buttons stay.
    QVBoxLayout *vLayoutImage = nullptr;
    QWidget *widgetImageOptions = nullptr;
    QGridLayout *gridLayoutImage = nullptr;
    QLabel *labelOutputMode = nullptr;
    QComboBox *cBoxOutputMode = nullptr;
    QLabel *labelRows = nullptr;
    QComboBox *cBoxRows = nullptr;
    QLabel *labelCols = nullptr;
    QComboBox *cBoxCols = nullptr;
    QLabel *labelSectionLen = nullptr;
    QComboBox *cBoxSectionLen = nullptr;
    QLabel *labelStartDepth = nullptr;
    QLineEdit *lEditStartDepth = nullptr;
    // Bears the object name "labelStartDepth" like the start label; only the member differs.
    QLabel *labelStopDepth = nullptr;
    QLineEdit *lEditStopDepth = nullptr;
    QCheckBox *checkBoxScaler = nullptr;
    QCheckBox *checkBoxDepthScale = nullptr;
    QCheckBox *checkBoxElevation = nullptr;
    QCheckBox *checkBoxCylinderSingle = nullptr;
    QCheckBox *checkBoxCylinder3D = nullptr;
    QCheckBox *checkBoxElevationVal = nullptr;
    QCheckBox *checkBoxFisher = nullptr;
    QCheckBox *checkBoxRockInfo = nullptr;
    QCheckBox *checkBoxRockMark = nullptr;
    QCheckBox *checkBoxRockMarkNo = nullptr;
    QCheckBox *checkBoxVarRadium = nullptr;
    QCheckBox *checkBoxAutoMargin = nullptr;
    QCheckBox *checkBoxGapInfo = nullptr;
    QLabel *labelColsNotice = nullptr;
    QSpacerItem *vSpacerImage = nullptr;
    QPushButton *btnProjectInfo = nullptr;
    QPushButton *btnExport2Word = nullptr;
    QPushButton *btnExport2Image = nullptr;
    QPushButton *btnPrintPreview = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnExit = nullptr;
};
