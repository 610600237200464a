// Draws the two built-in textures of the trial cylinder page (resources/textures/).
// Build and run from the repository root:
//   g++ -std=c++17 -fPIC scripts/make_textures.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/make_textures
//   QT_QPA_PLATFORM=offscreen /tmp/make_textures resources/textures
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdint>
#include <cstdio>

namespace
{

// Deterministic value noise, so the files come out the same on every run.
double lattice(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double smoothNoise(double x, double y, int seed, int period)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) { return lattice(((i % period) + period) % period, j, seed); };
    const double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a * (1 - sx) + b * sx) * (1 - sy) + (c * (1 - sx) + d * sx) * sy;
}

// A rock wall unrolled around the hole: layered grey-brown noise that wraps left to right, with two
// sine-shaped fractures as an inclined plane cutting a cylinder shows.
QImage rockWall()
{
    const int w = 512, h = 256;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double n = 0.0, amp = 0.5;
            int cells = 8;
            for (int octave = 0; octave < 5; ++octave) {
                n += amp * smoothNoise(double(x) * cells / w, double(y) * cells / w, 7 + octave, cells);
                amp *= 0.5;
                cells *= 2;
            }
            const double band = 0.08 * std::sin(y * 0.09 + 3.0 * n);
            const double v = qBound(0.0, n + band, 1.0);
            image.setPixel(x, y, qRgb(int(70 + 120 * v), int(62 + 100 * v), int(52 + 80 * v)));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const struct {
        double centre, amplitude, phase, width;
    } fractures[] = {{80, 30, 0.6, 3.0}, {180, 18, 2.4, 2.0}};
    for (const auto &f : fractures) {
        QPainterPath path;
        for (int x = 0; x <= w; x += 2) {
            const double y = f.centre + f.amplitude * std::sin(2 * M_PI * x / w + f.phase);
            if (x == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        painter.setPen(QPen(QColor(28, 24, 20), f.width));
        painter.drawPath(path);
    }
    return image;
}

// A tiling grid: light cells with a darker border and a diagonal, so repeat and modulate show.
QImage grid()
{
    const int size = 128;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(222, 232, 242));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(0, 0, size / 2, size / 2, QColor(168, 196, 224));
    painter.fillRect(size / 2, size / 2, size / 2, size / 2, QColor(168, 196, 224));
    painter.setPen(QPen(QColor(40, 70, 120), 3));
    painter.drawRect(1, 1, size - 3, size - 3);
    painter.setPen(QPen(QColor(200, 60, 40), 2));
    painter.drawLine(0, size, size, 0);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool ok =
        rockWall().save(folder + "/guajie.jpeg", "JPEG", 90) && grid().save(folder + "/meimei.jpg", "JPEG", 90);
    return ok ? 0 : 1;
}
