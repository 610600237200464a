#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QVector3D>
#include <QWidget>

// The current-image view of the stitching page: single unwrapped images stacked in up to 200 slots, with
// a selection, a readout of the selected image's attitude and depth, and an export to a bitmap file.
class SplitSpreadOrigWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSlots = 200;
    static constexpr int kMaxImages = 3000;

    explicit SplitSpreadOrigWidget(QWidget *parent = nullptr);

    void appendImage(QSharedPointer<QImage> image, QVector3D angles, double depth);
    void resetImage();
    void setVideoFilePath(const QString &path) { m_strVideoPath = path; }

    int imageCount() const { return m_images.size(); }
    int selectedSlot() const { return m_nSelected; }
    QRect slotRect(int i) const { return m_slots[i]; }
    // Slot i shows this image of the list (the oldest of the newest 200 at the top).
    int imageIndexOfSlot(int i) const;
    // The file the selected image is exported to.
    QString exportPath() const;

public slots:
    void onExportTriggered();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutSlots();
    int shownCount() const { return qMin(m_images.size(), kSlots); }

    int m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
    QList<QSharedPointer<QImage>> m_images;
    QVector<QVector3D> m_angles;
    QVector<double> m_depths;
    QRect m_slots[kSlots];
    int m_nSelected = -1;
    int m_nPointerX = 0;
    int m_nPointerY = 0;
    QString m_strVideoPath;
    int m_nTextHeight = 20;
};
