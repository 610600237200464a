// The main road through the main window, offscreen: a project with two added data files (one with
// its gamma, depth and video side files), opening, saving, closing and removing them, and the
// closed state every failed open ends in.
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <cstring>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "database/showdatabasewidget.h"
#include "datafiles/miscutils.h"
#include "mainwindow/dbinfoeditdlg.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/projectfilecommands.h"
#include "support/datafilefixture.h"
#include "support/holefileadding.h"
#include "support/livestitchrun.h"
#include "support/mainwindowtestaccess.h"
#include "support/markcommandstestaccess.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"
#include "support/windowsystemclose.h"
#include "support/windowsysteminput.h"
#include "imageview/showimageplanarwidget.h"
#include "rockdesc/rockczinfowidget.h"
#include "video/showvideowidget.h"

namespace
{

constexpr int kWidth = 70;       // 64 pixels
constexpr int kEncoderStep = 20; // 0.5 mm a count: 1 cm a row
constexpr int kStartCm = 1000;   // 10 m
constexpr int kRows = 300;       // 3 m of hole: 30 trajectory stations, one per 10 cm and one at the last row
constexpr int kQsxSize = 10752;
const char *const kOpenFailed = "qsi 数据文件打开失败！";

QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

} // namespace

class TestOpenFile : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;
    MainWindow *m_window = nullptr;
    QString m_folder, m_project, m_zk1, m_zk2;
    QMap<QString, QByteArray> m_digests; // the probe's files, which nothing may change

    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    QAction *action(const char *name) { return qobject_cast<QAction *>(MainWindowTestAccess::object(*m_window, name)); }
    DataBaseOperation *db() { return MainWindowTestAccess::database(*m_window); }

    int rowOf(const QString &path)
    {
        for (int row = 0; !db()->getHoleFilePath(row).isEmpty(); ++row)
            if (db()->getHoleFilePath(row) == path)
                return row;
        return -1;
    }

    // A double-click on the file's row.
    void selectFile(const QString &path)
    {
        const int row = rowOf(path);
        QVERIFY(row >= 0);
        QVERIFY(QMetaObject::invokeMethod(m_window, "onSelectedFile", Q_ARG(int, row)));
    }

    void openWithoutQuestions(const QString &path)
    {
        ModalHelper modal;
        selectFile(path);
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QVERIFY(m_window->isFileOpened());
    }

    // ZK1 open with an attitude pick at 10.2 ~ 10.3 m confirmed in 岩性描述预编辑 (Return), not yet stored.
    void confirmPickOnZk1(RockCZInfoWidget **panel)
    {
        openWithoutQuestions(m_zk1);
        *panel = m_window->findChild<RockCZInfoWidget *>();
        QVERIFY(*panel);
        ModalHelper modal;
        modal.expectKey("岩性描述预编辑", Qt::Key_Return);
        auto *stack = m_window->findChild<ShowDataManageWidget *>();
        QVERIFY(stack);
        emit stack->mapPolygonFinished("(10.200m, 10°); (10.300m, 190°); ",
                                       MarkCommandsTestAccess::makeMark(2, QString::fromUtf8("NE135°∠3°"), 10.2, 10.3));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    }

    // Whatever came before, the window shows no file: document empty, no current file in the project
    // database, no view, and only the project's actions usable.
    void verifyClosedState()
    {
        QVERIFY(!m_window->isFileOpened());
        QVERIFY(MainWindowTestAccess::dataFilePath(*m_window).isEmpty());
        QCOMPARE(MainWindowTestAccess::imageRowCount(*m_window), 0);
        QCOMPARE(MainWindowTestAccess::trackPointCount(*m_window), 0);
        QCOMPARE(MainWindowTestAccess::grDataCount(*m_window), 0);
        QCOMPARE(MainWindowTestAccess::fileHeader(*m_window)->nFileType, 0);
        QVERIFY(db()->getCurrentHoleFile().isEmpty());
        QCOMPARE(int(m_window->getDataFaceType()), 0);
        for (const char *name : {"activeToolGap", "activeToolRockCZ", "activeToolPolygon", "activeViewImage",
                                 "actionFileSave", "actionInfoProject"})
            QVERIFY2(!action(name)->isEnabled(), name);
        for (const char *name : {"actionFileAdd", "actionFileSub"})
            QVERIFY2(action(name)->isEnabled(), name);
        // Nothing can be stored in another file's tables.
        QCOMPARE(m_window->systemShutdown(), true);
    }

    // The four gamma actions: "hidden" (menus and tool bar), "shown" (unusable), "shown, curve enabled", or what
    // disagrees among them.
    QString gammaActions()
    {
        QStringList visible;
        for (const char *name : {"activeViewGrCurve", "activeToolGrMark"})
            visible << QString::number(action(name)->isVisible());
        const QList<QAction *> entries = toolBar()->actions();
        for (const char *name : {"toolButton_activeViewGrCurve", "toolButton_activeToolGrMark"}) {
            auto *button = m_window->findChild<QToolButton *>(QLatin1String(name));
            QAction *entry = nullptr;
            for (QAction *e : entries)
                if (toolBar()->widgetForAction(e) == button)
                    entry = e;
            if (!entry)
                return QStringLiteral("no tool-bar entry for %1").arg(QLatin1String(name));
            visible << QString::number(entry->isVisible());
        }
        if (visible.join(QString()) == QLatin1String("0000"))
            return QStringLiteral("hidden");
        if (visible.join(QString()) != QLatin1String("1111"))
            return QStringLiteral("menus, entries shown: ") + visible.join(' ');
        return action("activeViewGrCurve")->isEnabled() ? QStringLiteral("shown, curve enabled")
                                                        : QStringLiteral("shown");
    }

    QToolBar *toolBar() { return m_window->findChild<QToolBar *>(QStringLiteral("pToolBar")); }

    // The tool bar's visible entries from left to right, laid out: the names of the buttons' actions, "|" for a
    // separator, and "gap" where two neighbours stand further apart than the bar's spacing.
    QStringList toolBarLayout()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QToolBar *bar = toolBar();
        QMap<int, QString> byX;
        QMap<int, int> rightEdge;
        for (QAction *entry : bar->actions()) {
            QWidget *widget = bar->widgetForAction(entry);
            if (!widget || !widget->isVisible())
                continue;
            auto *button = qobject_cast<QToolButton *>(widget);
            byX.insert(widget->x(), button ? button->defaultAction()->objectName() : QStringLiteral("|"));
            rightEdge.insert(widget->x(), widget->geometry().right());
        }
        const int spacing = bar->layout()->spacing();
        QStringList out;
        int previousRight = -1;
        for (auto it = byX.cbegin(); it != byX.cend(); ++it) {
            if (previousRight >= 0 && it.key() - previousRight - 1 > spacing)
                out << QStringLiteral("gap");
            out << it.value();
            previousRight = rightEdge.value(it.key());
        }
        return out;
    }

    QMap<QString, QRect> buttonPlaces()
    {
        QMap<QString, QRect> placed;
        for (QToolButton *button : toolBar()->findChildren<QToolButton *>())
            if (button->objectName().startsWith(QLatin1String("toolButton_")) && button->isVisible())
                placed.insert(button->objectName(), button->geometry());
        return placed;
    }

    // For a look at it: ORBIS_SAVE_FRAMES names a folder.
    void saveToolBar(const QString &name)
    {
        if (qEnvironmentVariableIsSet("ORBIS_SAVE_FRAMES"))
            toolBar()->grab().save(QStringLiteral("%1/toolbar_%2_%3.png")
                                       .arg(qEnvironmentVariable("ORBIS_SAVE_FRAMES"), QTest::currentDataTag(), name));
    }

private slots:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir->filePath("root").toUtf8());
        QDir().mkpath(m_dir->filePath("root"));
        SystemConfig::init(m_dir->filePath("root/param_config.xml"));
        m_folder = m_dir->filePath("survey");
        QDir().mkpath(m_folder);
        m_project = file("project.db");
        m_zk1 = file("ZK1.qsi");
        m_zk2 = file("ZK2.qsi");

        // ZK1 with its gamma log (10.0 .. 12.0 m), its depth file and its recording; ZK2 alone.
        const LYNXheader header = DataFileFixture::header(kWidth, kStartCm);
        QVERIFY(DataFileFixture::writeQsi(m_zk1, header, kRows, kEncoderStep));
        QVERIFY(DataFileFixture::writeQsi(m_zk2, header, 50, kEncoderStep));
        QVERIFY(DataFileFixture::writeSideFiles(m_zk1, kWidth, kStartCm, kEncoderStep, 21, 100));

        // The main road makes its project through the window itself.
        const bool mainRoad = QByteArray(QTest::currentTestFunction()) == "mainRoad";
        // The project, with both files added as the add command stores them.
        if (!mainRoad)
            QCOMPARE(addHoleFilesToProject(m_project, {m_zk1, m_zk2}), 2);
        m_digests.clear();
        for (const QString &name : QDir(m_folder).entryList(QDir::Files))
            if (!name.endsWith(".db"))
                m_digests.insert(name, digest(file(name)));

        m_window = new MainWindow;
        MainWindowTestAccess::setArguments(*m_window, {QStringLiteral("OrbisViewer")});
        m_window->show();
        if (!mainRoad)
            QVERIFY(m_window->openStartupFile(m_project));
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    void mainRoad()
    {
        // A new project: an empty file opened as the project database is created as one.
        QVERIFY(ProbeFileWriter::writeBytes(m_project, QByteArray()));
        {
            ModalHelper modal;
            modal.expect("数据库新建成功", "否");
            QVERIFY(m_window->openStartupFile(m_project));
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        // Both files added by the add command's steps after its file dialog; their encoders start at
        // 0, so there is nothing to rebase and no question.
        {
            ModalHelper modal;
            QCOMPARE(ProjectFileCommands::addDataFiles(m_window, db(), {m_zk1, m_zk2}), 2);
            QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
            MainWindowTestAccess::updateFileTable(*m_window);
        }
        openWithoutQuestions(m_zk1);
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk1);
        QCOMPARE(db()->getCurrentHoleFile(), m_zk1);
        // The first display window, 10.00 .. 11.00 m, and nothing more of the file.
        QCOMPARE(MainWindowTestAccess::imageRowCount(*m_window), 101);
        QCOMPARE(MainWindowTestAccess::backupRowCount(*m_window), 101);
        QCOMPARE(MainWindowTestAccess::trackPointCount(*m_window), 30);
        QVERIFY(MainWindowTestAccess::grDataExist(*m_window));
        // The gamma window (10 .. 12 m) holds every stored sample: the add command spreads them 1 mm apart.
        const int samples = PlainSql(m_project)
                                .scalar("SELECT count(*) FROM table_ZK1_grdata WHERE depth >= 10 AND depth <= 12")
                                .toInt();
        QCOMPARE(samples, 2001);
        QCOMPARE(MainWindowTestAccess::grDataCount(*m_window), samples);
        QCOMPARE(MainWindowTestAccess::fileStartDepth(*m_window), 10.0f);
        const FileHeader *record = MainWindowTestAccess::fileHeader(*m_window);
        QCOMPARE(record->nFileType, 5);
        QCOMPARE(int(record->blChanged), 0);
        QCOMPARE(record->lynxHeader.section_length, 1.0f);
        QCOMPARE(int(m_window->getDataFaceType()), 1);
        QCOMPARE(MainWindowTestAccess::stack(*m_window)->currentIndex(), 1);
        QVERIFY(action("activeToolGap")->isEnabled());
        QVERIFY(!action("actionFileSave")->isEnabled());
        QVERIFY(action("activeViewGrCurve")->isVisible());
        QCOMPARE(QFileInfo(file("ZK1.qsx")).size(), qint64(kQsxSize));

        // Store nothing, close, exit.
        {
            ModalHelper modal;
            QVERIFY(m_window->closeFile(true, true));
            QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.report()));
        }
        QVERIFY(!m_window->isFileOpened());
        QCOMPARE(int(m_window->getDataFaceType()), 0);
        QVERIFY(closeFromWindowSystem(m_window));
        delete m_window;
        m_window = nullptr;

        // The probe's files are untouched; only the companion file was added.
        QStringList expected = m_digests.keys();
        expected << "ZK1.qsx"
                 << "project.db";
        expected.sort();
        QCOMPARE(QDir(m_folder).entryList(QDir::Files, QDir::Name), expected);
        for (auto it = m_digests.cbegin(); it != m_digests.cend(); ++it)
            QVERIFY2(digest(file(it.key())) == it.value(), qPrintable(it.key()));
        PlainSql sql(m_project);
        QStringList tables = sql.tableNames();
        tables.removeAll("sqlite_sequence");
        tables.sort();
        QCOMPARE(tables, QStringList({"table_ZK1_grdata", "table_ZK1_grrock", "table_ZK1_pixel", "table_ZK1_rock",
                                      "table_ZK1_videoh", "table_ZK2_pixel", "table_ZK2_rock", "table_primary_info",
                                      "table_primary_rock_desc_temp"}));
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_primary_info").toInt(), 2);
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_ZK1_pixel").toInt(), kRows);
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_ZK1_rock").toInt(), 0);
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_ZK1_grdata").toInt(), 12001);
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_ZK1_grrock").toInt(), 0);
    }

    void switchingFiles()
    {
        openWithoutQuestions(m_zk1);
        openWithoutQuestions(m_zk2);
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk2);
        QCOMPARE(MainWindowTestAccess::imageRowCount(*m_window), 50);
        // ZK2 has no gamma table: the gamma actions are hidden, and nothing is left of ZK1's gamma.
        QVERIFY(!MainWindowTestAccess::grDataExist(*m_window));
        QCOMPARE(MainWindowTestAccess::grDataCount(*m_window), 0);
        QCOMPARE(gammaActions(), QStringLiteral("hidden"));
    }

    // The gamma curve and gamma mark commands are there, in the menus and on the tool bar, exactly when the file
    // opened last has gamma data; closing the file leaves them as its open set them. Steps: a file opened or
    // "close", each with the state of the four gamma actions after it.
    void gammaActionsFollowTheOpenFile_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("a file without gamma first") << QStringList{"ZK2"} << QStringList{"hidden"};
        QTest::newRow("with gamma, then without, then with again")
            << QStringList{"ZK1", "ZK2", "ZK1"}
            << QStringList{"shown, curve enabled", "hidden", "shown, curve enabled"};
        QTest::newRow("closed after a file without gamma")
            << QStringList{"ZK2", "close", "ZK1"} << QStringList{"hidden", "hidden", "shown, curve enabled"};
        QTest::newRow("closed after a file with gamma")
            << QStringList{"ZK1", "close", "ZK2"} << QStringList{"shown, curve enabled", "shown", "hidden"};
    }

    void gammaActionsFollowTheOpenFile()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, states);
        // Before any file: on the tool bar and in the menus, unusable like every document action.
        QCOMPARE(gammaActions(), QStringLiteral("shown"));
        QMap<QString, QRect> firstPlaces;
        for (int i = 0; i < steps.size(); ++i) {
            if (steps.at(i) == "close")
                QVERIFY(m_window->closeFile(false, true));
            else
                openWithoutQuestions(steps.at(i) == "ZK1" ? m_zk1 : m_zk2);
            QCOMPARE(gammaActions(), states.at(i));
            // Whatever is shown, the tool bar holds no gap and no stray separator.
            const QStringList bar = toolBarLayout();
            QVERIFY2(!bar.isEmpty(), "tool bar not laid out");
            QVERIFY2(!bar.first().startsWith('|') && !bar.last().startsWith('|'), qPrintable(bar.join(' ')));
            for (int k = 1; k < bar.size(); ++k)
                QVERIFY2(!(bar.at(k - 1).startsWith('|') && bar.at(k).startsWith('|')), qPrintable(bar.join(' ')));
            QVERIFY2(bar.filter(QStringLiteral("gap")).isEmpty(), qPrintable(bar.join(' ')));
            const bool shown = states.at(i).startsWith("shown");
            QCOMPARE(bar.contains(QStringLiteral("activeViewGrCurve")), shown);
            QCOMPARE(bar.contains(QStringLiteral("activeToolGrMark")), shown);
            saveToolBar(QStringLiteral("%1-%2").arg(i).arg(steps.at(i)));
            // The buttons come back to the places they had.
            const QMap<QString, QRect> places = buttonPlaces();
            if (shown && firstPlaces.isEmpty())
                firstPlaces = places;
            else if (shown)
                QCOMPARE(places, firstPlaces);
        }
    }

    // The survey live stitching writes is added and opened like any other, and so is one stitched before
    // the stitched file carried its own version text (the depth file's "qsv Ver20.06").
    void stitchedSurveyAddsAndOpens()
    {
        const QString stitched = file("ZK05.qsi"), older = file("ZK06.qsi");
        // 620 rows of 0.365 mm, 22.6 cm of hole: two trajectory stations.
        const int rows = 20 + 600;
        {
            QVector<int> offsets;
            for (int o = 12; o <= 600; o += 12)
                offsets << o;
            LiveStitchRun run(stitched, 0);
            QVERIFY(run.stitch(offsets));
        }
        {
            QFile f(stitched);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.read(20), QByteArray("qsi Ver20.06").leftJustified(20, '\0'));
        }
        QVERIFY(QFile::copy(stitched, older));
        {
            QFile f(older);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(0));
            QCOMPARE(f.write(QByteArray("qsv Ver20.06").leftJustified(20, '\0')), qint64(20));
        }
        {
            ModalHelper modal;
            QCOMPARE(ProjectFileCommands::addDataFiles(m_window, db(), {stitched, older}), 2);
            QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
            MainWindowTestAccess::updateFileTable(*m_window);
        }
        PlainSql sql(m_project);
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_ZK05_pixel").toInt(), rows);
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_ZK06_pixel").toInt(), rows);
        for (const QString &path : {stitched, older}) {
            openWithoutQuestions(path);
            QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), path);
            // The whole survey lies within the first display window of 1 m.
            QCOMPARE(MainWindowTestAccess::imageRowCount(*m_window), rows);
        }
    }

    // After a live stitching run on the video page and the survey added to the project, the first press
    // of the image view's command shows the image.
    void imageViewAfterStitchingAndAdding()
    {
        openWithoutQuestions(m_zk1);
        auto *video = m_window->findChild<ShowVideoWidget *>();
        auto *image = m_window->findChild<ShowImagePlanarWidget *>();
        QVERIFY(video && image);
        auto *faces = qobject_cast<QStackedWidget *>(video->parentWidget());
        QVERIFY(faces);
        QCOMPARE(faces->currentWidget(), image);
        action("activeViewVideo")->trigger();
        QCOMPARE(faces->currentWidget(), video);
        QVERIFY(video->isVisible());

        const QString stitched = file("ZK05.qsi");
        {
            QVector<int> offsets;
            for (int o = 12; o <= 240; o += 12)
                offsets << o;
            LiveStitchRun run(stitched, 0);
            QVERIFY(run.stitch(offsets));
        }
        video->startSplit();
        video->stopSplit();
        {
            ModalHelper modal;
            m_window->addDataFiles({stitched});
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QVERIFY(rowOf(stitched) >= 0);

        action("activeViewImage")->trigger();
        QCOMPARE(MainWindowTestAccess::stack(*m_window)->currentIndex(), 1);
        QCOMPARE(faces->currentWidget(), image);
        QVERIFY(image->isVisible());
        QVERIFY(!video->isVisible());
        QVERIFY(action("activeViewImage")->isChecked());
        QVERIFY(!action("activeViewVideo")->isChecked());
    }

    void failedOpenEndsClosed_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QStringList>("answers"); // "text|button", in order
        QTest::newRow("stored file missing, not moved")
            << "missing" << QStringList{"数据文件不存在，您是否移动过文件|否", QString(kOpenFailed) + "|"};
        QTest::newRow("not an image data file")
            << "version" << QStringList{"版本号不对|确定", QString(kOpenFailed) + "|"};
        QTest::newRow("header cut short") << "short" << QStringList{"文件头大小不对|确定", QString(kOpenFailed) + "|"};
        // The header check refuses a file without a whole row before any row is read.
        QTest::newRow("no whole row after the header")
            << "rows"
            << QStringList{"文件数据格式不对！\n文件在第 1 行中途结束，可能是未复制完整的文件。|",
                           QString(kOpenFailed) + "|"};
        // A copy cut short: the rows it holds are not read either, and the user learns where it ends.
        QTest::newRow("cut inside row 31")
            << "cut"
            << QStringList{"文件数据格式不对！\n文件在第 31 行中途结束，可能是未复制完整的文件。|",
                           QString(kOpenFailed) + "|"};
    }

    // The old file's rows, marks and tools must not outlive an open that failed.
    void failedOpenEndsClosed()
    {
        QFETCH(QString, breakage);
        QFETCH(QStringList, answers);
        openWithoutQuestions(m_zk1);
        if (breakage == "missing") {
            QVERIFY(QFile::remove(m_zk2));
        } else if (breakage == "version") {
            LYNXheader header = DataFileFixture::header(kWidth, kStartCm);
            ProbeFileWriter::setVersion(header, "dat Ver20.06");
            QVERIFY(DataFileFixture::writeQsi(m_zk2, header, 50, kEncoderStep));
        } else if (breakage == "short") {
            QVERIFY(ProbeFileWriter::writeBytes(m_zk2, QByteArray(100, 'x')));
        } else if (breakage == "cut") {
            QVERIFY(DataFileFixture::writeQsi(m_zk2, DataFileFixture::header(kWidth, kStartCm), 50, kEncoderStep));
            QVERIFY(
                ProbeFileWriter::writeBytes(m_zk2, ProbeFileWriter::readBytes(m_zk2).left(512 + 30 * 2 * kWidth + 9)));
        } else {
            QVERIFY(ProbeFileWriter::writeBytes(
                m_zk2, ProbeFileWriter::headerBytes(DataFileFixture::header(kWidth, kStartCm)) + QByteArray(20, 0)));
        }
        ModalHelper modal;
        for (const QString &answer : answers)
            modal.expect(answer.section('|', 0, 0), answer.section('|', 1));
        selectFile(m_zk2);
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        verifyClosedState();
        // The project still works: the first file opens again.
        openWithoutQuestions(m_zk1);
    }

    void repairedPath_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("storeRefused"); // the project refuses to store the new place
        QTest::newRow("same name in another folder") << "moved/ZK2.qsi" << true << false;
        // As the field software names a survey, and Windows finds it under any case.
        QTest::newRow("suffix in capitals") << "moved/ZK2.QSI" << true << false;
        QTest::newRow("suffix in mixed case") << "moved/ZK2.Qsi" << true << false;
        QTest::newRow("other base name") << "moved/ZK2_new.qsi" << false << false;
        QTest::newRow("new place not stored") << "moved/ZK2.qsi" << true << true;
    }

    void repairedPath()
    {
        QFETCH(QString, newName);
        QFETCH(bool, accepted);
        QFETCH(bool, storeRefused);
        const QString moved = file(newName);
        QDir().mkpath(QFileInfo(moved).absolutePath());
        QVERIFY(QFile::rename(m_zk2, moved));
        const int row = rowOf(m_zk2);
        if (storeRefused) {
            PlainSql sql(m_project);
            QVERIFY(sql.exec("CREATE TRIGGER refuse BEFORE UPDATE ON table_primary_info "
                             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        }

        // Every dialog in order: the question, the repair dialog (typed path, confirmed), and for a
        // refused path the two messages; a new place the project did not store is said.
        QStringList answers{"数据文件不存在，您是否移动过文件|是", "repair"};
        // The file is there, under another name: the refusal says that the name must stay, and which it is.
        if (!accepted)
            answers << "修正路径时文件名必须保持不变：请选择名为“ZK2.qsi”的文件|" << QString(kOpenFailed) + "|";
        if (storeRefused)
            answers << "数据文件的新位置未能写入工程数据库|OK";
        QStringList seen;
        QPointer<QWidget> last;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&]() {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || dialog == last || !dialog->isVisible())
                return;
            last = dialog;
            const QString answer = answers.value(seen.size());
            if (auto *dlg = qobject_cast<DbInfoEditDlg *>(dialog)) {
                seen << "repair";
                dlg->findChild<QLineEdit *>("lEditlCurrPath")->setText(moved);
                dlg->findChild<QPushButton *>("btnConfirm")->click();
                return;
            }
            const QString text = ModalHelper::dialogText(dialog);
            seen << text;
            if (!text.contains(answer.section('|', 0, 0)) || answer.section('|', 1).isEmpty() ||
                !ModalHelper::pressButton(dialog, answer.section('|', 1)))
                static_cast<QDialog *>(dialog)->reject();
        });
        poll.start(5);
        selectFile(m_zk2);
        poll.stop();
        QCOMPARE(seen.size(), answers.size());
        QCOMPARE(seen.at(1), QStringLiteral("repair"));
        if (!accepted) {
            QVERIFY2(seen.at(2).contains(answers.at(2).section('|', 0, 0)), qPrintable(seen.at(2)));
            QVERIFY(seen.last().contains(kOpenFailed));
        }
        if (storeRefused)
            QVERIFY2(seen.last().contains("database or disk is full"), qPrintable(seen.last()));
        QCOMPARE(m_window->isFileOpened(), accepted);
        // The index, and the list the window shows, hold what the project holds.
        QCOMPARE(db()->getHoleFilePath(row), accepted && !storeRefused ? moved : m_zk2);
        QCOMPARE(PlainSql(m_project)
                     .scalar("SELECT file_path FROM table_primary_info WHERE file_path LIKE '%ZK2%'")
                     .toString(),
                 accepted && !storeRefused ? moved : m_zk2);
        if (accepted) {
            QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), moved);
            QVERIFY(QFile::exists(file("moved/ZK2.qsx")));
        } else {
            verifyClosedState();
        }
    }

    // Another program moved the survey and repaired its path after this window read its list: the open reads the
    // stored path afresh and opens the survey from its new place without a question.
    void pathRepairedByAnotherProgram()
    {
        const int row = rowOf(m_zk2);
        QVERIFY(row >= 0);
        const QString moved = file("moved/ZK2.qsi");
        QVERIFY(QDir().mkpath(QFileInfo(moved).absolutePath()));
        QVERIFY(QFile::rename(m_zk2, moved));
        {
            PlainSql sql(m_project);
            QVERIFY(sql.exec("UPDATE table_primary_info SET file_path = ? WHERE file_path = ?", {moved, m_zk2}));
        }
        // The list still shows the old place.
        QCOMPARE(db()->getHoleFilePath(row), m_zk2);
        ModalHelper modal;
        QVERIFY(QMetaObject::invokeMethod(m_window, "onSelectedFile", Q_ARG(int, row)));
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QVERIFY(m_window->isFileOpened());
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), moved);
        QVERIFY(MainWindowTestAccess::imageRowCount(*m_window) > 0);
        QCOMPARE(PlainSql(m_project)
                     .scalar("SELECT file_path FROM table_primary_info WHERE file_path LIKE '%ZK2%'")
                     .toString(),
                 moved);
    }

    void saveCommand()
    {
        openWithoutQuestions(m_zk1);
        FileHeader *record = MainWindowTestAccess::fileHeader(*m_window);
        QAction *save = action("actionFileSave");

        // Nothing changed: nothing written, Save disabled.
        const QByteArray before = digest(file("ZK1.qsx"));
        save->setEnabled(true);
        save->trigger();
        QVERIFY(!save->isEnabled());
        QCOMPARE(digest(file("ZK1.qsx")), before);

        record->headerExt.nHoleDiameter = 123;
        record->blChanged = 1;
        save->setEnabled(true);
        save->trigger();
        QCOMPARE(int(record->blChanged), 0);
        QVERIFY(!save->isEnabled());
        QFile qsx(file("ZK1.qsx"));
        QVERIFY(qsx.open(QIODevice::ReadOnly));
        const QByteArray bytes = qsx.readAll();
        qint32 diameter = 0;
        std::memcpy(&diameter, bytes.constData() + 512 + 2652, 4);
        QCOMPARE(diameter, 123);

        // A failed write keeps the change marked and Save usable.
        QVERIFY(QFile::remove(file("ZK1.qsx")));
        record->blChanged = 1;
        save->setEnabled(true);
        ModalHelper modal;
        modal.expect("保存文件失败", "");
        save->trigger();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(int(record->blChanged), 1);
        QVERIFY(save->isEnabled());
    }

    void removeFile_data()
    {
        QTest::addColumn<bool>("openFirst");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("qsxKept");
        QTest::addColumn<bool>("qsxWritten");
        QTest::newRow("open file, companion deleted: no save question")
            << true << true << QStringList{"是否确定从数据库中移除文件|是", "是否需要删除工程信息存储文件|是"} << false
            << false;
        QTest::newRow("open file, companion kept: save question first")
            << true << true
            << QStringList{"是否确定从数据库中移除文件|是", "是否需要删除工程信息存储文件|否", "保存更改到|是"} << true
            << true;
        QTest::newRow("not confirmed") << true << true << QStringList{"是否确定从数据库中移除文件|否"} << true << false;
    }

    void removeFile()
    {
        QFETCH(bool, openFirst);
        QFETCH(bool, changed);
        QFETCH(QStringList, answers);
        QFETCH(bool, qsxKept);
        QFETCH(bool, qsxWritten);
        if (openFirst)
            openWithoutQuestions(m_zk1);
        FileHeader *record = MainWindowTestAccess::fileHeader(*m_window);
        record->headerExt.nHoleDiameter = 321;
        record->blChanged = changed ? 1 : 0;
        const QByteArray qsxBefore = digest(file("ZK1.qsx"));

        auto *table = m_window->findChild<ShowDataBaseWidget *>();
        QVERIFY(table);
        table->setCurrentCell(rowOf(m_zk1), 0);
        ModalHelper modal;
        for (const QString &answer : answers)
            modal.expect(answer.section('|', 0, 0), answer.section('|', 1));
        action("actionFileSub")->trigger();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));

        const bool removed = answers.first().endsWith("是");
        QCOMPARE(QFile::exists(file("ZK1.qsx")), qsxKept);
        if (qsxKept)
            QCOMPARE(digest(file("ZK1.qsx")) != qsxBefore, qsxWritten);
        QVERIFY(QFile::exists(m_zk1)); // the data file itself is never deleted
        QCOMPARE(rowOf(m_zk1) == -1, removed);
        PlainSql sql(m_project);
        QCOMPARE(sql.tableNames().contains("table_ZK1_pixel"), !removed);
        QCOMPARE(sql.tableNames().contains("table_ZK1_grdata"), !removed);
        if (removed)
            verifyClosedState();
        else
            QVERIFY(m_window->isFileOpened());
    }

    void removeWithoutSelection()
    {
        openWithoutQuestions(m_zk1);
        auto *table = m_window->findChild<ShowDataBaseWidget *>();
        table->setCurrentCell(-1, -1);
        ModalHelper modal;
        modal.expect("请选择对应的数据文件序号", "");
        action("actionFileSub")->trigger();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(m_window->isFileOpened());
        QVERIFY(rowOf(m_zk1) >= 0);
    }

    // Removing another file from the project leaves the open document, its record and its current
    // tables alone.
    void removeOtherFile()
    {
        openWithoutQuestions(m_zk1);
        FileHeader *record = MainWindowTestAccess::fileHeader(*m_window);
        record->blChanged = 1;
        const int rows = MainWindowTestAccess::imageRowCount(*m_window);
        const QByteArray zk1Before = digest(file("ZK1.qsx"));

        auto *table = m_window->findChild<ShowDataBaseWidget *>();
        QVERIFY(table);
        table->setCurrentCell(rowOf(m_zk2), 0);
        ModalHelper modal;
        modal.expect("是否确定从数据库中移除文件", "是");
        action("actionFileSub")->trigger();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));

        QCOMPARE(rowOf(m_zk2), -1);
        QVERIFY(rowOf(m_zk1) >= 0);
        QVERIFY(m_window->isFileOpened());
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk1);
        QCOMPARE(MainWindowTestAccess::imageRowCount(*m_window), rows);
        QCOMPARE(int(record->blChanged), 1);
        QCOMPARE(digest(file("ZK1.qsx")), zk1Before);
        QCOMPARE(db()->getCurrentHoleFile(), m_zk1);
        QCOMPARE(int(m_window->getDataFaceType()), 1);
        QVERIFY(action("activeToolGap")->isEnabled());
        PlainSql sql(m_project);
        QVERIFY(!sql.tableNames().contains("table_ZK2_pixel"));
        QVERIFY(sql.tableNames().contains("table_ZK1_pixel"));
    }

    void removedFileTakesItsPickAlong_data()
    {
        QTest::addColumn<bool>("deleteCompanion");
        // Deleting the companion file closes the file without its questions: the pick goes unasked.
        QTest::newRow("companion deleted") << true;
        // Kept, the file is left as any file is left: the pick is offered for storing, here refused.
        QTest::newRow("companion kept") << false;
    }

    // A finished pick never stored belongs to the file it was made on: removing that file from the project must
    // not carry it into the file opened next, where "更新至数据库" would store it into that file's marks.
    void removedFileTakesItsPickAlong()
    {
        QFETCH(bool, deleteCompanion);
        openWithoutQuestions(m_zk1);
        auto *panel = m_window->findChild<RockCZInfoWidget *>();
        QVERIFY(panel);
        // A gap width on depths that both files cover (both start at 10 m, a row per 10 mm).
        static_assert(kStartCm == MarkCommandsTestAccess::kStartCm &&
                          kEncoderStep == MarkCommandsTestAccess::kEncoderStep,
                      "the files are laid out as the mark fixture's");
        MarkCommandsTestAccess::finishGap(*m_window, 10.2, 10.3);
        QVERIFY(panel->hasStorableMeasurement());

        auto *table = m_window->findChild<ShowDataBaseWidget *>();
        QVERIFY(table);
        table->setCurrentCell(rowOf(m_zk1), 0);
        {
            ModalHelper modal;
            modal.expect("是否确定从数据库中移除文件", "是");
            modal.expect("是否需要删除工程信息存储文件", deleteCompanion ? "是" : "否");
            if (!deleteCompanion)
                modal.expect("测量（10.200m ~ 10.300m）尚未更新至数据库", "否");
            action("actionFileSub")->trigger();
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QCOMPARE(rowOf(m_zk1), -1);

        // The next file covers the same depths: "更新至数据库" there has nothing to store.
        openWithoutQuestions(m_zk2);
        panel->findChild<QPlainTextEdit *>(QStringLiteral("pTextEditRockCoreDesc"))->setPlainText("裂隙");
        ModalHelper modal;
        modal.expect("没有可存储的测量记录", "OK");
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("btnRefreshDatabase")), Qt::LeftButton);
        QCOMPARE(PlainSql(m_project).scalar("SELECT count(*) FROM table_ZK2_rock").toInt(), 0);
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(!panel->hasStorableMeasurement());
    }

    void switchingAsksAboutTheConfirmedPick_data()
    {
        QTest::addColumn<QString>("answer"); // a button clicked, or Return / Esc
        QTest::addColumn<int>("stored");     // ZK1's marks afterwards
        QTest::addColumn<bool>("switched");
        QTest::newRow("Esc keeps it, and ZK1") << "Esc" << 0 << false;
        QTest::newRow("取消 keeps it, and ZK1") << "取消" << 0 << false;
        QTest::newRow("Return stores it") << "Return" << 1 << true;
        QTest::newRow("是 stores it") << "是" << 1 << true;
        QTest::newRow("否 gives it up") << "否" << 0 << true;
    }

    // A pick confirmed in 岩性描述预编辑 (Return) and not stored, then another hole double-clicked: only an answer
    // that says so stores the pick or gives it up. Esc keeps it, and the open hole with it, and writes nothing.
    void switchingAsksAboutTheConfirmedPick()
    {
        QFETCH(QString, answer);
        QFETCH(int, stored);
        QFETCH(bool, switched);
        RockCZInfoWidget *panel = nullptr;
        confirmPickOnZk1(&panel);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(panel->hasStorableMeasurement());
        auto *typed = panel->findChild<QPlainTextEdit *>(QStringLiteral("pTextEditRockCoreDesc"));
        const QString text = typed->toPlainText();
        QVERIFY(!text.isEmpty());
        const QByteArray companion = digest(file("ZK1.qsx"));

        auto *table = m_window->findChild<ShowDataBaseWidget *>();
        QVERIFY(table);
        const QRect cell = table->visualItemRect(table->item(rowOf(m_zk2), 0));
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        const QString question = QStringLiteral("测量（10.200m ~ 10.300m）尚未更新至数据库，是否现在存储？");
        if (answer == "Return" || answer == "Esc")
            modal.expectKey(question, answer == "Return" ? Qt::Key_Return : Qt::Key_Escape);
        else
            modal.expect(question, answer);
        queueDoubleClickFromWindowSystem(table->viewport(), cell.center());
        WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
        WAIT_VERIFY(!QApplication::activeModalWidget());
        if (switched)
            WAIT_COMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk2);
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), 1);
        QCOMPARE(PlainSql(m_project).scalar("SELECT count(*) FROM table_ZK1_rock").toInt(), stored);
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), switched ? m_zk2 : m_zk1);
        QCOMPARE(db()->getCurrentHoleFile(), switched ? m_zk2 : m_zk1);
        if (switched) {
            QVERIFY(!panel->hasStorableMeasurement());
            return;
        }
        // Nothing written, nothing lost: the pick still waits with its text, and is stored into ZK1.
        QCOMPARE(digest(file("ZK1.qsx")), companion);
        QVERIFY(m_window->isFileOpened());
        QVERIFY(panel->hasStorableMeasurement());
        QCOMPARE(typed->toPlainText(), text);
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("btnRefreshDatabase")), Qt::LeftButton);
        QCOMPARE(PlainSql(m_project).scalar("SELECT count(*) FROM table_ZK1_rock").toInt(), 1);
    }

    // 新建数据库 over a file of the user's, with a confirmed pick waiting: the pick kept (Esc) calls the new project
    // off, and the file the save dialog agreed to replace is still there, byte for byte, with the project open.
    void newProjectCalledOffKeepsTheFileItWouldReplace()
    {
        RockCZInfoWidget *panel = nullptr;
        confirmPickOnZk1(&panel);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(panel->hasStorableMeasurement());
        const QString other = file("other.db");
        QVERIFY(ProbeFileWriter::writeBytes(other, "another project of mine"));

        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expectKey(QStringLiteral("新建数据库"), Qt::Key_Return,
                        [other](QWidget *w) { ModalHelper::typeFileName(w, other); });
        modal.expect(QStringLiteral("other.db"), QStringLiteral("Yes"));
        modal.expectKey(QStringLiteral("测量（10.200m ~ 10.300m）尚未更新至数据库，是否现在存储？"), Qt::Key_Escape);
        MarkCommandsTestAccess::action(*m_window, "actionFileNew")->trigger();
        WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QFile kept(other);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("another project of mine"));
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk1);
        QCOMPARE(db()->getCurrentHoleFile(), m_zk1);
        QVERIFY(panel->hasStorableMeasurement());
        // The project open is the same one: the pick is stored into it.
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("btnRefreshDatabase")), Qt::LeftButton);
        QCOMPARE(PlainSql(m_project).scalar("SELECT count(*) FROM table_ZK1_rock").toInt(), 1);
    }

    // An edit of the project information that opens the file again settles a confirmed pick first; Esc keeps it,
    // and the edit is withdrawn with a word (the views keep the depths the pick was made on).
    void projectInfoEditAsksAboutTheConfirmedPick()
    {
        RockCZInfoWidget *panel = nullptr;
        confirmPickOnZk1(&panel);
        if (QTest::currentTestFailed())
            return;
        const QByteArray companion = digest(file("ZK1.qsx"));
        const int start = MiscUtils::getQsiFileBeginDepth(MainWindowTestAccess::fileHeader(*m_window));
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect("工程信息", "确定", [](QWidget *form) {
            form->findChild<QLineEdit *>(QStringLiteral("lEditStartDeep"))->setText(QStringLiteral("1100"));
        });
        modal.expectKey("测量（10.200m ~ 10.300m）尚未更新至数据库，是否现在存储？", Qt::Key_Escape);
        modal.expectKey("工程信息的修改未生效", Qt::Key_Return);
        QVERIFY(QMetaObject::invokeMethod(m_window, "on_actionInfoProject_triggered"));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(MiscUtils::getQsiFileBeginDepth(MainWindowTestAccess::fileHeader(*m_window)), start);
        QCOMPARE(digest(file("ZK1.qsx")), companion);
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk1);
        QVERIFY(panel->hasStorableMeasurement());
        QCOMPARE(PlainSql(m_project).scalar("SELECT count(*) FROM table_ZK1_rock").toInt(), 0);
    }

    void returnOpensTheSelectedSurvey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    // The survey picked with the arrows in the hole list opens on Return, as on a double-click.
    void returnOpensTheSelectedSurvey()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        openWithoutQuestions(m_zk1);
        auto *table = m_window->findChild<ShowDataBaseWidget *>();
        QVERIFY(table);
        queueActivationFromWindowSystem(m_window);
        WAIT_VERIFY(m_window->isActiveWindow());
        table->setFocus();
        table->setCurrentCell(rowOf(m_zk1), 0);
        queueKeyFromWindowSystem(table, Qt::Key_Down);
        WAIT_COMPARE(table->currentRow(), rowOf(m_zk2));
        ModalHelper modal;
        queueKeyFromWindowSystem(table, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        WAIT_COMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk2);
        QVERIFY(m_window->isFileOpened());
        QCOMPARE(db()->getCurrentHoleFile(), m_zk2);
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
    }

    void switchingAsksToSave_data()
    {
        QTest::addColumn<QString>("answer"); // a button clicked, or empty for the key
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("written");
        QTest::newRow("save") << "是" << 0 << true;
        QTest::newRow("do not save") << "否" << 0 << false;
        // The question cannot be cancelled: Esc, like Return, keeps the changes rather than losing them.
        QTest::newRow("Return") << "" << int(Qt::Key_Return) << true;
        QTest::newRow("Esc") << "" << int(Qt::Key_Escape) << true;
    }

    // Opening the next file first asks to save the changes of the open one.
    void switchingAsksToSave()
    {
        QFETCH(QString, answer);
        QFETCH(int, key);
        QFETCH(bool, written);
        openWithoutQuestions(m_zk1);
        FileHeader *record = MainWindowTestAccess::fileHeader(*m_window);
        record->headerExt.nHoleDiameter = 88;
        record->blChanged = 1;
        const QByteArray before = digest(file("ZK1.qsx"));
        ModalHelper modal;
        if (key != 0)
            modal.expectKey("保存更改到", Qt::Key(key));
        else
            modal.expect("保存更改到", answer);
        selectFile(m_zk2);
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(digest(file("ZK1.qsx")) != before, written);
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_zk2);
        QCOMPARE(db()->getCurrentHoleFile(), m_zk2);
        // The next file starts unchanged.
        QCOMPARE(int(MainWindowTestAccess::fileHeader(*m_window)->blChanged), 0);
        QVERIFY(!action("actionFileSave")->isEnabled());
    }

    // Opening another project first closes the open file, asking to save its changes.
    void otherProjectClosesTheFile()
    {
        openWithoutQuestions(m_zk1);
        FileHeader *record = MainWindowTestAccess::fileHeader(*m_window);
        record->headerExt.nHoleDiameter = 77;
        record->blChanged = 1;
        const QByteArray before = digest(file("ZK1.qsx"));
        // The file is closed before the other project is even tried: here one that cannot be opened.
        const QString other = m_dir->filePath("other.db");
        QVERIFY(ProbeFileWriter::writeBytes(other, QByteArray(4096, 'x')));
        ModalHelper modal;
        modal.expect("保存更改到", "是");
        modal.expect("打开数据库失败", "");
        QVERIFY(!m_window->openStartupFile(other));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(digest(file("ZK1.qsx")) != before);
        QVERIFY(!m_window->isFileOpened());
        QVERIFY(MainWindowTestAccess::dataFilePath(*m_window).isEmpty());
        QCOMPARE(MainWindowTestAccess::imageRowCount(*m_window), 0);
    }

    void firstRowDepth()
    {
        float depth = 0.0f;
        // Row 0 has encoder 0: the start depth itself.
        QVERIFY(!MainWindow::getFileStartEncoderDepth(m_zk1, 0.5f, depth));
        QCOMPARE(depth, 10.0f);
        const QString later = file("later.qsi");
        QVERIFY(ProbeFileWriter::writeQsi(later, DataFileFixture::header(kWidth, 250),
                                          ProbeFileWriter::rowsWithEncoders(kWidth, {400, 420})));
        QVERIFY(!MainWindow::getFileStartEncoderDepth(later, 0.5f, depth));
        QCOMPARE(depth, 2.7f); // 2.5 m + 400 x 0.5 mm
        QVERIFY(ProbeFileWriter::writeBytes(later, QByteArray(100, '\0')));
        QVERIFY(MainWindow::getFileStartEncoderDepth(later, 0.5f, depth));
    }
};

QTEST_MAIN(TestOpenFile)
#include "tst_openfile.moc"
