#pragma once

#include <QGLViewer/qglviewer.h>

#include <QList>
#include <QStringList>
#include <QPoint>
#include <QSharedPointer>
#include <QVector>
#include <QVector2D>

#include "datafiles/rockdescinfo.h"
#include "imageview/imagebasewidget.h"

class QImage;

// The display section wrapped around a 3D cylinder: the composed section image as the wall's texture,
// compass squares painted into it, a depth ruler on both sides and, for the stored attitude marks of the
// section, the planes they cut through the hole. GL work happens only with a valid context; a section that
// arrives before the first show waits as the composed image until init or draw uploads it.
class CylinderAssistantWidget : public QGLViewer, public ImageBaseWidget
{
    Q_OBJECT
public:
    explicit CylinderAssistantWidget(QWidget *parent = nullptr);
    ~CylinderAssistantWidget() override;

    // rowOffsets as ImageBaseWidget::setImageData takes them (empty for rows as read).
    void setSectionData(const QList<QSharedPointer<QImage>> &images, const QVector<QVector2D> &depthRanges,
                        const QVector<QPoint> &rowRanges, const QVector<int> &rowOffsets = QVector<int>());
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void clearRockDescList();
    void setPixelRange(int first, int last);
    void setRockInfoVisible(bool visible);
    void setAbsElevation(bool abs);
    // The trajectory's stations: the ruler's elevations take the vertical depth of their depths from them.
    void setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations);
    // The ruler's text at a depth, by the same elevation rule as the unrolled view's ruler and the marks.
    QString rulerText(double depth) const;
    void changeCylinderMode(int mode);
    // The depth (m) the cylinder's height stands for, where a page shows another window than the display
    // section (the gamma page); 0, the default, keeps the display section's.
    void setSceneSpan(double metres);

    float getRadius() const { return m_fRadius; }
    float getRealRadius() const { return m_fRealRadius; }
    bool isRockInfoVisible() const { return m_blRockInfoVisible; }
    bool isAbsElevation() const { return m_blAbsElevation; }
    // List indexes of the marks whose planes the last repaint drew.
    QVector<int> getShowIndexes() const { return m_vecShowIndex; }
    bool hasSectionTexture() const { return m_nSectionTexture != -1; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeGL(int width, int height) override;
    void init() override;
    void draw() override;

private:
    void loadTextures();
    void paintAzimuthMarks();
    // Makes the section texture from the composed image now when a context exists, else at the next draw.
    void uploadTexture();
    void uploadTextureNow();
    void deleteSectionTexture();
    void updateRadius();
    double sceneSpan() const;
    void drawCylinder(float radius);
    void drawDepthRuler();
    void drawRockDescPlanes(float radius);

    qint32 m_nTexture1 = -1;
    qint32 m_nTexture2 = -1;
    qint32 m_nSectionTexture = -1;
    float m_fRadius = 0.1f;
    // Starts at the observation radius, so switching to the real diameter before any section is defined.
    float m_fRealRadius = 0.3f;
    bool m_blAbsElevation = false;
    QList<QSharedPointer<RockDescInfo>> m_rockDescList;
    bool m_blRockInfoVisible = false;
    QVector<int> m_vecShowIndex;
    qint32 m_nStartPixel = 0;
    qint32 m_nStopPixel = 0;
    bool m_blTextureOutOfDate = false;
    QStringList m_columnLabels; // the names paintAzimuthMarks gave the columns

    double m_dSceneSpan = 0.0;
};
