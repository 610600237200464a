// Draws the stitching dialog's arrow icons (resources/images/stitching/), in the style of the tool-bar
// icons of scripts/make_icons.cpp: 64 x 64, round caps, a dark outline around a coloured head.
// Build and run from the repository root:
//   g++ -std=c++17 -fPIC scripts/make_stitch_icons.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/make_stitch_icons
//   QT_QPA_PLATFORM=offscreen /tmp/make_stitch_icons resources/images/stitching
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace
{

// A solid arrow head with a short shaft, pointing left (or right when mirrored).
QImage arrowIcon(bool right)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (right) {
        p.translate(64, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(8, 32);
    path.lineTo(32, 10);
    path.lineTo(32, 23);
    path.lineTo(56, 23);
    path.lineTo(56, 41);
    path.lineTo(32, 41);
    path.lineTo(32, 54);
    path.closeSubpath();
    p.setPen(QPen(QColor(60, 60, 60), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(40, 120, 200));
    p.drawPath(path);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/images/stitching");
    QDir().mkpath(out);
    for (bool right : {false, true}) {
        const QString path = out + (right ? "/arrow_right.png" : "/arrow_left.png");
        if (!arrowIcon(right).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
