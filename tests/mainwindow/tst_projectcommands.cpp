// The project commands of the main window end to end on the offscreen platform: a new project, a
// data file with its gamma file and two depth files added to it and checked in the SQLite file with
// plain SQL, then the project opened again.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QStackedWidget>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "database/showdatabasewidget.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/projectfilecommands.h"
#include "support/backwardsurvey.h"
#include "support/busyclock.h"
#include "support/chineseframework.h"
#include "support/dialoganswerer.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/probefilewriter.h"
#include "support/modalhelper.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"
#include "support/windowsystemclose.h"
#include "support/windowsysteminput.h"
#include "support/writelockgate.h"

// Reaches what the project commands change inside the window.
class ProjectFilesTestAccess
{
public:
    static DataBaseOperation *database(MainWindow &w) { return w.pDataBaseOperation; }
    static QString databasePath(MainWindow &w) { return w.m_strDataBasePath; }
    static QStackedWidget *stack(MainWindow &w) { return w.pStackedWidget; }
    static void selectFile(MainWindow &w, int row) { w.onSelectedFile(row); }
};

namespace
{

constexpr int kWidth = 16;

QString statusText(MainWindow &w)
{
    QWidget *field = w.findChild<QWidget *>(QStringLiteral("pStatusDbWidget"));
    if (!field)
        return QString();
    auto *label = qobject_cast<QLabel *>(field);
    if (!label)
        label = field->findChild<QLabel *>();
    return label ? label->text() : QString();
}

bool projectActionsEnabled(MainWindow &w)
{
    for (const char *name : {"actionFileAdd", "actionFileSub", "activeFileRockDescDn", "activeFileRockDescUp"}) {
        QAction *action = w.findChild<QAction *>(QLatin1String(name));
        if (!action || !action->isEnabled())
            return false;
    }
    return true;
}

LYNXheader header(const char *version, int beginCm, int diameter)
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    ProbeFileWriter::setVersion(h, QLatin1String(version));
    h.begin_depth = qint16(beginCm);
    h.bore_diameter = qint16(diameter);
    return h;
}

// A survey of the given number of rows, 1 mm apart, with no side files, in a folder made for it.
bool writeSurvey(const QString &qsi, int rowCount)
{
    if (!QDir().mkpath(QFileInfo(qsi).absolutePath()))
        return false;
    QVector<QsiRow> rows;
    for (int i = 0; i < rowCount; ++i)
        rows << ProbeFileWriter::row(kWidth, 2 * i, 0, 0, 0);
    return ProbeFileWriter::writeQsi(qsi, header("qsi Ver20.06", 0, 91), rows);
}

// In a folder of its own: a project listing two surveys of 300 rows, and a third of 3000 rows beside them to add.
struct ProjectOfTwo {
    explicit ProjectOfTwo(const QString &folder)
        : project(folder + QStringLiteral("/survey.db")), surveys{folder + QStringLiteral("/ZK-21.qsi"),
                                                                  folder + QStringLiteral("/ZK-22.qsi")},
          third(folder + QStringLiteral("/ZK-23.qsi"))
    {
    }
    QString project;
    QStringList surveys;
    QString third;
};

} // namespace

class TestProjectCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir.filePath("root") + "/"));
        SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
        qApp->setQuitOnLastWindowClosed(false);
    }

    void newProjectAddFileAndReopen()
    {
        const QString dbPath = m_dir.filePath("project.db");
        const QString qsi = m_dir.filePath("ZK-2.qsi");
        QVector<QsiRow> rows;
        const QVector<qint32> encoders = {0, 10, 10, 30, 40};
        for (int i = 0; i < encoders.size(); ++i)
            rows << ProbeFileWriter::row(kWidth, encoders.at(i), qint16(-5 * i), qint16(i), qint16(100 + i));
        QVERIFY(ProbeFileWriter::writeQsi(qsi, header("qsi Ver20.06", 1234, 91), rows));
        QVERIFY(ProbeFileWriter::writeGrd(
            m_dir.filePath("ZK-2.grd"), header("GRDATAVer1.0", 1234, 91),
            {GrDataFileRecord{1, 0, 5.0, 18.0, 2.5, {}}, GrDataFileRecord{3, 9, 7.0, 18.5, 4.5, {}}}));
        QVERIFY(ProbeFileWriter::writeQsv(m_dir.filePath("ZK-2-1.qsv"), header("qsv Ver20.06", 1234, 91),
                                          {DepthFrameInfo{0, 0, 0, 0, 0}, DepthFrameInfo{1, 20, 1.5, 2.5, 3.5}}));
        QVERIFY(ProbeFileWriter::writeQsv(m_dir.filePath("ZK-2-2.qsv"), header("qsv Ver20.06", 1234, 91),
                                          {DepthFrameInfo{0, 20, 0, 0, 0}, DepthFrameInfo{1, 40, 4.5, 5.5, 6.5}}));
        {
            MainWindow w;
            w.show();
            QAction *actionNew = w.findChild<QAction *>(QStringLiteral("actionFileNew"));
            QVERIFY(actionNew);
            {
                // The new-project question is answered "否"; the file is added afterwards.
                DialogAnswerer answerer({dbPath, QStringLiteral("否")});
                actionNew->trigger();
                QCOMPARE(answerer.texts.value(0), QStringLiteral("新建数据库"));
                QCOMPARE(answerer.texts.value(1), QStringLiteral("数据库新建成功，\n是否现在开始添加钻孔数据？"));
            }
            QCOMPARE(ProjectFilesTestAccess::databasePath(w), dbPath);
            QVERIFY(projectActionsEnabled(w));
            // The new project is named in the status bar, as an opened one is.
            QCOMPARE(statusText(w), QStringLiteral("当前数据库: ") + dbPath);

            DialogAnswerer none({});
            w.addDataFiles({qsi});
            QVERIFY2(none.texts.isEmpty(), qPrintable(none.texts.join('\n')));
            QCOMPARE(ProjectFilesTestAccess::database(w)->getCurrentHoleFile(), dbPath);
        }

        PlainSql sql(dbPath);
        QCOMPARE(sql.rows("SELECT hole_num, hole_diameter, file_path, pixel_depth FROM table_primary_info"),
                 (QList<QVariantList>{{"", 91, qsi, 5}}));
        QCOMPARE(sql.column("SELECT depth FROM table_ZK_2_pixel ORDER BY pixel_depth"),
                 (QVariantList{12.34, 12.345, 12.35, 12.355, 12.36}));
        QCOMPARE(sql.column("SELECT encoder FROM table_ZK_2_pixel ORDER BY pixel_depth"),
                 (QVariantList{0, 10, 20, 30, 40}));
        QCOMPARE(sql.column("SELECT angle_p FROM table_ZK_2_pixel ORDER BY pixel_depth"),
                 (QVariantList{0, -5, -10, -15, -20}));
        QCOMPARE(sql.column("SELECT gr_data FROM table_ZK_2_grdata ORDER BY data_idx"),
                 (QVariantList{5.0, 5.0, 6.0, 7.0}));
        QCOMPARE(sql.column("SELECT gr_data_2 FROM table_ZK_2_grdata ORDER BY data_idx"),
                 (QVariantList{2.5, 2.5, 3.5, 4.5}));
        QCOMPARE(sql.rows("SELECT data_idx, encoder, depth, angle_p, file_idx FROM table_ZK_2_videoh ORDER BY id"),
                 (QList<QVariantList>{{1, 20, 12.35, 1.5, 1}, {2, 40, 12.36, 4.5, 2}}));
    }

    // Opening the existing project asks nothing, shows its path and selects page 1.
    void openExistingProject()
    {
        const QString dbPath = m_dir.filePath("project.db");
        QVERIFY(QFile::exists(dbPath));
        MainWindow w;
        w.show();
        DialogAnswerer answerer({dbPath});
        w.findChild<QAction *>(QStringLiteral("actionFileOpen"))->trigger();
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("打开文件")});
        QCOMPARE(statusText(w), QStringLiteral("当前数据库: ") + dbPath);
        QCOMPARE(ProjectFilesTestAccess::stack(w)->currentIndex(), 1);
        QVERIFY(projectActionsEnabled(w));
    }

    // A file the database layer refuses: the warning, the actions unchanged, the status still written.
    void openRefusedProject()
    {
        const QString bad = m_dir.filePath("bad.db");
        QVERIFY(ProbeFileWriter::writeBytes(bad, QByteArray(4096, 'x')));
        MainWindow w;
        w.show();
        DialogAnswerer answerer({bad, QStringLiteral("OK")});
        w.findChild<QAction *>(QStringLiteral("actionFileOpen"))->trigger();
        QCOMPARE(answerer.texts.value(1), QStringLiteral("打开数据库失败!"));
        QCOMPARE(statusText(w), QStringLiteral("当前数据库: ") + bad);
        QVERIFY(!projectActionsEnabled(w));
        QCOMPARE(ProjectFilesTestAccess::stack(w)->currentIndex(), 1);
    }

    // Only an empty file (or an SQLite file without any table) becomes a new project; another program's
    // database, a project without its index table or one with a write-ahead log beside it is refused and
    // left byte for byte, the log too.
    void openOnlyWhatIsOurs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opened");

        QTest::newRow("another program's database") << QStringLiteral("foreign") << false;
        QTest::newRow("project without its index table") << QStringLiteral("noindex") << false;
        QTest::newRow("project with another database's -wal") << QStringLiteral("wal") << false;
        QTest::newRow("empty file with a -wal") << QStringLiteral("emptywal") << false;
        QTest::newRow("not a database") << QStringLiteral("garbage") << false;
        QTest::newRow("empty file") << QStringLiteral("empty") << true;
        QTest::newRow("database without tables") << QStringLiteral("notables") << true;
        QTest::newRow("project") << QStringLiteral("project") << true;
    }

    void openOnlyWhatIsOurs()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opened);

        const QString folder = m_dir.filePath(QStringLiteral("ours-") + kind);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/survey.db");
        const QString wal = path + QStringLiteral("-wal");
        if (kind == QLatin1String("foreign")) {
            PlainSql sql(path);
            QVERIFY(sql.exec(QStringLiteral("CREATE TABLE customers (name text, city text)")));
            QVERIFY(sql.exec(QStringLiteral("INSERT INTO customers VALUES ('Li', 'Xi''an')")));
        } else if (kind == QLatin1String("noindex")) {
            PlainSql sql(path);
            QVERIFY(sql.exec(QStringLiteral("CREATE TABLE table_primary_rock_desc_temp (id integer primary key, "
                                            "desc_type int, desc_info varchar(255))")));
            QVERIFY(sql.exec(QStringLiteral("CREATE TABLE table_ZK_1_pixel (id integer primary key, depth double)")));
            QVERIFY(sql.exec(QStringLiteral("INSERT INTO table_ZK_1_pixel (depth) VALUES (12.5)")));
        } else if (kind == QLatin1String("wal") || kind == QLatin1String("emptywal")) {
            if (kind == QLatin1String("wal")) {
                DataBaseOperation db;
                QVERIFY(db.openDataBase(path));
                db.setCurrentHoleFile(path);
                db.openDataTable(0, true);
                db.releaseTableModels();
            } else {
                QVERIFY(ProbeFileWriter::writeBytes(path, QByteArray()));
            }
            // Another database's log, caught before its checkpoint.
            const QString other = folder + QStringLiteral("/other.db");
            PlainSql sql(other);
            QVERIFY(sql.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
            QVERIFY(sql.exec(QStringLiteral("CREATE TABLE table_primary_info (id integer primary key, x text)")));
            QVERIFY(sql.exec(QStringLiteral("INSERT INTO table_primary_info (x) VALUES ('not yours')")));
            QVERIFY(QFile::copy(other + QStringLiteral("-wal"), wal));
            QVERIFY(QFileInfo(wal).size() > 0);
        } else if (kind == QLatin1String("garbage")) {
            QVERIFY(ProbeFileWriter::writeBytes(path, QByteArray(4096, 'x')));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(ProbeFileWriter::writeBytes(path, QByteArray()));
        } else if (kind == QLatin1String("notables")) {
            PlainSql sql(path);
            QVERIFY(sql.exec(QStringLiteral("CREATE TABLE t (x)")));
            QVERIFY(sql.exec(QStringLiteral("DROP TABLE t")));
        } else {
            // A project of this program with a survey in it, made here so that the row stands alone.
            const QString qsi = folder + QStringLiteral("/ZK-5.qsi");
            QVERIFY(ProbeFileWriter::writeQsi(qsi, header("qsi Ver20.06", 1234, 91),
                                              ProbeFileWriter::rowsWithEncoders(kWidth, {0, 10, 20})));
            QCOMPARE(addHoleFilesToProject(path, {qsi}), 1);
        }
        auto bytes = [](const QString &file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(absent)");
        };
        const QByteArray before = bytes(path);
        const QByteArray walBefore = bytes(wal);

        MainWindow w;
        w.show();
        const bool isNew = kind == QLatin1String("empty") || kind == QLatin1String("notables");
        DialogAnswerer answerer({path, opened ? QStringLiteral("否") : QStringLiteral("OK")});
        w.findChild<QAction *>(QStringLiteral("actionFileOpen"))->trigger();
        QCOMPARE(projectActionsEnabled(w), opened);
        if (!opened) {
            QCOMPARE(answerer.texts.value(1), QStringLiteral("打开数据库失败!"));
            QCOMPARE(bytes(path), before);
            QCOMPARE(bytes(wal), walBefore);
            return;
        }
        QCOMPARE(answerer.texts.value(1),
                 isNew ? QStringLiteral("数据库新建成功，\n是否现在开始添加钻孔数据？") : QString());
        QCOMPARE(ProjectFilesTestAccess::databasePath(w), path);
        QCOMPARE(statusText(w), QStringLiteral("当前数据库: ") + path);
        PlainSql sql(path);
        QVERIFY(sql.tableNames().contains(QStringLiteral("table_primary_info")));
    }

    // A project that another program is writing is refused as busy, not as damaged, and stays as it is.
    void projectBeingWrittenIsSaidBusy()
    {
        const QString folder = m_dir.filePath(QStringLiteral("busy"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/survey.db");
        const QString qsi = folder + QStringLiteral("/ZK-5.qsi");
        QVERIFY(ProbeFileWriter::writeQsi(qsi, header("qsi Ver20.06", 1234, 91),
                                          ProbeFileWriter::rowsWithEncoders(kWidth, {0, 10, 20})));
        QCOMPARE(addHoleFilesToProject(path, {qsi}), 1);
        PlainSql other(path);
        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        {
            // The look's wait for the other program takes no time here.
            BusyClock clock;
            QVERIFY(clock.isActive());
            MainWindow w;
            w.show();
            DialogAnswerer answerer({path, QStringLiteral("OK")});
            w.findChild<QAction *>(QStringLiteral("actionFileOpen"))->trigger();
            QVERIFY(!projectActionsEnabled(w));
            QCOMPARE(answerer.texts.value(1), QStringLiteral("打开数据库失败!"));
            QVERIFY2(answerer.details.value(1).contains(QStringLiteral("工程正被其他程序写入")),
                     qPrintable(answerer.details.value(1)));
        }
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    }

    // A project that cannot be written (here: an immutable file, which even root cannot change) opens, and the
    // user is told at once that nothing will be saved.
    void readOnlyProjectIsSaidAtOpen()
    {
        const QString folder = m_dir.filePath(QStringLiteral("readonly"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/survey.db");
        QVERIFY(QFile::copy(m_dir.filePath("project.db"), path));
        struct Immutable {
            QString path;
            bool set = false;
            ~Immutable()
            {
                if (set)
                    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
            }
        } guard{path};
        guard.set = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        if (!guard.set || QFileInfo(path).isWritable())
            QSKIP("this file system cannot make a file immutable");

        MainWindow w;
        w.show();
        DialogAnswerer answerer({path, QStringLiteral("OK")});
        w.findChild<QAction *>(QStringLiteral("actionFileOpen"))->trigger();
        QVERIFY(projectActionsEnabled(w));
        QVERIFY2(answerer.texts.value(1).contains(QStringLiteral("只读")), qPrintable(answerer.texts.join('|')));
        QCOMPARE(statusText(w), QStringLiteral("当前数据库: ") + path);
    }

    // A hole whose index row is garbled or whose tables are gone is refused with the reason before anything is
    // written: no table appears under a made-up name.
    void openingABrokenHoleWritesNothing_data()
    {
        QTest::addColumn<QString>("storedPath");
        QTest::newRow("garbled path") << QStringLiteral("12345");
        QTest::newRow("empty path") << QStringLiteral("");
        QTest::newRow("tables gone") << m_dir.filePath(QStringLiteral("gone/ZK-7.qsi"));
    }

    void openingABrokenHoleWritesNothing()
    {
        QFETCH(QString, storedPath);
        const QString folder = m_dir.filePath(QStringLiteral("broken-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/survey.db");
        QVERIFY(QFile::copy(m_dir.filePath("project.db"), path));
        {
            PlainSql sql(path);
            QVERIFY(sql.exec(QStringLiteral("INSERT INTO table_primary_info (hole_num, hole_diameter, detect_depth, "
                                            "file_path, file_size, pixel_depth, datetime) "
                                            "VALUES ('x', 91, 1, ?, 0, 0, 0)"),
                             {storedPath}));
        }
        const QStringList tablesBefore = PlainSql(path).tableNames();

        MainWindow w;
        w.show();
        {
            DialogAnswerer answerer({path});
            w.findChild<QAction *>(QStringLiteral("actionFileOpen"))->trigger();
        }
        QStringList paths;
        ProjectFilesTestAccess::database(w)->getHoleFilePathList(paths);
        const int row = paths.indexOf(storedPath);
        QVERIFY(row >= 0);
        DialogAnswerer answerer({QStringLiteral("OK")});
        ProjectFilesTestAccess::selectFile(w, row);
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY2(answerer.texts.first().contains(QStringLiteral("未打开")), qPrintable(answerer.texts.first()));
        QCOMPARE(PlainSql(path).tableNames(), tablesBefore);
    }

    // While a survey is read the window keeps handling its events (a repaint, a timer) behind a progress dialog,
    // and the survey is added whole.
    void addingKeepsTheWindowAlive()
    {
        const QString qsi = m_dir.filePath(QStringLiteral("alive/ZK-8.qsi"));
        QVERIFY(writeSurvey(qsi, 5000));
        const QString project = QFileInfo(qsi).absolutePath() + QStringLiteral("/survey.db");
        QWidget window;
        window.show();
        int ticks = 0;
        bool progressShown = false;
        QTimer timer;
        // Events handled while the progress dialog is up: handled during the add's own work.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QProgressDialog *dialog : window.findChildren<QProgressDialog *>()) {
                if (dialog->isVisible()) {
                    progressShown = true;
                    ++ticks;
                }
            }
        });
        int added = 0;
        {
            DataBaseOperation db;
            QVERIFY(db.openDataBase(project));
            db.setCurrentHoleFile(project);
            db.openDataTable(0, true);
            db.openDataTable(1, true);
            timer.start(0);
            added = ProjectFileCommands::addDataFiles(&window, &db, {qsi});
            timer.stop();
            db.releaseTableModels();
        }
        QCOMPARE(added, 1);
        QVERIFY2(ticks > 0, "no event was handled while the survey was added");
        QVERIFY(progressShown);
        PlainSql sql(project);
        QCOMPARE(sql.scalar(QStringLiteral("SELECT count(*) FROM table_ZK_8_pixel")).toInt(), 5000);
    }

    // The add writes the survey beside the window's event loop, not on it: while the write waits (another
    // program holds the project's write lock), the window goes on handling its events; once the lock is given
    // back the survey is added whole.
    void addingWaitsBesideTheEventLoop()
    {
        const QString qsi = m_dir.filePath(QStringLiteral("waiting/ZK-9.qsi"));
        QVERIFY(writeSurvey(qsi, 3000));
        const QString project = QFileInfo(qsi).absolutePath() + QStringLiteral("/survey.db");
        QWidget window;
        window.show();
        PlainSql other(project);
        int turnsWhileWriting = 0;
        bool released = false;
        QTimer timer;
        // The event loop turns while the progress dialog says the survey is being written, and only then is the
        // lock given back.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (released)
                return;
            for (QProgressDialog *dialog : window.findChildren<QProgressDialog *>()) {
                if (dialog->isVisible() && dialog->labelText().contains(QStringLiteral("写入数据库")))
                    ++turnsWhileWriting;
            }
            if (turnsWhileWriting >= 100) {
                QVERIFY(other.exec(QStringLiteral("COMMIT")));
                released = true;
            }
        });
        int added = 0;
        {
            DataBaseOperation db;
            QVERIFY(db.openDataBase(project));
            db.setCurrentHoleFile(project);
            db.openDataTable(0, true);
            db.openDataTable(1, true);
            QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
            timer.start(0);
            DialogAnswerer none({});
            added = ProjectFileCommands::addDataFiles(&window, &db, {qsi});
            timer.stop();
            QVERIFY2(none.texts.isEmpty(), qPrintable(none.texts.join('\n')));
            // The window's own list of the project's files shows the new survey.
            QStringList paths;
            db.getHoleFilePathList(paths);
            QCOMPARE(paths, QStringList{qsi});
            db.releaseTableModels();
        }
        if (!released)
            other.exec(QStringLiteral("ROLLBACK"));
        QVERIFY2(released, qPrintable(QStringLiteral("%1 turns while writing").arg(turnsWhileWriting)));
        QCOMPARE(added, 1);
        QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM table_ZK_9_pixel")).toInt(), 3000);
    }

    // A backward survey added with its mirrored copy: the copy too is made beside the window's event loop, on a thread
    // of its own (the copy says its end in the log, from the thread it runs on). The copy's first name is taken by a
    // pipe: the copy neither waits on it (it is no regular file) nor takes it for a copy of this survey, and takes the
    // next free name.
    void addingMirrorsBesideTheEventLoop()
    {
        const QString folder = m_dir.filePath(QStringLiteral("mirroring"));
        QVERIFY(QDir().mkpath(folder));
        const QString qsi = folder + QStringLiteral("/ZK-10.qsi");
        QVector<qint32> counts;
        for (int i = 0; i < 500; ++i)
            counts << 23 * i;
        QVERIFY(BackwardSurvey::write(qsi, 4000, 43400, counts));
        const QByteArray pipe = QFile::encodeName(folder + QStringLiteral("/ZK-10_mirror.qsi"));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);

        static std::atomic<int> mirrorsOnTheWindowThread, mirrorsBeside;
        static QtMessageHandler previous = nullptr;
        mirrorsOnTheWindowThread = 0;
        mirrorsBeside = 0;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (text == QStringLiteral("qsi 文件镜像完成!"))
                ++(QThread::currentThread() == qApp->thread() ? mirrorsOnTheWindowThread : mirrorsBeside);
            if (previous)
                previous(type, context, text);
        });
        QWidget window;
        window.show();
        int added = 0;
        QStringList paths;
        ModalHelper modal;
        modal.expect(QStringLiteral("检测到文件为回退模式"), QStringLiteral("是"));
        {
            DataBaseOperation db;
            QVERIFY(db.openDataBase(folder + QStringLiteral("/survey.db")));
            db.setCurrentHoleFile(folder + QStringLiteral("/survey.db"));
            db.openDataTable(0, true);
            db.openDataTable(1, true);
            added = ProjectFileCommands::addDataFiles(&window, &db, {qsi});
            db.getHoleFilePathList(paths);
            db.releaseTableModels();
        }
        qInstallMessageHandler(previous);
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(int(mirrorsOnTheWindowThread), 0);
        QCOMPARE(int(mirrorsBeside), 1);
        QCOMPARE(added, 1);
        // The pipe is no copy of this survey: the copy took the next free name.
        QCOMPARE(paths, QStringList{folder + QStringLiteral("/ZK-10_mirror_2.qsi")});
    }

    // A click given while an add runs is dropped: it never acts afterwards on the file list that the new survey
    // has re-sorted.
    void clickDuringAnAddIsDropped()
    {
        MainWindow w;
        bool added = false;
        addWhileWaiting(
            w, QStringLiteral("clicked"),
            [&w] {
                auto *table = w.findChild<ShowDataBaseWidget *>();
                QVERIFY(table && table->rowCount() == 2);
                queueDoubleClickFromWindowSystem(table->viewport(), table->visualItemRect(table->item(1, 0)).center());
            },
            &added);
        QVERIFY(added);
        // Whatever is still queued comes through now.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!w.isFileOpened());
        QVERIFY(MainWindowTestAccess::dataFilePath(w).isEmpty());
        QVERIFY(w.isVisible());
    }

    // A close of the window while an add runs is answered: the window stays until the add has ended, says so, and
    // then closes.
    void closeDuringAnAddIsDoneAfterIt()
    {
        MainWindow w;
        bool added = false;
        bool closedAtOnce = true;
        QString said;
        addWhileWaiting(
            w, QStringLiteral("closed"),
            [&] {
                closedAtOnce = closeFromWindowSystem(&w);
                for (QProgressDialog *dialog : w.findChildren<QProgressDialog *>())
                    if (dialog->isVisible())
                        said = dialog->labelText();
            },
            &added);
        QVERIFY(added);
        QVERIFY(!closedAtOnce);
        QVERIFY2(said.contains(QStringLiteral("加入完成后将关闭程序")), qPrintable(said));
        WAIT_VERIFY(!w.isVisible());
    }

    // The boxes that an add shows take the user's clicks and keys, given through the window system as a user's
    // are, while input to the window itself stays dropped: the answer acts and the add ends.
    void addBoxesTakeWindowSystemInput_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        // The file stored beside the one listed before, and its rows; none when nothing is stored.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("rows");
        const QString listed = QStringLiteral("在数据库中已经存在");
        QTest::newRow("already listed, 确定 clicked") << "listed" << listed << "确定" << 0 << "" << 0;
        QTest::newRow("already listed, Return") << "listed" << listed << "" << int(Qt::Key_Return) << "" << 0;
        QTest::newRow("already listed, Space") << "listed" << listed << "" << int(Qt::Key_Space) << "" << 0;
        QTest::newRow("already listed, Esc") << "listed" << listed << "" << int(Qt::Key_Escape) << "" << 0;
        QTest::newRow("same name, 确定 clicked")
            << "clash" << QStringLiteral("与数据库中文件重名") << "确定" << 0 << "" << 0;
        const QString backward = QStringLiteral("检测到文件为回退模式");
        QTest::newRow("backward, 是 clicked") << "backward" << backward << "是" << 0 << "ZK-32_mirror.qsi" << 400;
        QTest::newRow("backward, 否 clicked") << "backward" << backward << "否" << 0 << "" << 0;
        QTest::newRow("deep start, 否 clicked")
            << "deep" << QStringLiteral("检测到文件起测深度为") << "否" << 0 << "ZK-33.qsi" << 3;
        // The question says where "是" puts the start: the header's start depth.
        QTest::newRow("deep start, 是 clicked")
            << "deep" << QStringLiteral("选择“是”后，文件从 12.34 米（文件头中的起始深度）开始") << "是" << 0
            << "ZK-33.qsi" << 3;
        // The survey goes in; the depth file it could not read is named after the add.
        QTest::newRow("depth file cut short, 确定 clicked")
            << "cut depth file" << QStringLiteral("ZK-34-1.qsv：长度不是整条记录（每条记录 36 字节，末尾多出 10 字节）")
            << "确定" << 0 << "ZK-34.qsi" << 300;
    }

    void addBoxesTakeWindowSystemInput()
    {
        QFETCH(QString, survey);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(QString, stored);
        QFETCH(int, rows);
        const ChineseFramework chinese;
        QVERIFY(chinese.isLoaded());
        ProjectDbFixture fx;
        const QString listed = fx.path(QStringLiteral("ZK-31.qsi"));
        QVERIFY(writeSurvey(listed, 300));
        QCOMPARE(addHoleFilesToProject(fx.projectPath(), {listed}), 1);
        QString chosen = listed;
        if (survey == QLatin1String("clash")) {
            chosen = fx.path(QStringLiteral("other/zk-31.qsi"));
            QVERIFY(writeSurvey(chosen, 300));
        } else if (survey == QLatin1String("backward")) {
            chosen = fx.path(QStringLiteral("ZK-32.qsi"));
            QVector<qint32> counts;
            for (int i = 0; i < 400; ++i)
                counts << 23 * i;
            QVERIFY(BackwardSurvey::write(chosen, 4000, 43400, counts));
        } else if (survey == QLatin1String("deep")) {
            // The first row lies past the header's start: the rebase question.
            chosen = fx.path(QStringLiteral("ZK-33.qsi"));
            QVERIFY(ProbeFileWriter::writeQsi(chosen, header("qsi Ver20.06", 1234, 91),
                                              ProbeFileWriter::rowsWithEncoders(kWidth, {50, 52, 54})));
        } else if (survey == QLatin1String("cut depth file")) {
            chosen = fx.path(QStringLiteral("ZK-34.qsi"));
            QVERIFY(writeSurvey(chosen, 300));
            LYNXheader side = ProbeFileWriter::grdHeader(true);
            side.bore_diameter = 91;
            QVERIFY(ProbeFileWriter::writeGrd(fx.path(QStringLiteral("ZK-34.grd")), side, {}));
            side = ProbeFileWriter::qsvHeader(true);
            side.bore_diameter = 91;
            QVERIFY(ProbeFileWriter::writeBytes(
                fx.path(QStringLiteral("ZK-34-1.qsv")),
                ProbeFileWriter::probeDepthFileInLayout(side, 31, 0, 20, 36).left(512 + 30 * 36 + 10)));
        }
        const QStringList tablesBefore = PlainSql(fx.projectPath()).tableNames();

        MainWindow w;
        w.resize(1200, 800);
        w.show();
        QVERIFY(w.openStartupFile(fx.projectPath()));
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        bool keyTaken = true;
        if (key) {
            // The key, then the box closed by it; a box that never takes it is closed directly and said.
            modal.expect(text, QString(), [key, &keyTaken](QWidget *box) {
                QPointer<QWidget> alive(box);
                queueKeyFromWindowSystem(box, Qt::Key(key));
                keyTaken = TestWait::until([&alive] { return !alive || !alive->isVisible(); });
                if (!keyTaken)
                    qobject_cast<QDialog *>(box)->reject();
            });
        } else {
            modal.expect(text, button);
        }
        w.addDataFiles({chosen});
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY2(keyTaken, "the box did not take the key");

        PlainSql sql(fx.projectPath());
        if (!stored.isEmpty()) {
            QCOMPARE(sql.column(QStringLiteral("SELECT file_path FROM table_primary_info ORDER BY id")),
                     (QVariantList{listed, fx.path(stored)}));
            const QString table = QStringLiteral("table_%1_pixel").arg(DataBaseOperation::tableBaseName(stored));
            QCOMPARE(sql.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt(), rows);
            return;
        }
        QCOMPARE(sql.column(QStringLiteral("SELECT file_path FROM table_primary_info")), QVariantList{listed});
        QCOMPARE(sql.tableNames(), tablesBefore);
    }

    // Another program reads the project while a survey is added: the add's progress says that it waits for
    // another program and offers to cancel; a click on its cancel button, given through the window system, ends
    // the wait at once, while the other program still holds the project: the add ends with nothing of the survey
    // stored, and is said as cancelled.
    void waitForAnotherProgramCancelled()
    {
        const ChineseFramework chinese;
        QVERIFY(chinese.isLoaded());
        const ProjectOfTwo p(m_dir.filePath(QStringLiteral("cancelled")));
        MainWindow w;
        openProjectOfTwo(w, p);
        if (QTest::currentTestFailed())
            return;
        const QStringList tablesBefore = PlainSql(p.project).tableNames();

        PlainSql other(p.project);
        QVERIFY(other.exec(QStringLiteral("BEGIN")));
        QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM table_primary_info")).toInt(), 2);
        // The add's wait takes no time, but stands still once it is well under way (past the moment it is said,
        // long before its limit) until the progress has been cancelled. Its clock never runs out while the other
        // program holds the project: a wait that sleeps on after the cancel is caught at that sleep and stands
        // still again, until the other program lets go.
        std::mutex mutex;
        std::condition_variable changed;
        bool cancelled = false;
        bool stoodTooLong = false;
        bool waitedOn = false;
        bool letGo = false;
        QThread *window = QThread::currentThread();
        BusyClock clock([&](qint64 sleptMs) {
            if (QThread::currentThread() == window || sleptMs < 5000)
                return;
            std::unique_lock<std::mutex> lock(mutex);
            if (!cancelled) {
                if (!stoodTooLong &&
                    !changed.wait_for(lock, std::chrono::milliseconds(TestWait::kLimitMs), [&] { return cancelled; }))
                    stoodTooLong = true;
                return;
            }
            waitedOn = true;
            changed.wait_for(lock, std::chrono::milliseconds(TestWait::kLimitMs), [&] { return letGo; });
        });
        QVERIFY(clock.isActive());
        QString said;
        bool clicked = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            {
                // The wait went on after the cancel: the other program lets go, so that the add can end.
                std::lock_guard<std::mutex> lock(mutex);
                if (waitedOn && !letGo) {
                    letGo = other.exec(QStringLiteral("ROLLBACK"));
                    changed.notify_all();
                }
            }
            for (QProgressDialog *dialog : w.findChildren<QProgressDialog *>()) {
                if (clicked || !dialog->isVisible() || !dialog->labelText().contains(QStringLiteral("等待")))
                    continue;
                said = dialog->labelText();
                QObject::connect(dialog, &QProgressDialog::canceled, [&] {
                    std::lock_guard<std::mutex> lock(mutex);
                    cancelled = true;
                    changed.notify_all();
                });
                clicked = queueButtonClickFromWindowSystem(dialog, QStringLiteral("取消"));
            }
        });
        timer.start(0);
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("加入已取消"), QStringLiteral("确定"));
        w.addDataFiles({p.third});
        timer.stop();
        QVERIFY2(!waitedOn, "the wait went on after 取消");
        // Still in its transaction: the add ended while the other program held the project.
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));

        QVERIFY2(said.contains(QStringLiteral("正在将 ZK-23.qsi 写入数据库")) &&
                     said.contains(QStringLiteral("工程正被其他程序使用，正在等待")),
                 qPrintable(said));
        QVERIFY(clicked);
        QVERIFY2(!stoodTooLong, "the cancel button did not take the click");
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY2(modal.seenTexts().value(0).contains(p.third), qPrintable(modal.seenTexts().join('\n')));
        PlainSql sql(p.project);
        QCOMPARE(sql.column(QStringLiteral("SELECT file_path FROM table_primary_info ORDER BY id")),
                 (QVariantList{p.surveys.at(0), p.surveys.at(1)}));
        QCOMPARE(sql.tableNames(), tablesBefore);
    }

    // The window opens another hole while the add's worker stores a survey (held inside its transaction, after it
    // took the project's write lock). Input to the window is dropped during an add, so the hole is opened through
    // the window's own slot, as a double-click on the file list calls it. What the add stores belongs to the added
    // survey alone: its path, its tables and its depths; the hole now open keeps its tables.
    void anotherHoleOpenedDuringTheAdd()
    {
        const ProjectOfTwo p(m_dir.filePath(QStringLiteral("switched")));
        const QStringList &surveys = p.surveys;
        MainWindow w;
        openProjectOfTwo(w, p);
        if (QTest::currentTestFailed())
            return;
        DataBaseOperation *db = ProjectFilesTestAccess::database(w);
        QStringList paths;
        db->getHoleFilePathList(paths);
        const int first = paths.indexOf(surveys.at(0));
        const int second = paths.indexOf(surveys.at(1));
        QVERIFY(first >= 0 && second >= 0);
        // No box is expected from here on; one that comes is closed and said.
        ModalHelper modal;
        ProjectFilesTestAccess::selectFile(w, first);
        QCOMPARE(MainWindowTestAccess::dataFilePath(w), surveys.at(0));

        WriteLockGate gate;
        bool switched = false;
        QString openDuring;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (switched || !WriteLockGate::isHolding())
                return;
            switched = true;
            ProjectFilesTestAccess::selectFile(w, second);
            openDuring = db->getCurrentHoleFile();
            WriteLockGate::release();
        });
        timer.start(0);
        WriteLockGate::arm();
        w.addDataFiles({p.third});
        timer.stop();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(switched);
        QCOMPARE(openDuring, surveys.at(1));
        QCOMPARE(MainWindowTestAccess::dataFilePath(w), surveys.at(1));
        QCOMPARE(db->getCurrentHoleFile(), surveys.at(1));

        PlainSql sql(p.project);
        QCOMPARE(sql.rows(QStringLiteral("SELECT file_path, pixel_depth FROM table_primary_info ORDER BY id")),
                 (QList<QVariantList>{{surveys.at(0), 300}, {surveys.at(1), 300}, {p.third, 3000}}));
        QStringList added = sql.tableNames().filter(QStringLiteral("ZK_23"));
        added.sort();
        QCOMPARE(added, (QStringList{QStringLiteral("table_ZK_23_pixel"), QStringLiteral("table_ZK_23_rock")}));
        // Rows 1 mm apart from the header's start, as the survey was written.
        QCOMPARE(sql.rows(QStringLiteral("SELECT count(*), min(encoder), max(encoder), min(depth), max(depth) "
                                         "FROM table_ZK_23_pixel")),
                 (QList<QVariantList>{{3000, 0, 5998, 0.0, 2.999}}));
        for (const char *hole : {"ZK_21", "ZK_22"})
            QCOMPARE(sql.scalar(QStringLiteral("SELECT count(*) FROM table_%1_pixel").arg(QLatin1String(hole))).toInt(),
                     300);
    }

private:
    // Writes the surveys of p, lists the first two in its project and opens that in the shown window.
    static void openProjectOfTwo(MainWindow &w, const ProjectOfTwo &p)
    {
        for (const QString &survey : p.surveys)
            QVERIFY(writeSurvey(survey, 300));
        QVERIFY(writeSurvey(p.third, 3000));
        QCOMPARE(addHoleFilesToProject(p.project, p.surveys), 2);
        w.resize(1200, 800);
        w.show();
        QVERIFY(w.openStartupFile(p.project));
    }

    // Adds a survey of 3000 rows to a project of two in the shown window, while another program holds the
    // project's write lock; once the add waits for it, during() runs inside the add, and the lock is given back
    // some turns of the event loop later. added: whether the survey went in whole.
    void addWhileWaiting(MainWindow &w, const QString &name, const std::function<void()> &during, bool *added)
    {
        const ProjectOfTwo p(m_dir.filePath(name));
        openProjectOfTwo(w, p);
        if (QTest::currentTestFailed())
            return;

        PlainSql other(p.project);
        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        bool done = false;
        bool released = false;
        int turns = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (released)
                return;
            bool writing = false;
            for (QProgressDialog *dialog : w.findChildren<QProgressDialog *>())
                writing =
                    writing || (dialog->isVisible() && dialog->labelText().contains(QStringLiteral("写入数据库")));
            if (!writing)
                return;
            if (!done) {
                done = true;
                during();
            } else if (++turns >= 20) {
                released = other.exec(QStringLiteral("COMMIT"));
            }
        });
        timer.start(0);
        {
            DialogAnswerer none({});
            w.addDataFiles({p.third});
            QVERIFY2(none.texts.isEmpty(), qPrintable(none.texts.join('\n')));
        }
        timer.stop();
        if (!released)
            other.exec(QStringLiteral("ROLLBACK"));
        QVERIFY(done && released);
        *added = other.scalar(QStringLiteral("SELECT count(*) FROM table_ZK_23_pixel")).toInt() == 3000;
    }

    QTemporaryDir m_dir;
};

QTEST_MAIN(TestProjectCommands)
#include "tst_projectcommands.moc"
