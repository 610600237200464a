// Marks on report cells stand on the wall they were picked on, whatever display step the screen's history of
// section lengths left in the record, and an attitude is drawn as a sine by its kind, not by its text.
#include <QDir>
#include <QPainter>
#include <QtTest>

#include <cmath>

#include "report/wordoperation.h"
#include "reporttestenv.h"
#include "support/sinetracecheck.h"

namespace
{

constexpr int kWidth = 1286;    // words per row: 1280 pixels
constexpr int kStartCm = 1000;  // 10 m
constexpr int kEncoderStep = 4; // 0.5 mm pulses: 2 mm a row
constexpr int kRows = 1200;     // 10.000 .. 12.398 m
const quint16 kGreen = 0x07E0;
// Rows of thin dark seams in the wall: the marks below are picked on them.
const QVector<int> kSeams{60, 260, 430, 499, 560, 790, 980};

bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool isDark(QColor c)
{
    return c.red() < 60 && c.green() < 60 && c.blue() < 60;
}

QSharedPointer<RockDescInfo> mark(const QString &points, int startPixel, int stopPixel, const QString &desc, int type)
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->coord_pos = points;
    m->start_pixel = startPixel;
    m->stop_pixel = stopPixel;
    m->rock_desc = desc;
    m->desc_type = type;
    return m;
}

// First row of each run of pixels matching pred in column x.
template <typename Pred> QVector<QPair<int, int>> runs(const QImage &image, int x, int from, int to, Pred pred)
{
    QVector<QPair<int, int>> found;
    int begin = -1;
    for (int y = from; y <= to + 1; ++y) {
        const bool hit = y <= to && pred(image.pixelColor(x, y));
        if (hit && begin < 0)
            begin = y;
        if (!hit && begin >= 0) {
            found.append(qMakePair(begin, y - 1));
            begin = -1;
        }
    }
    return found;
}

} // namespace

class TestReportMarkPlacement : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;
    DataBaseOperation *m_db = nullptr;
    QString m_qsi;

    // The renderer on the survey, laid out as the page images are, or with forPrint as a printed page.
    void prepare(WordOperation &op, float step, int dpi, bool forPrint = false)
    {
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = step;
        op.setShareData(header);
        op.setDataBaseOperation(m_db);
        op.setExportFileName(m_qsi, m_env.path("out/report.docx"), false);
        op.initPageMetrics(dpi);
        QImage image(op.pageWidth(), op.pageHeight(), QImage::Format_RGB888);
        QPainter painter(&image);
        if (forPrint) {
            op.setPageSize(image.width(), image.height());
            int rows = 1, cols = 1;
            op.calcPrintLayout(&painter, rows, cols);
        } else {
            op.calcExportLayout(&painter);
        }
    }

private slots:
    void init()
    {
        QVERIFY(m_env.reset());
        delete m_db;
        m_db = new DataBaseOperation;
        QFile::remove(m_env.path("p.db"));
        m_qsi = m_env.path("ZK1.qsi");
        QVERIFY(ReportTestEnv::writeSurvey(m_qsi, *m_db, m_env.path("p.db"), kWidth, kRows, kEncoderStep, kStartCm,
                                           [](int, int row) { return kSeams.contains(row) ? quint16(0) : kGreen; }));
    }
    void cleanup()
    {
        delete m_db;
        m_db = nullptr;
    }

    // The display step in the record is what the screen's section lengths left there; a report cell cuts its
    // pieces at it. Horizontal-line marks on the seams, on the left half of the wall; the seams are read on the
    // right half, where no mark covers them.
    void marksOnTheirSeams_data()
    {
        QTest::addColumn<double>("sectionLen");
        QTest::addColumn<float>("step");
        QTest::addColumn<int>("dpi");
        QTest::newRow("1 m, step of a 1 m screen") << 1.0 << 0.05f << 300;
        QTest::newRow("1 m, after 1 -> 10 -> 400 -> 1 m") << 1.0 << 0.000125f << 300;
        QTest::newRow("1 m, after 100 -> 10 m") << 1.0 << 0.005f << 300;
        QTest::newRow("1 m, after 100 -> 10 m, printed") << 1.0 << 0.005f << 150;
        QTest::newRow("1 m, a step of 3 rows") << 1.0 << 0.006f << 300;
        QTest::newRow("2 m, step of a 10 m screen") << 2.0 << 0.5f << 300;
        QTest::newRow("2 m, step longer than the section") << 2.0 << 20.0f << 300;
        QTest::newRow("1 m, step of one row, printed") << 1.0 << 0.002f << 150;
    }

    void marksOnTheirSeams()
    {
        QFETCH(double, sectionLen);
        QFETCH(float, step);
        QFETCH(int, dpi);
        SystemConfig::setRecSectionLen(sectionLen);
        SystemConfig::setBlRecRockInfo(false); // no dashed lines across the seams
        WordOperation op;
        prepare(op, step, dpi);
        QList<QSharedPointer<RockDescInfo>> marks;
        for (int seam : kSeams)
            marks << mark(QStringLiteral("(0, %1); (500, %1); ").arg(seam), seam, seam, QStringLiteral("层面"), 5);
        op.setRockDescList(marks);

        int checked = 0;
        for (double from = 10.0; from < 12.39; from += sectionLen) {
            QVERIFY(op.buildCellImage(0, 0, float(from), float(sectionLen)));
            const QImage cell = op.cellImage()->convertToFormat(QImage::Format_RGB888);
            if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
                cell.save(
                    QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                        .filePath(QStringLiteral("report_marks_%1_%2.png").arg(QTest::currentDataTag()).arg(from)));
            const QRect R = op.getImageRect(0, 0);
            const int markX = op.imagePointToCell(420, op.startPixel()).x(); // clear of the mark's number
            const int wallX = op.imagePointToCell(1000, op.startPixel()).x();
            const auto seams = runs(cell, wallX, R.top(), R.bottom(), isDark);
            const auto lines = runs(cell, markX, R.top(), R.bottom(), isRed);
            const double scale = R.height() / sectionLen;
            QString seen;
            for (const auto &s : seams)
                seen += QStringLiteral(" %1").arg(s.first);
            for (int seam : kSeams) {
                // A seam the section holds above its last row (that row starts the next section).
                if (seam < op.startPixel() || seam >= op.stopPixel())
                    continue;
                const double depth = kStartCm / 100.0 + seam * 0.002;
                const double expected = R.top() + (depth - from) * scale;
                // The seam stands where the depth scale puts its depth ...
                int wall = -1;
                for (const auto &s : seams)
                    if (std::abs(s.first - expected) <= 1.5)
                        wall = s.first;
                QVERIFY2(wall >= 0, qPrintable(QStringLiteral("seam at row %1 expected near y %2, seams at%3")
                                                   .arg(seam)
                                                   .arg(expected)
                                                   .arg(seen)));
                // ... and its mark, a line one point wide, is centred within a pixel of it.
                bool onWall = false;
                QString drawn;
                for (const auto &l : lines) {
                    drawn += QStringLiteral(" %1-%2").arg(l.first).arg(l.second);
                    if (std::abs((l.first + l.second) / 2.0 - wall) <= 1.0)
                        onWall = true;
                }
                QVERIFY2(onWall,
                         qPrintable(
                             QStringLiteral("seam at row %1 on y %2, red lines at%3").arg(seam).arg(wall).arg(drawn)));
                ++checked;
            }
        }
        QVERIFY(checked >= kSeams.size() - 1);
    }

    // The screen draws an attitude mark as a sine because of its kind; the report does the same, also when the
    // user replaced the attitude text by a note, and draws any other two-point mark straight.
    void attitudeByKind_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sine");
        QTest::newRow("attitude with its text") << 2 << QString::fromUtf8("NE120°∠35°") << true;
        QTest::newRow("attitude with a plain note") << 2 << QString::fromUtf8("岩芯较完整") << true;
        QTest::newRow("gap width whose note reads like an attitude") << 1 << QStringLiteral("DR: 12") << false;
    }

    void attitudeByKind()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, sine);
        SystemConfig::setRecSectionLen(1.0);
        SystemConfig::setBlRecRockInfo(false);
        WordOperation op;
        prepare(op, 0.05f, 300);
        // Crest at column 100, row 200; trough at column 740, row 300.
        op.setRockDescList({mark(QStringLiteral("(100, 200); (740, 300); "), 200, 300, text, type)});
        QVERIFY(op.buildCellImage(0, 0, 10.0f, 1.0f));
        const QImage cell = op.cellImage()->convertToFormat(QImage::Format_RGB888);
        // The sine runs at row 250 − 50 cos(π (column − 100) / 640): at column 1060, far to the right of where
        // the chord ends, it crosses its middle row.
        const QPoint crestAgain = op.imagePointToCell(1060, 250);
        int red = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                red += isRed(cell.pixelColor(crestAgain + QPoint(dx, dy))) ? 1 : 0;
        QCOMPARE(red > 0, sine);
        // The straight mark still shows between its points.
        const QPoint middle = op.imagePointToCell(420, 250);
        int middleRed = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                middleRed += isRed(cell.pixelColor(middle + QPoint(dx, dy))) ? 1 : 0;
        QVERIFY(middleRed > 0);
    }

    // An attitude mark on a printed page (150 dpi) follows the sine of its two picked points within 2 pixels
    // everywhere, near its crest too: a 1 mm survey from 29.5 m, the page 30 .. 31 m, the points (576, 811) and
    // (192, 1209). Every red pixel of the trace lies within 2 pixels of the printed page of that sine, and every
    // fourth column of the sine has the trace within 2 pixels.
    void printedSineFollowsItsPoints_data()
    {
        QTest::addColumn<float>("step");
        QTest::addColumn<int>("dpi");
        QTest::newRow("printed, step of a 1 m screen") << 0.05f << 150;
        QTest::newRow("printed, step of one row") << 0.001f << 150;
        QTest::newRow("printed, step of a 10 m screen") << 0.5f << 150;
        QTest::newRow("page image") << 0.05f << 300;
    }

    void printedSineFollowsItsPoints()
    {
        QFETCH(float, step);
        QFETCH(int, dpi);
        delete m_db;
        m_db = new DataBaseOperation;
        QFile::remove(m_env.path("p.db"));
        // 2 pulses of 0.5 mm a row: 1 mm rows, 29.5 .. 31.5 m.
        QVERIFY(ReportTestEnv::writeSurvey(m_qsi, *m_db, m_env.path("p.db"), kWidth, 2000, 2, 2950,
                                           [](int, int) { return kGreen; }));
        SystemConfig::setRecSectionLen(1.0);
        SystemConfig::setBlRecRockInfo(false); // no dashed lines along the mark
        WordOperation op;
        prepare(op, step, dpi, dpi == 150);
        const QPointF crest(576, 811), trough(192, 1209);
        op.setRockDescList(
            {mark(QStringLiteral("(576, 811); (192, 1209); "), 811, 1209, QString::fromUtf8("NE120°∠35°"), 2)});
        QVERIFY(op.buildCellImage(0, 0, 30.0f, 1.0f));
        QVERIFY(op.startPixel() <= 811 && op.stopPixel() >= 1209);
        const QImage cell = op.cellImage()->convertToFormat(QImage::Format_RGB888);
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            cell.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                          .filePath(QStringLiteral("report_sine_%1.png").arg(QTest::currentDataTag())));
        const QRect R = op.getImageRect(0, 0);
        // The sine of the two points, mapped to the cell as the wall under it is: a point every tenth of a column.
        QVector<QPointF> sine;
        for (int k = 0; k <= 1280 * 10; ++k) {
            const double column = k / 10.0;
            sine << op.imagePointToCellF(column, SineTraceCheck::rowAt(crest, trough, column));
        }
        auto distance = [&](const QPointF &p) {
            double best = 1e9;
            for (const QPointF &q : qAsConst(sine))
                best = qMin(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
            return best;
        };
        // The red of the mark away from its number and from the crosses at its two points.
        const QPoint a = op.imagePointToCell(576, 811), b = op.imagePointToCell(192, 1209);
        const QRect numberBox = QRect(QPoint(qMin(a.x(), b.x()), a.y()), QPoint(qMax(a.x(), b.x()), b.y()));
        const QFontMetrics fm(op.smallFont());
        const QRect number(numberBox.center() - QPoint(fm.height(), fm.height()), QSize(2, 2) * fm.height());
        const int t = int(std::ceil(dpi * 8 / 300.0)) + 2;
        auto onCross = [&](const QPoint &p) {
            return (std::abs(p.x() - a.x()) <= t && std::abs(p.y() - a.y()) <= t) ||
                   (std::abs(p.x() - b.x()) <= t && std::abs(p.y() - b.y()) <= t);
        };
        double worst = 0;
        QPoint worstAt;
        int reds = 0;
        for (int y = R.top(); y <= R.bottom(); ++y)
            for (int x = R.left(); x <= R.right(); ++x) {
                const QPoint p(x, y);
                if (!isRed(cell.pixelColor(p)) || number.contains(p) || onCross(p))
                    continue;
                ++reds;
                // The pixel's centre against the sine.
                const double d = distance(QPointF(x + 0.5, y + 0.5));
                if (d > worst) {
                    worst = d;
                    worstAt = p;
                }
            }
        QVERIFY(reds > R.width());
        // 2 pixels of the printed page; a page image has twice the pixels and twice the pen.
        const double allowed = 2.0 * dpi / 150;
        QVERIFY2(worst <= allowed, qPrintable(QStringLiteral("a red pixel at (%1, %2) lies %3 px from the sine")
                                                  .arg(worstAt.x())
                                                  .arg(worstAt.y())
                                                  .arg(worst)));
        // And the trace covers the sine: near every point of it, away from the number, lies red.
        for (int column = 0; column < 1280; column += 4) {
            const QPointF at = op.imagePointToCellF(column, SineTraceCheck::rowAt(crest, trough, column));
            if (number.adjusted(-3, -3, 3, 3).contains(at.toPoint()))
                continue;
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx)
                    near = isRed(cell.pixelColor(int(std::floor(at.x())) + dx, int(std::floor(at.y())) + dy));
            QVERIFY2(near, qPrintable(
                               QStringLiteral("no trace near column %1 (%2, %3)").arg(column).arg(at.x()).arg(at.y())));
        }
    }
};

QTEST_MAIN(TestReportMarkPlacement)
#include "tst_reportmarkplacement.moc"
