#pragma once

#include <QList>
#include <QPoint>
#include <QSharedPointer>
#include <QVector>
#include <QVector2D>
#include <QWidget>

#include "datafiles/rockdescinfo.h"
#include "imageview/imagebasewidget.h"

class QImage;

// The display section as a textured 3D cylinder. For now a shell that keeps what the image page hands it
// and draws nothing; the 3D view fills it in place.
class CylinderAssistantWidget : public QWidget, public ImageBaseWidget
{
    Q_OBJECT
public:
    explicit CylinderAssistantWidget(QWidget *parent = nullptr);
    ~CylinderAssistantWidget() override;

    void setSectionData(const QList<QSharedPointer<QImage>> &images, const QVector<QVector2D> &depthRanges,
                        const QVector<QPoint> &rowRanges);
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void clearRockDescList();
    void setPixelRange(int first, int last);
    void setRockInfoVisible(bool visible);
    void setAbsElevation(bool abs);
    void changeCylinderMode(int mode);

    float getRadius() const { return m_fRadius; }
    bool isRockInfoVisible() const { return m_blRockInfoVisible; }
    bool isAbsElevation() const { return m_blAbsElevation; }
    const QList<QSharedPointer<RockDescInfo>> &getRockDescList() const { return m_rockDescList; }
    int getStartPixel() const { return m_nStartPixel; }
    int getStopPixel() const { return m_nStopPixel; }

private:
    float m_fRadius = 0.1f;
    float m_fRealRadius = 0.3f;
    bool m_blAbsElevation = false;
    QList<QSharedPointer<RockDescInfo>> m_rockDescList;
    bool m_blRockInfoVisible = false;
    qint32 m_nStartPixel = 0;
    qint32 m_nStopPixel = 0;
};
