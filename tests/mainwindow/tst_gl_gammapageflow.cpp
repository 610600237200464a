// The gamma page inside the main window on a synthetic open file with gamma samples (under Xvfb, the page holds
// the GL cylinder): moving the page's scroll bar moves the gamma window by the reported depth, and the curve
// panel receives the samples of the new window.
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "app/systemconfig.h"
#include "mainwindow/showdatawidget.h"
#include "rockdesc/grcurvehelperwidget.h"
#include "rockdesc/showgrcurvewidget.h"
#include "support/markcommandstestaccess.h"

class TestGlGammaPageFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scrollBarMovesTheGammaWindow();

private:
    QTemporaryDir m_dir;
};

void TestGlGammaPageFlow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
}

void TestGlGammaPageFlow::scrollBarMovesTheGammaWindow()
{
    const LYNXheader header = DataFileFixture::header(MarkCommandsTestAccess::kWidth, MarkCommandsTestAccess::kStartCm);
    const QString dataFile = m_dir.filePath(QStringLiteral("K12.qsi"));
    QVERIFY(DataFileFixture::writeQsi(dataFile, header, MarkCommandsTestAccess::kRowCount,
                                      MarkCommandsTestAccess::kEncoderStep));
    MainWindow w;
    QVERIFY(MarkCommandsTestAccess::openFixture(w, m_dir.filePath(QStringLiteral("survey.db")), dataFile, header));
    w.resize(1400, 900);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // As opening the file does: the record, the gamma depth range (10 m to 30 m) and the first window.
    ShowDataWidget *view = MarkCommandsTestAccess::container(w);
    view->setFileHeader(MarkCommandsTestAccess::sharedRecord(w));
    view->setGrDepthRange(10000, 30000);
    emit view->grStartDepthDiffChanged(0.0f);

    auto *page = w.findChild<ShowGrCurveWidget *>();
    QVERIFY(page);
    auto *panel = page->findChild<GrCurveHelperWidget *>();
    auto *bar = page->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar"));
    QVERIFY(panel && bar);
    // 20 m in steps of 0.05 m less a 2 m page: 400 - 40 steps.
    QVERIFY(bar->isEnabled());
    QCOMPARE(bar->maximum(), 360);
    QCOMPARE(panel->startIndex(), 0);

    bar->setValue(40); // 40 x 0.05 m = 2 m down
    QVERIFY(std::fabs(MarkCommandsTestAccess::grStart(w) - 12.0f) < 1e-4f);
    const auto &samples = MarkCommandsTestAccess::grData(w);
    QVERIFY(!samples.isEmpty());
    QVERIFY(std::fabs(samples.first()->depth - 12.0) < 1e-6);
    // The panel shows the new window: one sample per 10 mm from 10 m, so 12 m is sample 200.
    QCOMPARE(panel->startIndex(), 200);
    QCOMPARE(panel->startIndex(), samples.first()->data_idx);
    QCOMPARE(panel->stopIndex(), samples.last()->data_idx);
    QCOMPARE(panel->recordCount(), samples.size());

    if (qEnvironmentVariableIsSet("ORBIS_SAVE_FRAMES")) {
        w.updateDataFaceType(7);
        QTest::qWait(200);
        page->grab().save(qEnvironmentVariable("ORBIS_SAVE_FRAMES") + QStringLiteral("/gammapage.png"));
    }

    bar->setValue(30); // back up 0.5 m
    QVERIFY(std::fabs(MarkCommandsTestAccess::grStart(w) - 11.5f) < 1e-4f);
    QCOMPARE(panel->startIndex(), 150);
}

QTEST_MAIN(TestGlGammaPageFlow)
#include "tst_gl_gammapageflow.moc"
