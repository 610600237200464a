#pragma once

#include <QImage>
#include <QList>
#include <QOpenGLWidget>
#include <QSharedPointer>
#include <QString>

class QMouseEvent;

// Page 2 of the main window's central stack: a trial of drawing the hole wall with plain OpenGL
// calls. It loads the two built-in textures and draws three axis lines and a fixed text on white;
// its textured-cylinder routine is kept for later and not used by the paint step.
class ShowDataNativeWidget : public QOpenGLWidget
{
    Q_OBJECT
public:
    explicit ShowDataNativeWidget(QWidget *parent = nullptr);
    ~ShowDataNativeWidget() override;

    // Loads a texture image from the resources; on failure logs "加载纹理 <number> 失败!" and gives a
    // green 128 x 128 image instead.
    static QImage loadTextureImage(const QString &path, int number);

    float rotationAngle() const { return m_fAngle; }
    int textureName(int index) const;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void loadTextures();
    void drawAxisScene();
    void drawTexturedCylinder(float radius);

    int m_nTexture[3];
    float m_fAngle;
    QList<QSharedPointer<QImage>> m_imageList;
    QSharedPointer<QImage> m_pImage;
};
