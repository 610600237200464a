/*
 * Stacks the newest unwrapped images in equal slots and lets the user select, inspect and export
 * one. Images, angles and depths sit in three parallel lists that must grow and empty together,
 * because one index reads all three. Painting and clicking both rebuild the slot rectangles before
 * using them. The selection is a slot number, not an image, so once more than 200 images are held,
 * each new one moves a different image under it.
 */
#include "stitching/splitspreadorigwidget.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

SplitSpreadOrigWidget::SplitSpreadOrigWidget(QWidget *parent) : QWidget(parent)
{
    // Move events arrive without a pressed button, so the red line and the pixel readout follow
    // the pointer.
    setMouseTracking(true);
}

void SplitSpreadOrigWidget::appendImage(QSharedPointer<QImage> image, QVector3D angles, double depth)
{
    // A full store is emptied rather than trimmed: the 3001st image becomes the only one. Testing
    // before the append keeps the size at 3000 or less.
    if (m_images.size() >= kMaxImages) {
        m_images.clear();
        m_angles.clear();
        m_depths.clear();
    }
    m_images.append(image);
    m_angles.append(angles);
    m_depths.append(depth);
    update();
}

// Empties the lists only; the selected slot and pointer position stay, and no repaint is
// requested.
void SplitSpreadOrigWidget::resetImage()
{
    m_images.clear();
    m_angles.clear();
    m_depths.clear();
}

// With 450 images and 200 slots, slot 0 shows image 250 and slot 199 image 449. Up to 200 images,
// slot and index are equal.
int SplitSpreadOrigWidget::imageIndexOfSlot(int i) const
{
    return m_images.size() - shownCount() + i;
}

void SplitSpreadOrigWidget::layoutSlots()
{
    // Unused slots become empty rectangles, which contain no point and so cannot be clicked.
    for (QRect &r : m_slots)
        r = QRect();
    const int n = shownCount();
    if (n == 0)
        return;
    const QSharedPointer<QImage> &newest = m_images.last();
    const int slotWidth = qMin(width() - m_nLeft - m_nRight, newest ? newest->width() : 0);
    // Whole-pixel division: 620 rows less 20 for the text give 200 slots of 3 rows each. If the
    // result is 0 the slots are empty and painting skips them. The early return above keeps n from
    // being zero here.
    const int slotHeight = (height() - m_nTop - m_nBottom - m_nTextHeight) / n;
    for (int i = 0; i < n; ++i)
        m_slots[i] = QRect(m_nLeft, m_nTop + m_nTextHeight + i * slotHeight, slotWidth, slotHeight);
}

void SplitSpreadOrigWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (m_images.isEmpty())
        return;
    layoutSlots();
    const int n = shownCount();
    // A selection can outlast its image when the lists are emptied, so it is checked against the
    // current count.
    const bool selected = m_nSelected >= 0 && m_nSelected < n;
    if (selected) {
        const int k = imageIndexOfSlot(m_nSelected);
        QFont font = p.font();
        font.setPixelSize(15);
        font.setWeight(75);
        p.setFont(font);
        p.setPen(Qt::blue);
        const QVector3D a = m_angles.value(k);
        const QStringList texts = {tr("俯仰角：") + QString::number(a.x(), 'f', 2),
                                   tr("翻滚角：") + QString::number(a.y(), 'f', 2),
                                   tr("方位角：") + QString::number(a.z(), 'f', 2),
                                   tr("深度：") + QString::number(m_depths.value(k), 'f', 3) + tr(" cm"),
                                   tr("像素X：") + QString::number(m_nPointerX)};
        for (int b = 0; b < texts.size(); ++b)
            p.drawText(QRect(m_nLeft + b * 200, m_nTop, 200, m_nTextHeight), Qt::AlignCenter, texts[b]);
    }
    for (int i = 0; i < n; ++i) {
        const QSharedPointer<QImage> &img = m_images.at(imageIndexOfSlot(i));
        if (img && !img->isNull() && !m_slots[i].isEmpty())
            p.drawImage(m_slots[i], img->scaled(m_slots[i].size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    // Drawn after the images, which would otherwise cover the frame and the line.
    if (selected) {
        p.setPen(Qt::blue);
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past its rectangle's size; for a slot 100 wide the
        // frame runs from 1 to 98, leaving one pixel free on each side.
        p.drawRect(m_slots[m_nSelected].adjusted(1, 1, -2, -2));
        p.setPen(Qt::red);
        const int innerWidth = width() - m_nLeft - m_nRight;
        // Maps the pointer from the full widget width to the width between the margins; qMax
        // prevents a division by zero.
        const int x = m_nLeft + innerWidth * m_nPointerX / qMax(1, width());
        p.drawLine(x, m_nTop + m_nTextHeight, x, height() - m_nBottom);
    }
}

void SplitSpreadOrigWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_images.isEmpty() && m_nSelected >= 0) {
        m_nPointerX = event->pos().x();
        m_nPointerY = event->pos().y();
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void SplitSpreadOrigWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->modifiers() != Qt::NoModifier)
        return;
    if (event->button() == Qt::LeftButton) {
        // Clearing first means a click outside the slots removes the selection.
        m_nSelected = -1;
        if (!m_images.isEmpty()) {
            // Images may have arrived or the size changed since the last paint, so the rectangles
            // are renewed before the hit test.
            layoutSlots();
            for (int i = 0; i < shownCount(); ++i)
                if (m_slots[i].contains(event->pos())) {
                    m_nSelected = i;
                    break;
                }
        }
        update();
    } else if (event->button() == Qt::RightButton && !m_images.isEmpty()) {
        QMenu *menu = new QMenu(this);
        // popup returns at once, so the menu lives on the heap and deletes itself on closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *action = menu->addAction(tr("导出当前图片"));
        connect(action, &QAction::triggered, this, &SplitSpreadOrigWidget::onExportTriggered);
        menu->popup(event->globalPos());
    }
}

// For "/data/run.mp4" and slot 3 this gives "/data/run-3.bmp". The number is the slot, not the
// image's index in the list.
QString SplitSpreadOrigWidget::exportPath() const
{
    const QFileInfo info(m_strVideoPath);
    return info.absolutePath() + QDir::separator() + info.baseName() + tr("-") + QString::number(m_nSelected) +
           tr(".bmp");
}

void SplitSpreadOrigWidget::onExportTriggered()
{
    const int n = shownCount();
    // The menu opens without a selection too, and the lists can change while it is open, so the
    // slot is tested here.
    if (m_nSelected < 0 || m_nSelected >= n) {
        QMessageBox::information(this, tr("提示"), tr("导出图片失败！"));
        return;
    }
    const QSharedPointer<QImage> &img = m_images.at(imageIndexOfSlot(m_nSelected));
    const bool ok = img && img->save(exportPath());
    QMessageBox::information(this, tr("提示"), ok ? tr("导出图片成功！") : tr("导出图片失败！"));
}
