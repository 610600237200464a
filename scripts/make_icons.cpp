// Draws the main window's tool-bar and menu icons (resources/images/mainwindow/); arrow_up.png and
// arrow_down.png, the page buttons of the fracture analysis page, are copied to resources/images/fracturestats/.
// Build and run from the repository root:
//   g++ -std=c++17 -fPIC scripts/make_icons.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/make_icons
//   QT_QPA_PLATFORM=offscreen /tmp/make_icons resources/images/mainwindow
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace
{

// Side of the square canvas in pixels. The drawings use literal coordinates made for 64, so
// changing this alone crops them or adds empty margin instead of scaling them.
const int kSize = 64;

using Draw = std::function<void(QPainter &)>;

QPen pen(const QColor &c, double w = 4.0)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet of paper with a folded corner.
void sheet(QPainter &p, const QColor &fill)
{
    // The outline cuts the top right corner from (40, 6) to (52, 18). That diagonal is the third
    // side of the fold whose other two sides are drawn at the end.
    QPainterPath path;
    path.moveTo(14, 6);
    path.lineTo(40, 6);
    path.lineTo(52, 18);
    path.lineTo(52, 58);
    path.lineTo(14, 58);
    path.closeSubpath();
    // The helpers leave their pen and brush set on the painter. Whatever is drawn after one must
    // set its own or knowingly reuse what is left.
    p.setPen(pen(QColor(60, 60, 60), 2.5));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(40, 6), QPointF(40, 18));
    p.drawLine(QPointF(40, 18), QPointF(52, 18));
}

// Puts a white label on a coloured plate at the lower right. The plate reaches x 60 and y 60, a
// little past the sheet's edges at 52 and 58, so it stands out from the page.
void badge(QPainter &p, const QColor &c, const QString &text)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(26, 30, 34, 30), 5, 5);
    QFont f;
    // A single character gets the larger size; longer text shrinks to fit the plate, 34 pixels
    // wide. Pixel sizes keep the result independent of the screen's resolution.
    f.setPixelSize(text.size() > 1 ? 15 : 22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(26, 30, 34, 30), Qt::AlignCenter, text);
}

void plusMinus(QPainter &p, bool plus, const QColor &c)
{
    p.setPen(pen(c, 6));
    // Both strokes are 20 long and cross at (48, 46), so the plus is the minus with one line
    // added.
    p.drawLine(QPointF(38, 46), QPointF(58, 46));
    if (plus)
        p.drawLine(QPointF(48, 36), QPointF(48, 56));
}

void cylinder(QPainter &p, const QColor &c)
{
    p.setPen(pen(QColor(60, 60, 60), 2.5));
    p.setBrush(c);
    // Order matters: the bottom ellipse rounds off the body, and the lighter lid goes last to
    // cover the body's top edge at y 14.
    p.drawRect(QRectF(16, 14, 32, 36));
    p.drawEllipse(QRectF(16, 42, 32, 14));
    p.setBrush(c.lighter(130));
    p.drawEllipse(QRectF(16, 8, 32, 14));
}

void arrow(QPainter &p, QPointF from, QPointF to, const QColor &c)
{
    p.setPen(pen(c, 5));
    p.drawLine(from, to);
    // The line runs from the tip back along the shaft, so its angle is the direction the two barbs
    // spread around.
    const QLineF l(to, from);
    const double a = qDegreesToRadians(l.angle());
    for (double d : {-30.0, 30.0}) {
        const double r = a + qDegreesToRadians(d);
        // QLineF angles grow anticlockwise while the painter's y grows downwards, hence the
        // negated sine. For an arrow from (33, 24) to (33, 54) the angle is 90, and the barbs end
        // near (39, 43.6) and (27, 43.6).
        p.drawLine(to, to + QPointF(qCos(r) * 12, -qSin(r) * 12));
    }
}

void printer(QPainter &p)
{
    p.setPen(pen(QColor(60, 60, 60), 2.5));
    p.setBrush(Qt::white);
    // Drawn back to front: the body hides the lower edge of this sheet, and the last sheet
    // overlaps the body as if coming out of it.
    p.drawRect(QRectF(18, 6, 28, 18));
    p.setBrush(QColor(120, 130, 150));
    p.drawRoundedRect(QRectF(6, 22, 52, 24), 4, 4);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(18, 38, 28, 20));
}

void wallImage(QPainter &p)
{
    // An unrolled hole wall: a strip with a sine-shaped fracture across it.
    p.setPen(pen(QColor(60, 60, 60), 2.5));
    p.setBrush(QColor(196, 160, 112));
    p.drawRect(QRectF(6, 10, 52, 44));
    QPainterPath trace;
    for (int x = 6; x <= 58; ++x) {
        // One full sine period over the strip's 52 pixels, as a plane cutting a round hole appears
        // when unrolled: y is 32 at both ends, 42 at x 19 and 22 at x 45.
        const double y = 32 + 10 * qSin((x - 6) / 52.0 * 2 * M_PI);
        if (x == 6)
            trace.moveTo(x, y);
        else
            trace.lineTo(x, y);
    }
    // Without this the path would be filled with the strip's brown, since drawPath closes open
    // paths for filling.
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(90, 40, 20), 4));
    p.drawPath(trace);
}

void rose(QPainter &p, const QColor &c)
{
    p.setPen(pen(QColor(60, 60, 60), 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6, 6, 52, 52));
    p.setBrush(c);
    for (int i = 0; i < 6; ++i) {
        // Sectors start 60 degrees apart from 15. The remainder is 0 for even i and 7 for odd i,
        // so the lengths alternate between 12 and 19, inside the disc's radius of 26.
        const double a = i * 60 + 15, len = 12 + (i * 7) % 14;
        // drawPie takes sixteenths of a degree, hence the factors of 16. Each sector is 20 degrees
        // wide, leaving 40 degrees free before the next.
        p.drawPie(QRectF(32 - len, 32 - len, 2 * len, 2 * len), int(a * 16), 20 * 16);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to exist before any text is drawn: the badges and the help icon use fonts, which need
    // the application object.
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/images/mainwindow");
    // Creates missing parent directories too. If that fails, the saves below fail as well and are
    // counted there.
    QDir().mkpath(out);

    // The drawing functions capture these by reference, which holds because the table is used up
    // within main.
    const QColor blue(40, 110, 200), green(40, 150, 80), red(200, 60, 50), orange(230, 140, 30), purple(130, 70, 170),
        grey(110, 110, 110), teal(20, 140, 150);

    // Pairs each file name with its drawing; a new icon needs only an entry here. Names must
    // differ, as a repeated one would overwrite the earlier image.
    const std::pair<const char *, Draw> icons[] = {
        {"new_ali.png",
         [&](QPainter &p) {
             sheet(p, Qt::white);
             badge(p, green, "+");
         }},
        {"open_ali.png",
         [&](QPainter &p) {
             p.setPen(pen(QColor(60, 60, 60), 2.5));
             p.setBrush(QColor(240, 200, 90));
             p.drawRect(QRectF(6, 16, 52, 38));
             p.drawRect(QRectF(6, 10, 20, 8));
             // The cylinder spans x 16 to 48, so the folder, from 6 to 58, still shows on both
             // sides.
             cylinder(p, blue);
         }},
        {"add_ali.png",
         [&](QPainter &p) {
             cylinder(p, blue);
             plusMinus(p, true, green);
         }},
        {"sub_ali.png",
         [&](QPainter &p) {
             cylinder(p, blue);
             plusMinus(p, false, red);
         }},
        {"rock_desc_temp_dn_ali.png",
         [&](QPainter &p) {
             sheet(p, QColor(250, 245, 225));
             arrow(p, QPointF(33, 24), QPointF(33, 54), green);
         }},
        {"rock_desc_temp_up_ali.png",
         [&](QPainter &p) {
             sheet(p, QColor(250, 245, 225));
             // The previous icon's end points swapped, which turns the arrow upwards.
             arrow(p, QPointF(33, 54), QPointF(33, 24), blue);
         }},
        {"save_ali.png",
         [&](QPainter &p) {
             p.setPen(pen(QColor(40, 40, 60), 2.5));
             p.setBrush(blue);
             p.drawRoundedRect(QRectF(8, 8, 48, 48), 4, 4);
             p.setBrush(Qt::white);
             p.drawRect(QRectF(18, 8, 28, 16));
             p.drawRect(QRectF(16, 34, 32, 22));
         }},
        {"print_setup_ali.png",
         [&](QPainter &p) {
             printer(p);
             p.setPen(pen(orange, 5));
             // printer() leaves a white brush, so this ring is filled and hides the printer behind
             // it.
             p.drawEllipse(QRectF(40, 40, 18, 18));
         }},
        {"print_preview_ali.png",
         [&](QPainter &p) {
             printer(p);
             p.setPen(pen(teal, 4));
             // Clears the white brush left by printer(), so the printer shows through the lens.
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(30, 30, 18, 18));
             p.drawLine(QPointF(46, 46), QPointF(58, 58));
         }},
        {"print_ali.png", [&](QPainter &p) { printer(p); }},
        {"export_image_ali.png",
         [&](QPainter &p) {
             wallImage(p);
             arrow(p, QPointF(40, 50), QPointF(58, 32), green);
         }},
        {"export_word_ali.png",
         [&](QPainter &p) {
             sheet(p, Qt::white);
             badge(p, blue, "W");
         }},
        {"export_excel_ali.png",
         [&](QPainter &p) {
             sheet(p, Qt::white);
             badge(p, green, "X");
         }},
        {"view_image_ali.png", [&](QPainter &p) { wallImage(p); }},
        {"view_cylinder_ali.png", [&](QPainter &p) { cylinder(p, QColor(196, 160, 112)); }},
        {"rock_desc_ali.png",
         [&](QPainter &p) {
             sheet(p, Qt::white);
             p.setPen(pen(grey, 3));
             for (int y = 26; y <= 50; y += 8)
                 p.drawLine(QPointF(20, y), QPointF(46, y));
         }},
        {"view_track_ali.png",
         [&](QPainter &p) {
             QPainterPath path;
             path.moveTo(16, 6);
             path.cubicTo(18, 30, 30, 40, 50, 58);
             p.setPen(pen(red, 5));
             p.setBrush(Qt::NoBrush);
             p.drawPath(path);
             p.setPen(pen(grey, 2));
             p.drawLine(QPointF(8, 58), QPointF(58, 58));
             p.drawLine(QPointF(8, 58), QPointF(8, 6));
         }},
        {"view_video_ali.png",
         [&](QPainter &p) {
             p.setPen(pen(QColor(60, 60, 60), 2.5));
             p.setBrush(purple);
             p.drawRoundedRect(QRectF(6, 16, 38, 32), 5, 5);
             QPolygonF lens;
             // The triangle's tip touches the body's right edge at x 44 and widens outwards; it
             // keeps the body's pen and brush.
             lens << QPointF(44, 32) << QPointF(58, 20) << QPointF(58, 44);
             p.drawPolygon(lens);
         }},
        {"curve_ali.png",
         [&](QPainter &p) {
             p.setPen(pen(grey, 2));
             p.drawLine(QPointF(10, 4), QPointF(10, 60));
             QPainterPath path;
             path.moveTo(20, 4);
             // A repeatable jagged curve: each step of 4 adds 148, which is 3 modulo 29. So x
             // climbs from 23 to 47 at y 36, falls to 21 at y 40 and climbs again to 36.
             for (int y = 4; y <= 60; y += 4)
                 path.lineTo(20 + ((y * 37) % 29), y);
             p.setPen(pen(orange, 3.5));
             p.setBrush(Qt::NoBrush);
             p.drawPath(path);
         }},
        {"contour_density_ali.png",
         [&](QPainter &p) {
             p.setBrush(Qt::NoBrush);
             const QColor ring[] = {blue, teal, green, orange, red};
             // Radii shrink from 28 to 6 while the centre moves up and right, ending at (36, 28).
             // The bound must match the number of colours in ring.
             for (int i = 0; i < 5; ++i) {
                 p.setPen(pen(ring[i], 3.5));
                 const double r = 28 - i * 5.5;
                 p.drawEllipse(QPointF(32 + i, 32 - i), r, r * 0.8);
             }
         }},
        {"polar_coord_gap_ali.png", [&](QPainter &p) { rose(p, red); }},
        {"gap_analysis_ali.png",
         [&](QPainter &p) {
             p.setPen(pen(grey, 2));
             p.drawLine(QPointF(8, 58), QPointF(58, 58));
             p.setPen(Qt::NoPen);
             p.setBrush(teal);
             const int h[] = {20, 38, 46, 28, 14};
             // Bars are 8 wide with gaps of 2. Subtracting the height from 58 stands them on the
             // axis: a height of 46 runs from y 12 to 58.
             for (int i = 0; i < 5; ++i)
                 p.drawRect(QRectF(10 + i * 10, 58 - h[i], 8, h[i]));
         }},
        {"image_vstretch_add.png",
         [&](QPainter &p) {
             arrow(p, QPointF(32, 32), QPointF(32, 6), blue);
             arrow(p, QPointF(32, 32), QPointF(32, 58), blue);
         }},
        {"image_vstretch_sub.png",
         [&](QPainter &p) {
             // Both arrows point inwards and stop 4 pixels from the middle at y 32, so their tips
             // stay apart.
             arrow(p, QPointF(32, 4), QPointF(32, 28), blue);
             arrow(p, QPointF(32, 60), QPointF(32, 36), blue);
         }},
        {"section_len_ali.png",
         [&](QPainter &p) {
             p.setPen(pen(QColor(60, 60, 60), 3));
             p.drawLine(QPointF(20, 6), QPointF(20, 58));
             // Ticks fall at y 6, 19, 32, 45 and 58; the orange bar, from 19 to 45, covers exactly
             // two intervals.
             for (int y = 6; y <= 58; y += 13)
                 p.drawLine(QPointF(20, y), QPointF(34, y));
             p.setPen(pen(orange, 4));
             p.drawLine(QPointF(44, 19), QPointF(44, 45));
         }},
        {"Jump_ali.png",
         [&](QPainter &p) {
             p.setPen(pen(QColor(60, 60, 60), 3));
             p.drawLine(QPointF(14, 6), QPointF(14, 58));
             arrow(p, QPointF(58, 36), QPointF(20, 36), red);
         }},
        {"measure_hline_ali.png.png",
         [&](QPainter &p) {
             wallImage(p);
             p.setPen(pen(Qt::yellow, 4));
             p.drawLine(QPointF(6, 20), QPointF(58, 20));
         }},
        {"measure_gap_ali.png",
         [&](QPainter &p) {
             p.setPen(pen(QColor(60, 60, 60), 4));
             p.drawLine(QPointF(10, 14), QPointF(54, 24));
             p.drawLine(QPointF(10, 40), QPointF(54, 50));
             // At x 32 the slanted lines pass y 19 and y 45, so the tips at 18 and 46 land on
             // them.
             arrow(p, QPointF(32, 30), QPointF(32, 18), red);
             arrow(p, QPointF(32, 34), QPointF(32, 46), red);
         }},
        {"measure_cz_ali.png",
         [&](QPainter &p) {
             p.setPen(pen(grey, 2.5));
             p.drawEllipse(QRectF(6, 6, 52, 52));
             p.setPen(pen(red, 4));
             p.drawLine(QPointF(14, 44), QPointF(50, 20));
             p.setPen(pen(blue, 4));
             // Starts at the red line's midpoint, which is the circle's centre, and is
             // perpendicular to it: (36, -24) and (8, 12) have a dot product of 0.
             p.drawLine(QPointF(32, 32), QPointF(40, 44));
         }},
        {"fitting_cz_ali.png",
         [&](QPainter &p) {
             wallImage(p);
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::yellow);
             // Repeats the formula of wallImage() so the dots sit on the trace; a change to the
             // curve there has to be made here too.
             for (int x : {12, 24, 40, 52})
                 p.drawEllipse(QPointF(x, 32 + 10 * qSin((x - 6) / 52.0 * 2 * M_PI)), 4, 4);
         }},
        {"measure_rect_ali.png",
         [&](QPainter &p) {
             p.setPen(pen(green, 4));
             // The fourth value is alpha out of 255, so the fill is about a quarter opaque. The
             // polygon and selection icons use the same effect.
             p.setBrush(QColor(40, 150, 80, 60));
             p.drawRect(QRectF(10, 16, 44, 32));
         }},
        {"measure_polygon_ali.png",
         [&](QPainter &p) {
             QPolygonF poly;
             poly << QPointF(10, 20) << QPointF(34, 8) << QPointF(56, 26) << QPointF(46, 56) << QPointF(16, 50);
             p.setPen(pen(purple, 4));
             p.setBrush(QColor(130, 70, 170, 60));
             p.drawPolygon(poly);
         }},
        {"select_ali.png",
         [&](QPainter &p) {
             p.setPen(pen(grey, 2));
             p.drawLine(QPointF(10, 4), QPointF(10, 60));
             p.setPen(pen(orange, 4));
             p.setBrush(QColor(230, 140, 30, 70));
             p.drawRect(QRectF(16, 20, 40, 22));
         }},
        {"image_edit_start_ali.png",
         [&](QPainter &p) {
             wallImage(p);
             p.setPen(pen(QColor(40, 40, 40), 6));
             p.drawLine(QPointF(28, 48), QPointF(54, 14));
         }},
        {"info_ali.png",
         [&](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(blue);
             p.drawEllipse(QRectF(6, 6, 52, 52));
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(32, 19), 4.5, 4.5);
             p.drawRoundedRect(QRectF(28, 28, 8, 22), 3, 3);
         }},
        {"help_ali.png",
         [&](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(green);
             p.drawEllipse(QRectF(6, 6, 52, 52));
             QFont f;
             f.setPixelSize(38);
             f.setBold(true);
             p.setFont(f);
             p.setPen(Qt::white);
             p.drawText(QRectF(6, 6, 52, 52), Qt::AlignCenter, QStringLiteral("?"));
         }},
        {"arrow_up.png",
         [&](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(blue);
             p.drawPolygon(QPolygonF({QPointF(32, 8), QPointF(58, 38), QPointF(42, 38), QPointF(42, 56),
                                      QPointF(22, 56), QPointF(22, 38), QPointF(6, 38)}));
         }},
        {"arrow_down.png",
         [&](QPainter &p) {
             p.setPen(Qt::NoPen);
             p.setBrush(blue);
             // The up arrow mirrored top to bottom: every y becomes 64 - y, for example 38 becomes
             // 26.
             p.drawPolygon(QPolygonF({QPointF(32, 56), QPointF(58, 26), QPointF(42, 26), QPointF(42, 8),
                                      QPointF(22, 8), QPointF(22, 26), QPointF(6, 26)}));
         }},
    };

    int failed = 0;
    for (const auto &icon : icons) {
        QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before drawing; transparent
        // keeps the icon's background open.
        image.fill(Qt::transparent);
        // Image and painter are new for each icon, so no pen, brush or font carries over from the
        // previous entry.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        icon.second(painter);
        // Ends painting explicitly, because the painter would otherwise still be active on the
        // image while it is saved.
        painter.end();
        const QString path = out + QLatin1Char('/') + QString::fromLatin1(icon.first);
        // A failed save is reported and counted, and the loop goes on, so one run names every file
        // that could not be written. One failure is enough for exit code 1.
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        }
    }
    std::printf("%d icons written to %s\n", int(std::size(icons)) - failed, qPrintable(out));
    return failed ? 1 : 0;
}
