#pragma once

#include <QDialog>
#include <QSharedPointer>

#include "datafiles/fileheader.h"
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
    // attitude of this dialog (no correction while its inclination is within 20 degrees of the vertical).
    static QString attitudeNote(bool fixedHole, double holeInclination);
    // What the image's columns are counted from for the attitudes, and how a hole drilled upward is taken.
    static QString referenceNote(bool fixedHole, double holeInclination);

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
    bool m_fixedHole = false;       // the file's marks take the hole attitude of this dialog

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
    QLabel *labelOriginHeadAngle = nullptr;
    QLineEdit *lEditOriginHeadAngle = nullptr;
    QLabel *labelAttitudeNote = nullptr;
    QWidget *widget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;
};
