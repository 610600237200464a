#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QVector>
#include <QVector2D>

#include "datafiles/holedirection.h"
#include "datafiles/rockdescinfo.h"
#include "rockdesc/diprepairrules.h"

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QSpacerItem;
class RockAngleRepairTableHelper;

// The dip check and correction dialog: the dip written in each attitude mark beside the true dip that the mark's
// trace gives in this hole, with the rows to correct ticked (in a hole that climbs, dip direction and dip together).
// It changes no record: the caller reads back the ticked rows, both dips of every row, what each row rewrites with
// its dip directions, and the decimals of the dip texts, and rewrites the marks itself.
class RockAngleRepairDlg : public QDialog
{
    Q_OBJECT
public:
    explicit RockAngleRepairDlg(QWidget *parent = nullptr);
    ~RockAngleRepairDlg() override;

    // Both are used by setRockDescList: set them first.
    void setImageWidth(int pixels);
    void setHoleDiameter(double metres);
    // The hole's attitude for the inclined-hole correction, as the attitude tool takes it: the file's fixed
    // attitude (ext) or the attitude of each image row (pixel row -> (azimuth, inclination), degrees).
    void setHoleAttitude(const HoleDirection &hole, const QHash<int, QVector2D> &rowAttitudes);
    // Recomputes the dips and the table from the attitude marks; an empty list keeps what was there.
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void setCurrentIndex(int index);
    void clearRockDescList();
    QVector<int> getCheckedRows() const;
    int getAngleDecimal() const;
    QVector<QVector2D> getAngleList() const;
    // Per row what a correction writes, and the dip directions (as stored, corrected) where it is the whole
    // attitude (a mark in a hole that climbs).
    QVector<DipRepairRules::Rewrite> getRewriteList() const;
    QVector<QVector2D> getDirectionList() const;

private slots:
    void on_btnSelectAll_clicked();
    void on_btnCancelAll_clicked();
    void on_btnCancel_clicked();
    void on_btnConfirm_clicked();

private:
    void setupUi();

    QList<QSharedPointer<RockDescInfo>> m_rockDescList;
    int m_currentIndex = -1;
    int m_imageWidth = 0;
    double m_holeDiameter = 0.0;
    HoleDirection m_hole;
    QHash<int, QVector2D> m_rowAttitudes;
    int m_angleDecimal = 2;
    QVector<QVector2D> m_angleList;
    QVector<DipRepairRules::Rewrite> m_rewriteList;
    QVector<QVector2D> m_directionList;

    QGridLayout *gridLayout = nullptr;
    RockAngleRepairTableHelper *tableWidget = nullptr;
    QWidget *widget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QPushButton *btnCancelAll = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnConfirm = nullptr;
};
