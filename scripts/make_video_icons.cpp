// Draws the four player icons shared by the video page and the clip window (resources/images/video/).
// Build and run from the repository root:
//   g++ -std=c++17 -fPIC scripts/make_video_icons.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/make_video_icons
//   QT_QPA_PLATFORM=offscreen /tmp/make_video_icons resources/images/video
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace
{

const int kSize = 64;
const QColor kDisc(38, 110, 190);
const QColor kMark(255, 255, 255);

// A blue disc with a white mark, in the style of the tool-bar icons.
void disc(QPainter &p)
{
    p.setPen(QPen(QColor(20, 70, 130), 2.5));
    p.setBrush(kDisc);
    p.drawEllipse(QRectF(4, 4, 56, 56));
    p.setPen(Qt::NoPen);
    p.setBrush(kMark);
}

void triangle(QPainter &p, double left, double right)
{
    QPainterPath path;
    path.moveTo(left, 19);
    path.lineTo(right, 32);
    path.lineTo(left, 45);
    path.closeSubpath();
    p.drawPath(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/images/video");
    QDir().mkpath(out);
    const QList<QPair<QString, std::function<void(QPainter &)>>> icons = {
        {"video_play_ali.png",
         [](QPainter &p) {
             disc(p);
             triangle(p, 25, 46);
         }},
        {"video_pause_ali.png",
         [](QPainter &p) {
             disc(p);
             p.drawRoundedRect(QRectF(22, 19, 7, 26), 2, 2);
             p.drawRoundedRect(QRectF(35, 19, 7, 26), 2, 2);
         }},
        {"video_step_play_ali.png",
         [](QPainter &p) {
             disc(p);
             triangle(p, 20, 38);
             p.drawRoundedRect(QRectF(39, 19, 6, 26), 2, 2);
         }},
        {"video_stop_ali.png",
         [](QPainter &p) {
             disc(p);
             p.drawRoundedRect(QRectF(21, 21, 22, 22), 3, 3);
         }},
    };
    for (const auto &icon : icons) {
        QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        icon.second(p);
        p.end();
        const QString path = out + QLatin1Char('/') + icon.first;
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
