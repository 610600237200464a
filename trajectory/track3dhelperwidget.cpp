/*
 * Draws the track as points in a box 2 high, 2 deep and as wide as twice the view's aspect ratio,
 * with a grid, axis numbers and direction words. Points are stored with y and z swapped, and
 * computeRange picks the axis ranges by which boxPositionOf maps them into the box. Drawing and
 * picking share that mapping, so a click finds a station where it is seen. Ctrl+left click runs
 * select, which draws the stations with their indexes as names; postSelection then emits the index
 * if it lies in the measure range.
 */
#include "trajectory/track3dhelperwidget.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace
{

// Alpha is dropped; glColor3ub makes the colour opaque.
void setColor(const QColor &c)
{
    glColor3ub(GLubyte(c.red()), GLubyte(c.green()), GLubyte(c.blue()));
}

} // namespace

// Finds a whole-number step and a range of exactly 20 steps that covers dataMin .. dataMax,
// starting on a multiple of the step. The 20 matches the grid cells of the box and the label
// indexes 0 .. 20.
Track3DHelperWidget::AxisRange Track3DHelperWidget::axisRange(double dataMin, double dataMax)
{
    AxisRange r;
    const double span = dataMax - dataMin;
    // The added 0.5 leans towards a larger step: 0 .. 100 gives 5.5, rounded to 6, and so the
    // range 0 .. 120. Equal ends give step 1, so max - min is at least 20 and boxPositionOf does
    // not divide by zero.
    r.step = std::max(1, qRound(span / 20.0 + 0.5));
    // The minimum is rounded down by up to a step after the step was chosen, so 20 steps from there can
    // fall short of the maximum (3.7 .. 43.6 with step 2 gives 2 .. 42): grow the step until they reach it.
    for (;;) {
        r.min = dataMin != 0.0 ? r.step * std::floor(dataMin / r.step) : 0.0;
        r.max = r.min + 20.0 * r.step;
        if (r.max >= dataMax)
            break;
        // In the case above, step 3 gives 3 .. 63, which reaches 43.6. The minimum is worked out
        // anew on each pass because it has to be a multiple of the new step.
        r.step += 1.0;
    }
    return r;
}

Track3DHelperWidget::Track3DHelperWidget(QWidget *parent) : QGLViewer(parent)
{
    setObjectName(QStringLiteral("Track3DHelperWidget"));
    // The viewer would otherwise write its camera state into the working folder on destruction.
    setStateFileName(QString());
    // Without points this gives 0 .. 20 on each axis, so the box and its numbers can be drawn
    // before data arrives.
    computeRange();
    QMetaObject::connectSlotsByName(this);
}

Track3DHelperWidget::~Track3DHelperWidget() = default;

// Swaps y and z on the way in, because the box has its second coordinate pointing up. Everything
// below works on the swapped points. The measure range and the selection are left as they were.
void Track3DHelperWidget::updateMeasureData(const QVector<TrackPoint3D> &points, const QVector<int> &segmentStarts)
{
    m_points.clear();
    m_points.reserve(points.size());
    for (const TrackPoint3D &p : points)
        m_points.append(TrackPoint3D(p.x, p.z, p.y));
    m_segmentStarts = segmentStarts;
    computeRange();
    update();
}

void Track3DHelperWidget::updateDesignData(const QVector<TrackPoint3D> &designLineBegin,
                                           const QVector<TrackPoint3D> &designLineEnd, bool refit)
{
    m_designBegin.clear();
    m_designEnd.clear();
    for (const TrackPoint3D &p : designLineBegin)
        m_designBegin.append(TrackPoint3D(p.x, p.z, p.y));
    for (const TrackPoint3D &p : designLineEnd)
        m_designEnd.append(TrackPoint3D(p.x, p.z, p.y));
    // Without refit the new lines wait for the next repaint and are then mapped with the existing
    // axis ranges.
    if (refit) {
        computeRange();
        update();
    }
    qDebug("Track3DHelperWidget::updateDesignData: designLineBegin.size ... %d", int(designLineBegin.size()));
}

// The axis ranges are not recomputed, so the empty box keeps its last numbers.
void Track3DHelperWidget::clearTrackData()
{
    m_points.clear();
    m_segmentStarts.clear();
    m_designBegin.clear();
    m_designEnd.clear();
    update();
}

// Both ends belong to the range. No repaint is requested, so the colours change with the next
// draw.
void Track3DHelperWidget::setMeasurePointRange(int first, int last)
{
    m_firstIndex = first;
    m_lastIndex = last;
}

QPair<int, int> Track3DHelperWidget::getMeasurePointRange() const
{
    return qMakePair(m_firstIndex, m_lastIndex);
}

void Track3DHelperWidget::setSelectedIndex(int index)
{
    // After a pick the viewer already holds this name, so the call that comes back through the
    // page's selection slot ends here.
    if (index == selectedName())
        return;
    setSelectedName(index);
    update();
}

QImage Track3DHelperWidget::grabTrackImage()
{
    return grabFramebuffer();
}

// A view without height counts as square, which keeps the division defined.
double Track3DHelperWidget::aspect() const
{
    return height() > 0 ? double(width()) / double(height()) : 1.0;
}

QVector3D Track3DHelperWidget::boxPositionOf(const TrackPoint3D &p) const
{
    // Normalised in double: only the small box coordinates are handed to GL as floats.
    const double a = aspect();
    // Each axis range is mapped to -1 .. 1, and x is then stretched by the aspect. With the range
    // 0 .. 120, aspect 1.5 and p.x = 30 this is 1.5 * (0.5 - 1) = -0.75.
    const double x = a * (2.0 * (p.x - m_xMin) / (m_xMax - m_xMin) + m_xOffset);
    const double y = 2.0 * (p.y - m_yMin) / (m_yMax - m_yMin) + m_yOffset;
    // Depth runs the other way: m_zMin lands at +1 and m_zMax at -1, the side where placedLabels
    // puts 北. axisLabelText counts down to match.
    const double z = m_zOffset - 2.0 * (p.z - m_zMin) / (m_zMax - m_zMin);
    return QVector3D(float(x), float(y), float(z));
}

// An index without a stored point gives the origin, which is the centre of the box.
QVector3D Track3DHelperWidget::boxPosition(int entry) const
{
    return entry >= 0 && entry < m_points.size() ? boxPositionOf(m_points.at(entry)) : QVector3D();
}

void Track3DHelperWidget::computeRange()
{
    double lo[3] = {0.0, 0.0, 0.0};
    double hi[3] = {0.0, 0.0, 0.0};
    // Tells the first point from the later ones: it replaces the zeros, which would otherwise pull
    // every range towards 0. With no point at all the zeros stand.
    bool any = false;
    const auto take = [&](const TrackPoint3D &p) {
        const double v[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = any ? std::min(lo[k], v[k]) : v[k];
            hi[k] = any ? std::max(hi[k], v[k]) : v[k];
        }
        any = true;
    };
    for (int i = 0; i < m_points.size(); ++i) {
        take(m_points.at(i));
        // Design ends widen the ranges only while the design is shown, and only those whose index
        // also has a station.
        if (m_showDesign && i < m_designEnd.size())
            take(m_designEnd.at(i));
    }
    const AxisRange x = axisRange(lo[0], hi[0]);
    const AxisRange y = axisRange(lo[1], hi[1]);
    const AxisRange z = axisRange(lo[2], hi[2]);
    m_xMin = x.min, m_xMax = x.max, m_xStep = x.step;
    m_yMin = y.min, m_yMax = y.max, m_yStep = y.step;
    m_zMin = z.min, m_zMax = z.max, m_zStep = z.step;
    // These offsets centre the box on the origin; the one for z is positive because its axis is
    // reversed in boxPositionOf.
    m_xOffset = -1.0;
    m_yOffset = -1.0;
    m_zOffset = 1.0;
}

void Track3DHelperWidget::init()
{
    // The scene radius guides the camera's clipping planes and is far larger than the box;
    // fitSphere sets the starting distance.
    setSceneRadius(10);
    camera()->fitSphere(qglviewer::Vec(0, 0, 0), 1.45);
    setBackgroundColor(Qt::white);
    // Clearing has to come first, as it would also remove the bindings made below. Those leave
    // dragging with the left button to rotate, the wheel to zoom, double clicks to centre the
    // scene or align the camera, and the arrow keys to move it.
    clearMouseBindings();
    clearShortcuts();
    setMouseBinding(Qt::NoModifier, Qt::LeftButton, CAMERA, ROTATE, true);
    setWheelBinding(Qt::NoModifier, CAMERA, ZOOM, true);
    setMouseBinding(Qt::NoModifier, Qt::RightButton, CENTER_SCENE, true);
    setMouseBinding(Qt::NoModifier, Qt::LeftButton, ALIGN_CAMERA, true);
    setShortcut(MOVE_CAMERA_LEFT, Qt::Key_Left);
    setShortcut(MOVE_CAMERA_RIGHT, Qt::Key_Right);
    setShortcut(MOVE_CAMERA_UP, Qt::Key_Up);
    setShortcut(MOVE_CAMERA_DOWN, Qt::Key_Down);
}

void Track3DHelperWidget::draw()
{
    glPushMatrix();
    drawGridBox();
    drawStations();
    if (m_showDesign) {
        glLineWidth(6);
        setColor(Qt::darkGreen);
        glBegin(GL_LINES);
        // Begins and ends are paired by index; an entry without a partner is not drawn.
        const int n = std::min(m_designBegin.size(), m_designEnd.size());
        for (int i = 0; i < n; ++i) {
            const QVector3D b = boxPositionOf(m_designBegin.at(i));
            const QVector3D e = boxPositionOf(m_designEnd.at(i));
            glVertex3f(b.x(), b.y(), b.z());
            glVertex3f(e.x(), e.y(), e.z());
        }
        glEnd();
    }
    glPopMatrix();
    // Labels come after the 3D drawing, as they are placed in screen pixels and not in the box.
    drawLabels();
}

void Track3DHelperWidget::drawStations()
{
    // One GL_POINTS block per colour and one flush a frame: a 3 km hole has 30,001 entries. The selected
    // station goes last so that it stays on top.
    const int selected = selectedName();
    const auto outside = [this](int i) { return i < m_firstIndex || i > m_lastIndex; };
    glPointSize(6);
    // Stations outside the measure range are blue, those inside are red, and the selected one is
    // black.
    setColor(Qt::blue);
    glBegin(GL_POINTS);
    for (int i = 0; i < m_points.size(); ++i)
        if (outside(i)) {
            const QVector3D v = boxPositionOf(m_points.at(i));
            glVertex3f(v.x(), v.y(), v.z());
        }
    glEnd();
    setColor(Qt::red);
    glBegin(GL_POINTS);
    for (int i = 0; i < m_points.size(); ++i)
        if (!outside(i) && i != selected) {
            const QVector3D v = boxPositionOf(m_points.at(i));
            glVertex3f(v.x(), v.y(), v.z());
        }
    glEnd();
    // A selected station outside the range stays blue from the first pass. The name -1, meaning no
    // selection, is also stopped here.
    if (selected >= 0 && selected < m_points.size() && !outside(selected)) {
        setColor(Qt::black);
        glBegin(GL_POINTS);
        const QVector3D v = boxPositionOf(m_points.at(selected));
        glVertex3f(v.x(), v.y(), v.z());
        glEnd();
    }
    glFlush();
}

// Called by select in place of draw. Each name is the station's index in the whole series, which
// is what selectedName returns afterwards. Stations outside the range are named too; postSelection
// filters them out.
void Track3DHelperWidget::drawWithNames()
{
    glPointSize(6);
    setColor(Qt::red);
    for (int i = 0; i < m_points.size(); ++i) {
        const QVector3D v = boxPositionOf(m_points.at(i));
        // The name stack cannot be changed between glBegin and glEnd, so each point needs a block
        // of its own, unlike in drawStations.
        glPushName(GLuint(i));
        glBegin(GL_POINTS);
        glVertex3f(v.x(), v.y(), v.z());
        glEnd();
        glPopName();
    }
}

void Track3DHelperWidget::drawGridBox()
{
    const float a = float(aspect());
    // One cell per axis step, so grid lines fall on the values that axisLabelText prints.
    const int n = 20;
    glDisable(GL_LIGHTING);
    glLineWidth(1);

    // Leave out the faces on the camera's side, so that the grid stays behind the trajectory.
    const qglviewer::Vec cam = camera()->position();
    const double eps = 1e-6;
    bool skipXPos = false, skipXNeg = false, skipYPos = false, skipYNeg = false, skipZPos = false, skipZNeg = false;
    // Looking straight along an axis, only the face in front of the camera is left out. The
    // general case would treat a coordinate near 0 as negative and also drop side faces: a camera
    // at (0, 0, 5) would lose the left and bottom ones.
    if (std::fabs(cam.x) <= eps && std::fabs(cam.y) <= eps) {
        (cam.z >= 0 ? skipZPos : skipZNeg) = true;
    } else if (std::fabs(cam.y) <= eps && std::fabs(cam.z) <= eps) {
        (cam.x >= 0 ? skipXPos : skipXNeg) = true;
    } else if (std::fabs(cam.x) <= eps && std::fabs(cam.z) <= eps) {
        (cam.y < 0 ? skipYNeg : skipYPos) = true;
    } else {
        // A camera at (3, 2, 5) drops the three positive faces and leaves the three behind the
        // track.
        skipXNeg = cam.x < eps;
        skipXPos = cam.x > eps;
        skipYPos = cam.y > eps;
        skipYNeg = cam.y < eps;
        skipZPos = cam.z > eps;
        skipZNeg = cam.z < eps;
    }

    setColor(Qt::darkGray);
    glBegin(GL_LINES);
    for (int j = 0; j <= n; ++j) {
        // Runs from -1 at j = 0 through 0 at j = 10 to 1 at j = 20, the same positions as in
        // axisLabelAnchor.
        const float t = 2.0f * j / n - 1.0f;
        for (float zf : {1.0f, -1.0f}) {
            if ((zf > 0 && skipZPos) || (zf < 0 && skipZNeg))
                continue;
            glVertex3f(a * t, -1, zf), glVertex3f(a * t, 1, zf);
            glVertex3f(-a, t, zf), glVertex3f(a, t, zf);
        }
        for (float yf : {1.0f, -1.0f}) {
            if ((yf > 0 && skipYPos) || (yf < 0 && skipYNeg))
                continue;
            glVertex3f(-a, yf, t), glVertex3f(a, yf, t);
            glVertex3f(a * t, yf, -1), glVertex3f(a * t, yf, 1);
        }
        for (float xf : {1.0f, -1.0f}) {
            if ((xf > 0 && skipXPos) || (xf < 0 && skipXNeg))
                continue;
            glVertex3f(a * xf, t, -1), glVertex3f(a * xf, t, 1);
            glVertex3f(a * xf, -1, t), glVertex3f(a * xf, 1, t);
        }
    }
    glEnd();

    // The twelve edges are drawn whichever faces were left out, four for each axis, in the colour
    // that placedLabels gives that axis's numbers.
    glLineWidth(2);
    glBegin(GL_LINES);
    setColor(Qt::red);
    for (float y : {-1.0f, 1.0f})
        for (float z : {-1.0f, 1.0f})
            glVertex3f(-a, y, z), glVertex3f(a, y, z);
    setColor(Qt::blue);
    for (float x : {-a, a})
        for (float z : {-1.0f, 1.0f})
            glVertex3f(x, -1, z), glVertex3f(x, 1, z);
    setColor(Qt::black);
    for (float x : {-a, a})
        for (float y : {-1.0f, 1.0f})
            glVertex3f(x, y, -1), glVertex3f(x, y, 1);
    glEnd();
}

// The anchors lie just off the box's edges: x along the lower front edge, y up the front left
// edge, z along the lower left edge.
QVector3D Track3DHelperWidget::axisLabelAnchor(int axis, int i) const
{
    const double a = aspect();
    const double t = 2.0 * i / 20 - 1.0;
    // The first x label is moved further out, because the first y label is anchored at (-a, -1,
    // 1.1) as well.
    if (axis == 0)
        return QVector3D(float(a * t), -1.0f, i == 0 ? 1.2f : 1.1f);
    if (axis == 1)
        return QVector3D(float(-a), float(t), 1.1f);
    return QVector3D(float(0.05 - a), -1.0f, float(t));
}

QString Track3DHelperWidget::axisLabelText(int axis, int i) const
{
    if (axis == 0)
        return QString::asprintf("%.1f", m_xMin + i * m_xStep);
    if (axis == 1)
        return QString::asprintf("%.1f", m_yMin + i * m_yStep);
    // Index 0 is at the back, where boxPositionOf puts the largest value, so the numbers fall
    // towards the front.
    return QString::asprintf("%.1f", m_zMax - i * m_zStep);
}

// Gives the screen rectangles of all 21 labels of an axis, in widget pixels, whether or not they
// will be shown.
QVector<QRectF> Track3DHelperWidget::axisLabelBoxes(int axis) const
{
    // renderText puts the text's baseline start at the projected anchor.
    const QFontMetricsF fm(QFont(), const_cast<Track3DHelperWidget *>(this));
    QVector<QRectF> boxes;
    for (int i = 0; i <= 20; ++i) {
        const QVector3D p = axisLabelAnchor(axis, i);
        const qglviewer::Vec s = camera()->projectedCoordinatesOf(qglviewer::Vec(p.x(), p.y(), p.z()));
        boxes.append(QRectF(s.x, s.y - fm.ascent(), fm.horizontalAdvance(axisLabelText(axis, i)), fm.height()));
    }
    return boxes;
}

// Returns the smallest stride at which no two remaining labels touch. All the strides divide 20,
// so the first and last label remain. Labels 30 pixels wide and 12 apart on a level axis need
// stride 4: 24 is less than the 34 needed with the margin, 48 is enough.
int Track3DHelperWidget::labelStride(const QVector<QRectF> &boxes)
{
    for (int stride : {1, 2, 4, 5, 10, 20}) {
        bool clear = true;
        for (int i = 0; i < boxes.size() && clear; i += stride)
            for (int j = i + stride; j < boxes.size() && clear; j += stride)
                clear = !boxes.at(i).adjusted(-4, -2, 4, 2).intersects(boxes.at(j)); // a little air between
        if (clear)
            return stride;
    }
    // Even the two end labels collide, as on an axis seen end-on; placedLabels then sorts out
    // which of them is shown.
    return 20;
}

QVector<int> Track3DHelperWidget::shownAxisLabels(int axis) const
{
    const int stride = labelStride(axisLabelBoxes(axis));
    QVector<int> shown;
    for (int i = 0; i <= 20; i += stride)
        shown.append(i);
    return shown;
}

// Places labels in order of priority: words first, then the numbers of x, y and z. A label that
// would touch one already placed is left out, so the order of the list and of the axes decides who
// gives way. The result depends on the camera and the view's size, so it is worked out for every
// draw.
QVector<Track3DHelperWidget::ScreenLabel> Track3DHelperWidget::placedLabels() const
{
    auto *self = const_cast<Track3DHelperWidget *>(this);
    const QRectF view(0, 0, width(), height());
    QVector<ScreenLabel> placed;
    const auto clear = [&](const QRectF &box) {
        for (const ScreenLabel &other : qAsConst(placed)) {
            if (box.adjusted(-4, -2, 4, 2).intersects(other.box)) // a little air between
                return false;
        }
        return true;
    };
    // Measured on this widget with the label's own font, as drawLabels does, so that box and drawn
    // text agree.
    const auto boxAt = [&](const QVector3D &anchor, const QString &text, const QFont &font) {
        const QFontMetricsF fm(font, self);
        const qglviewer::Vec s = camera()->projectedCoordinatesOf(qglviewer::Vec(anchor.x(), anchor.y(), anchor.z()));
        return QRectF(s.x, s.y - fm.ascent(), fm.horizontalAdvance(text), fm.height());
    };

    const double a = aspect();
    QFont words(QStringLiteral("Microsoft YaHei"));
    words.setPointSize(18);
    struct Word {
        const char *text;
        Qt::GlobalColor color;
        double x, y, z;
    };
    // The x positions grow with the aspect just as the box does, which keeps the words beside it
    // in a wide view.
    const Word list[] = {{"东", Qt::red, 1.13 * a, -1.06, 0},
                         {"西", Qt::red, -1.13 * a, -1.06, 0},
                         {"北", Qt::black, -0.02 * a, -1.06, -1.4},
                         {"南", Qt::black, -0.02 * a, -1.06, 1.2},
                         {"上", Qt::blue, 0, 1.0, 0},
                         {"下", Qt::blue, 0, -1.2, 0}};
    for (const Word &w : list) {
        const QString text = QString::fromUtf8(w.text);
        QRectF box = boxAt(QVector3D(float(w.x), float(w.y), float(w.z)), text, words);
        // A word beyond the view's edge (南 under a low view) is moved onto it.
        box.moveLeft(qBound(0.0, box.left(), std::max(0.0, view.width() - box.width())));
        // A word 30 high with its top at 590 in a view 600 high moves up to 570. The inner maximum
        // keeps the upper bound from falling below 0 when the view is smaller than the word.
        box.moveTop(qBound(0.0, box.top(), std::max(0.0, view.height() - box.height())));
        if (clear(box))
            placed.append({text, box, QColor(w.color), words});
    }
    const QFont numbers;
    const Qt::GlobalColor colours[3] = {Qt::red, Qt::blue, Qt::black};
    for (int axis = 0; axis < 3; ++axis) {
        for (int i : shownAxisLabels(axis)) {
            const QString text = axisLabelText(axis, i);
            const QRectF box = boxAt(axisLabelAnchor(axis, i), text, numbers);
            // Numbers are not moved like the words, since they would then stand beside the wrong
            // grid line; one that is partly outside the view is dropped.
            if (view.contains(box) && clear(box))
                placed.append({text, box, QColor(colours[axis]), numbers});
        }
    }
    return placed;
}

void Track3DHelperWidget::drawLabels()
{
    // Labels that would run together on screen are thinned out: along an axis to a regular stride, and where
    // axes and words meet.
    for (const ScreenLabel &label : placedLabels()) {
        setColor(label.colour);
        const QFontMetricsF fm(label.font, this);
        // Adding the ascent turns the box's top back into the baseline that renderText expects.
        // Using the box instead of the 3D anchor keeps words that were moved to the edge in place.
        renderText(int(std::lround(label.box.left())), int(std::lround(label.box.top() + fm.ascent())), label.text,
                   label.font);
    }
}

void Track3DHelperWidget::mousePressEvent(QMouseEvent *event)
{
    // Returning here keeps the click from also starting a camera rotation. Without points the
    // event takes the normal path.
    if (!m_points.isEmpty() && event->button() == Qt::LeftButton && event->modifiers() == Qt::ControlModifier) {
        qDebug("Ctrl + 左键按下");
        select(event);
        return;
    }
    QGLViewer::mousePressEvent(event);
}

// H is the viewer's usual key for its help window; accepting it here keeps it from the base class.
void Track3DHelperWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_H && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QGLViewer::keyPressEvent(event);
}

// Called by select once the name is known. The name is -1 when no station was hit.
void Track3DHelperWidget::postSelection(const QPoint &)
{
    const int name = selectedName();
    qDebug("发送选取的名字ID ... %d", name);
    if (m_points.isEmpty())
        return;
    // The signal carries the index in the whole series, and only for stations in the range, so the
    // page can subtract the range's first index.
    if (name != -1 && name >= m_firstIndex && name <= m_lastIndex)
        emit selectedChanged(name);
}
