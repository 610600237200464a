// Where the trajectory of an opened survey ends, offscreen: at the survey's last row, whether or not its length is a
// whole number of 10 cm stations, and every figure of the hole's end (the final deviation in the status bar, the
// workbook's design hole depth and end deviation, the qsg file's last record and hole depth) is taken there.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "print/exceloperation.h"
#include "trajectory/trackfilewriter.h"
#include "trajectory/trackrecord.h"
#include "support/holefileadding.h"
#include "support/inclinedhole.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"

namespace
{

constexpr int kWidth = 40;
constexpr int kEncoderStep = 20; // 0.5 mm a count: 1 cm a row

QString statusWaveText(MainWindow &w)
{
    QWidget *field = w.findChild<QWidget *>(QStringLiteral("pStatusWaveWidget"));
    if (!field)
        return QString();
    auto *label = qobject_cast<QLabel *>(field);
    if (!label)
        label = field->findChild<QLabel *>();
    return label ? label->text() : QString();
}

} // namespace

class TestTrajectoryEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    // A hole drilled 60 degrees down towards 135 degrees, from the collar, one row a centimetre.
    void endsAtTheLastRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("stations");
        QTest::addColumn<double>("lastButOne"); // m
        QTest::addColumn<double>("last");       // m
        QTest::newRow("5.99 m: 9 cm past a whole station") << 600 << 60 << 5.90 << 5.99;
        QTest::newRow("6.00 m: a whole number of stations") << 601 << 60 << 5.90 << 6.00;
        QTest::newRow("6.01 m: a centimetre past a whole station") << 602 << 61 << 6.00 << 6.01;
    }
    void endsAtTheLastRow()
    {
        QFETCH(int, rows);
        QFETCH(int, stations);
        QFETCH(double, lastButOne);
        QFETCH(double, last);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", dir.filePath("root").toUtf8());
        QDir().mkpath(dir.filePath("root"));
        SystemConfig::init(dir.filePath("root/param_config.xml"));
        const QString project = dir.filePath("project.db");
        const QString qsi = dir.filePath("ZK6.qsi");
        const InclinedHole hole(135.0, 60.0, 91.0);
        LYNXheader header = ProbeFileWriter::qsiHeader(kWidth);
        LYNXheader::setFieldText(header.bore_number, int(sizeof(header.bore_number)), QStringLiteral("ZK6"));
        QVERIFY(ProbeFileWriter::writeQsi(qsi, header, hole.surveyRows(kWidth, rows, kEncoderStep)));
        QCOMPARE(addHoleFilesToProject(project, {qsi}), 1);

        MainWindow w;
        MainWindowTestAccess::setArguments(w, {QStringLiteral("OrbisViewer")});
        w.show();
        QVERIFY(w.openStartupFile(project));
        {
            ModalHelper modal;
            QVERIFY(QMetaObject::invokeMethod(&w, "onSelectedFile", Q_ARG(int, 0)));
            QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        }
        QVERIFY(w.isFileOpened());

        // The stations: every 10 cm, the last at the last row, none doubled.
        const QList<QSharedPointer<TrackPointInfo>> points = MainWindowTestAccess::trackPoints(w);
        QCOMPARE(points.size(), stations);
        QVERIFY2(qAbs(points.at(stations - 2)->fDepth - lastButOne) < 1e-5,
                 qPrintable(QString::number(points.at(stations - 2)->fDepth)));
        QVERIFY2(qAbs(points.last()->fDepth - last) < 1e-5, qPrintable(QString::number(points.last()->fDepth)));
        QCOMPARE(points.last()->fPitch, -60.0f);
        QCOMPARE(points.last()->fAzimuth, 135.0f);

        // The final deviation, against the default design straight down, is the one at the last row.
        const FileHeader *h = MainWindowTestAccess::fileHeader(w);
        const double deviation = hole.deviationFromVertical(last);
        QVERIFY2(qAbs(h->dFinalDeviation - deviation) < 1e-4, qPrintable(QString::number(h->dFinalDeviation, 'f', 6)));
        const QString deviationText = QString::number(deviation, 'f', 2);
        QCOMPARE(statusWaveText(w),
                 QStringLiteral("终孔偏差(米): ") + deviationText + QStringLiteral("（默认设计：竖直向下）"));

        // The trajectory workbook: its design hole depth and end deviation, and its last station row's depth.
        const QString lastText = QString::number(last, 'f', 2);
        const QStringList info = ExcelOperation::trackFileInfoTexts(*h);
        QCOMPARE(info.value(8), lastText);
        QCOMPARE(info.value(17), deviationText);
        QCOMPARE(ExcelOperation::trackFileInfoValues(*h).value(8).toDouble(), lastText.toDouble());
        const QList<QVariant> lastRow = ExcelOperation::trackStationRow(*h, *points.last(), stations);
        QCOMPARE(lastRow.value(10).toDouble(), lastText.toDouble());

        // The qsg file at the stations' spacing lists the stations: its last record is the last row's, written once.
        const QString qsg = dir.filePath("ZK6_trajectory.qsg");
        QCOMPARE(TrackFileWriter::exportTrackFile(qsi, qsg, 10.0), TrackFileWriter::Written);
        QFile file(qsg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.size(), 512 + stations * int(sizeof(TrackRecord)));
        const auto recordCount = [&bytes](int k) {
            return qFromLittleEndian<qint32>(bytes.constData() + 512 + k * int(sizeof(TrackRecord)));
        };
        QCOMPARE(recordCount(stations - 1), (rows - 1) * kEncoderStep);
        QVERIFY(recordCount(stations - 2) < recordCount(stations - 1));
        TrackFileHeader written;
        std::memcpy(&written, bytes.constData(), sizeof(written));
        QCOMPARE(QString::fromLatin1(written.szHoleDepth), lastText);
    }
};

QTEST_MAIN(TestTrajectoryEnd)
#include "tst_trajectoryend.moc"
