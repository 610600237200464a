// The main window's trajectory operations, offscreen: opening a synthetic file builds the page's series
// and the status text, and the parameter command rebuilds them after applying its edits.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "print/exceloperation.h"
#include "print/printeroperation.h"
#include "trajectory/companionfile.h"
#include "trajectory/trackdesignstore.h"
#include "trajectory/trackfilewriter.h"
#include "support/dialoganswerer.h"
#include "support/companionprogram.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"

// Reaches the trajectory state of the main window.
class TrackCommandsTestAccess
{
public:
    static const QVector<TrackPoint3D> &points(MainWindow &w) { return w.m_measurePoints; }
    static const QVector<double> &depths(MainWindow &w) { return w.m_measureDepths; }
    static const QVector<QVector3D> &angles(MainWindow &w) { return w.m_measureAngles; }
    static const QVector<double> &devLeftRight(MainWindow &w) { return w.m_devLeftRight; }
    static const QVector<int> &segmentStarts(MainWindow &w) { return w.m_segmentStarts; }
    static const QVector<TrackPoint3D> &designEnd(MainWindow &w) { return w.m_designLineEnd; }
    static QList<QSharedPointer<TrackPointInfo>> &stations(MainWindow &w) { return w.m_trackPoints; }
    static void update(MainWindow &w) { w.updateTrackData(true); }
    static void runParameterCommand(MainWindow &w) { w.on_actionTrackInfoSetup_triggered(); }
    static void closeFile(MainWindow &w) { w.closeFile(false, true); }
    // Leaves the file as opening another one does: asking to save unsaved settings first.
    static void leaveFileAsking(MainWindow &w) { w.closeFile(true, false); }
};

namespace
{

constexpr int kWidth = 40;
constexpr int kStartCm = 1000; // 10 m
constexpr int kRows = 300;     // one row a centimetre: stations at 10.1 .. 12.9 m and at the last row, 12.99 m
constexpr int kStations = 30;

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

// Edits cells of the parameter dialog once it is shown, then presses a button; shown (when given) receives
// the row's texts as the dialog showed them.
void answerParameterDialog(const QMap<int, QString> &edits, const QString &button, QStringList *shown = nullptr)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, edits, button, shown]() {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->windowTitle() != QStringLiteral("轨迹参数设置"))
            return;
        timer->stop();
        timer->deleteLater();
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        for (int c = 0; shown && c < table->columnCount(); ++c)
            shown->append(table->item(0, c) ? table->item(0, c)->text() : QString());
        for (auto it = edits.cbegin(); it != edits.cend(); ++it)
            table->item(0, it.key())->setText(it.value());
        ModalHelper::pressButton(dialog, button);
    });
    timer->start(20);
}

} // namespace

class TestTrackCommands : public QObject
{
    Q_OBJECT
private:
    // Opens the project's file as a click on its row does; nothing may ask anything.
    void openFirstFile()
    {
        ModalHelper modal;
        QVERIFY(QMetaObject::invokeMethod(m_window, "onSelectedFile", Q_ARG(int, 0)));
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
    }

    QTemporaryDir *m_dir = nullptr;
    MainWindow *m_window = nullptr;
    QString m_qsi;

private slots:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir->filePath("root").toUtf8());
        QDir().mkpath(m_dir->filePath("root"));
        SystemConfig::init(m_dir->filePath("root/param_config.xml"));
        const QString project = m_dir->filePath("project.db");
        m_qsi = m_dir->filePath("ZK9.qsi");

        // Every row climbs at 60 degrees towards the east: the tail holds -600 (the reader turns the
        // sign) and 270.0, which the reader turns by 180 into 90.
        LYNXheader header = ProbeFileWriter::qsiHeader(kWidth);
        MiscUtils::setHeaderBeginDepth(&header, kStartCm);
        header.bore_diameter = 91;
        LYNXheader::setFieldText(header.bore_number, int(sizeof(header.bore_number)), QStringLiteral("ZK9"));
        QVector<QsiRow> rows;
        for (int n = 0; n < kRows; ++n)
            rows << ProbeFileWriter::row(kWidth, n * 20, -600, 15, 2700);
        QVERIFY(ProbeFileWriter::writeQsi(m_qsi, header, rows));

        QCOMPARE(addHoleFilesToProject(project, {m_qsi}), 1);

        m_window = new MainWindow;
        MainWindowTestAccess::setArguments(*m_window, {QStringLiteral("OrbisViewer")});
        m_window->show();
        QVERIFY(m_window->openStartupFile(project));
        openFirstFile();
        QVERIFY(m_window->isFileOpened());
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    void openBuildsSeries()
    {
        MainWindow &w = *m_window;
        QCOMPARE(TrackCommandsTestAccess::stations(w).size(), kStations);
        const QVector<TrackPoint3D> &points = TrackCommandsTestAccess::points(w);
        QCOMPARE(points.size(), kStations + 1);
        QCOMPARE(TrackCommandsTestAccess::depths(w).size(), kStations + 1);
        QCOMPARE(TrackCommandsTestAccess::segmentStarts(w), QVector<int>{0});
        QCOMPARE(points.first(), TrackPoint3D(0, 0, 0));
        QCOMPARE(TrackCommandsTestAccess::depths(w).first(), 0.0);
        QCOMPARE(TrackCommandsTestAccess::devLeftRight(w).first(), 0.0);
        QCOMPARE(TrackCommandsTestAccess::angles(w).first(), TrackCommandsTestAccess::angles(w).at(1));
        // Read once from the stations: the hole climbs, for the attitudes, the rulers and the project information.
        QCOMPARE(int(MainWindowTestAccess::fileHeader(w)->nRowsDirection), int(HoleDirection::RecordedUp));
        QVERIFY(HoleDirection::of(MainWindowTestAccess::fileHeader(w)).climbs());

        // The last station, at the last row 12.99 m along a straight line climbing at 60 degrees east: east
        // 12.99 cos 60, vertical 12.99 sin 60 upward. Against the default design, straight down: 12.99 cos 60 across
        // and 12.99 (1 + sin 60) along the vertical, final deviation 12.99 * sqrt(0.5^2 + (1 + sin 60)^2).
        const TrackPoint3D last = points.last();
        QVERIFY2(qAbs(last.x - 6.495) < 1e-4, qPrintable(QString::number(last.x, 'f', 6)));
        QVERIFY(qAbs(last.y) < 1e-4);
        QVERIFY(qAbs(last.z - 12.99 * std::sin(M_PI / 3.0)) < 1e-4);
        const double expected = 12.99 * std::sqrt(0.25 + std::pow(1.0 + std::sin(M_PI / 3.0), 2));
        QVERIFY(qAbs(MainWindowTestAccess::fileHeader(w)->dFinalDeviation - expected) < 1e-4);
        // It names the design it is measured from, none having been given.
        QCOMPARE(statusWaveText(w), QStringLiteral("终孔偏差(米): ") + QString::number(expected, 'f', 2) +
                                        QStringLiteral("（默认设计：竖直向下）"));
        QCOMPARE(statusWaveText(w), QStringLiteral("终孔偏差(米): 25.09（默认设计：竖直向下）"));
        // The design line runs down to the end of the survey: start 10 m + 2.99 m of encoder.
        QVERIFY(qAbs(TrackCommandsTestAccess::designEnd(w).first().z + 12.99) < 1e-6);
    }

    // The hole's own design, typed as a driller gives it (60 degrees upward: -60, towards the east): no
    // deviation anywhere, and the status line says so.
    void ownDesignNoDeviation()
    {
        MainWindow &w = *m_window;
        answerParameterDialog({{5, "-60"}, {6, "90"}}, QStringLiteral("确定"));
        TrackCommandsTestAccess::runParameterCommand(w);
        for (const QSharedPointer<TrackPointInfo> &p : TrackCommandsTestAccess::stations(w)) {
            QVERIFY2(p->fDevLeftRight < 1e-3f, qPrintable(QString::number(p->fDevLeftRight)));
            QVERIFY2(p->fDevUpDown < 1e-3f, qPrintable(QString::number(p->fDevUpDown)));
        }
        QCOMPARE(statusWaveText(w), QStringLiteral("终孔偏差(米): 0.00（设计倾斜角-60°，方位角90°）"));
        // Whole in the status bar of a window as wide as a field laptop's screen.
        w.resize(1366, 740);
        auto *field = w.findChild<QWidget *>(QStringLiteral("pStatusWaveWidget"));
        auto *label = field->findChild<QLabel *>();
        QTRY_VERIFY2_WITH_TIMEOUT(
            label->width() >= label->sizeHint().width(),
            qPrintable(QStringLiteral("%1 of %2, window %3, db %4, file %5")
                           .arg(label->width())
                           .arg(label->sizeHint().width())
                           .arg(w.width())
                           .arg(w.findChild<QWidget *>(QStringLiteral("pStatusDbWidget"))->width())
                           .arg(w.findChild<QWidget *>(QStringLiteral("pStatusFileWidget"))->width())),
            30000);
        if (qEnvironmentVariableIsSet("ORBIS_KEEP_PNG"))
            w.statusBar()->grab().save(QString::fromLocal8Bit(qgetenv("ORBIS_KEEP_PNG")));
        QVERIFY(qAbs(TrackCommandsTestAccess::designEnd(w).first().z - 12.99 * std::sin(M_PI / 3.0)) < 1e-6);
    }

    // Accepting the dialog without an edit still rebuilds: the collar offset is folded in and moves the
    // series; the angles stay as they are.
    void acceptedDialogRebuilds()
    {
        MainWindow &w = *m_window;
        MainWindowTestAccess::fileHeader(w)->dCollarEastOffset = 1000.0;
        const QVector3D angles = TrackCommandsTestAccess::angles(w).at(5);
        answerParameterDialog({}, QStringLiteral("确定"));
        TrackCommandsTestAccess::runParameterCommand(w);
        QCOMPARE(MainWindowTestAccess::fileHeader(w)->trackHeader.dCollarEast, 1000.0);
        QCOMPARE(MainWindowTestAccess::fileHeader(w)->dCollarEastOffset, 0.0);
        QCOMPARE(TrackCommandsTestAccess::points(w).first(), TrackPoint3D(1000, 0, 0));
        QVERIFY(qAbs(TrackCommandsTestAccess::points(w).last().x - 1006.495) < 1e-4);
        QCOMPARE(TrackCommandsTestAccess::angles(w).at(5), angles);
    }

    void cancelledDialogChangesNothing()
    {
        MainWindow &w = *m_window;
        answerParameterDialog({{5, "45"}}, QStringLiteral("取消"));
        TrackCommandsTestAccess::runParameterCommand(w);
        QCOMPARE(MainWindowTestAccess::fileHeader(w)->trackHeader.dDesignInclination, 90.0);
    }

    // Edits of the declination and the amendments reach the stations' angles, and add up over runs.
    void angleEditsApplied()
    {
        MainWindow &w = *m_window;
        const float pitch = TrackCommandsTestAccess::stations(w).first()->fPitch;
        const float azimuth = TrackCommandsTestAccess::stations(w).first()->fAzimuth;
        QCOMPARE(pitch, 60.0f);
        QCOMPARE(azimuth, 90.0f);
        answerParameterDialog({{16, "4"}, {17, "2.5"}, {18, "-65"}}, QStringLiteral("确定"));
        TrackCommandsTestAccess::runParameterCommand(w);
        QCOMPARE(TrackCommandsTestAccess::stations(w).first()->fAzimuth, 96.5f);
        QCOMPARE(TrackCommandsTestAccess::stations(w).first()->fPitch, 355.0f); // -5 wrapped once
        QCOMPARE(TrackCommandsTestAccess::angles(w).at(1), QVector3D(355.0f, 1.5f, 96.5f));
        // A second run that only moves the heading amendment back.
        answerParameterDialog({{17, "0"}}, QStringLiteral("确定"));
        TrackCommandsTestAccess::runParameterCommand(w);
        QCOMPARE(TrackCommandsTestAccess::stations(w).first()->fAzimuth, 94.0f);
        QCOMPARE(TrackCommandsTestAccess::stations(w).first()->fPitch, 355.0f);
    }

    // Survey coordinates reach the series unrounded: stations 10 cm apart along the hole stay 5 cm apart
    // eastward under an eight-digit easting, and the last, 9 cm on at the last row, 4.5 cm.
    void surveyCoordinatesUnrounded()
    {
        MainWindow &w = *m_window;
        answerParameterDialog({{9, "38512345.67"}, {10, "4312345.89"}}, QStringLiteral("确定"));
        TrackCommandsTestAccess::runParameterCommand(w);
        const QVector<TrackPoint3D> &points = TrackCommandsTestAccess::points(w);
        QCOMPARE(points.first().x, 38512345.67);
        for (int i = 2; i < points.size(); ++i) {
            const double step = points[i].x - points[i - 1].x;
            const double expected = i + 1 < points.size() ? 0.05 : 0.045;
            QVERIFY2(qAbs(step - expected) < 1e-5, qPrintable(QString::number(step, 'f', 6)));
        }
    }

    // The design entered for the file and what its header knows reach the dialog, the workbook's
    // file-information row and the qsg header, and the design is there again when the file is opened anew.
    // The hole's depth in all three is its last station's depth, at its last row (12.99 m for a survey logged from
    // 10 m), not the 2.99 m logged, whatever spacing the qsg records take.
    void designAndFileFieldsReachEveryExport()
    {
        MainWindow &w = *m_window;
        FileHeader *h = MainWindowTestAccess::fileHeader(w);
        const QString lastStation = QStringLiteral("12.99");
        QCOMPARE(QString::number(double(TrackCommandsTestAccess::stations(w).last()->fDepth), 'f', 2), lastStation);
        QStringList shown;
        answerParameterDialog({{5, "60"}, {6, "45"}}, QStringLiteral("确定"), &shown);
        TrackCommandsTestAccess::runParameterCommand(w);
        QCOMPARE(shown.value(0), QStringLiteral("ZK9.qsi"));
        QCOMPARE(shown.value(2), QStringLiteral("ZK9"));
        QCOMPARE(shown.value(7), lastStation);
        QCOMPARE(shown.value(8), QStringLiteral("91"));
        QCOMPARE(shown.value(15), QStringLiteral("10.00"));
        QCOMPARE(h->trackHeader.dDesignInclination, 60.0);
        QCOMPARE(h->trackHeader.dDesignAzimuth, 45.0);

        // The workbook's row 7.
        const QStringList row = ExcelOperation::trackFileInfoTexts(*h);
        QCOMPARE(row.value(2), QStringLiteral("ZK9"));
        QCOMPARE(row.value(6), QStringLiteral("60.00"));
        QCOMPARE(row.value(7), QStringLiteral("45.00"));
        QCOMPARE(row.value(8), lastStation);
        QCOMPARE(row.value(9), QStringLiteral("91"));
        QCOMPARE(row.value(16), QStringLiteral("10.00"));
        // ... saved under a name that says what it holds.
        QCOMPARE(PrinterOperation::xlsxFileName(QStringLiteral("D:/a/ZK9.xls")), QStringLiteral("D:/a/ZK9.xlsx"));
        QCOMPARE(PrinterOperation::xlsxFileName(QStringLiteral("D:/a/ZK9.XLSX")), QStringLiteral("D:/a/ZK9.XLSX"));
        QCOMPARE(PrinterOperation::xlsxFileName(QStringLiteral("D:/a/ZK9")), QStringLiteral("D:/a/ZK9.xlsx"));

        // The qsg header, with records 10 cm and 50 cm apart.
        for (double spacing : {10.0, 50.0}) {
            const QString qsg = m_dir->filePath("ZK9_trajectory.qsg");
            QCOMPARE(TrackFileWriter::exportTrackFile(m_qsi, qsg, spacing), TrackFileWriter::Written);
            QFile file(qsg);
            QVERIFY(file.open(QIODevice::ReadOnly));
            TrackFileHeader written;
            QCOMPARE(file.read(reinterpret_cast<char *>(&written), sizeof(written)), qint64(sizeof(written)));
            QCOMPARE(written.dDesignInclination, 60.0);
            QCOMPARE(written.dDesignAzimuth, 45.0);
            QCOMPARE(QString::fromLatin1(written.szHoleNo), QStringLiteral("ZK9"));
            QCOMPARE(QString::fromLatin1(written.szDiameter), QStringLiteral("91"));
            QCOMPARE(QString::fromLatin1(written.szStartDepth), QStringLiteral("10.00"));
            QCOMPARE(QString::fromLatin1(written.szHoleDepth), lastStation);
        }

        // Closed and opened again: the design is the one entered, the file's fields are filled again.
        TrackCommandsTestAccess::closeFile(w);
        QCOMPARE(h->trackHeader.dDesignInclination, 0.0);
        openFirstFile();
        QVERIFY(w.isFileOpened());
        QCOMPARE(h->trackHeader.dDesignInclination, 60.0);
        QCOMPARE(h->trackHeader.dDesignAzimuth, 45.0);
        QCOMPARE(QString::fromLatin1(h->trackHeader.szDiameter), QStringLiteral("91"));
        QCOMPARE(ExcelOperation::trackFileInfoTexts(*h).value(2), QStringLiteral("ZK9"));
    }

    // Every parameter typed for the hole is kept with it, as the design is: opened again (after another file),
    // the dialog, the stations, the station table, the workbook and the qsg header show what was typed, and the
    // stations are turned by the kept declination and amendments as they were before.
    void parametersKeptWithTheHole()
    {
        MainWindow &w = *m_window;
        FileHeader *h = MainWindowTestAccess::fileHeader(w);
        const QMap<int, QString> typed{{5, "0"},     {6, "60"},   {9, "38512345.67"}, {10, "4312345.89"},
                                       {11, "1250"}, {12, "0.5"}, {13, "0.75"},       {14, "2.5"},
                                       {16, "4"},    {17, "2.5"}, {18, "-3"}};
        answerParameterDialog(typed, QStringLiteral("确定"));
        TrackCommandsTestAccess::runParameterCommand(w);
        QCOMPARE(TrackCommandsTestAccess::stations(w).first()->fAzimuth, 96.5f);
        QCOMPARE(TrackCommandsTestAccess::stations(w).first()->fPitch, 57.0f);
        const QVector<TrackPoint3D> points = TrackCommandsTestAccess::points(w);
        const double deviation = h->dFinalDeviation;
        const QStringList workbookRow = ExcelOperation::trackFileInfoTexts(*h);
        QCOMPARE(workbookRow.value(12), QStringLiteral("1250.00"));
        QVector<double> verticals;
        for (const QSharedPointer<TrackPointInfo> &p : TrackCommandsTestAccess::stations(w))
            verticals << p->fVertical;
        QVERIFY(verticals.first() > 1250.0);

        // Another file is opened: the record is emptied.
        TrackCommandsTestAccess::closeFile(w);
        QCOMPARE(h->trackHeader.dCollarElevation, 0.0);
        openFirstFile();
        QVERIFY(w.isFileOpened());

        QStringList shown;
        answerParameterDialog({}, QStringLiteral("取消"), &shown);
        TrackCommandsTestAccess::runParameterCommand(w);
        const QStringList expected{"0.00", "60.00", "38512345.67", "4312345.89", "1250.00", "0.50",
                                   "0.75", "2.50",  "4.0",         "2.5",        "-3.0"};
        const QList<int> columns{5, 6, 9, 10, 11, 12, 13, 14, 16, 17, 18};
        for (int i = 0; i < columns.size(); ++i)
            QCOMPARE(shown.value(columns.at(i)), expected.at(i));
        QCOMPARE(TrackCommandsTestAccess::stations(w).first()->fAzimuth, 96.5f);
        QCOMPARE(TrackCommandsTestAccess::stations(w).first()->fPitch, 57.0f);
        QCOMPARE(TrackCommandsTestAccess::points(w), points);
        QCOMPARE(h->dFinalDeviation, deviation);
        for (int i = 0; i < verticals.size(); ++i)
            QCOMPARE(TrackCommandsTestAccess::stations(w).at(i)->fVertical, verticals.at(i));
        QCOMPARE(ExcelOperation::trackFileInfoTexts(*h), workbookRow);

        const QString qsg = m_dir->filePath("ZK9_kept.qsg");
        QCOMPARE(TrackFileWriter::exportTrackFile(m_qsi, qsg, 10.0), TrackFileWriter::Written);
        QFile file(qsg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        TrackFileHeader written;
        QCOMPARE(file.read(reinterpret_cast<char *>(&written), sizeof(written)), qint64(sizeof(written)));
        QCOMPARE(written.dDesignInclination, 0.0);
        QCOMPARE(written.dDesignAzimuth, 60.0);
        QCOMPARE(written.dCollarEast, 38512345.67);
        QCOMPARE(written.dCollarNorth, 4312345.89);
        QCOMPARE(written.dCollarElevation, 1250.0);
        QCOMPARE(written.dAllowedUpDown, 0.5);
        QCOMPARE(written.dAllowedLeftRight, 0.75);
        QCOMPARE(written.dAllowedFinal, 2.5);
        QCOMPARE(written.dHeadingAmend, 2.5);
        QCOMPARE(written.dPitchAmend, -3.0);
        QCOMPARE(QString::fromLatin1(written.szDeclination), QStringLiteral("4"));
    }

    // The companion cannot take what was typed: the user is told, and the values hold while the file stays open.
    void parametersNotKeptAreSaid()
    {
        MainWindow &w = *m_window;
        const QString companion = TrackDesignStore::companionPath(m_qsi);
        QFile::remove(companion);
        QVERIFY(QDir().mkpath(companion)); // a folder in its place: nothing can replace it
        ModalHelper modal;
        modal.expect(QString(), QStringLiteral("确定"), [](QWidget *dialog) {
            dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"))->item(0, 11)->setText("1250");
        });
        modal.expect(QStringLiteral("轨迹参数未能保存到伴随文件"), QString());
        TrackCommandsTestAccess::runParameterCommand(w);
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(MainWindowTestAccess::fileHeader(w)->trackHeader.dCollarElevation, 1250.0);
        QDir(companion).removeRecursively();
    }

    // Another program (a second geologist with the same survey open) keeps a collar in the companion after this
    // window opened the file; the design azimuth typed here afterwards is kept beside it: the file holds both, and
    // the window takes the collar into its dialog and its series. A later save question keeps the other's later
    // values too. Answered through the window system, as a user answers.
    void anotherProgramsValuesStay()
    {
        MainWindow &w = *m_window;
        FileHeader *h = MainWindowTestAccess::fileHeader(w);
        QCOMPARE(TrackCommandsTestAccess::points(w).first(), TrackPoint3D(0, 0, 0));

        // The other program reads the companion, then keeps the collar as its trajectory dialog does.
        CompanionProgram other;
        QVERIFY(other.open(m_qsi));
        QVERIFY(other.saveCollar(500.0, 300.0, 100.0));

        QAction *setup = w.findChild<QAction *>(QStringLiteral("actionTrackInfoSetup"));
        QVERIFY(setup);
        {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            modal.expect(QStringLiteral("轨迹参数设置"), QStringLiteral("确定"), [](QWidget *dialog) {
                dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"))->item(0, 6)->setText("45");
            });
            setup->trigger();
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        FileHeaderExt kept = {};
        TrackDesignStore::Parameters params;
        TrackDesignStore::Design design;
        QVERIFY(TrackDesignStore::readFromCompanion(m_qsi, kept));
        QVERIFY(TrackDesignStore::readParameters(kept, params));
        QVERIFY(TrackDesignStore::read(kept, design));
        QCOMPARE(design.azimuth, 45.0);
        QCOMPARE(params.collarEast, 500.0);
        QCOMPARE(params.collarNorth, 300.0);
        QCOMPARE(params.collarElevation, 100.0);
        QCOMPARE(h->trackHeader.dCollarEast, 500.0);
        QCOMPARE(TrackCommandsTestAccess::points(w).first(), TrackPoint3D(500, 300, 100));
        {
            QStringList shown;
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            modal.expect(QStringLiteral("轨迹参数设置"), QStringLiteral("取消"), [&shown](QWidget *dialog) {
                auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
                for (int c = 0; c < table->columnCount(); ++c)
                    shown << (table->item(0, c) ? table->item(0, c)->text() : QString());
            });
            setup->trigger();
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            QCOMPARE(shown.mid(9, 3), (QStringList{"500.00", "300.00", "100.00"}));
            QCOMPARE(shown.value(6), QStringLiteral("45.00"));
        }

        // The other program saves its mouth elevation; this window, with an unsaved hole azimuth, is asked to
        // save as it leaves the file.
        QVERIFY(other.saveMouthElevation(100.0));
        h->headerExt.dHoleAzimuth = 30.0;
        h->blChanged = 1;
        {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            modal.expect(QStringLiteral("保存更改到"), QStringLiteral("是"));
            TrackCommandsTestAccess::leaveFileAsking(w);
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QCOMPARE(h->headerExt.dMouthElevation, 100.0);
        FileHeader file = {};
        QVERIFY(CompanionFile::loadOrCreate(m_qsi, &file).ok);
        QCOMPARE(file.headerExt.dMouthElevation, 100.0);
        QCOMPARE(file.headerExt.dHoleAzimuth, 30.0);
        QCOMPARE(file.headerExt.dTrackCollarEast, 500.0);
        QCOMPARE(file.headerExt.dTrackDesignAzimuth, 45.0);
    }

    // Another program changed the collar and the mouth elevation after this window opened the file: the trajectory
    // dialog and the rock-description set-up open on the values as the file now holds them, the window's series
    // and record follow, and nothing is asked or left unsaved. A later save over the other's values asks nothing.
    void dialogsOpenOnTheFile()
    {
        MainWindow &w = *m_window;
        FileHeader *h = MainWindowTestAccess::fileHeader(w);
        CompanionProgram other;
        QVERIFY(other.open(m_qsi));
        QVERIFY(other.saveCollar(500.0, 300.0, 100.0));
        QVERIFY(other.saveMouthElevation(321.5));

        QStringList shown;
        {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            modal.expect(QStringLiteral("轨迹参数设置"), QStringLiteral("取消"), [&shown](QWidget *dialog) {
                auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
                for (int c = 0; c < table->columnCount(); ++c)
                    shown << (table->item(0, c) ? table->item(0, c)->text() : QString());
            });
            w.findChild<QAction *>(QStringLiteral("actionTrackInfoSetup"))->trigger();
            QVERIFY2(modal.isDone() && modal.seen().size() == 1, qPrintable(modal.report()));
        }
        QCOMPARE(shown.mid(9, 3), (QStringList{"500.00", "300.00", "100.00"}));
        QCOMPARE(h->trackHeader.dCollarElevation, 100.0);
        QCOMPARE(TrackCommandsTestAccess::points(w).first(), TrackPoint3D(500, 300, 100));

        QString elevation;
        {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            modal.expect(QStringLiteral("岩性描述设置"), QStringLiteral("取消"), [&elevation](QWidget *dialog) {
                elevation = dialog->findChild<QLineEdit *>(QStringLiteral("lEditAbsHigh"))->text();
            });
            w.findChild<QAction *>(QStringLiteral("actionInfoRockDesc"))->trigger();
            QVERIFY2(modal.isDone() && modal.seen().size() == 1, qPrintable(modal.report()));
        }
        QCOMPARE(elevation, QStringLiteral("321.500"));
        QCOMPARE(h->headerExt.dMouthElevation, 321.5);
        QCOMPARE(int(h->blChanged), 0);

        // This window's own edit saved over the file as it stands: no clash, no question.
        h->headerExt.dHoleAzimuth = 30.0;
        h->blChanged = 1;
        w.setSaveEnabled(true);
        {
            ModalHelper modal;
            w.findChild<QAction *>(QStringLiteral("actionFileSave"))->trigger();
            QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        }
        FileHeader file = {};
        QVERIFY(CompanionFile::loadOrCreate(m_qsi, &file).ok);
        QCOMPARE(file.headerExt.dMouthElevation, 321.5);
        QCOMPARE(file.headerExt.dHoleAzimuth, 30.0);
        QCOMPARE(file.headerExt.dTrackCollarElevation, 100.0);
    }

    // Both programs typed a mouth elevation in the rock-description set-up; this one saves second. The save asks
    // first, naming the value, the other's and its own, and keeps what the user answers (through the window
    // system); the window shows the value kept.
    void bothChangedTheElevationIsAsked_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<double>("kept");
        QTest::newRow("keep mine") << QStringLiteral("保存我的值") << 200.0;
        QTest::newRow("take theirs") << QStringLiteral("采用对方的值") << 100.0;
    }
    void bothChangedTheElevationIsAsked()
    {
        QFETCH(QString, answer);
        QFETCH(double, kept);
        MainWindow &w = *m_window;
        FileHeader *h = MainWindowTestAccess::fileHeader(w);
        CompanionProgram other;
        QVERIFY(other.open(m_qsi));
        {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            modal.expect(QStringLiteral("岩性描述设置"), QStringLiteral("确定"), [](QWidget *dialog) {
                dialog->findChild<QRadioButton *>(QStringLiteral("radioBtnHigh"))->setChecked(true);
                dialog->findChild<QLineEdit *>(QStringLiteral("lEditAbsHigh"))->setText(QStringLiteral("200"));
            });
            w.findChild<QAction *>(QStringLiteral("actionInfoRockDesc"))->trigger();
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QCOMPARE(h->headerExt.dMouthElevation, 200.0);
        QVERIFY(other.saveMouthElevation(100.0));

        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("孔口绝对高程"), answer);
        w.findChild<QAction *>(QStringLiteral("actionFileSave"))->trigger();
        QVERIFY2(modal.isDone() && modal.seen().size() == 1, qPrintable(modal.report()));
        QCOMPARE(modal.seen().first().text, QStringLiteral("同时打开此钻孔的另一程序在您读取之后也修改了以下参数：\n"
                                                           "孔口绝对高程：对方的值 100.000，您的值 200.000\n\n"
                                                           "保存您的值，还是采用对方的值？"));
        FileHeader file = {};
        QVERIFY(CompanionFile::loadOrCreate(m_qsi, &file).ok);
        QCOMPARE(file.headerExt.dMouthElevation, kept);
        QCOMPARE(file.headerExt.blElevationAxis, quint8(1));
        QCOMPARE(h->headerExt.dMouthElevation, kept);
        QCOMPARE(int(h->blChanged), 0);
    }

    // The other program keeps a collar elevation while this window's trajectory dialog is open, and the user types
    // another: 确定 asks before the parameters are kept, naming the value as the dialog's column does.
    void bothChangedTheCollarIsAsked_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<double>("kept");
        QTest::newRow("keep mine") << QStringLiteral("保存我的值") << 1250.0;
        QTest::newRow("take theirs") << QStringLiteral("采用对方的值") << 100.0;
    }
    void bothChangedTheCollarIsAsked()
    {
        QFETCH(QString, answer);
        QFETCH(double, kept);
        MainWindow &w = *m_window;
        CompanionProgram other;
        QVERIFY(other.open(m_qsi));
        bool otherSaved = false;
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("轨迹参数设置"), QStringLiteral("确定"), [&](QWidget *dialog) {
            otherSaved = other.saveCollar(0.0, 0.0, 100.0);
            dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"))->item(0, 11)->setText("1250");
        });
        modal.expect(QStringLiteral("孔口高层坐标(m)：对方的值 100.00，您的值 1250.00"), answer);
        w.findChild<QAction *>(QStringLiteral("actionTrackInfoSetup"))->trigger();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(otherSaved);
        FileHeaderExt stored = {};
        TrackDesignStore::Parameters params;
        QVERIFY(TrackDesignStore::readFromCompanion(m_qsi, stored));
        QVERIFY(TrackDesignStore::readParameters(stored, params));
        QCOMPARE(params.collarElevation, kept);
        QCOMPARE(MainWindowTestAccess::fileHeader(w)->trackHeader.dCollarElevation, kept);
        QCOMPARE(TrackCommandsTestAccess::points(w).first(), TrackPoint3D(0, 0, float(kept)));
    }

    // A window alone on its file is asked nothing: a mouth elevation typed and saved, a collar typed and kept.
    void aloneIsAskedNothing()
    {
        MainWindow &w = *m_window;
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("岩性描述设置"), QStringLiteral("确定"), [](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("lEditAbsHigh"))->setText(QStringLiteral("200"));
        });
        w.findChild<QAction *>(QStringLiteral("actionInfoRockDesc"))->trigger();
        w.findChild<QAction *>(QStringLiteral("actionFileSave"))->trigger();
        modal.expect(QStringLiteral("轨迹参数设置"), QStringLiteral("确定"), [](QWidget *dialog) {
            dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"))->item(0, 11)->setText("1250");
        });
        w.findChild<QAction *>(QStringLiteral("actionTrackInfoSetup"))->trigger();
        QVERIFY2(modal.isDone() && modal.seen().size() == 2, qPrintable(modal.report()));
        FileHeader file = {};
        QVERIFY(CompanionFile::loadOrCreate(m_qsi, &file).ok);
        QCOMPARE(file.headerExt.dMouthElevation, 200.0);
        QCOMPARE(file.headerExt.dTrackCollarElevation, 1250.0);
    }

    // A new project closes the file, and the final deviation of its hole leaves the status bar with it.
    void newProjectClearsTheFinalDeviation()
    {
        MainWindow &w = *m_window;
        QVERIFY(statusWaveText(w).startsWith(QStringLiteral("终孔偏差(米): ")));
        DialogAnswerer answerer({m_dir->filePath("new.db"), QStringLiteral("否")});
        QAction *actionNew = w.findChild<QAction *>(QStringLiteral("actionFileNew"));
        QVERIFY(actionNew);
        actionNew->trigger();
        QCOMPARE(answerer.texts.value(1), QStringLiteral("数据库新建成功，\n是否现在开始添加钻孔数据？"));
        QVERIFY(!w.isFileOpened());
        QVERIFY2(!statusWaveText(w).contains(QStringLiteral("终孔偏差")), qPrintable(statusWaveText(w)));
    }

    // Without stations the page is cleared, no series is sent and the status text stays.
    void emptyStationList()
    {
        MainWindow &w = *m_window;
        const QString before = statusWaveText(w);
        TrackCommandsTestAccess::stations(w).clear();
        TrackCommandsTestAccess::update(w);
        QVERIFY(TrackCommandsTestAccess::points(w).isEmpty());
        QVERIFY(TrackCommandsTestAccess::depths(w).isEmpty());
        QCOMPARE(statusWaveText(w), before);
    }
};

QTEST_MAIN(TestTrackCommands)
#include "tst_trackcommands.moc"
