// Marks on report cells: placement by plain functions (outlines, sinusoids, numbers, boxes, wrapping) and the
// drawn marks checked by colour probes on a cell of a synthetic survey.
#include <QPainter>
#include <QPainterPath>
#include <QtTest>

#include <cmath>

#include "datafiles/miscutils.h"
#include "report/wordoperation.h"
#include "reporttestenv.h"
#include "support/inclinedhole.h"
#include "support/millimetretext.h"
#include "support/sinetracecheck.h"
#include "support/textrecorder.h"

namespace
{

bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}
bool isBlue(QColor c)
{
    return c.blue() > 200 && c.red() < 80 && c.green() < 80;
}

// Counts pixels matching pred inside rect.
template <typename Pred> int countIn(const QImage &image, const QRect &rect, Pred pred)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (pred(image.pixelColor(x, y)))
                ++n;
    return n;
}

QSharedPointer<RockDescInfo> mark(const QString &points, int startPixel, int stopPixel, const QString &desc = {},
                                  int type = 2, double startDepth = 0, double stopDepth = 0)
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->coord_pos = points;
    m->start_pixel = startPixel;
    m->stop_pixel = stopPixel;
    m->rock_desc = desc;
    m->desc_type = type;
    m->start_depth = startDepth;
    m->stop_depth = stopDepth;
    return m;
}

} // namespace

class TestWordOperationMarks : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;

    // Rows 100..228 at 1/64 m, cut every four rows (1/16 m); the image rectangle (40, 60) 200 pixels wide
    // and 1024 high for a 2 m section: row r lies at y = 60 + 8 (r − 100), column c at x = 40 + trunc(3.125 c).
    void pieces(WordOperation &op)
    {
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = 0.0625f;
        op.setShareData(header);
        op.m_imageLines.clear();
        for (int i = 0; i <= 128; ++i) {
            auto row = QSharedPointer<ImageRowInfo>::create(quint16(64));
            row->fDepth = 10.0f + i / 64.0f;
            op.m_imageLines.append(row);
        }
        op.m_nStartPixel = 100;
        op.m_nStopPixel = 228;
        op.buildDepthPieces(40, 60, 239, 60 + 1023);
    }

    // A page cell at 300 dpi under the given mouth, over rows startPixel..startPixel + 1000 of a survey of rows at
    // 2 mm from 10 m, cut every 0.05 m.
    void elevationPage(WordOperation &op, double mouth, int startPixel = 0)
    {
        op.initPageMetrics(300);
        auto header = ReportTestEnv::header(76);
        header->headerExt.dMouthElevation = mouth;
        op.setShareData(header);
        QImage page(2480, 3508, QImage::Format_RGB888);
        QPainter pagePainter(&page);
        op.calcExportLayout(&pagePainter);
        pagePainter.end();
        op.getShareData()->lynxHeader.section_step = 0.05f;
        op.m_imageLines.clear();
        for (int i = 0; i <= 1000; ++i) {
            auto row = QSharedPointer<ImageRowInfo>::create(quint16(1280));
            row->fDepth = 10.0f + (startPixel + i) * 0.002f;
            op.m_imageLines.append(row);
        }
        op.m_nStartPixel = startPixel;
        op.m_nStopPixel = startPixel + 1000;
        const QRect R = op.getImageRect(0, 0);
        op.buildDepthPieces(R.left(), R.top(), R.right(), R.bottom());
    }

    // The texts the elevation column of the cell shows, in the order they are drawn.
    static QVector<TextRecorder::Text> elevationColumnTexts(WordOperation &op)
    {
        TextRecorder device(op.getCellRect(0, 0).size());
        {
            QPainter painter(&device);
            op.drawRockDesInfo(&painter, 0, 0, true, true);
        }
        QVector<TextRecorder::Text> shown;
        for (const TextRecorder::Text &t : device.texts())
            if (t.at.x() < op.m_rockElevation)
                shown << t;
        return shown;
    }

private slots:
    void init() { QVERIFY(m_env.reset()); }

    void outline_data()
    {
        QTest::addColumn<QString>("points");
        QTest::addColumn<QVector<QPoint>>("outline");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("withText");
        QTest::newRow("wholly inside") << "(10, 110); (20, 150); (30, 120); "
                                       << QVector<QPoint>{{71, 140}, {102, 460}, {133, 220}} << true << true;
        QTest::newRow("outside") << "(10, 20); (20, 50); " << QVector<QPoint>{} << false << true;
        QTest::newRow("line crossing the upper border")
            << "(0, 90); (32, 130); " << QVector<QPoint>{{65, 60}, {140, 300}} << false << false;
        QTest::newRow("line crossing the lower border")
            << "(0, 220); (32, 260); " << QVector<QPoint>{{40, 1020}, {58, 1084}} << false << true;
        QTest::newRow("line listed bottom first")
            << "(32, 260); (0, 220); " << QVector<QPoint>{{40, 1020}, {58, 1084}} << false << true;
        QTest::newRow("closed outline leaving through the lower border")
            << "(10, 200); (50, 200); (50, 260); (10, 260); "
            << QVector<QPoint>{{71, 860}, {196, 860}, {196, 1084}, {71, 1084}} << false << true;
        QTest::newRow("closed outline entering through the upper border")
            << "(10, 90); (50, 90); (50, 120); (10, 120); "
            << QVector<QPoint>{{196, 60}, {196, 220}, {71, 220}, {71, 60}} << false << false;
        QTest::newRow("closed outline through both borders")
            << "(10, 90); (50, 90); (50, 260); (10, 260); "
            << QVector<QPoint>{{196, 60}, {196, 1084}, {71, 1084}, {71, 60}} << false << true;
        QTest::newRow("one point inside") << "(10, 150); " << QVector<QPoint>{{71, 460}} << true << true;
        QTest::newRow("one point outside") << "(10, 300); " << QVector<QPoint>{} << false << true;
        QTest::newRow("none") << "" << QVector<QPoint>{} << false << true;
    }

    void outline()
    {
        QFETCH(QString, points);
        WordOperation op;
        pieces(op);
        QVector<QPoint> outline;
        bool whole = false, withText = true;
        op.coordPosStr2ScreenPolygon(points, outline, whole, withText);
        QTEST(outline, "outline");
        QTEST(whole, "whole");
        QTEST(withText, "withText");
        for (const QPoint &p : outline)
            QVERIFY(p != QPoint(-1, -1));
    }

    void sinusoid()
    {
        const QRect rect(QPoint(40, 60), QPoint(239, 1083));
        // Upper point (60, 100), lower (100, 140): half a period of 40 pixels.
        const QPainterPath path = WordOperation::sineTracePath(100, 140, 60, 100, rect);
        QCOMPARE(path.elementCount(), 200);
        QCOMPARE(path.elementAt(0).x, 40.0);
        QCOMPARE(path.elementAt(199).x, 239.0);
        QVERIFY(path.elementAt(0).isMoveTo());
        QVERIFY(path.elementAt(1).isLineTo());
        QVERIFY(std::abs(path.elementAt(20).y - 100) < 1e-9);  // minimum row at the upper point
        QVERIFY(std::abs(path.elementAt(60).y - 140) < 1e-9);  // maximum half a period away
        QVERIFY(std::abs(path.elementAt(100).y - 100) < 1e-9); // a whole period
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i < path.elementCount(); ++i) {
            lo = qMin(lo, path.elementAt(i).y);
            hi = qMax(hi, path.elementAt(i).y);
        }
        QVERIFY(lo > 100 - 1e-9 && hi < 140 + 1e-9);
        // One column or one row: the straight segment.
        for (const QPainterPath &p : {WordOperation::sineTracePath(70, 100, 70, 150, rect),
                                      WordOperation::sineTracePath(50, 90, 80, 90, rect)}) {
            QCOMPARE(p.elementCount(), 2);
        }
    }

    void attitudeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("attitude");
        QTest::newRow("DR:") << "裂隙\nDR:120" << true;
        QTest::newRow("dr: lower case") << "dr:120" << false;
        QTest::newRow("degree and angle") << "120°∠35" << true;
        QTest::newRow("倾向 and 倾角") << "倾向120 倾角35" << true;
        QTest::newRow("倾向 only") << "倾向120" << false;
        QTest::newRow("two degrees") << "120° 35°" << true;
        QTest::newRow("three degrees") << "1° 2° 3°" << false;
        QTest::newRow("plain") << "泥质充填" << false;
    }

    void attitudeText()
    {
        QFETCH(QString, text);
        QTEST(WordOperation::isAttitudeText(text), "attitude");
    }

    void markNumbers_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "①";
        QTest::newRow("7") << 7 << "⑦";
        QTest::newRow("10") << 10 << "⑩";
        QTest::newRow("11") << 11 << "(11)";
        QTest::newRow("120") << 120 << "(120)";
    }

    void markNumbers()
    {
        QFETCH(int, n);
        QTEST(WordOperation::markNumberText(n), "text");
    }

    void boxPlacement_data()
    {
        QTest::addColumn<QVector<int>>("markTops");
        QTest::addColumn<QVector<int>>("heights");
        QTest::addColumn<QVector<int>>("tops");
        // Heights include the 10-pixel gap; the image runs from row 0 to row 1000.
        QTest::newRow("apart: 10 above each mark")
            << QVector<int>{200, 600} << QVector<int>{60, 60} << QVector<int>{190, 590};
        QTest::newRow("same depth: one under the other")
            << QVector<int>{300, 302} << QVector<int>{60, 80} << QVector<int>{290, 350};
        QTest::newRow("slides up so that later boxes fit")
            << QVector<int>{900, 910, 920} << QVector<int>{100, 100, 100} << QVector<int>{700, 800, 900};
        QTest::newRow("never above the image") << QVector<int>{5} << QVector<int>{50} << QVector<int>{0};
        QTest::newRow("too many: later boxes run past the bottom")
            << QVector<int>{0, 0} << QVector<int>{700, 700} << QVector<int>{0, 700};
    }

    void boxPlacement()
    {
        QFETCH(QVector<int>, markTops);
        QFETCH(QVector<int>, heights);
        const QVector<int> tops = WordOperation::descriptionBoxTops(markTops, heights, 0, 1000);
        QTEST(tops, "tops");
        for (int i = 1; i < tops.size(); ++i)
            QVERIFY(tops.at(i) >= tops.at(i - 1) + heights.at(i - 1)); // never overlapping, 10 apart
    }

    void wrapping()
    {
        WordOperation op;
        op.initPageMetrics(300);
        const QFont font = op.m_smallFont;
        const QFontMetrics fm(font);
        const QString line = QStringLiteral("灰白色中粒砂岩，裂隙面平直，泥质充填，局部见铁锈色浸染");
        const int width = fm.horizontalAdvance(line) / 3 + 5;
        const QStringList wrapped = WordOperation::wrapDescriptionLine(line, font, width);
        QVERIFY(wrapped.size() >= 3);
        QCOMPARE(wrapped.join(QString()), line);
        for (const QString &piece : wrapped)
            QVERIFY(fm.horizontalAdvance(piece) < width);
        // Each piece but the last is full: the next piece that may start a line would reach the width; a
        // comma never starts a line.
        int used = 0;
        for (int i = 0; i + 1 < wrapped.size(); ++i) {
            used += wrapped.at(i).size();
            QVERIFY(wrapped.at(i + 1).at(0) != QChar(0xFF0C));
            const QString next = MiscUtils::labelBreakUnits(line.mid(used)).first();
            QVERIFY(fm.horizontalAdvance(wrapped.at(i) + next) >= width);
        }
        // Numbers and depth ranges stay whole.
        const QString values = QString::fromUtf8("DR: 15.814 -- 16.209m, 93.87°, ∠77.12°");
        const QStringList cut = WordOperation::wrapDescriptionLine(values, font, fm.horizontalAdvance(values) / 2);
        QVERIFY(cut.size() >= 2);
        QCOMPARE(cut.join(QString()), values);
        for (const QString &text :
             {QStringLiteral("15.814 -- 16.209m"), QString::fromUtf8("93.87°"), QString::fromUtf8("∠77.12°")}) {
            bool found = false;
            for (const QString &piece : cut)
                found = found || piece.contains(text);
            QVERIFY2(found, qPrintable(cut.join(QStringLiteral(" | "))));
        }
        const QString shortLine = QStringLiteral("泥质");
        QCOMPARE(WordOperation::wrapDescriptionLine(shortLine, font, fm.horizontalAdvance(shortLine) + 1),
                 QStringList{shortLine});
    }

    // --- drawing on a cell of a synthetic survey ---

    void drawing_data()
    {
        QTest::addColumn<bool>("drawMarks");
        QTest::addColumn<bool>("drawTexts");
        QTest::newRow("marks and texts") << true << true;
        QTest::newRow("marks only") << true << false;
        QTest::newRow("texts only") << false << true;
        QTest::newRow("neither") << false << false;
    }

    void drawing()
    {
        QFETCH(bool, drawMarks);
        QFETCH(bool, drawTexts);
        WordOperation op;
        // Pieces as a real section: rows 0..1000 at 2 mm from 10 m, cut every 0.05 m.
        elevationPage(op, 500);
        const QRect R = op.getImageRect(0, 0);

        // A rectangle mark (type 3) and a horizontal line (type 5).
        QList<QSharedPointer<RockDescInfo>> marks;
        marks << mark("(200, 300); (600, 300); (600, 400); (200, 400); ", 300, 400, "破碎带\n岩芯破碎", 3, 10.6, 10.8);
        marks << mark("(0, 700); (1279, 700); ", 700, 700, "层面", 5, 11.4, 11.4);
        op.setRockDescList(marks);
        QImage cell(op.getCellRect(0, 0).size(), QImage::Format_RGB888);
        cell.fill(Qt::white);
        QPainter painter(&cell);
        op.drawRockDesInfo(&painter, 0, 0, drawMarks, drawTexts);
        painter.end();

        const QPoint v1 = op.imagePointToCell(200, 300);
        const QPoint v3 = op.imagePointToCell(600, 400);
        const QPoint line = op.imagePointToCell(0, 700);
        // Vertex crosses and outline in red.
        QCOMPARE(isRed(cell.pixelColor(v1.x(), v1.y() - 6)), drawMarks);            // the cross above the corner
        QCOMPARE(isRed(cell.pixelColor(v1.x(), (v1.y() + v3.y()) / 2)), drawMarks); // the left edge
        QCOMPARE(countIn(cell, QRect(v1, v3).adjusted(10, 10, -10, -10), isRed) > 0, drawMarks); // the number
        // Blue dashed lines across the image at the top and bottom rows, a box to the right of the image.
        const int blueAcross = countIn(cell, QRect(R.left(), v1.y(), R.width(), 1), isBlue);
        QCOMPARE(blueAcross > R.width() / 5, drawTexts);
        QCOMPARE(blueAcross < R.width() - 20 || !drawTexts, true); // dashed, not solid
        const QRect lithology(R.right() + op.m_rockDescSpace, R.top(), op.m_rockDescWidth, R.height());
        QCOMPARE(countIn(cell, lithology, isBlue) > 100, drawTexts);
        // Elevations in the leftmost column: upper and lower for the rectangle, only the upper for the line.
        const QRect above(0, v1.y() - 54, op.m_rockElevation, 50);
        const QRect belowRect(0, v3.y() + 4, op.m_rockElevation, 50);
        const QRect belowLine(0, line.y() + 4, op.m_rockElevation, 50);
        const QRect aboveLine(0, line.y() - 54, op.m_rockElevation, 50);
        QCOMPARE(countIn(cell, above, isBlue) > 0, drawTexts);
        QCOMPARE(countIn(cell, belowRect, isBlue) > 0, drawTexts);
        QCOMPARE(countIn(cell, aboveLine, isBlue) > 0, drawTexts);
        QCOMPARE(countIn(cell, belowLine, isBlue), 0);
    }

    // The elevation column of the image cells: marks a few millimetres apart give lines a pixel apart, whose labels
    // (the same elevation twice) once printed over each other; a five-digit elevation below zero was cut at the
    // column's edges and lost its minus sign under the table's border. Every label is whole inside the column and
    // none covers another; the same text at one place stands once.
    void elevationLabelsApartAndWhole_data()
    {
        QTest::addColumn<double>("mouth");
        QTest::addColumn<double>("gap"); // metres between the two marks' tops
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("tops 2 mm apart") << 5.84 << 0.002 << QStringList{"-4.76", "-4.96", "-5.06"};
        QTest::newRow("tops 1 cm apart") << 5.84 << 0.01 << QStringList{"-4.76", "-4.77", "-4.96", "-5.07"};
        QTest::newRow("five digits below zero")
            << -12335.38 << 0.1 << QStringList{"-12345.98", "-12346.08", "-12346.18", "-12346.38"};
    }

    void elevationLabelsApartAndWhole()
    {
        QFETCH(double, mouth);
        QFETCH(double, gap);
        QFETCH(QStringList, labels);
        SystemConfig::setBlRecElevation(true);
        WordOperation op;
        elevationPage(op, mouth);
        // Two rectangles (top and bottom elevations each), the second's top just under the first's.
        const int row2 = 300 + qRound(gap / 0.002);
        const auto rect = [](int top, int bottom) {
            return QStringLiteral("(200, %1); (600, %1); (600, %2); (200, %2); ").arg(top).arg(bottom);
        };
        op.setRockDescList({mark(rect(300, 400), 300, 400, "破碎带", 3, 10.6, 10.8),
                            mark(rect(row2, row2 + 150), row2, row2 + 150, "泥化夹层", 3, 10.6 + gap, 10.9 + gap)});
        QStringList shown;
        QVector<QRectF> inks;
        for (const TextRecorder::Text &t : elevationColumnTexts(op)) {
            const QFontMetricsF fm(t.font);
            const QRectF ink(t.at.x(), t.at.y() - fm.ascent(), fm.horizontalAdvance(t.text), fm.height());
            QVERIFY2(ink.left() >= 0 && ink.right() <= op.m_rockElevation,
                     qPrintable(QStringLiteral("\"%1\" from %2 to %3 in a column of %4")
                                    .arg(t.text)
                                    .arg(ink.left())
                                    .arg(ink.right())
                                    .arg(op.m_rockElevation)));
            for (int i = 0; i < inks.size(); ++i)
                QVERIFY2(!inks[i].intersects(ink), qPrintable(shown[i] + QStringLiteral(" and ") + t.text));
            shown << t.text;
            inks << ink;
        }
        QCOMPARE(shown, labels);
        SystemConfig::setBlRecElevation(false);
    }

    // A rectangle from 10.6 m to 10.8 m, the mouth set so that its top stands at the value: both elevation labels as
    // the cell draws them read the mouth less the depth to the centimetre (worked out in whole millimetres), halves
    // away from zero, at every magnitude.
    void elevationLabelsReadTheirDecimals_data()
    {
        QTest::addColumn<qint64>("mm");
        for (qint64 v : {qint64(5), qint64(25275), qint64(80085), qint64(100005), qint64(5431234), qint64(-12345678),
                         qint64(-99999990)})
            QTest::addRow("%s", qPrintable(millimetreText(v, 3))) << v;
    }

    void elevationLabelsReadTheirDecimals()
    {
        QFETCH(qint64, mm);
        const qint64 mouthMm = mm + 10600;
        SystemConfig::setBlRecElevation(true);
        WordOperation op;
        elevationPage(op, mouthMm / 1000.0);
        op.setRockDescList({mark(QStringLiteral("(200, 300); (600, 300); (600, 400); (200, 400); "), 300, 400, "破碎带",
                                 3, 10.6, 10.8)});
        QStringList shown;
        for (const TextRecorder::Text &t : elevationColumnTexts(op))
            shown << t.text;
        QCOMPARE(shown, (QStringList{millimetreText(mm, 2), millimetreText(mouthMm - 10800, 2)}));
        SystemConfig::setBlRecElevation(false);
    }

    // The picture page of a fracture picked with the elevation axis on at a mouth of 500 m ("DR: 489.40 --
    // 489.20m"), reported after the collar set the mouth to 502.35 m: the box's text carries the elevations its
    // labels in the elevation column show, both the trajectory's at the mark's depths (rising on a hole drilled
    // upward).
    void pictureTextFollowsTheCollar_data()
    {
        QTest::addColumn<double>("inclination"); // of the hole, below the horizontal
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("bottom");
        QTest::newRow("straight down") << 90.0 << "491.75"
                                       << "491.55";
        QTest::newRow("climbing, +90") << -90.0 << "512.95"
                                       << "513.15";
    }

    void pictureTextFollowsTheCollar()
    {
        QFETCH(double, inclination);
        QFETCH(QString, top);
        QFETCH(QString, bottom);
        SystemConfig::setBlRecElevation(true);
        WordOperation op;
        elevationPage(op, 502.35);
        op.setTrackDataList(InclinedHole(0.0, inclination, 76.0).stations(150));
        auto fracture = mark("(0, 300); (640, 400); ", 300, 400,
                             "微张裂隙, DR: 489.40 -- 489.20m, H: 20.0cm, 倾向2°, 倾角20°;", 2, 10.6, 10.8);
        fracture->abs_height = 500.0 - 10.8;
        op.setRockDescList({fracture});

        TextRecorder device(op.getCellRect(0, 0).size());
        {
            QPainter painter(&device);
            op.drawRockDesInfo(&painter, 0, 0, true, true);
        }
        QString written;
        QStringList pieces;
        for (const TextRecorder::Text &t : device.texts()) {
            written += t.text;
            pieces << t.text;
        }
        const QString expected = QStringLiteral("DR: %1 -- %2m, H: 20.0cm").arg(top, bottom);
        QVERIFY2(written.contains(expected), qPrintable(pieces.join(QStringLiteral(" | "))));
        QVERIFY2(pieces.contains(top) && pieces.contains(bottom), qPrintable(pieces.join(QStringLiteral(" | "))));
        QVERIFY(!written.contains(QStringLiteral("489.")));
        QCOMPARE(fracture->rock_desc, QStringLiteral("微张裂隙, DR: 489.40 -- 489.20m, H: 20.0cm, 倾向2°, 倾角20°;"));

        if (qEnvironmentVariableIsSet("ORBIS_KEEP_PNG")) {
            QImage cell(op.getCellRect(0, 0).size(), QImage::Format_RGB888);
            cell.fill(Qt::white);
            QPainter painter(&cell);
            op.drawRockDesInfo(&painter, 0, 0, true, true);
            painter.end();
            cell.save(QString::fromLocal8Bit(qgetenv("ORBIS_KEEP_PNG"))
                          .replace(QStringLiteral(".png"), QStringLiteral("_%1.png").arg(QTest::currentDataTag())));
        }
    }

    // A fracture cut by a section's edge is drawn along its own sine on both pages, not as the chord between the
    // cut ends. Rows of 1280 columns at 2 mm; the fracture's crest is at (100, 900) and its trough at
    // (740, 1100), so the edge row 1000 meets the sine at columns 420 and 1060.
    void cutFractureFollowsItsSine_data()
    {
        QTest::addColumn<int>("startPixel");
        QTest::addColumn<QVector<int>>("columns"); // columns where the trace lies in this section
        QTest::newRow("the page above the edge") << 0 << QVector<int>{0, 50, 200, 350, 410, 1070, 1150, 1279};
        QTest::newRow("the page below the edge") << 1000 << QVector<int>{430, 500, 740, 900, 1050};
    }

    void cutFractureFollowsItsSine()
    {
        QFETCH(int, startPixel);
        QFETCH(QVector<int>, columns);
        WordOperation op;
        elevationPage(op, 0.0, startPixel);
        const QRect R = op.getImageRect(0, 0);
        op.setRockDescList(
            {mark("(100, 900); (740, 1100); ", 900, 1100, QString::fromUtf8("NE120°∠35°"), 2, 11.8, 12.2)});

        const QPointF crest(100, 900), trough(740, 1100);
        auto sineRow = [&](double column) { return SineTraceCheck::rowAt(crest, trough, column); };
        // The runs handed to the painter: every point on the sine and inside the section's rows.
        const QVector<QPolygonF> runs = op.clippedSineTrace(QStringLiteral("(100, 900); (740, 1100); "));
        QVERIFY(!runs.isEmpty());
        const QString off = SineTraceCheck::firstPointOffTheSine(
            runs, crest, trough, [&](const QPointF &p) { return (p.x() - R.left()) * 1280.0 / R.width(); },
            [&](double column, double row) { return op.imagePointToCellF(column, row); }, R.top(), R.bottom());
        QVERIFY2(off.isEmpty(), qPrintable(off));

        QImage cell(op.getCellRect(0, 0).size(), QImage::Format_RGB888);
        cell.fill(Qt::white);
        QPainter painter(&cell);
        op.drawRockDesInfo(&painter, 0, 0, true, true);
        painter.end();
        if (qEnvironmentVariableIsSet("ORBIS_SAVE_FRAMES"))
            cell.save(
                QStringLiteral("%1/report_cut_%2.png").arg(qEnvironmentVariable("ORBIS_SAVE_FRAMES")).arg(startPixel));
        for (int column : qAsConst(columns)) {
            const QPointF at = op.imagePointToCellF(column, sineRow(column));
            const QRect near(at.toPoint() - QPoint(2, 2), QSize(5, 5));
            QVERIFY2(
                countIn(cell, near, isRed) > 0,
                qPrintable(QString("nothing drawn on the sine at column %1, row %2").arg(column).arg(sineRow(column))));
        }
        // Nothing along the chord from the crest to where the straight line meets the edge.
        if (startPixel == 0) {
            const QPoint chord = op.imagePointToCell(260, 950);
            QCOMPARE(countIn(cell, QRect(chord - QPoint(3, 3), QSize(7, 7)), isRed), 0);
        }
    }

    void sectionWithoutMarksLeavesThePainter()
    {
        WordOperation op;
        op.initPageMetrics(300);
        op.setShareData(ReportTestEnv::header(76));
        op.m_nStartPixel = 0;
        op.m_nStopPixel = 100;
        op.setRockDescList({mark("(1, 500); (2, 600); ", 500, 600, "DR:120")});
        QImage cell(300, 300, QImage::Format_RGB888);
        cell.fill(Qt::green);
        const QImage before = cell.copy();
        QPainter painter(&cell);
        const QPen pen(Qt::yellow, 3);
        const QFont font(QStringLiteral("Arial"), 7);
        painter.setPen(pen);
        painter.setFont(font);
        const QFont painterFont = painter.font();
        op.drawRockDesInfo(&painter, 0, 0, true, true);
        QCOMPARE(painter.pen(), pen);
        QCOMPARE(painter.font(), painterFont);
        painter.end();
        QCOMPARE(cell, before);
    }

    void apertureArrows()
    {
        SystemConfig::setRecImageOutputMode(0);
        for (int mode : {0, 1}) {
            SystemConfig::setRecImageOutputMode(mode);
            WordOperation op;
            op.initPageMetrics(300);
            auto header = ReportTestEnv::header(76);
            header->headerExt.fSegDepth[0] = 10.5f;
            header->headerExt.fSegDiameter[0] = 0.076f;
            header->lynxHeader.section_step = 0.0625f;
            op.setShareData(header);
            QImage page(2480, 3508, QImage::Format_RGB888);
            QPainter pagePainter(&page);
            op.calcExportLayout(&pagePainter);
            pagePainter.end();
            op.m_imageLines.clear();
            for (int i = 0; i <= 128; ++i) {
                auto row = QSharedPointer<ImageRowInfo>::create(quint16(1280));
                row->fDepth = 10.0f + i / 64.0f;
                op.m_imageLines.append(row);
            }
            op.m_nStartPixel = 0;
            op.m_nStopPixel = 128;
            const QRect R = op.getImageRect(0, 0);
            op.buildDepthPieces(R.left(), R.top(), R.right(), R.bottom());
            QImage cell(op.getCellRect(0, 0).size(), QImage::Format_RGB888);
            cell.fill(Qt::white);
            QPainter painter(&cell);
            op.drawVarApertureMarks(&painter, 0, 0);
            painter.end();
            const QPoint at = op.depthToCell(10.5, 0);
            QCOMPARE(at.x(), R.left());
            const int redNearLeft = countIn(cell, QRect(R.left(), at.y() - 3, 50, 7), isRed);
            const int redNearRight = countIn(cell, QRect(R.right() - 49, at.y() - 3, 50, 7), isRed);
            if (mode == 1) {
                QCOMPARE(countIn(cell, cell.rect(), isRed), 0);
                continue;
            }
            QVERIFY(redNearLeft > 50); // shaft and head
            QVERIFY(redNearRight > 50);
            // The arrowheads are filled triangles touching the edges.
            QVERIFY(isRed(cell.pixelColor(R.left() + 3, at.y())));
            QVERIFY(isRed(cell.pixelColor(R.right() - 3, at.y())));
            QVERIFY(countIn(cell, QRect(R.left() + 50, at.y() - 40, 150, 40), isRed) > 0); // the "D=76mm" text
        }
    }

    // The diameter labels as written: each diameter's "D=…mm" once, inside the image rectangle (at its top edge a
    // label centred on the arrows stood over the azimuth ruler, twice), and labels of diameters close together
    // clear of each other. A page of one section and one of three sections, whose image is too narrow for a label
    // beside the arrows.
    void apertureLabels_data()
    {
        QTest::addColumn<int>("pageRows");
        QTest::addColumn<QVector<float>>("depths");
        QTest::newRow("top edge") << 1 << QVector<float>{10.0f};
        QTest::newRow("top edge, three sections a page") << 3 << QVector<float>{10.0f};
        QTest::newRow("mid section") << 1 << QVector<float>{10.5f};
        QTest::newRow("bottom edge") << 1 << QVector<float>{12.0f};
        QTest::newRow("two 5 mm apart") << 1 << QVector<float>{10.5f, 10.505f};
        QTest::newRow("two 5 mm apart, three sections a page") << 3 << QVector<float>{10.5f, 10.505f};
        QTest::newRow("two at the top edge") << 1 << QVector<float>{10.0f, 10.002f};
    }

    void apertureLabels()
    {
        QFETCH(int, pageRows);
        QFETCH(QVector<float>, depths);
        SystemConfig::setRecImageOutputMode(0);
        SystemConfig::setRecSectionLen(2.0);
        SystemConfig::setRecImageRows(pageRows);
        SystemConfig::setRecImageCols(1);
        WordOperation op;
        op.initPageMetrics(300);
        auto header = ReportTestEnv::header(96);
        for (int i = 0; i < depths.size(); ++i) {
            header->headerExt.fSegDepth[i] = depths.at(i);
            header->headerExt.fSegDiameter[i] = 0.096f;
        }
        header->lynxHeader.section_step = 0.0625f;
        op.setShareData(header);
        QImage page(2480, 3508, QImage::Format_RGB888);
        QPainter pagePainter(&page);
        op.calcExportLayout(&pagePainter);
        pagePainter.end();
        QVERIFY(op.hasLayout());
        QCOMPARE(op.layoutRows(), pageRows);
        op.m_imageLines.clear();
        for (int i = 0; i <= 128; ++i) {
            auto row = QSharedPointer<ImageRowInfo>::create(quint16(1280));
            row->fDepth = 10.0f + i / 64.0f;
            op.m_imageLines.append(row);
        }
        op.m_nStartPixel = 0;
        op.m_nStopPixel = 128;
        const QRect R = op.getImageRect(0, 0);
        op.buildDepthPieces(R.left(), R.top(), R.right(), R.bottom());
        TextRecorder device(op.getCellRect(0, 0).size());
        QPainter painter(&device);
        op.drawVarApertureMarks(&painter, 0, 0);
        painter.end();

        QVector<QRect> boxes;
        for (const TextRecorder::Text &t : device.texts()) {
            QVERIFY2(t.text == QStringLiteral("D=96mm"), qPrintable(t.text));
            const QRect box = QFontMetrics(t.font).tightBoundingRect(t.text).translated(t.at.toPoint());
            // Below the ruler over the image's top edge and within the image's width, not cut and not over the
            // depth column.
            QVERIFY2(box.top() >= R.top() && box.bottom() <= R.bottom() + 4,
                     qPrintable(QStringLiteral("label rows %1..%2, image %3..%4")
                                    .arg(box.top())
                                    .arg(box.bottom())
                                    .arg(R.top())
                                    .arg(R.bottom())));
            QVERIFY2(box.left() >= R.left() && box.right() <= R.right(),
                     qPrintable(QStringLiteral("label columns %1..%2, image %3..%4")
                                    .arg(box.left())
                                    .arg(box.right())
                                    .arg(R.left())
                                    .arg(R.right())));
            for (const QRect &other : qAsConst(boxes))
                QVERIFY2(!box.intersects(other), "two diameter labels over each other");
            boxes << box;
        }
        QCOMPARE(boxes.size(), depths.size()); // once each
        // A label in the middle of the section stands at its arrows' height.
        if (depths == QVector<float>{10.5f}) {
            const int y = op.depthToCell(10.5, 0).y();
            QVERIFY(boxes.first().top() <= y && y <= boxes.first().bottom() + 2);
        }
    }
};

QTEST_MAIN(TestWordOperationMarks)
#include "tst_wordoperationmarks.moc"
