/*
 * Draws a small fixed-function OpenGL scene inside a Qt widget. Qt calls initializeGL before the
 * first resizeGL and paintGL, each with the context current, so lighting, depth test and textures
 * are set up there and a paint only clears and draws. Texture names are kept as ints, with -1
 * meaning not created. Mouse moves advance an angle and ask for a repaint.
 */
#include "mainwindow/showdatanativewidget.h"

#include <QColor>
#include <QDebug>
#include <QFont>
#include <QGLWidget>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include <GL/gl.h>

ShowDataNativeWidget::ShowDataNativeWidget(QWidget *parent) : QOpenGLWidget(parent)
{
    setObjectName(QStringLiteral("ShowDataNativeWidget"));
    // Names from glGenTextures are positive, so -1 can stand for an empty slot;
    // drawTexturedCylinder relies on this when it tests for >= 0.
    m_nTexture[0] = -1;
    m_nTexture[1] = -1;
    m_nTexture[2] = -1;
    m_fAngle = 90.0f;
    QMetaObject::connectSlotsByName(this);
}

ShowDataNativeWidget::~ShowDataNativeWidget() = default;

int ShowDataNativeWidget::textureName(int index) const
{
    return (index >= 0 && index < 3) ? m_nTexture[index] : -1;
}

QImage ShowDataNativeWidget::loadTextureImage(const QString &path, int number)
{
    QImage image;
    if (!image.load(path)) {
        qDebug("加载纹理 %d 失败!", number);
        image = QImage(128, 128, QImage::Format_RGB32);
        image.fill(Qt::green);
    }
    return image;
}

void ShowDataNativeWidget::initializeGL()
{
    qDebug("ShowDataNativeWidget: 初始化");
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    // A stereo format has two back buffers. The right one is cleared here and the left is then
    // selected, so the common clear below covers it.
    if (format().stereo()) {
        glDrawBuffer(GL_BACK_RIGHT);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawBuffer(GL_BACK_LEFT);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    loadTextures();
}

void ShowDataNativeWidget::loadTextures()
{
    // convertToGLFormat flips the rows to OpenGL's bottom-up order and gives RGBA bytes, which the
    // GL_RGBA and GL_UNSIGNED_BYTE arguments of glTexImage2D depend on.
    const QImage first = QGLWidget::convertToGLFormat(loadTextureImage(":/images/Resources/png/guajie.jpeg", 1));
    const QImage second = QGLWidget::convertToGLFormat(loadTextureImage(":/images/Resources/png/meimei.jpg", 2));

    GLuint name = 0;
    glGenTextures(1, &name);
    m_nTexture[0] = int(name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave the
    // texture incomplete, so a plain filter must be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, first.width(), first.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 first.constBits());

    name = 0;
    glGenTextures(1, &name);
    m_nTexture[1] = int(name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The environment mode belongs to the texture unit, not to the bound texture, so this later
    // GL_MODULATE is the one in force after loading.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, second.width(), second.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 second.constBits());
}

void ShowDataNativeWidget::resizeGL(int w, int h)
{
    qDebug("ShowDataNativeWidget: 大小改变");
    QOpenGLWidget::resizeGL(w, h);
    glViewport(0, 0, w, h);
}

void ShowDataNativeWidget::paintGL()
{
    qDebug("ShowDataNativeWidget: 重绘控件");
    const QColor white(Qt::white);
    glClearColor(GLclampf(white.redF()), GLclampf(white.greenF()), GLclampf(white.blueF()), GLclampf(white.alphaF()));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawAxisScene();
}

void ShowDataNativeWidget::drawAxisScene()
{
    // The matrix and attribute pushes are matched by the two pops at the end; an early return
    // between them would leave the stacks growing with each paint.
    glPushMatrix();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glLoadIdentity();

    glDisable(GL_LIGHTING);
    glLineWidth(4.0f);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(-1.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, -1.0f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, -1.0f);
    glVertex3f(0.0f, 0.0f, 1.0f);
    glEnd();

    // QPainter changes OpenGL state of its own, so it is ended before the saved attributes are
    // restored.
    QPainter painter(this);
    painter.setPen(QColor(Qt::blue));
    painter.setFont(QFont(QStringLiteral("Microsoft YaHei"), 13));
    painter.drawText(100, 100, QStringLiteral("sdfsdfsdfsdf"));
    painter.end();

    glPopAttrib();
    glPopMatrix();
}

// Builds the wall as one strip of 361 vertex pairs from z = 1 to z = -1. At i = 90, s is 0.25 and
// the pair stands at x = radius, y = 0. Degree 360 repeats the place of degree 0 with s = 1, which
// closes the seam without running the texture backwards.
void ShowDataNativeWidget::drawTexturedCylinder(float radius)
{
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, GLuint(m_nTexture[2] >= 0 ? m_nTexture[2] : m_nTexture[1]));
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= 360; ++i) {
        const float s = float(i) / 360.0f;
        const float a = float(i * M_PI / 180.0);
        glTexCoord2f(s, 1.0f);
        glVertex3f(radius * std::sin(a), radius * std::cos(a), 1.0f);
        glTexCoord2f(s, 0.0f);
        glVertex3f(radius * std::sin(a), radius * std::cos(a), -1.0f);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void ShowDataNativeWidget::mouseMoveEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    m_fAngle += 10.0f;
    // Exactly 360 is kept: 350 goes to 360, and the next move gives 370, which wraps to 10.
    if (m_fAngle > 360.0f)
        m_fAngle -= 360.0f;
    update();
}
