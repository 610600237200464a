#pragma once

#include <QDialog>
#include <QSharedPointer>

#include "datafiles/fileheader.h"
#include "datafiles/videoyuvinfo.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class SplitOrigWidget;

// The stitching parameter dialog: edits the video page's file record (geometry, depth and direction of
// the recording) beside a preview of the current frame with the ring drawn over it.
class SplitSetupDlg : public QDialog
{
    Q_OBJECT
public:
    enum RingKind { CenterX = 0, CenterY = 1, InnerRadius = 2, OuterRadius = 3 };

    explicit SplitSetupDlg(QWidget *parent = nullptr);
    ~SplitSetupDlg() override;

    void setFileHeaderInfo(QSharedPointer<FileHeader> header);
    QSharedPointer<FileHeader> getFileHeaderInfo() const { return m_pFileHeader; }
    void getFileHeaderInfo(QSharedPointer<FileHeader> &out) const { out = m_pFileHeader; }
    void setYuvInfo(QSharedPointer<VideoYuvInfo> yuvInfo);

    // Moves one ring value by delta when the result stays within its limits.
    void adjustRing(int kind, int delta);
    void updateRingPreview();
    SplitOrigWidget *preview() const { return pOrigWidget; }
    // Why the record cannot be stitched, naming the field; empty when it can.
    static QString unusableField(const FileHeader &header);
    // The whole text of a field as a base-10 integer within [min, max]; false for anything else.
    static bool typedInteger(const QLineEdit *edit, int min, int max, int *value);

private slots:
    void on_btnCenterPointXSub_clicked();
    void on_btnCenterPointXAdd_clicked();
    void on_btnCenterPointYSub_clicked();
    void on_btnCenterPointYAdd_clicked();
    void on_btnOutsideDiameterSub_clicked();
    void on_btnOutsideDiameterAdd_clicked();
    void on_btnInnerDiameterSub_clicked();
    void on_btnInnerDiameterAdd_clicked();
    void on_lEditHoleName_editingFinished();
    void on_lEditDiameter_editingFinished();
    void on_lEditPulseCount_editingFinished();
    void on_lEditStartDeep_editingFinished();
    void on_lEditAngleOffset_editingFinished();
    void on_cBoxMoveDirect_currentIndexChanged(int index);
    void on_cBoxInstallMode_currentIndexChanged(int index);
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

private:
    void buildForm();

    QSharedPointer<FileHeader> m_pFileHeader;
    QComboBox *cBoxMoveDirect = nullptr;
    QComboBox *cBoxInstallMode = nullptr;
    QLineEdit *lEditHoleName = nullptr;
    QLineEdit *lEditDiameter = nullptr;
    QLineEdit *lEditPulseCount = nullptr;
    QLineEdit *lEditStartDeep = nullptr;
    QLineEdit *lEditAngleOffset = nullptr;
    QLineEdit *lEditCenterPointX = nullptr;
    QLineEdit *lEditCenterPointY = nullptr;
    QLineEdit *lEditOutsideDiameter = nullptr;
    QLineEdit *lEditInnerDiameter = nullptr;
    SplitOrigWidget *pOrigWidget = nullptr;
};
