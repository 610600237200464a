// The digits of depths and elevations in the reports: the marks' elevation labels as a page draws them and the
// Word report's appendix table 1 read back from the saved document. One value gives one text, halves away from zero,
// and a value is a half only where its own decimals make it one, at every magnitude. The expected texts come from
// whole millimetres in integers, apart from the program's arithmetic.
#include <QPainter>
#include <QtTest>

#include "datafiles/miscutils.h"
#include "report/wordoperation.h"
#include "reporttestenv.h"
#include "support/millimetretext.h"
#include "support/textrecorder.h"

namespace
{

QSharedPointer<RockDescInfo> mark(int type, const QString &points, int startRow, int stopRow, double start, double stop)
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->desc_type = type;
    m->coord_pos = points;
    m->start_pixel = startRow;
    m->stop_pixel = stopRow;
    m->start_depth = start;
    m->stop_depth = stop;
    m->rock_len = stop - start;
    m->rock_desc = QStringLiteral("裂隙");
    m->h_angle = 120;
    m->p_angle = 40;
    return m;
}

// Values in millimetres whose last digit decides: below 1 m, near 100 m, at 5 km, below zero at 12 km and at
// 100 km.
const qint64 kValues[] = {5, 25275, 80085, 100005, 5431234, -12345678, -99999990};

} // namespace

class TestReportDepthDigits : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;

private slots:
    void init() { QVERIFY(m_env.reset()); }

    // A rectangle from 10.6 m to 10.8 m on a page with the elevation column, the mouth set so that its top stands at
    // the value: both labels as the page draws them.
    void pageElevationLabels_data()
    {
        QTest::addColumn<qint64>("mm");
        for (qint64 v : kValues)
            QTest::addRow("%s", qPrintable(millimetreText(v, 3))) << v;
    }

    void pageElevationLabels()
    {
        QFETCH(qint64, mm);
        const qint64 mouthMm = mm + 10600;
        SystemConfig::setBlRecElevation(true);
        WordOperation op;
        op.initPageMetrics(300);
        auto header = ReportTestEnv::header(76);
        header->headerExt.dMouthElevation = mouthMm / 1000.0;
        op.setShareData(header);
        QImage page(2480, 3508, QImage::Format_RGB888);
        QPainter pagePainter(&page);
        op.calcExportLayout(&pagePainter);
        pagePainter.end();
        op.getShareData()->lynxHeader.section_step = 0.05f;
        op.m_imageLines.clear();
        for (int i = 0; i <= 1000; ++i) { // rows 0..1000 at 2 mm from 10 m
            auto row = QSharedPointer<ImageRowInfo>::create(quint16(1280));
            row->fDepth = 10.0f + i * 0.002f;
            op.m_imageLines.append(row);
        }
        op.m_nStartPixel = 0;
        op.m_nStopPixel = 1000;
        const QRect R = op.getImageRect(0, 0);
        op.buildDepthPieces(R.left(), R.top(), R.right(), R.bottom());
        op.setRockDescList(
            {mark(3, QStringLiteral("(200, 300); (600, 300); (600, 400); (200, 400); "), 300, 400, 10.6, 10.8)});
        TextRecorder device(op.getCellRect(0, 0).size());
        {
            QPainter painter(&device);
            op.drawRockDesInfo(&painter, 0, 0, true, true);
        }
        QStringList shown;
        for (const TextRecorder::Text &t : device.texts())
            if (t.at.x() < op.m_rockElevation)
                shown << t.text;
        QCOMPARE(shown, (QStringList{millimetreText(mouthMm - 10600, 2), millimetreText(mouthMm - 10800, 2)}));
    }

    // Appendix table 1 of a saved report, read back: a mark from 10.4 m to 10.6 m under a mouth that puts its bottom
    // at the value, and (for a value at or below the mouth's side) a mark at the value's depth. The depth and
    // elevation columns at two and at three decimals.
    void appendixTable_data()
    {
        QTest::addColumn<qint64>("mm");
        QTest::addColumn<int>("decimals");
        for (int decimals : {2, 3})
            for (qint64 v : kValues)
                QTest::addRow("%s, %d decimals", qPrintable(millimetreText(v, 3)), decimals) << v << decimals;
    }

    void appendixTable()
    {
        QFETCH(qint64, mm);
        QFETCH(int, decimals);
        const QString missing = ReportTestEnv::outputReaderMissing(QStringLiteral("word"));
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        SystemConfig::setRockDepthDecimalLen(decimals);
        SystemConfig::setRecStartDepth(0.0);
        SystemConfig::setRecStopDepth(10000.0);
        const qint64 mouthMm = mm + 10600;
        WordOperation op;
        auto header = ReportTestEnv::header(76);
        header->headerExt.dMouthElevation = mouthMm / 1000.0;
        op.setShareData(header);
        QList<QSharedPointer<RockDescInfo>> marks{mark(2, QStringLiteral("(1, 1); (181, 2); "), 1, 2, 10.4, 10.6)};
        const bool atDepth = mm >= 0;
        if (atDepth)
            marks << mark(5, QStringLiteral("(1, 3); "), 3, 3, mm / 1000.0, mm / 1000.0);
        op.setRockDescList(marks);
        const QString file = m_env.path(QStringLiteral("digits_%1_%2.docx").arg(mm).arg(decimals));
        op.setExportFileName(QString(), file, true);
        QVERIFY(op.createNewWord(false));
        op.setupWordPage();
        QVERIFY(op.buildGapResultTable());
        QVERIFY(op.close(true));
        const QList<QStringList> table = ReportTestEnv::docxTable(file, QStringLiteral("附表1"));
        QCOMPARE(table.size(), atDepth ? 3 : 2);
        QCOMPARE(table.at(0).value(2), QStringLiteral("段底高程（m）"));
        const QString range =
            millimetreText(10400, decimals) + QStringLiteral(" ～ ") + millimetreText(10600, decimals);
        QCOMPARE(table.at(1).value(1), range);
        QCOMPARE(table.at(1).value(2), millimetreText(mm, decimals));
        if (atDepth) {
            QCOMPARE(table.at(2).value(1),
                     millimetreText(mm, decimals) + QStringLiteral(" ～ ") + millimetreText(mm, decimals));
            QCOMPARE(table.at(2).value(2), millimetreText(mouthMm - mm, decimals));
        }
    }
};

QTEST_MAIN(TestReportDepthDigits)
#include "tst_reportdepthdigits.moc"
