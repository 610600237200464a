#pragma once

#include <QDialog>
#include <QSharedPointer>

#include "datafiles/fileheader.h"
#include "datafiles/holedirection.h"
#include "stitching/projectinfoedit.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The project information dialog: the open file's acquisition parameters, with the hole number, diameter,
// start and end depth and four angles editable.
class ImageFileInfoWidget : public QDialog
{
    Q_OBJECT
public:
    explicit ImageFileInfoWidget(QWidget *parent = nullptr);
    ~ImageFileInfoWidget() override;

    // Fills the form from the record (only for file kind 0 or 5; otherwise the form keeps what it showed).
    void setFileHeader(QSharedPointer<FileHeader> *fileHeader);
    // Writes the edited fields back and returns the change mask (ProjectInfoEdit::ChangeBit; 0 nothing).
    int updateDataFromWidget(QSharedPointer<FileHeader> *fileHeader);
    // Shows the hole azimuth and inclination rows and hides the start-azimuth row in their cells.
    void showHoleAngleRows();
    // What the attitudes of the file's marks are corrected by: the rows' recorded attitude, or the hole
    // attitude of this dialog (no correction while its inclination is within 20 degrees of the horizontal).
    static QString attitudeNote(const HoleDirection &hole);
    // Which way the hole is taken to run, and from what: the rows where they record it, else the typed sign.
    static QString directionNote(const HoleDirection &hole);
    // What the image's columns are counted from for the attitudes, as the rulers name them.
    static QString referenceNote(const HoleDirection &hole);
    // The sense of the typed 钻孔倾斜角, shown beside it.
    static QString inclinationConventionText();

private slots:
    void on_btnConfirm_clicked();
    void on_btnCancel_clicked();

private:
    void setupUi();
    ProjectInfoEdit::Texts enteredTexts() const;
    QLineEdit *addEdit(const char *name, bool readOnly);
    QLabel *addLabel(const char *name, const QString &text);

    void updateAttitudeNote();

    ProjectInfoEdit::Texts m_shown; // what the form showed when it was last filled
    FileHeaderExt m_ext{};          // the record's block when the form was filled, for the hole it describes
    HoleDirection::Recorded m_rows = HoleDirection::NotRecorded; // what the survey's rows record of the direction

    QGridLayout *gridLayout = nullptr;
    QLabel *labelHoleName = nullptr;
    QLineEdit *lEditHoleName = nullptr;
    QLabel *labelCenterPointX = nullptr;
    QLineEdit *lEditCenterPointX = nullptr;
    QLabel *labelDiameter = nullptr;
    QLineEdit *lEditDiameter = nullptr;
    QLabel *labelCenterPointY = nullptr;
    QLineEdit *lEditCenterPointY = nullptr;
    QLabel *labelPulseCount = nullptr;
    QLineEdit *lEditPulseCount = nullptr;
    QLabel *labelOutsideDiameter = nullptr;
    QLineEdit *lEditOutsideDiameter = nullptr;
    QLabel *labelStartDeep = nullptr;
    QLineEdit *lEditStartDeep = nullptr;
    QLabel *labelInnerDiameter = nullptr;
    QLineEdit *lEditInnerDiameter = nullptr;
    QLabel *labelStopDeep = nullptr;
    QLineEdit *lEditStopDeep = nullptr;
    QLabel *labelImageBrightness = nullptr;
    QLineEdit *lEditImageBrightness = nullptr;
    QLabel *labelMoveDirect = nullptr;
    QLineEdit *lEditMoveDirect = nullptr;
    QLabel *labelMagneticAngle = nullptr;
    QLineEdit *lEditMagneticAngle = nullptr;
    QLabel *labelInstallMode = nullptr;
    QLineEdit *lEditInstallMode = nullptr;
    QLabel *labelHoleHeadAngle = nullptr;
    QLineEdit *lEditHoleHeadAngle = nullptr;
    QLabel *labelHolePitchAngle = nullptr;
    QLineEdit *lEditHolePitchAngle = nullptr;
    QLabel *labelHolePitchSense = nullptr;
    QLabel *labelOriginHeadAngle = nullptr;
    QLineEdit *lEditOriginHeadAngle = nullptr;
    QLabel *labelAttitudeNote = nullptr;
    QWidget *widget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;
};
