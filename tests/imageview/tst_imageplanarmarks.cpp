#include <QtTest>

#include <cmath>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "imageview/imageplanarhelperwidget.h"
#include "imageview/marklabellayout.h"
#include "support/logcapture.h"
#include "support/modalhelper.h"
#include "support/planarviewfixture.h"
#include "support/sinetracecheck.h"

using F = PlanarViewFixture;

namespace
{

// With the columns shown the left margin is 200 and the right 160: a 721-wide widget keeps one image
// column per widget pixel, the draw rectangle (200, 30)-(560, 445), labels from x = 590, 130 wide.
void setUpShown(ImagePlanarHelperWidget &view, const QSharedPointer<FileHeader> &header = F::makeHeader())
{
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setRockInfoVisible(true);
    view.resize(721, F::kWidgetSize.height());
    view.show();
    view.setShareData(header);
    F::load(view, F::makeRows());
}

QSharedPointer<RockDescInfo> mark(int type, const QString &coordPos, int startPixel, int stopPixel,
                                  const QString &desc = QString(), double startDepth = 0, double stopDepth = 0)
{
    auto info = QSharedPointer<RockDescInfo>::create();
    info->desc_type = type;
    info->coord_pos = coordPos;
    info->start_pixel = startPixel;
    info->stop_pixel = stopPixel;
    info->rock_desc = desc;
    info->start_depth = startDepth;
    info->stop_depth = stopDepth;
    return info;
}

void sendDoubleClick(QWidget *w, const QPoint &pt)
{
    QMouseEvent press(QEvent::MouseButtonPress, pt, w->mapToGlobal(pt), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pt, w->mapToGlobal(pt), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, pt, w->mapToGlobal(pt), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(w, &dbl);
}

// Opens the menu the next press shows and triggers entry `entry`; records the texts.
struct MenuProbe {
    QStringList texts;
    bool opened = false;
    int trigger = -1;
    void arm()
    {
        QTimer::singleShot(0, [this]() {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            opened = true;
            for (QAction *a : menu->actions())
                texts.append(a->text());
            if (trigger >= 0) {
                menu->setActiveAction(menu->actions().at(trigger));
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
    }
};

void sendButton(QWidget *w, QEvent::Type type, const QPoint &pt, Qt::MouseButton button)
{
    QMouseEvent event(type, pt, w->mapToGlobal(pt), type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// The loaded rows after a scroll of `shift` rows: the same geometry further down, other pixels.
void loadScrolled(ImagePlanarHelperWidget &view, int shift)
{
    auto rows = F::makeRows(F::kRows, F::kPixels, 10.0 + shift * 0.01);
    for (int k = 0; k < rows.size(); ++k)
        for (int c = 0; c < F::kPixels; ++c)
            rows.at(k)->pPixels[c] = F::pixelValue(k + shift, c);
    F::load(view, rows, F::kStartPixel + shift);
}

// An attitude, a rectangle and a horizontal line with labels, as fresh objects each time.
QList<QSharedPointer<RockDescInfo>> storedMarks()
{
    return {mark(2, "(40, 1020); (200, 1060); ", 1020, 1060, "DR: 10.20 -- 10.60m, 56.00°, ∠23.00°; \n灰白色花岗岩",
                 10.2, 10.6),
            mark(3, "(100, 1004); (100, 1016); (200, 1016); (200, 1004)", 1004, 1016, "S = 1.20cm^2; ", 10.04, 10.16),
            mark(5, "(50, 1080); ", 1080, 1080, "H = 10.80m; ", 10.8, 10.8)};
}

// The rectangle of storedMarks() after an edit: moved, larger, another text.
QSharedPointer<RockDescInfo> editedRectangle()
{
    return mark(3, "(120, 1030); (120, 1050); (260, 1050); (260, 1030)", 1030, 1050, "S = 2.50cm^2; 已改", 10.3, 10.5);
}

enum PaintState {
    Marks,
    Selected,
    Picking,
    Picked,
    Edited,
    EditedInPlace,
    Scrolled,
    AbsElevation,
    MouthInPlace,
    Resized,
    LabelInPlace,
    FontChanged,
    MouthAfterSelection
};

// Another font for the view: the labels are drawn in its family and style at their own sizes.
QFont otherFont(const QWidget &view)
{
    QFont font = view.font();
    font.setFamily(QStringLiteral("Liberation Serif"));
    font.setItalic(true);
    return font;
}

// Brings a view to one state. With `paintBetween` the view is painted after every step, so that the picture it
// shows at the end was kept from earlier states wherever the cache is not rebuilt; without, it is painted once.
void bringTo(ImagePlanarHelperWidget &view, PaintState state, bool paintBetween)
{
    const auto paint = [&]() {
        if (paintBetween)
            view.grab();
    };
    auto header = F::makeHeader();
    header->headerExt.dMouthElevation = 120.0;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setRockInfoVisible(true);
    view.resize(state == Resized && !paintBetween ? QSize(800, 520) : QSize(721, F::kWidgetSize.height()));
    view.show();
    view.setShareData(header);
    if (state == Scrolled && !paintBetween)
        loadScrolled(view, 40);
    else
        F::load(view, F::makeRows());
    paint();
    auto marks = storedMarks();
    if (state == Edited && !paintBetween)
        marks[1] = editedRectangle();
    if (state == EditedInPlace && !paintBetween)
        marks[2]->coord_pos = "(50, 1090); ";
    view.setRockDescList(marks);
    if (state == AbsElevation && !paintBetween)
        view.setAbsElevation(true);
    if (state == MouthInPlace && !paintBetween)
        header->headerExt.dMouthElevation = 80.0;
    // The same length: the label box keeps its size, only the text tells the two apart.
    if (state == LabelInPlace && !paintBetween)
        marks[1]->rock_desc = "S = 9.87cm^2; ";
    if (state == FontChanged && !paintBetween)
        view.setFont(otherFont(view));
    if (state == MouthAfterSelection && !paintBetween) {
        view.setAbsElevation(true);
        view.setSelectedRockDesc(2);
        header->headerExt.dMouthElevation = 80.0;
    }
    paint();
    switch (state) {
    case Selected:
        view.setSelectedRockDesc(2);
        break;
    case Picking:
    case Picked:
        view.setToolType(2);
        sendButton(&view, QEvent::MouseButtonPress, QPoint(300, 200), Qt::LeftButton);
        paint();
        if (paintBetween) {
            sendButton(&view, QEvent::MouseMove, QPoint(400, 260), Qt::NoButton);
            paint();
        }
        sendButton(&view, QEvent::MouseMove, QPoint(450, 300), Qt::NoButton);
        if (state == Picked)
            sendButton(&view, QEvent::MouseButtonPress, QPoint(450, 300), Qt::LeftButton);
        break;
    case Edited:
        if (paintBetween) {
            auto edited = storedMarks();
            edited[1] = editedRectangle();
            view.setRockDescList(edited);
        }
        break;
    case EditedInPlace:
        // The page's record changed under the view, which is only asked to repaint.
        if (paintBetween) {
            marks[2]->coord_pos = "(50, 1090); ";
            view.update();
        }
        break;
    case Scrolled:
        if (paintBetween)
            loadScrolled(view, 40);
        break;
    case AbsElevation:
        if (paintBetween)
            view.setAbsElevation(true);
        break;
    case MouthInPlace:
        view.setAbsElevation(true);
        paint();
        if (paintBetween) {
            header->headerExt.dMouthElevation = 80.0;
            view.updateView(0);
        }
        break;
    case Resized:
        if (paintBetween)
            view.resize(800, 520);
        break;
    case LabelInPlace:
        if (paintBetween) {
            marks[1]->rock_desc = "S = 9.87cm^2; ";
            view.update();
        }
        break;
    case FontChanged:
        if (paintBetween)
            view.setFont(otherFont(view));
        break;
    case MouthAfterSelection:
        // A selection paints the marks alone over the kept rulers; the record's mouth then changes under the
        // view, which is only asked to repaint: the rulers' elevations must follow.
        if (paintBetween) {
            view.setAbsElevation(true);
            paint();
            view.setSelectedRockDesc(2);
            paint();
            header->headerExt.dMouthElevation = 80.0;
            view.update();
        }
        break;
    case Marks:
        break;
    }
}

// The number of pixels that differ, and the first of them.
int differingPixels(const QImage &a, const QImage &b, QPoint &first)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(r));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c) {
            if (p[c] != q[c]) {
                if (count == 0)
                    first = QPoint(c, r);
                ++count;
            }
        }
    }
    return count;
}

} // namespace

class TestImagePlanarMarks : public QObject
{
    Q_OBJECT
private slots:
    void circledNumbers();
    void polygon_data();
    void polygon();
    void cutAttitudeFollowsItsSine_data();
    void cutAttitudeFollowsItsSine();
    void wrapKeepsEveryCharacter_data();
    void wrapKeepsEveryCharacter();
    void stacking();
    void spreading_data();
    void spreading();
    void depthTextsOfNeighboursReadDownwards();
    void diameterTextsBesideTheImage_data();
    void diameterTextsBesideTheImage();
    void drawnOnlyWithColumns();
    void candidatesAndBoxes();
    void selectedRedOthersBlue();
    void labelsSlideUpAboveTheBottom();
    void invalidMarkIsSkipped();
    void leftPressSelects();
    void doubleClickOnLabelsOnly();
    void markMenuAndDeletion_data();
    void markMenuAndDeletion();
    void markMenuOnlyForTheSelectedLabel();
    void cachedPaintMatchesFresh_data();
    void cachedPaintMatchesFresh();
    void markAddedShowsAtOnce();
    void editedLabelTextShows();
    void composedImageAsQtStretchesIt_data();
    void composedImageAsQtStretchesIt();
    void scrollShowsNewRows();
    void liveTraceFollowsTheMouse();
    void otherPixelRatioPaintsAgain();
};

void TestImagePlanarMarks::circledNumbers()
{
    QCOMPARE(ImagePlanarHelperWidget::circledNumberText(1), QString("①"));
    QCOMPARE(ImagePlanarHelperWidget::circledNumberText(10), QString("⑩"));
    QCOMPARE(ImagePlanarHelperWidget::circledNumberText(11), QString("(11)"));
    QCOMPARE(ImagePlanarHelperWidget::circledNumberText(0), QString("(0)"));
}

// Loaded rows 1000..1100 in the standard view: widget point of (column, row) is (90 + column, y) with
// y = 30 + 4 (row - 1000) in section 0, and the boundary rows land on the lower section's top edge.
void TestImagePlanarMarks::polygon_data()
{
    QTest::addColumn<QString>("coordPos");
    QTest::addColumn<QVector<QPoint>>("pixels"); // expected pixel points before mapping
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("log");
    QTest::newRow("inside") << "(10, 1010); (100, 1020); " << QVector<QPoint>{{10, 1010}, {100, 1020}} << true << "";
    // The line from (0, 990) to (180, 1010) crosses row 1000 at column 90.
    QTest::newRow("attitude clipped at the top")
        << "(0, 990); (180, 1010); " << QVector<QPoint>{{90, 1000}, {180, 1010}} << false
        << "coordPosStr2ScreenPolygon: 直线与边界相交的情况!";
    // From (0, 980) to (120, 1140): 3/4 column per row; row 1000 at column 15, row 1100 at 90.
    QTest::newRow("gap clipped at both ends, lower first")
        << "(120, 1140); (0, 980); " << QVector<QPoint>{{15, 1000}, {90, 1100}} << false << "";
    QTest::newRow("vertical segment") << "(50, 1090); (50, 1200); " << QVector<QPoint>{{50, 1090}, {50, 1100}} << false
                                      << "";
    QTest::newRow("rectangle cut at the last row")
        << "(10, 1080); (10, 1120); (60, 1120); (60, 1080)"
        << QVector<QPoint>{{10, 1080}, {10, 1100}, {60, 1100}, {60, 1080}} << false << "";
    QTest::newRow("polygon cut at the first row")
        << "(0, 990); (40, 1010); (80, 990); " << QVector<QPoint>{{20, 1000}, {40, 1010}, {60, 1000}} << false << "";
    // Crossing the last row four times: each tooth is cut on that row.
    QTest::newRow("zigzag across the last row")
        << "(0, 1090); (10, 1110); (20, 1090); (30, 1110); (40, 1090); "
        << QVector<QPoint>{{0, 1090}, {5, 1100}, {15, 1100}, {20, 1090}, {25, 1100}, {35, 1100}, {40, 1090}} << false
        << "";
    // The triangle (100, 990) (150, 1050) (200, 1110): row 1000 meets its edges at 108.3, row 1100 at 191.7.
    QTest::newRow("triangle across both edges")
        << "(100, 990); (150, 1050); (200, 1110); " << QVector<QPoint>{{108, 1000}, {150, 1050}, {192, 1100}} << false
        << "";
    // (100, 990) (200, 1050) (120, 1110): row 1000 cuts it at 101.7 and 116.7, row 1100 at 133.3 and 118.3.
    QTest::newRow("triangle with its tip above and its foot below")
        << "(100, 990); (200, 1050); (120, 1110); "
        << QVector<QPoint>{{102, 1000}, {117, 1000}, {200, 1050}, {133, 1100}, {118, 1100}} << false << "";
    QTest::newRow("rectangle across both edges")
        << "(10, 990); (10, 1110); (60, 1110); (60, 990); "
        << QVector<QPoint>{{10, 1000}, {10, 1100}, {60, 1100}, {60, 1000}} << false << "";
    QTest::newRow("triangle above") << "(10, 900); (40, 990); (70, 950); " << QVector<QPoint>{} << false
                                    << "坐标转换错误的情况!";
    QTest::newRow("triangle below") << "(10, 1101); (40, 1190); (70, 1150); " << QVector<QPoint>{} << false
                                    << "坐标转换错误的情况!";
    QTest::newRow("triangle across the last row")
        << "(10, 1080); (40, 1120); (70, 1080); " << QVector<QPoint>{{10, 1080}, {25, 1100}, {55, 1100}, {70, 1080}}
        << false << "";
    QTest::newRow("single point outside") << "(5, 1200); " << QVector<QPoint>{} << false << "坐标转换错误的情况!";
    QTest::newRow("empty") << "" << QVector<QPoint>{} << false << "";
    QTest::newRow("unparsable") << "abc; (x, y)" << QVector<QPoint>{} << false << "";
}

void TestImagePlanarMarks::polygon()
{
    QFETCH(QString, coordPos);
    QFETCH(QVector<QPoint>, pixels);
    QFETCH(bool, whole);
    QFETCH(QString, log);
    ImagePlanarHelperWidget view;
    F::setUp(view);
    LogCapture capture;
    QPolygon polygon;
    bool blWhole = !whole;
    view.coordPosStr2ScreenPolygon(coordPos, polygon, blWhole);
    QCOMPARE(blWhole, whole);
    QPolygon expected;
    for (const QPoint &p : pixels)
        expected.append(view.pixelToScreen(p.x(), p.y()));
    // A cut outline may start at any of its corners: compare point for point from the expected first corner.
    if (expected.size() > 2 && polygon.size() == expected.size()) {
        const int at = polygon.indexOf(expected.first());
        if (at > 0)
            polygon = polygon.mid(at) + polygon.mid(0, at);
    }
    QCOMPARE(polygon, expected);
    if (!log.isEmpty())
        QVERIFY(capture.contains(log));
    // Spot checks of the mapping by hand.
    if (QTest::currentDataTag() == QByteArray("attitude clipped at the top"))
        QCOMPARE(polygon.first(), QPoint(180, 30));
    if (QTest::currentDataTag() == QByteArray("rectangle cut at the last row"))
        QCOMPARE(polygon.at(1), QPoint(100, 446));
}

// An attitude cut by the loaded rows' edge is drawn along its own sine on both sides of the edge: the runs lie
// on the sine through its picked top and bottom, inside the loaded rows, and the painted trace is there.
// Its crest is at (60, 1080) and its trough at (240, 1120): period 360 columns, the edge row 1100 meets it at
// columns 150 and 330.
void TestImagePlanarMarks::cutAttitudeFollowsItsSine_data()
{
    QTest::addColumn<int>("startPixel");
    QTest::addColumn<QVector<int>>("columns"); // where the trace lies in the loaded rows
    QTest::newRow("the window above the edge") << 1000 << QVector<int>{0, 30, 60, 120, 340, 360};
    QTest::newRow("the window below the edge") << 1100 << QVector<int>{160, 200, 240, 300};
}

void TestImagePlanarMarks::cutAttitudeFollowsItsSine()
{
    QFETCH(int, startPixel);
    QFETCH(QVector<int>, columns);
    const QString points = QStringLiteral("(60, 1080); (240, 1120); ");
    ImagePlanarHelperWidget view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setRockInfoVisible(true);
    view.resize(721, F::kWidgetSize.height());
    view.show();
    view.setShareData(F::makeHeader());
    F::load(view, F::makeRows(F::kRows, F::kPixels, 10.0 + (startPixel - F::kStartPixel) / 100.0), startPixel);
    const QImage plain = view.grab().toImage();
    // With a rectangle over both edges of the loaded rows beside it, and labels full of numbers.
    view.setRockDescList(
        {mark(2, points, 1080, 1120, QStringLiteral("NE120°∠35°\nDR: 10.800 -- 11.200m, 93.87°, ∠77.12°"), 10.8, 11.2),
         mark(3, QStringLiteral("(175, 950); (185, 950); (185, 1250); (175, 1250); "), 950, 1250,
              QStringLiteral("破碎带 H: 3.000m"), 10.5, 12.5)});

    const QPointF crest(60, 1080), trough(240, 1120);
    auto sineRow = [&](double column) { return SineTraceCheck::rowAt(crest, trough, column); };
    // One image column per widget pixel: a run's point at x shows column x - left, and must be where the
    // sine's row at that column is mapped, inside the draw rectangle.
    const QRect draw = view.getDrawRect();
    const QVector<QPolygonF> runs = view.clippedSineTrace(points);
    QVERIFY(!runs.isEmpty());
    const QString off = SineTraceCheck::firstPointOffTheSine(
        runs, crest, trough, [&](const QPointF &p) { return p.x() - draw.left(); },
        [&](double column, double row) { return view.pixelToScreenF(column, row); }, draw.top(), draw.bottom());
    QVERIFY2(off.isEmpty(), qPrintable(off));

    const QImage image = view.grab().toImage();
    if (qEnvironmentVariableIsSet("ORBIS_SAVE_FRAMES"))
        image.save(
            QStringLiteral("%1/planar_cut_%2.png").arg(qEnvironmentVariable("ORBIS_SAVE_FRAMES")).arg(startPixel));
    // The rectangle is drawn in both windows, cut on the loaded rows' edges.
    QCOMPARE(view.getVisibleIndexes(), (QVector<int>{0, 1}));
    for (int column : qAsConst(columns)) {
        const QPointF at = view.pixelToScreenF(column, sineRow(column));
        bool drawn = false;
        for (int dy = -2; dy <= 2 && !drawn; ++dy)
            for (int dx = -2; dx <= 2 && !drawn; ++dx) {
                const QPoint q = at.toPoint() + QPoint(dx, dy);
                drawn = image.pixel(q) != plain.pixel(q);
            }
        QVERIFY2(drawn, qPrintable(QString("no trace at column %1, row %2").arg(column).arg(sineRow(column))));
    }
}

void TestImagePlanarMarks::wrapKeepsEveryCharacter_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("whole"); // texts that must stay on one line
    QTest::newRow("fits") << "L = 12.0mm; " << 122 << QStringList();
    QTest::newRow("long Latin") << "DR: 12.345 -- 12.567m, H: 22.2cm, 56.00°, ∠23.00°; " << 122
                                << QStringList{"12.345 -- 12.567m", "22.2cm", "56.00°", "∠23.00°"};
    QTest::newRow("depth range") << "DR: 15.814 -- 16.209m" << 122 << QStringList{"15.814 -- 16.209m"};
    QTest::newRow("attitude") << "NE93.87°, ∠77.12°" << 90 << QStringList{"93.87°", "∠77.12°"};
    QTest::newRow("long Chinese") << "灰白色花岗岩，节理发育，裂隙面见铁锈色浸染，局部破碎" << 122
                                  << QStringList{"岩，", "育，", "染，"};
    QTest::newRow("Chinese with numbers")
        << "张开裂隙宽28.05mm，倾角77.12°，充填泥质" << 100 << QStringList{"28.05mm，", "77.12°，"};
    QTest::newRow("narrow column") << "abcdefghijklmnopqrstuvwxyz 12.5" << 20 << QStringList{"12.5"};
}

// Label lines break between items only: never inside a number, a value with its unit or a depth range; every
// character is kept, and a piece that cannot be cut stands alone (the painter draws it smaller).
void TestImagePlanarMarks::wrapKeepsEveryCharacter()
{
    QFETCH(QString, line);
    QFETCH(int, limit);
    QFETCH(QStringList, whole);
    QFont font;
    font.setPixelSize(15);
    const QStringList pieces = MarkLabelLayout::wrapLine(line, font, limit);
    QCOMPARE(pieces.join(QString()), line);
    const QFontMetricsF metrics(font);
    const QStringList units = MiscUtils::labelBreakUnits(line);
    for (const QString &piece : pieces) {
        QVERIFY(!piece.isEmpty());
        QVERIFY2(units.contains(piece) || metrics.horizontalAdvance(piece.trimmed()) < limit + 1, qPrintable(piece));
    }
    for (const QString &text : whole) {
        bool found = false;
        for (const QString &piece : pieces)
            found = found || piece.contains(text);
        QVERIFY2(found, qPrintable(QString("\"%1\" is cut: %2").arg(text, pieces.join(QStringLiteral(" | ")))));
    }
    // No cut between two digits, a digit and its decimal point, or a number and its unit.
    int at = 0;
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        at += pieces.at(i).size();
        const QChar before = line.at(at - 1);
        const QChar after = line.at(at);
        QVERIFY2(!((before.isDigit() || before == '.') &&
                   (after.isDigit() || after == '.' || after.isLetter() || after == QChar(0x00B0))),
                 qPrintable(QString("cut between %1 and %2").arg(before).arg(after)));
    }
    if (QTest::currentDataTag() == QByteArray("fits"))
        QCOMPARE(pieces.size(), 1);
    else
        QVERIFY(pieces.size() > 1);
}

void TestImagePlanarMarks::stacking()
{
    // Wanted tops 100, 105, 400 for heights 50, 30, 80 between 30 and 445.
    QCOMPARE(MarkLabelLayout::stackTops({100, 105, 400}, {50, 30, 80}, 30, 445), (QVector<int>{100, 150, 365}));
    // Near the bottom: the labels slide up so that all end above 445.
    QCOMPARE(MarkLabelLayout::stackTops({400, 410, 420}, {60, 60, 60}, 30, 445), (QVector<int>{265, 325, 385}));
    // More than the column holds: they start at the top and run on below.
    QCOMPARE(MarkLabelLayout::stackTops({50, 60}, {300, 300}, 30, 445), (QVector<int>{30, 330}));
}

void TestImagePlanarMarks::spreading_data()
{
    QTest::addColumn<QVector<int>>("wanted");
    QTest::addColumn<QVector<int>>("heights");
    QTest::addColumn<QVector<int>>("tops");
    // Between 0 and 400.
    QTest::newRow("apart: where wanted") << QVector<int>{10, 100, 200} << QVector<int>{20, 20, 20}
                                         << QVector<int>{10, 100, 200};
    // Two that collide share the shift around the mean of their wishes (100 and 105 - 20 = 85: 92.5).
    QTest::newRow("two collide") << QVector<int>{100, 105} << QVector<int>{20, 20} << QVector<int>{93, 113};
    // Wished in reversed order: the order given holds.
    QTest::newRow("reversed wishes") << QVector<int>{120, 100} << QVector<int>{20, 20} << QVector<int>{100, 120};
    // A crowd grows into the run above it.
    QTest::newRow("chain") << QVector<int>{100, 121, 125} << QVector<int>{20, 20, 20} << QVector<int>{95, 115, 135};
    QTest::newRow("kept above the bottom") << QVector<int>{390, 395} << QVector<int>{20, 20} << QVector<int>{360, 380};
    QTest::newRow("kept below the top") << QVector<int>{-30, -10} << QVector<int>{20, 20} << QVector<int>{0, 20};
}

void TestImagePlanarMarks::spreading()
{
    QFETCH(QVector<int>, wanted);
    QFETCH(QVector<int>, heights);
    QFETCH(QVector<int>, tops);
    QCOMPARE(MarkLabelLayout::spreadTops(wanted, heights, 0, 400), tops);
}

// Two marks 2 cm apart (8 px): the first one's stop depth and the second one's start depth would sit over each
// other in reversed order; all four read downwards without overlapping.
void TestImagePlanarMarks::depthTextsOfNeighboursReadDownwards()
{
    ImagePlanarHelperWidget view;
    setUpShown(view);
    view.setRockDescList({mark(1, "(10, 1010); (10, 1020); ", 1010, 1020, "L = 100.0mm; ", 10.10, 10.20),
                          mark(1, "(60, 1022); (60, 1030); ", 1022, 1030, "L = 80.0mm; ", 10.22, 10.30),
                          mark(5, "(50, 1080); ", 1080, 1080, "H = 10.80m; ", 10.8, 10.8)});
    const QImage image = view.grab().toImage();
    const QStringList texts = view.getDepthTexts();
    const QVector<QRect> rects = view.getDepthTextRects();
    QCOMPARE(texts, (QStringList{"(10.10m)", "(10.20m)", "(10.22m)", "(10.30m)", "(10.80m)"}));
    QCOMPARE(rects.size(), texts.size());
    for (int i = 0; i + 1 < rects.size(); ++i)
        QVERIFY2(rects.at(i).bottom() < rects.at(i + 1).top(),
                 qPrintable(QStringLiteral("%1 ends at %2, %3 starts at %4")
                                .arg(texts.at(i))
                                .arg(rects.at(i).bottom())
                                .arg(texts.at(i + 1))
                                .arg(rects.at(i + 1).top())));
    // A mark with room keeps its depth just above its line: the line at row 1080 is at y = 30 + int(80 * 4.16).
    const int line = 30 + int(80 * 416.0 / 100.0);
    QVERIFY(rects.last().bottom() < line && rects.last().bottom() >= line - 10);
    // Ink in every text's box, in the left column (red for the selected mark, blue for the others).
    for (const QRect &r : rects) {
        QVERIFY(r.left() == 0 && r.right() < 200);
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white))
                    ++ink;
        QVERIFY(ink > 10);
    }
}

void TestImagePlanarMarks::diameterTextsBesideTheImage_data()
{
    QTest::addColumn<bool>("columns");
    QTest::newRow("columns hidden") << false;
    QTest::newRow("columns shown") << true;
}

// The "D = 91mm" value sits beside the wall, not on it: inside the image only the two arrows are red.
void TestImagePlanarMarks::diameterTextsBesideTheImage()
{
    QFETCH(bool, columns);
    auto header = F::makeHeader();
    header->headerExt.fSegDepth[0] = 10.5f;
    header->headerExt.fSegDiameter[0] = 0.091f;
    ImagePlanarHelperWidget view;
    if (columns)
        setUpShown(view, header);
    else
        F::setUp(view, header);
    view.updateHoleDiameter();
    const QImage image = view.grab().toImage();
    const QRect draw = view.getDrawRect();
    const int y = view.depthToScreen(10.5, 0).y();
    QVERIFY(y > draw.top() && y < draw.bottom());
    auto isRed = [&image](int x, int yy) { return image.pixelColor(x, yy) == QColor(255, 0, 0); };
    // The arrows: at both edges on the depth's line.
    QVERIFY(isRed(draw.left() + 30, y));
    QVERIFY(isRed(draw.right() - 30, y));
    // Nothing red between them, over the text's height either side of the line.
    int redInside = 0;
    for (int yy = y - 12; yy <= y + 12; ++yy)
        for (int x = draw.left() + 52; x <= draw.right() - 52; ++x)
            redInside += isRed(x, yy) ? 1 : 0;
    QCOMPARE(redInside, 0);
    // The value is written in the margin: red ink right of the image (columns hidden) or in the depth
    // ruler's label column (columns shown), near the line.
    const int x0 = columns ? 110 : draw.right() + 2;
    const int x1 = columns ? draw.left() - 17 : image.width() - 1;
    int redBeside = 0;
    for (int yy = y - 30; yy <= y + 30; ++yy)
        for (int x = x0; x <= x1; ++x)
            redBeside += isRed(x, yy) ? 1 : 0;
    QVERIFY2(redBeside > 20, qPrintable(QString::number(redBeside)));
}

void TestImagePlanarMarks::drawnOnlyWithColumns()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    view.setRockDescList({mark(1, "(10, 1010); (10, 1020); ", 1010, 1020, "L = 100.0mm; ")});
    view.grab();
    QVERIFY(view.getVisibleIndexes().isEmpty());
    view.setRockInfoVisible(true);
    view.grab();
    QCOMPARE(view.getVisibleIndexes(), QVector<int>{0});
    const QVector<QRect> shapes = view.getShapeRects();
    const QVector<QRect> labels = view.getLabelRects();
    // Hidden again: nothing drawn, the vectors keep their contents.
    view.setRockInfoVisible(false);
    view.grab();
    QCOMPARE(view.getVisibleIndexes(), QVector<int>{0});
    QCOMPARE(view.getShapeRects(), shapes);
    QCOMPARE(view.getLabelRects(), labels);
}

void TestImagePlanarMarks::candidatesAndBoxes()
{
    ImagePlanarHelperWidget view;
    setUpShown(view);
    QCOMPARE(view.getDrawRect(), QRect(QPoint(200, 30), QPoint(560, 445)));
    view.setRockDescList({
        mark(1, "(10, 1010); (10, 1020); ", 1010, 1020, "a"),                           // 0: narrow gap
        mark(3, "(100, 900); (100, 950); (150, 950); (150, 900)", 900, 950),            // 1: above the loaded rows
        mark(3, "(100, 1004); (100, 1016); (200, 1016); (200, 1004)", 1004, 1016, "b"), // 2
    });
    view.grab();
    QCOMPARE(view.getVisibleIndexes(), (QVector<int>{0, 2}));
    // Gap: x 210, rows 1010 and 1020 at y = 30 + int(10 * 104 / 25) = 71 and 30 + int(83.2) = 113;
    // narrower than 20, so it starts 10 left of the column but not left of the image: 200..219.
    QCOMPARE(view.getShapeRects().at(0), QRect(QPoint(200, 71), QPoint(219, 112)));
    // Rectangle: x 300..400, rows 1004 and 1016 at y = 30 + int(16.64) = 46 and 30 + int(66.56) = 96.
    QCOMPARE(view.getShapeRects().at(1), QRect(QPoint(300, 46), QPoint(399, 95)));
    // Labels start 30 px right of the image, 130 wide, 10 px above the mark's top vertex where free.
    const QRect first = view.getLabelRects().at(0);
    QCOMPARE(first.left(), 590);
    QCOMPARE(first.width(), 130);
    QCOMPARE(first.top(), 61);
    QVERIFY(view.getLabelRects().at(1).top() >= first.bottom() + 11);
}

void TestImagePlanarMarks::selectedRedOthersBlue()
{
    ImagePlanarHelperWidget view;
    setUpShown(view);
    view.setRockDescList({mark(5, "(50, 1010); ", 1010, 1010, "H = 10.10m; ", 10.1, 10.1),
                          mark(5, "(50, 1080); ", 1080, 1080, "H = 10.80m; ", 10.8, 10.8)});
    QImage image = view.grab().toImage();
    // The label boxes' left edges, opaque, in the white right column.
    const QRect a = view.getLabelRects().at(0);
    const QRect b = view.getLabelRects().at(1);
    QCOMPARE(image.pixelColor(a.left(), a.center().y()), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(b.left(), b.center().y()), QColor(0, 0, 255));
    view.setSelectedRockDesc(1);
    image = view.grab().toImage();
    QCOMPARE(image.pixelColor(a.left(), a.center().y()), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(b.left(), b.center().y()), QColor(255, 0, 0));
}

void TestImagePlanarMarks::labelsSlideUpAboveTheBottom()
{
    ImagePlanarHelperWidget view;
    setUpShown(view);
    QList<QSharedPointer<RockDescInfo>> list;
    for (int i = 0; i < 4; ++i)
        list.append(mark(5, QString("(%1, %2); ").arg(20 * i).arg(1095 + i), 1095 + i, 1095 + i,
                         "H = 10.95m; \n灰白色花岗岩，节理发育，局部破碎"));
    view.setRockDescList(list);
    view.grab();
    const QVector<QRect> labels = view.getLabelRects();
    QCOMPARE(labels.size(), 4);
    for (int i = 1; i < 4; ++i)
        QCOMPARE(labels.at(i).top(), labels.at(i - 1).bottom() + 11);
    QVERIFY(labels.last().bottom() + 10 <= 445);
    QCOMPARE(labels.last().bottom() + 11, 445); // the box ends 10 px above its stack's end
}

void TestImagePlanarMarks::invalidMarkIsSkipped()
{
    ImagePlanarHelperWidget view;
    setUpShown(view);
    LogCapture log;
    view.setRockDescList({mark(1, "", 1010, 1020), mark(1, "(30, 1040); (30, 1060); ", 1040, 1060, "x")});
    view.grab();
    QVERIFY(log.contains("drawRockDesInfo: 无效路径 0，继续下一个!"));
    QCOMPARE(view.getVisibleIndexes(), QVector<int>{1});
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::rockDescSelectedChanged);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, view.getShapeRects().at(0).center());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toInt(), 1);
}

void TestImagePlanarMarks::leftPressSelects()
{
    ImagePlanarHelperWidget view;
    setUpShown(view);
    view.setRockDescList(
        {mark(1, "(10, 1010); (10, 1020); ", 1010, 1020, "a"), mark(1, "(200, 1060); (200, 1080); ", 1060, 1080, "b")});
    view.grab();
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::rockDescSelectedChanged);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, view.getShapeRects().at(0).center());
    QCOMPARE(spy.count(), 0); // already selected
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, view.getLabelRects().at(1).center());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toInt(), 1);
    QCOMPARE(view.getSelectedRockDesc(), 0);                                    // the page selects, not the view
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(450, 400)); // nothing there
    QCOMPARE(spy.count(), 1);
    // A new list resets the selection to the first mark.
    view.setSelectedRockDesc(1);
    view.setRockDescList(view.getRockDescList());
    QCOMPARE(view.getSelectedRockDesc(), 0);
}

void TestImagePlanarMarks::doubleClickOnLabelsOnly()
{
    ImagePlanarHelperWidget view;
    setUpShown(view);
    view.setRockDescList(
        {mark(1, "(10, 1010); (10, 1020); ", 1010, 1020, "a"), mark(1, "(200, 1060); (200, 1080); ", 1060, 1080, "b")});
    view.grab();
    QSignalSpy edit(&view, &ImagePlanarHelperWidget::rockDescEditTrigged);
    sendDoubleClick(&view, view.getShapeRects().at(1).center());
    QCOMPARE(edit.count(), 0);
    sendDoubleClick(&view, view.getLabelRects().at(1).center());
    QCOMPARE(edit.count(), 1);
    QCOMPARE(edit.first().first().toInt(), 1);
    // QTest's bare double-click event reaches our handler too.
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, view.getLabelRects().at(0).center());
    QCOMPARE(edit.count(), 2);
    QCOMPARE(edit.last().first().toInt(), 0);
}

void TestImagePlanarMarks::markMenuAndDeletion_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("deleted"); // -2: nothing
    QTest::newRow("delete this, yes") << 1 << "您将删除当前的岩性描述记录"
                                      << "是" << 1;
    QTest::newRow("delete this, no") << 1 << "您将删除当前的岩性描述记录"
                                     << "否" << -2;
    QTest::newRow("delete all, yes") << 2 << "您将删除所有的岩性描述记录"
                                     << "是" << -1;
    QTest::newRow("delete all, closed") << 2 << "您将删除所有的岩性描述记录"
                                        << "" << -2;
}

void TestImagePlanarMarks::markMenuAndDeletion()
{
    QFETCH(int, entry);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(int, deleted);
    ImagePlanarHelperWidget view;
    setUpShown(view);
    view.setRockDescList(
        {mark(1, "(10, 1010); (10, 1020); ", 1010, 1020, "a"), mark(1, "(200, 1060); (200, 1080); ", 1060, 1080, "b")});
    view.setSelectedRockDesc(1);
    view.grab();
    QSignalSpy del(&view, &ImagePlanarHelperWidget::delRockDescFromIdx);
    ModalHelper modal;
    modal.expect(text, answer);
    MenuProbe probe;
    probe.trigger = entry;
    probe.arm();
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, view.getLabelRects().at(1).center());
    QVERIFY(probe.opened);
    QCOMPARE(probe.texts, (QStringList{"启动编辑", "删除此条记录", "删除所有记录"}));
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().first().title, QString("提示"));
    if (deleted == -2) {
        QCOMPARE(del.count(), 0);
    } else {
        QCOMPARE(del.count(), 1);
        QCOMPARE(del.first().first().toInt(), deleted);
    }
}

void TestImagePlanarMarks::markMenuOnlyForTheSelectedLabel()
{
    ImagePlanarHelperWidget view;
    setUpShown(view);
    view.setRockDescList(
        {mark(1, "(10, 1010); (10, 1020); ", 1010, 1020, "a"), mark(1, "(200, 1060); (200, 1080); ", 1060, 1080, "b")});
    view.grab();
    QSignalSpy edit(&view, &ImagePlanarHelperWidget::rockDescEditTrigged);
    MenuProbe probe;
    probe.arm();
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, view.getLabelRects().at(1).center());
    QCoreApplication::processEvents();
    QVERIFY(!probe.opened);
    // The selected mark's label: the edit entry asks for the selected index.
    MenuProbe second;
    second.trigger = 0;
    second.arm();
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, view.getLabelRects().at(0).center());
    QVERIFY(second.opened);
    QCOMPARE(edit.count(), 1);
    QCOMPARE(edit.first().first().toInt(), 0);
}

void TestImagePlanarMarks::cachedPaintMatchesFresh_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("marks") << int(Marks);
    QTest::newRow("selected") << int(Selected);
    QTest::newRow("picking") << int(Picking);
    QTest::newRow("picked") << int(Picked);
    QTest::newRow("edited") << int(Edited);
    QTest::newRow("edited in place") << int(EditedInPlace);
    QTest::newRow("scrolled") << int(Scrolled);
    QTest::newRow("elevation") << int(AbsElevation);
    QTest::newRow("mouth elevation in place") << int(MouthInPlace);
    QTest::newRow("resized") << int(Resized);
    QTest::newRow("label text in place") << int(LabelInPlace);
    QTest::newRow("font") << int(FontChanged);
    QTest::newRow("mouth in place after a selection") << int(MouthAfterSelection);
}

// A view painted at every step (its stored layers kept between paints) shows the same pixels as a view brought
// to the same state and painted once.
void TestImagePlanarMarks::cachedPaintMatchesFresh()
{
    QFETCH(int, state);
    ImagePlanarHelperWidget cached;
    ImagePlanarHelperWidget fresh;
    bringTo(cached, PaintState(state), true);
    bringTo(fresh, PaintState(state), false);
    const QImage a = cached.grab().toImage();
    const QImage b = fresh.grab().toImage();
    QPoint at;
    QCOMPARE(differingPixels(a, b, at), 0);
    QCOMPARE(cached.getLabelRects(), fresh.getLabelRects());
    QCOMPARE(cached.getShapeRects(), fresh.getShapeRects());
    // A second paint comes wholly from the kept layers (a finished mark is painted only once, on both).
    QCOMPARE(differingPixels(cached.grab().toImage(), fresh.grab().toImage(), at), 0);
}

// A label's text edited in the page's record, its box the same size: the new text shows, not a kept picture of
// the old one.
void TestImagePlanarMarks::editedLabelTextShows()
{
    ImagePlanarHelperWidget view;
    setUpShown(view);
    auto marks = storedMarks();
    view.setRockDescList(marks);
    const QImage before = view.grab().toImage();
    const QRect label = view.getLabelRects().at(1);
    marks[1]->rock_desc = "S = 9.87cm^2; ";
    view.update();
    const QImage after = view.grab().toImage();
    QCOMPARE(view.getLabelRects().at(1), label);

    ImagePlanarHelperWidget fresh;
    setUpShown(fresh);
    auto edited = storedMarks();
    edited[1]->rock_desc = "S = 9.87cm^2; ";
    fresh.setRockDescList(edited);
    const QImage expected = fresh.grab().toImage();
    QPoint at;
    QVERIFY(differingPixels(after.copy(label), before.copy(label), at) > 0);
    QCOMPARE(differingPixels(after.copy(label), expected.copy(label), at), 0);
}

// The view stretches the composed image across the draw width itself: pixel for pixel as Qt's drawImage would,
// whatever the stretch (or squeeze) and wherever the draw rectangle starts.
void TestImagePlanarMarks::composedImageAsQtStretchesIt_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("columns");
    QTest::newRow("one to one") << 721 << true;
    QTest::newRow("stretched") << 1013 << true;
    QTest::newRow("stretched, no columns") << 1013 << false;
    QTest::newRow("squeezed") << 600 << true;
    QTest::newRow("odd stretch") << 1777 << false;
}

void TestImagePlanarMarks::composedImageAsQtStretchesIt()
{
    QFETCH(int, width);
    QFETCH(bool, columns);
    ImagePlanarHelperWidget view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setRockInfoVisible(columns);
    view.resize(width, F::kWidgetSize.height());
    view.show();
    view.setShareData(F::makeHeader());
    F::load(view, F::makeRows());
    const QImage shot = view.grab().toImage();
    const QImage composed = *view.getComposeImage();
    const QRect draw = view.getDrawRect();
    const QRect area(draw.left(), draw.top(), draw.width(), composed.height());
    QVERIFY(composed.width() != area.width() || width == 721);
    QImage expected(shot.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.drawImage(area, composed);
    }
    QPoint at;
    const int differing = differingPixels(shot.copy(area), expected.copy(area), at);
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ, the first at (%2, %3)")
                                            .arg(differing)
                                            .arg(at.x() + area.left())
                                            .arg(at.y() + area.top())));
}

void TestImagePlanarMarks::markAddedShowsAtOnce()
{
    ImagePlanarHelperWidget view;
    setUpShown(view);
    view.grab();
    // The line at 10.80 m is row 1080 at y = 30 + 3 * 104 + int(5 * 104 / 25) = 362; its label box at x = 590.
    QImage image = view.grab().toImage();
    QCOMPARE(image.pixelColor(590, 362), QColor(Qt::white));
    const QColor before = image.pixelColor(300, 362);
    view.setRockDescList({mark(5, "(50, 1080); ", 1080, 1080, "H = 10.80m; ", 10.8, 10.8)});
    image = view.grab().toImage();
    const QRect label = view.getLabelRects().at(0);
    QCOMPARE(image.pixelColor(label.left(), label.center().y()), QColor(255, 0, 0));
    QVERIFY(image.pixelColor(300, 362) != before); // the dashed line across the image
    // Removed: gone at once.
    view.clearRockDescList();
    image = view.grab().toImage();
    QCOMPARE(image.pixelColor(label.left(), label.center().y()), QColor(Qt::white));
    QCOMPARE(image.pixelColor(300, 362), before);
}

void TestImagePlanarMarks::scrollShowsNewRows()
{
    ImagePlanarHelperWidget view;
    setUpShown(view);
    // Column 100 of row 1010 (y = 30 + 41.6: line 72 is inside it) holds pixel (7 * 10 + 100) as RGB16.
    const auto colourOf = [](quint16 value) {
        QImage one(1, 1, QImage::Format_RGB16);
        *reinterpret_cast<quint16 *>(one.scanLine(0)) = value;
        return one.pixelColor(0, 0);
    };
    QImage image = view.grab().toImage();
    QCOMPARE(image.pixelColor(300, 72), colourOf(F::pixelValue(10, 100)));
    loadScrolled(view, 40);
    image = view.grab().toImage();
    QCOMPARE(image.pixelColor(300, 72), colourOf(F::pixelValue(50, 100)));
}

// While picking, every move shows the trace through the new mouse position and none through the old one.
void TestImagePlanarMarks::liveTraceFollowsTheMouse()
{
    ImagePlanarHelperWidget view;
    setUpShown(view);
    view.setRockDescList(storedMarks());
    view.setToolType(1);
    sendButton(&view, QEvent::MouseButtonPress, QPoint(250, 100), Qt::LeftButton);
    const QImage plain = view.grab().toImage();
    sendButton(&view, QEvent::MouseMove, QPoint(250, 400), Qt::NoButton);
    QImage image = view.grab().toImage();
    QVERIFY(image.pixelColor(250, 300) != plain.pixelColor(250, 300));
    sendButton(&view, QEvent::MouseMove, QPoint(500, 100), Qt::NoButton);
    image = view.grab().toImage();
    QCOMPARE(image.pixelColor(250, 300), plain.pixelColor(250, 300));
    QVERIFY(image.pixelColor(400, 100) != plain.pixelColor(400, 100));
}

// A picture kept for one device pixel ratio is never stretched onto a device of another (a screen change,
// a rendering at twice the size).
void TestImagePlanarMarks::otherPixelRatioPaintsAgain()
{
    ImagePlanarHelperWidget cached;
    ImagePlanarHelperWidget fresh;
    bringTo(cached, Marks, true);
    bringTo(fresh, Marks, false);
    const auto renderAtTwice = [](QWidget &view) {
        QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2.0);
        image.fill(Qt::black);
        view.render(&image);
        return image;
    };
    const QImage a = renderAtTwice(cached);
    const QImage b = renderAtTwice(fresh);
    QPoint at;
    QCOMPARE(differingPixels(a, b, at), 0);
    QCOMPARE(differingPixels(cached.grab().toImage(), fresh.grab().toImage(), at), 0);
}

QTEST_MAIN(TestImagePlanarMarks)
#include "tst_imageplanarmarks.moc"
