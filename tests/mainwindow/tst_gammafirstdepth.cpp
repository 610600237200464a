// A gamma log that starts at 10 m under an image file that starts at 0 m, through the main window offscreen:
// the file add keeps one stored sample per millimetre from 0 (sample index k is k mm deep), but nothing above
// 10 m reaches the gamma curves, the gamma page's scroll range, the report and print data or the gamma text
// export.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "print/printeroperation.h"
#include "print/printerpreviewdialog.h"
#include "report/wordoperation.h"
#include "rockdesc/grcurvehelperwidget.h"
#include "rockdesc/showgrcurvewidget.h"
#include "support/datafilefixture.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/projectdbfixture.h"

namespace
{

constexpr int kWidth = 70;       // 64 pixels
constexpr int kEncoderStep = 20; // 0.5 mm a count: 1 cm a row
constexpr int kRows = 2300;      // 0 .. 23 m
constexpr int kGammaStartCm = 1000;
constexpr int kGammaRecords = 240; // 10.00 .. 21.95 m, every 5 cm

} // namespace

class TestGammaFirstDepth : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_folder, m_project, m_qsi;

    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

    // Opens the project and its survey in the window.
    void openSurvey(MainWindow &w)
    {
        w.resize(1400, 900);
        w.show();
        QVERIFY(w.openStartupFile(m_project));
        DataBaseOperation *db = MainWindowTestAccess::database(w);
        int row = 0;
        while (!db->getHoleFilePath(row).isEmpty() && db->getHoleFilePath(row) != m_qsi)
            ++row;
        ModalHelper modal;
        QVERIFY(QMetaObject::invokeMethod(&w, "onSelectedFile", Q_ARG(int, row)));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(w.isFileOpened());
    }

private slots:
    void initTestCase()
    {
        qApp->setQuitOnLastWindowClosed(false);
        QVERIFY(m_dir.isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
        QDir().mkpath(m_dir.filePath("root"));
        SystemConfig::init(m_dir.filePath("root/param_config.xml"));
        m_folder = m_dir.filePath("survey");
        QDir().mkpath(m_folder);
        m_project = file("project.db");
        m_qsi = file("ZK9.qsi");

        QVERIFY(DataFileFixture::writeQsi(m_qsi, DataFileFixture::header(kWidth, 0), kRows, kEncoderStep));
        LYNXheader grd = ProbeFileWriter::grdHeader(true);
        MiscUtils::setHeaderBeginDepth(&grd, kGammaStartCm);
        QVector<GrDataFileRecord> records;
        for (int i = 0; i < kGammaRecords; ++i) {
            GrDataFileRecord r;
            r.depth = kGammaStartCm * 10 + 50 * i;
            r.time = 90000 + i;
            r.gr_data = 140.0;
            r.temp_data = 18.0;
            records << r;
        }
        QVERIFY(ProbeFileWriter::writeGrd(file("ZK9.grd"), grd, records));
        LYNXheader qsv = ProbeFileWriter::qsvHeader(false, kWidth);
        MiscUtils::setHeaderBeginDepth(&qsv, kGammaStartCm);
        QVERIFY(ProbeFileWriter::writeQsv(file("ZK9-1.qsv"), qsv, {}));

        QCOMPARE(addHoleFilesToProject(m_project, {m_qsi}), 1);
    }

    // The table keeps its layout and its indexes: row k is k mm deep from 0, the rows above 10 m are marked as
    // not logged and keep the first values, as stored before.
    void storedSamples()
    {
        PlainSql sql(m_project);
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_ZK9_grdata").toInt(), 21951);
        for (int k : {0, 5000, 9999, 10000, 15000, 21950}) {
            const QList<QVariantList> rows =
                sql.rows("SELECT depth, time, gr_data FROM table_ZK9_grdata WHERE data_idx = ?", {k});
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.at(0).at(0).toDouble(), k / 1000.0);
            QCOMPARE(rows.at(0).at(1).toLongLong() == GrDataInfo::kNotLoggedTime, k < 10000);
            QCOMPARE(rows.at(0).at(2).toDouble(), 140.0);
        }
        QCOMPARE(
            sql.scalar("SELECT count(*) FROM table_ZK9_grdata WHERE time = ?", {GrDataInfo::kNotLoggedTime}).toInt(),
            10000);
    }

    void nothingAboveTheLogIsShownOrHandedOn()
    {
        MainWindow w;
        openSurvey(w);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(MainWindowTestAccess::fileStartDepth(w), 0.0f);

        // The gamma window opens at the top of the log, and the curve panel draws from there.
        const QList<QSharedPointer<GrDataInfo>> window = MainWindowTestAccess::grDataList(w);
        QCOMPARE(window.size(), 2001);
        QCOMPARE(window.first()->depth, 10.0);
        QCOMPARE(window.first()->data_idx, 10000);
        auto *page = w.findChild<ShowGrCurveWidget *>();
        QVERIFY(page);
        auto *panel = page->findChild<GrCurveHelperWidget *>();
        QVERIFY(panel);
        QCOMPARE(panel->startIndex(), 10000);
        // The scroll range is the log's: 11.95 m in 0.05 m steps less one 2 m page.
        auto *bar = page->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar"));
        QVERIFY(bar);
        QCOMPARE(bar->maximum(), 239 - 40);

        // The file tools' gamma text export is handed the samples shown.
        {
            ModalHelper modal;
            modal.expect(QStringLiteral("导出测井数据"), QString(), [](QWidget *dialog) {
                auto *exportButton = dialog->findChild<QPushButton *>(QStringLiteral("btnExport"));
                QVERIFY(exportButton);
                exportButton->click();
                dialog->close();
            });
            QVERIFY(QMetaObject::invokeMethod(&w, "onGrExportToTxt"));
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QFile text(file("ZK9.txt"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QStringList lines = QTextCodec::codecForName("GB18030")->toUnicode(text.readAll()).split("\r\n");
        QVERIFY(lines.size() > 2);
        QCOMPARE(lines.at(1).simplified().section(' ', 0, 0), QStringLiteral("10.00"));

        // Printing, the page images and the Word report get the log from 10 m on, every sample of it.
        MainWindowTestAccess::prepareReportGrData(w);
        WordOperation *report = MainWindowTestAccess::printer(w)->printerPreviewDialog()->printRenderer();
        const QList<QSharedPointer<GrDataInfo>> printed = *report->getGrData();
        QCOMPARE(printed.size(), 11951);
        QCOMPARE(printed.first()->depth, 10.0);
        QCOMPARE(printed.last()->depth, 21.95);
        for (const auto &s : printed)
            QVERIFY2(s->depth >= 10.0 && s->isLogged(), qPrintable(QString::number(s->depth)));
        QVERIFY(w.closeFile(true, true));
    }

    // The preview, the print and the set-up dialog draw the whole log; once they are over the report service
    // holds the window the views show again, not a second copy of the whole log.
    void outputsHandTheLogBack_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("preview") << "actionFilePrintPreview";
        QTest::newRow("print") << "actionFilePrint";
        QTest::newRow("set-up dialog") << "actionFilePrintSetup";
    }

    void outputsHandTheLogBack()
    {
        QFETCH(QString, action);
        MainWindow w;
        openSurvey(w);
        if (QTest::currentTestFailed())
            return;
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        WordOperation *report = MainWindowTestAccess::printer(w)->printerPreviewDialog()->printRenderer();
        const QList<QSharedPointer<GrDataInfo>> window = MainWindowTestAccess::grDataList(w);
        QCOMPARE(window.size(), 2001);
        auto *command = w.findChild<QAction *>(action);
        QVERIFY(command);
        // While the command's window is open the whole log is there; the window is closed at once.
        int whileOpen = -1;
        ModalHelper modal;
        modal.expect(QString(), QString(), [&](QWidget *) { whileOpen = report->getGrData()->size(); });
        command->trigger();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(whileOpen, 11951);
        QCOMPARE(*report->getGrData(), window); // the very samples of the views, no copy
        QVERIFY(w.closeFile(true, true));
    }
};

QTEST_MAIN(TestGammaFirstDepth)
#include "tst_gammafirstdepth.moc"
