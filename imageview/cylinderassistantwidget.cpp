/*
 * Shows the composed section image wrapped round a cylinder, with a depth ruler on both sides and
 * tilted planes for the rock marks. New data or a new size leads to a composed image, then to
 * azimuth letters painted into it, then to a texture copied from it, in that order. Until a GL
 * context exists, m_blTextureOutOfDate holds the upload back for init or draw. The cylinder, ruler
 * and planes share one vertical scale: sceneSpan metres fill the two scene units from y = 1 down
 * to y = -1. The radius follows the cylinder mode, either fixed or worked out from the bore
 * diameter and that span.
 */
#include "imageview/cylinderassistantwidget.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QSurfaceFormat>

#include <GL/gl.h>

#include <cmath>

#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "imageview/cylindergeometry.h"

namespace
{

const char *const kTexture1Path = ":/images/Resources/png/guajie.jpeg";
const char *const kTexture2Path = ":/images/Resources/png/meimei.jpg";

// Needs a current context and hands the new texture name to the caller, who must delete it. The
// image is mirrored top to bottom because GL takes the first row as t = 0; that way t = 1 is the
// top of the picture. No mipmaps are made, so the filter must be GL_LINEAR or GL_NEAREST; a mipmap
// filter would leave the texture incomplete.
GLuint makeTexture(const QImage &source, GLint wrap, GLint filter)
{
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888).mirrored();
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // RGBA rows are a multiple of 4 bytes long, so this alignment matches QImage's rows without
    // padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.constBits());
    return name;
}

} // namespace

CylinderAssistantWidget::CylinderAssistantWidget(QWidget *parent) : QGLViewer(parent)
{
    setObjectName(QStringLiteral("CylinderAssistantWidget"));
    // No ".qglviewer.xml" written into the current folder when a top-level viewer closes.
    setStateFileName(QString());
    // The widget's frame buffer gets no depth buffer unless asked for one; without it the back of the
    // cylinder would paint over its front.
    QSurfaceFormat surface = format();
    surface.setDepthBufferSize(24);
    // The format counts only if it is set before the widget's context is created, so this has to
    // stay in the constructor.
    setFormat(surface);
    setMargins(0, 50, 0, 0);
}

CylinderAssistantWidget::~CylinderAssistantWidget()
{
    // -1 marks a texture that was not made. If all three are -1 there is nothing to delete and no
    // need for a context, as with a widget that was never shown.
    if (m_nTexture1 == -1 && m_nTexture2 == -1 && m_nSectionTexture == -1)
        return;
    makeCurrent();
    for (qint32 *name : {&m_nTexture1, &m_nTexture2, &m_nSectionTexture}) {
        if (*name != -1) {
            const GLuint id = GLuint(*name);
            glDeleteTextures(1, &id);
            *name = -1;
        }
    }
    doneCurrent();
}

// ----- data -----

void CylinderAssistantWidget::setSectionData(const QList<QSharedPointer<QImage>> &images,
                                             const QVector<QVector2D> &depthRanges, const QVector<QPoint> &rowRanges,
                                             const QVector<int> &rowOffsets)
{
    setViewRect(0, 0, width() - 1, height() - 1);
    setImageData(images, depthRanges, rowRanges, rowOffsets);
    // The letters go into the image before the upload, because the texture is a copy and later
    // painting would not reach it.
    paintAzimuthMarks();
    uploadTexture();
    update();
}

void CylinderAssistantWidget::setRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_rockDescList = list;
    update();
}

void CylinderAssistantWidget::clearRockDescList()
{
    m_rockDescList.clear();
}

// Limits the marks drawn to those lying wholly between these two values, both included. It asks
// for no repaint, so the change shows at the next one.
void CylinderAssistantWidget::setPixelRange(int first, int last)
{
    m_nStartPixel = first;
    m_nStopPixel = last;
}

void CylinderAssistantWidget::setRockInfoVisible(bool visible)
{
    if (visible == m_blRockInfoVisible)
        return;
    m_blRockInfoVisible = visible;
    update();
}

void CylinderAssistantWidget::setAbsElevation(bool abs)
{
    if (abs == m_blAbsElevation)
        return;
    m_blAbsElevation = abs;
    update();
}

void CylinderAssistantWidget::setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations)
{
    // The stations matter only for elevations, so with plain depths on the ruler no repaint is
    // requested.
    setTrackStations(stations);
    if (m_blAbsElevation)
        update();
}

QString CylinderAssistantWidget::rulerText(double depth) const
{
    return CylinderGeometry::rulerText(depth, m_blAbsElevation, m_blAbsElevation ? elevationAt(depth) : 0.0);
}

void CylinderAssistantWidget::changeCylinderMode(int mode)
{
    // The radius is set here from the mode passed in; updateRadius repeats the same choice from
    // the stored mode whenever the span or image changes, so the two must agree.
    m_fRadius = mode == 1 ? m_fRealRadius : 0.3f;
    setCylinderMode(mode);
}

void CylinderAssistantWidget::setSceneSpan(double metres)
{
    // Zero, negative, infinite and NaN lengths all become 0, which sceneSpan reads as no span
    // given and replaces with the section's own.
    const double span = metres > 0.0 && std::isfinite(metres) ? metres : 0.0;
    if (span == m_dSceneSpan)
        return;
    m_dSceneSpan = span;
    updateRadius();
    update();
}

double CylinderAssistantWidget::sceneSpan() const
{
    return m_dSceneSpan > 0.0 ? m_dSceneSpan : getDepthSpan();
}

void CylinderAssistantWidget::updateRadius()
{
    const double span = sceneSpan();
    // Without shared data or a positive span the last real radius is kept.
    if (m_pShareData && span > 0)
        m_fRealRadius = CylinderGeometry::realRadius(m_pShareData->lynxHeader.bore_diameter, span);
    m_fRadius = getCylinderMode() == 1 ? m_fRealRadius : 0.3f;
}

// ----- composed image and textures -----

void CylinderAssistantWidget::paintAzimuthMarks()
{
    if (!m_composeImage || m_composeImage->isNull() || m_imageList.isEmpty() || m_vecDepth.isEmpty())
        return;
    QImage &image = *m_composeImage;
    const int w = image.width();
    QPainter p(&image);
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(MiscUtils::getScaledSize(24, false));
    p.setFont(font);
    // The columns at 90, 180, 270 and 360 degrees named as every ruler names them: the compass where the attitudes
    // read the columns as azimuths, the hole's sides where they read them from the low side.
    const QStringList labels = HoleDirection::of(m_pShareData.data()).columnLabels(true);
    // Kept so that draw can notice when the hole's attitude has changed the names.
    m_columnLabels = labels;
    const struct {
        double left;
        QString letter;
    } squares[4] = {
        {w * 0.25, labels.at(1)}, {w * 0.5, labels.at(2)}, {w * 0.75, labels.at(3)}, {w - 30.0, labels.at(4)}};
    for (const auto &sq : squares) {
        const QRect box(int(sq.left), 2, 30, 30);
        p.setPen(Qt::blue);
        p.setBrush(Qt::blue);
        p.drawRect(box);
        // Mirrored in the image, so that the letter reads correctly on the outside of the cylinder.
        p.save();
        // The origin moves to the middle of the square before the flip, so the letter turns over
        // in place; flipping first would send it off to the other side.
        p.translate(box.center().x() + 0.5, box.center().y() + 0.5);
        p.scale(-1, 1);
        p.setPen(Qt::white);
        p.drawText(QRectF(-15, -15, 30, 30), Qt::AlignCenter, sq.letter);
        p.restore();
    }
    p.end();
    // New data may have brought another depth span or bore diameter.
    updateRadius();
}

// For callers outside the viewer's GL callbacks. resizeGL, init and draw already have the context
// current and call uploadTextureNow directly, as doneCurrent here would take it away from them.
void CylinderAssistantWidget::uploadTexture()
{
    m_blTextureOutOfDate = true;
    // Before the first show there is no context: the texture is made in init or draw.
    if (!isValid() || !context())
        return;
    makeCurrent();
    uploadTextureNow();
    doneCurrent();
}

void CylinderAssistantWidget::deleteSectionTexture()
{
    if (m_nSectionTexture != -1) {
        const GLuint id = GLuint(m_nSectionTexture);
        glDeleteTextures(1, &id);
        m_nSectionTexture = -1;
    }
}

void CylinderAssistantWidget::uploadTextureNow()
{
    m_blTextureOutOfDate = false;
    deleteSectionTexture();
    if (!m_composeImage || m_composeImage->isNull())
        return;
    // Repeating lets the linear filter blend the first and last columns where the image closes
    // round the cylinder.
    const GLuint name = makeTexture(*m_composeImage, GL_REPEAT, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    m_nSectionTexture = qint32(name);
}

void CylinderAssistantWidget::loadTextures()
{
    auto load = [](const char *path, int number) {
        QImage image(QString::fromLatin1(path));
        if (image.isNull()) {
            qDebug("加载纹理 %d 失败!", number);
            image = QImage(128, 128, QImage::Format_RGB32);
            // A picture that can't be loaded is replaced by a plain green one, so both textures
            // exist in any case.
            image.fill(Qt::green);
        }
        return image;
    };
    const QImage first = load(kTexture1Path, 1);
    const QImage second = load(kTexture2Path, 2);
    m_nTexture1 = qint32(makeTexture(first, GL_CLAMP, GL_LINEAR));
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    m_nTexture2 = qint32(makeTexture(second, GL_REPEAT, GL_NEAREST));
    // The environment mode belongs to the texture unit, not to the texture, so this last call is
    // what holds until an upload sets GL_REPLACE.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// ----- viewer overrides -----

void CylinderAssistantWidget::keyPressEvent(QKeyEvent *event)
{
    // H would open the viewer's help window.
    if (event->key() == Qt::Key_H && event->modifiers() == Qt::NoModifier) {
        // Accepted without reaching the base class; H together with a modifier still goes there.
        event->accept();
        return;
    }
    QGLViewer::keyPressEvent(event);
}

void CylinderAssistantWidget::resizeGL(int width, int height)
{
    setViewRect(0, 0, width - 1, height - 1);
    // Composing again for the new rectangle drops the painted letters, so they are added anew
    // before the upload.
    composeImage();
    paintAzimuthMarks();
    uploadTextureNow(); // the context is current here
    QGLViewer::resizeGL(width, height);
}

void CylinderAssistantWidget::init()
{
    setSceneRadius(1.0);
    // The cylinder reaches from y = 1 to y = -1; with the fixed radius of 0.3 its rims lie about
    // 1.044 from the centre, just inside this sphere.
    camera()->fitSphere(qglviewer::Vec(0, 0, 0), 1.05);
    setBackgroundColor(Qt::white);

    // The viewer's default bindings go first, which leaves only the ones listed here. The two
    // calls ending in true bind double clicks.
    clearMouseBindings();
    setMouseBinding(Qt::NoModifier, Qt::LeftButton, CAMERA, ROTATE);
    setMouseBinding(Qt::NoModifier, Qt::LeftButton, ALIGN_CAMERA, true);
    setMouseBinding(Qt::NoModifier, Qt::RightButton, CENTER_SCENE, true);
    setWheelBinding(Qt::NoModifier, CAMERA, ZOOM);

    clearShortcuts();
    setShortcut(MOVE_CAMERA_LEFT, Qt::Key_Left);
    setShortcut(MOVE_CAMERA_RIGHT, Qt::Key_Right);
    setShortcut(MOVE_CAMERA_UP, Qt::Key_Up);
    setShortcut(MOVE_CAMERA_DOWN, Qt::Key_Down);
    setShortcut(DISPLAY_FPS, Qt::Key_F);

    loadTextures();
    // Catches up on data that was set before the context existed.
    if (m_blTextureOutOfDate)
        uploadTextureNow();
}

void CylinderAssistantWidget::draw()
{
    if (!m_composeImage || m_composeImage->isNull())
        return;
    // The columns named afresh where the hole's attitude was edited (its typed inclination turned up or down).
    if (HoleDirection::of(m_pShareData.data()).columnLabels(true) != m_columnLabels) {
        composeImage();
        paintAzimuthMarks();
        m_blTextureOutOfDate = true;
    }
    if (m_blTextureOutOfDate)
        uploadTextureNow();
    glPushMatrix();
    // Saves the GL state, so that the line width, colour, blending and texture settings changed
    // below don't leak into what the viewer draws afterwards.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    drawDepthRuler();
    // The labels are painted with a QPainter, which leaves depth testing off.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    drawCylinder(m_fRadius);
    // The planes are translucent and come last, because blending mixes them with the colours
    // already drawn.
    drawRockDescPlanes(m_fRadius);
    glPopAttrib();
    glPopMatrix();
}

void CylinderAssistantWidget::drawCylinder(float radius)
{
    const double span = sceneSpan();
    // Written as a negation so that a NaN span stops here too.
    if (!(span > 0))
        return;
    // The section's share of the scene's height: 5 m in a 10 m scene gives 0.5, and the lower rim
    // stands at 1 - 2 * 0.5 = 0.
    const float g = float((double(m_fBottomDepth) - double(m_fTopDepth)) / span);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
    // White leaves the texture's colours unchanged under GL_MODULATE; under GL_REPLACE the colour
    // has no effect.
    glColor3f(1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, GLuint(m_nSectionTexture != -1 ? m_nSectionTexture : m_nTexture2));
    glBegin(GL_QUAD_STRIP);
    // Runs to 360 inclusive: the last pair of points closes the ring on the first, but with s = 0
    // where the first has s = 1, so the image goes round exactly once.
    for (int i = 0; i <= 360; ++i) {
        const float a = float(i) * float(M_PI) / 180.0f;
        const float x = -radius * std::sin(a);
        const float z = -radius * std::cos(a);
        // s falls as the angle grows, so seen from outside the image runs from right to left; this
        // is why the azimuth letters are painted mirrored.
        const float s = 1.0f - float(i) / 360.0f;
        glTexCoord2f(s, 1.0f);
        glVertex3f(x, 1.0f, z);
        glTexCoord2f(s, 0.0f);
        glVertex3f(x, 1.0f - 2.0f * g, z);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void CylinderAssistantWidget::drawDepthRuler()
{
    glDisable(GL_LIGHTING);
    glLineWidth(2.0f);
    glColor3f(0.0f, 0.0f, 0.0f);
    const double span = sceneSpan();
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPointSize(10);
    const QFontMetrics fm(font);
    const double unitsPerPixel = camera()->pixelGLRatio(qglviewer::Vec(0, 0, 0));
    // The section's own step, thinned only where the drawn height is too short for its labels to stand apart
    // (a line and a quarter from label to label), and none closer than a line and a half to the end labels.
    int maxIntervals = 20;
    double minGap = 0.05;
    if (unitsPerPixel > 0 && std::isfinite(unitsPerPixel) && span > 0) {
        const double sectionPixels = 2.0 * (double(m_fBottomDepth) - double(m_fTopDepth)) / span / unitsPerPixel;
        // With a label height of 20 pixels, a section drawn 500 pixels high allows 500 / 25 = 20
        // intervals, and one of 100 pixels allows 4. The lower limit of 1 keeps the count usable
        // for tiny views.
        maxIntervals = qBound(1, int(sectionPixels / (1.25 * fm.height())), 20);
        minGap = qMax(minGap, 1.5 * fm.height() * unitsPerPixel);
    }
    const QVector<CylinderGeometry::RulerLabel> labels =
        CylinderGeometry::rulerLabels(double(m_fTopDepth), double(m_fBottomDepth), span, maxIntervals, minGap);
    // labels.last() below needs at least one entry.
    if (labels.isEmpty())
        return;
    const float R = m_fRadius;
    // The top tick stands at 1 under its label, the bottom tick 0.05 above its label.
    QVector<double> ticks;
    ticks << 1.0;
    for (const CylinderGeometry::RulerLabel &l : labels) {
        if (l.tick)
            ticks << l.y;
    }
    ticks << labels.last().y + 0.05;
    glBegin(GL_LINES);
    for (double y : qAsConst(ticks)) {
        glVertex3f(-R, float(y), 0.0f);
        glVertex3f(-R - 0.05f, float(y), 0.0f);
        glVertex3f(R, float(y), 0.0f);
        glVertex3f(R + 0.05f, float(y), 0.0f);
    }
    glEnd();

    for (const CylinderGeometry::RulerLabel &l : labels) {
        const QString text = rulerText(l.depth);
        // The text's width and 20 pixels are turned into scene units, so the left labels end the
        // same distance from the cylinder at any zoom. At 0.004 units a pixel, a text 50 pixels
        // wide starts 0.28 left of the cylinder's side.
        const double left = -R - (fm.horizontalAdvance(text) + 20) * unitsPerPixel;
        renderText(left, l.y, 0.0, text, font);
        renderText(R + 0.1, l.y, 0.0, text, font);
    }
}

void CylinderAssistantWidget::drawRockDescPlanes(float radius)
{
    if (!m_blRockInfoVisible || m_rockDescList.isEmpty())
        return;
    m_vecShowIndex.clear();
    for (int i = 0; i < m_rockDescList.size(); ++i) {
        const QSharedPointer<RockDescInfo> &r = m_rockDescList.at(i);
        // Empty pointers are passed over, and so is a mark reaching even partly outside the pixel
        // range.
        if (r && r->desc_type == 2 && r->start_pixel >= m_nStartPixel && r->stop_pixel <= m_nStopPixel)
            m_vecShowIndex.append(i);
    }
    if (m_vecShowIndex.isEmpty())
        return;
    const double span = sceneSpan();
    if (!(span > 0) || m_imageList.isEmpty() || !m_imageList.first())
        return;
    // Mark positions are turned into azimuths against the width of the first source image, not
    // that of the composed one.
    const int w = m_imageList.first()->width();
    const double top = double(m_fTopDepth);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int index : qAsConst(m_vecShowIndex)) {
        const RockDescInfo &r = *m_rockDescList.at(index);
        double az = 0.0;
        // A mark without a usable azimuth is left out, and the others are still drawn.
        if (!CylinderGeometry::markAzimuth(r.coord_pos, w, r.h_angle, &az))
            continue;
        // Uses the same top depth and span as the cylinder, which keeps the planes level with the
        // picture on its surface.
        const double y1 = CylinderGeometry::depthToY(r.start_depth, top, span);
        const double y2 = CylinderGeometry::depthToY(r.stop_depth, top, span);
        glColor4f(1.0f, 0.0f, 0.0f, 0.6f);
        glBegin(GL_POLYGON);
        for (const QVector3D &c : CylinderGeometry::tiltedPlane(az, y1, y2, radius))
            glVertex3f(c.x(), c.y(), c.z());
        glEnd();
        glFlush();
        // Any section mode but 0 adds a second, blue plane from the same azimuth and heights.
        if (getRockSectionMode() != 0) {
            glColor4f(0.0f, 0.0f, 1.0f, 0.4f);
            glBegin(GL_POLYGON);
            for (const QVector3D &c : CylinderGeometry::sectionPlane(az, y1, y2, radius))
                glVertex3f(c.x(), c.y(), c.z());
            glEnd();
            glFlush();
        }
    }
    glDisable(GL_BLEND);
}
