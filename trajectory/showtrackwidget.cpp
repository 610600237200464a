/*
 * Builds the page out of two nested splitters and passes the data straight through to the views,
 * keeping no copy of the series. Selection is the part with logic: the signals of all three views
 * meet in one slot, which translates between the 3D view's index into the whole series and the
 * index within the measure range that the plots and the table use. The offset is read back from
 * the 3D view, so the range has to be set before a selection can be translated. The report page is
 * drawn from pictures grabbed out of the views.
 */
#include "trajectory/showtrackwidget.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/minisplitter.h"
#include "trajectory/track2dshadowwidget.h"
#include "trajectory/track3dhelperwidget.h"
#include "trajectory/trackdatatablewidget.h"

ShowTrackWidget::ShowTrackWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowTrackWidget"));
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(0, 0, 0, 0);

    m_vSplitter = new MiniSplitter(this);
    m_vSplitter->setObjectName(QStringLiteral("vSplitter"));
    m_vSplitter->setOrientation(Qt::Vertical);
    m_vSplitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_vSplitter->setContentsMargins(0, 0, 0, 0);

    m_hSplitter = new MiniSplitter(m_vSplitter);
    m_hSplitter->setObjectName(QStringLiteral("hSplitter"));
    m_hSplitter->setOrientation(Qt::Horizontal);
    m_hSplitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_hSplitter->setContentsMargins(0, 0, 0, 0);

    m_track3D = new Track3DHelperWidget(m_hSplitter);
    m_track3D->setMinimumWidth(100);
    m_shadow = new Track2DShadowWidget(m_hSplitter);
    m_shadow->setMinimumWidth(100);
    m_hSplitter->addWidget(m_track3D);
    m_hSplitter->addWidget(m_shadow);
    // Stretch factors go by position, so they can only follow the addWidget calls; spare width is
    // shared equally here.
    m_hSplitter->setStretchFactor(0, 1);
    m_hSplitter->setStretchFactor(1, 1);

    m_table = new TrackDataTableWidget(m_vSplitter);
    m_table->setMinimumWidth(100);
    m_vSplitter->addWidget(m_hSplitter);
    m_vSplitter->addWidget(m_table);
    m_vSplitter->setStretchFactor(0, 1);
    // Position 0 is the upper row and 1 the table, which takes about two thirds of any extra
    // height.
    m_vSplitter->setStretchFactor(1, 2);
    m_layout->addWidget(m_vSplitter);

    // All three signals end in the same slot, which tells the 3D view apart by sender().
    connect(m_track3D, SIGNAL(selectedChanged(int)), this, SLOT(onSelectedChanged(int)), Qt::AutoConnection);
    connect(m_shadow, SIGNAL(selectedChanged(int)), this, SLOT(onSelectedChanged(int)), Qt::AutoConnection);
    connect(m_table, SIGNAL(selectedChanged(int)), this, SLOT(onSelectedChanged(int)), Qt::AutoConnection);
}

ShowTrackWidget::~ShowTrackWidget() = default;

void ShowTrackWidget::clearTrackData()
{
    m_track3D->clearTrackData();
    m_shadow->clearTrackData();
}

// The vectors are handed on as they come, with no check that their lengths agree. The measure
// range is not part of this call; it arrives through setMeasurePointRange.
void ShowTrackWidget::updateMeasureData(const QVector<TrackPoint3D> &points, const QVector<QVector3D> &angles,
                                        const QVector<double> &depths, const QVector<double> &devLeftRight,
                                        const QVector<double> &devUpDown, const QVector<int> &segmentStarts,
                                        const QVector<QPointF> &horizontal, const QVector<QPointF> &westEast,
                                        const QVector<QPointF> &southNorth, const QVector<char> &geoTypes,
                                        const QVector<float> &declinations)
{
    m_track3D->updateMeasureData(points, segmentStarts);
    m_shadow->updateMeasureData(horizontal, westEast, southNorth);
    m_table->setMeasurePointData(points, angles, depths, devLeftRight, devUpDown, geoTypes, declinations);
}

// The table takes no design data. With refit false the 3D view stores the lines but neither
// recomputes its axis ranges nor asks for a repaint.
void ShowTrackWidget::updateDesignData(const QVector<TrackPoint3D> &designLineBegin,
                                       const QVector<TrackPoint3D> &designLineEnd, const QVector<QPointF> &horizontal,
                                       const QVector<QPointF> &westEast, const QVector<QPointF> &southNorth, bool refit)
{
    m_track3D->updateDesignData(designLineBegin, designLineEnd, refit);
    m_shadow->updateDesignData(horizontal, westEast, southNorth, refit);
}

// The 3D view keeps the range for the whole page; onSelectedChanged reads it back to convert
// indexes.
void ShowTrackWidget::setMeasurePointRange(int first, int last)
{
    m_track3D->setMeasurePointRange(first, last);
}

void ShowTrackWidget::setShadowViewIndex(int index)
{
    m_shadow->setCurrentTab(index);
}

// Relies on sender(): a plain call without a signal has a null sender and is treated like one from
// the plots or the table, so its index is taken as relative to the range.
void ShowTrackWidget::onSelectedChanged(const int selectedIndex)
{
    // The 3D view counts every entry of the series; the plots and the table count from the range's first.
    const QPair<int, int> range = m_track3D->getMeasurePointRange();
    int others = selectedIndex;
    if (sender() == m_track3D) {
        m_track3D->setSelectedIndex(selectedIndex);
        // With the range 100 .. 400, entry 150 of the 3D view is 50 for the others. An entry
        // outside the range becomes 0, the range's first station.
        others = selectedIndex < range.first || selectedIndex > range.second ? 0 : selectedIndex - range.first;
    } else {
        // The way back: with the same range, index 50 from the table or a plot is entry 150 here.
        m_track3D->setSelectedIndex(selectedIndex + range.first);
    }
    m_shadow->setSelectedIndex(others);
    m_table->setSelectedIndex(others);
}

QSharedPointer<QImage> ShowTrackWidget::getTrackReportImage()
{
    return composeReportImage(m_track3D->grabTrackImage(), m_shadow->grabShadowImage(0), m_shadow->grabShadowImage(1),
                              m_shadow->grabShadowImage(2));
}

QSharedPointer<QImage> ShowTrackWidget::composeReportImage(const QImage &view3D, const QImage &horizontal,
                                                           const QImage &westEast, const QImage &southNorth)
{
    const QImage plots[3] = {horizontal, westEast, southNorth};
    // The pointer returned is still valid; it is the QImage behind it that is null, so callers
    // have to test the image and not the pointer.
    if (view3D.isNull() || plots[0].isNull() || plots[1].isNull() || plots[2].isNull())
        return QSharedPointer<QImage>::create();

    auto image = QSharedPointer<QImage>::create(3508, 2480, QImage::Format_RGB888);
    // A new QImage has undefined contents, so the margins need this fill.
    image->fill(Qt::white);
    QPainter painter(image.data());
    QFont font = painter.font();
    font.setFamily(QObject::tr("宋体"));
    font.setWeight(75);
    font.setPointSize(18);
    painter.setFont(font);
    // No text is drawn; the font only reserves room above and below the pictures.
    const int fontHeight = painter.fontMetrics().height();
    const int right = 3508 - 1;
    const int bottom = 2480 - 1;
    const int w = right - 39;
    // Both rows get the same height, 1200 less the font height: with a font height of 60, h is
    // 1140 and the rows cover 20 .. 1160 and 1160 .. 2300.
    const int h = (bottom - 40 - 2 * fontHeight - 39) / 2;
    painter.drawImage(QRect(20, 20, w, h), view3D.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const int third = w / 3;
    // With w = 3468 a third is 1156, so the plots start at 20, 1176 and 2332 and the last one ends
    // 20 pixels before the page's right edge.
    const int xs[3] = {20, 20 + third, 20 + 2 * third};
    for (int i = 0; i < 3; ++i)
        painter.drawImage(QRect(xs[i], 20 + h, third, h),
                          plots[i].scaled(third, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.end();
    return image;
}
