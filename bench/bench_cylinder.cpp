// Frames per second of the cylinder view: a 400 x 900 viewer with a 1280-pixel-wide section texture, 42 ruler
// labels and 5 attitude planes, against the same viewer size drawing only the bare textured strip.
// Run under Xvfb with Mesa's software renderer on one thread:
//   LP_NUM_THREADS=1 xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_cylinder
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGLViewer/qglviewer.h>
#include <QImage>
#include <QSurfaceFormat>
#include <QtTest>

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "datafiles/fileheader.h"
#include "imageview/cylinderassistantwidget.h"

namespace
{

QSharedPointer<QImage> sectionImage(int width, int rows)
{
    QSharedPointer<QImage> image(new QImage(width, rows, QImage::Format_RGB16));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            image->setPixelColor(x, y, QColor::fromHsv((x * 360 / width + y) % 360, 160, 200));
    return image;
}

// The baseline: one textured quad strip of 361 vertex pairs, nothing else.
class BareStrip : public QGLViewer
{
public:
    explicit BareStrip(const QImage &image) : m_image(image.convertToFormat(QImage::Format_RGBA8888).mirrored())
    {
        setStateFileName(QString());
        QSurfaceFormat surface = format();
        surface.setDepthBufferSize(24);
        setFormat(surface);
    }

protected:
    void init() override
    {
        setSceneRadius(1.0);
        camera()->fitSphere(qglviewer::Vec(0, 0, 0), 1.05);
        setBackgroundColor(Qt::white);
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_image.width(), m_image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     m_image.constBits());
    }
    void draw() override
    {
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= 360; ++i) {
            const float a = float(i) * float(M_PI) / 180.0f;
            glTexCoord2f(1.0f - i / 360.0f, 1.0f);
            glVertex3f(-0.3f * std::sin(a), 1.0f, -0.3f * std::cos(a));
            glTexCoord2f(1.0f - i / 360.0f, 0.0f);
            glVertex3f(-0.3f * std::sin(a), -0.95f, -0.3f * std::cos(a));
        }
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }

private:
    QImage m_image;
    GLuint m_texture = 0;
};

// Reaches the viewer's frame function, so that each iteration draws one whole frame into the widget's
// frame buffer and waits for it.
template <typename Viewer> class FrameDriver : public Viewer
{
public:
    using Viewer::Viewer;
    void frame()
    {
        this->makeCurrent();
        this->paintGL();
        glFinish();
        this->doneCurrent();
    }
};

template <typename Viewer> void runFrames(benchmark::State &state, FrameDriver<Viewer> &viewer)
{
    viewer.resize(400, 900);
    viewer.show();
    QTest::qWaitForWindowExposed(&viewer);
    QApplication::processEvents();
    for (auto _ : state)
        viewer.frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void cylinderView(benchmark::State &state)
{
    QSharedPointer<FileHeader> header(new FileHeader);
    std::memset(header.data(), 0, sizeof(FileHeader));
    header->lynxHeader.section_length = 2.0f;
    header->lynxHeader.bore_diameter = 91;
    FrameDriver<CylinderAssistantWidget> viewer;
    viewer.resize(400, 900);
    viewer.setShareData(header);
    // 10.00 m to 11.95 m: 19 ruler ticks at 10 cm plus the two ends, each labelled on both sides (42 labels).
    viewer.setSectionData({sectionImage(1280, 195)}, {QVector2D(10.0f, 11.95f)}, {QPoint(0, 194)});
    QList<QSharedPointer<RockDescInfo>> marks;
    for (int i = 0; i < 5; ++i) {
        QSharedPointer<RockDescInfo> r(new RockDescInfo);
        r->desc_type = 2;
        r->start_depth = 10.1 + i * 0.35;
        r->stop_depth = r->start_depth + 0.2;
        r->start_pixel = 10 + i * 35;
        r->stop_pixel = r->start_pixel + 20;
        r->coord_pos =
            QStringLiteral("(%1, %2); (%3, %4); ").arg(i * 100).arg(r->start_pixel).arg(i * 250).arg(r->stop_pixel);
        marks << r;
    }
    viewer.setPixelRange(0, 194);
    viewer.setRockDescList(marks);
    viewer.setRockInfoVisible(true);
    runFrames(state, viewer);
    state.counters["planes"] = viewer.getShowIndexes().size();
}

void bareStrip(benchmark::State &state)
{
    FrameDriver<BareStrip> viewer(*sectionImage(1280, 850));
    runFrames(state, viewer);
}

} // namespace

BENCHMARK(bareStrip)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(cylinderView)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "1");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
