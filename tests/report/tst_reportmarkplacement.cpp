// Marks on report cells stand on the wall they were picked on, whatever display step the screen's history of
// section lengths left in the record, and an attitude is drawn as a sine by its kind, not by its text.
#include <QDir>
#include <QPainter>
#include <QtTest>

#include <cmath>

#include "report/wordoperation.h"
#include "reporttestenv.h"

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

    void prepare(WordOperation &op, float step, int dpi)
    {
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = step;
        op.setShareData(header);
        op.setDataBaseOperation(m_db);
        op.setExportFileName(m_qsi, m_env.path("out/report.docx"), false);
        op.initPageMetrics(dpi);
        QImage image(op.pageWidth(), op.pageHeight(), QImage::Format_RGB888);
        QPainter painter(&image);
        op.calcExportLayout(&painter);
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
};

QTEST_MAIN(TestReportMarkPlacement)
#include "tst_reportmarkplacement.moc"
