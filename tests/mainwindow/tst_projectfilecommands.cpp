// The project commands' dialogs and the add command end to end: a new project on the offscreen
// platform, a data file with its gamma file and two depth files, checked in the SQLite file with SQL.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "mainwindow/projectfilecommands.h"
#include "support/dialoganswerer.h"
#include "support/probefilewriter.h"
#include "support/projectdbfixture.h"

namespace
{

constexpr int kWidth = 16;

QVector<QsiRow> rows(const QVector<qint32> &encoders)
{
    QVector<QsiRow> out;
    for (int i = 0; i < encoders.size(); ++i)
        out << ProbeFileWriter::row(kWidth, encoders.at(i), qint16(i), qint16(2 * i), qint16(3 * i));
    return out;
}

LYNXheader sideHeader(bool qsv)
{
    LYNXheader h = qsv ? ProbeFileWriter::qsvHeader(true) : ProbeFileWriter::grdHeader(false);
    h.begin_depth = 250;
    h.bore_diameter = 91;
    return h;
}

} // namespace

class TestProjectFileCommands : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir.filePath("root") + "/"));
    }

    void filters()
    {
        QCOMPARE(ProjectFileCommands::databaseFilter(), QStringLiteral("成像数据库文件 (*.db)"));
        QCOMPARE(ProjectFileCommands::dataFileFilter(), QStringLiteral("成像仪数据文件 (*.qsi)"));
        QCOMPARE(ProjectFileCommands::rebaseQuestion(1.234, "/d/a.qsi", 1.0),
                 QStringLiteral("检测到文件起测深度为 1.23 米, 是否需要将文件 \"/d/a.qsi\" 进行深度归零处理？\n"
                                "选择“是”后，文件从 1.00 米（文件头中的起始深度）开始，整段记录随之平移。"));
    }

    // A new project over an existing file: the choice leaves the file (the project change may still be called
    // off), the clearing step removes it; the folder is remembered.
    void newProjectReplacesFile()
    {
        const QString path = m_dir.filePath("old.db");
        QVERIFY(ProbeFileWriter::writeBytes(path, "not a project"));
        QWidget parent;
        DialogAnswerer answerer({path, "Yes"});
        const QString chosen = ProjectFileCommands::chooseNewProject(&parent);
        QCOMPARE(QFileInfo(chosen).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
        QVERIFY(QFile::exists(path));
        QVERIFY(ProjectFileCommands::clearNewProjectPath(&parent, chosen));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(answerer.texts.value(0), QStringLiteral("新建数据库"));
        QCOMPARE(QDir(SystemConfig::getLastDbOpenFilePath()), QDir(m_dir.path()));
    }

    // A name typed without a suffix takes ".db", which 打开数据库 lists; over an existing project of that name
    // the question names the file with its suffix before anything is replaced.
    void newProjectTakesTheSuffix()
    {
        QWidget parent;
        const QString typed = m_dir.filePath("Site2026");
        const QString withSuffix = typed + ".db";
        QFile::remove(withSuffix);
        {
            DialogAnswerer answerer({typed});
            QCOMPARE(QFileInfo(ProjectFileCommands::chooseNewProject(&parent)).absoluteFilePath(),
                     QFileInfo(withSuffix).absoluteFilePath());
            QCOMPARE(answerer.texts.size(), 1);
        }
        {
            DataBaseOperation db;
            QVERIFY(db.openDataBase(withSuffix));
        }
        QVERIFY(QDir(m_dir.path()).entryList({"*.db"}).contains("Site2026.db"));
        {
            DialogAnswerer answerer({withSuffix});
            QCOMPARE(QFileInfo(ProjectFileCommands::chooseExistingProject(&parent)).absoluteFilePath(),
                     QFileInfo(withSuffix).absoluteFilePath());
        }

        DialogAnswerer answerer({typed, "Yes"});
        QCOMPARE(QFileInfo(ProjectFileCommands::chooseNewProject(&parent)).absoluteFilePath(),
                 QFileInfo(withSuffix).absoluteFilePath());
        QCOMPARE(answerer.texts.size(), 2);
        QVERIFY2(answerer.texts.at(1).contains("Site2026.db"), qPrintable(answerer.texts.at(1)));
        QVERIFY(QFile::exists(withSuffix));
    }

    // A remembered folder that is gone falls back to the desktop, stored at once.
    void openProjectFallsBackToDesktop()
    {
        const QString project = m_dir.filePath("p.db");
        QVERIFY(ProbeFileWriter::writeBytes(project, "x"));
        QVERIFY(QFileInfo(project).isFile());
        SystemConfig::setLastDbOpenFilePath(m_dir.filePath("gone"));
        QWidget parent;
        {
            DialogAnswerer answerer({QString()}); // cancelled
            QVERIFY(ProjectFileCommands::chooseExistingProject(&parent).isEmpty());
        }
        QCOMPARE(SystemConfig::getLastDbOpenFilePath(), ProjectFileCommands::desktopFolder());
        DialogAnswerer answerer({project});
        QCOMPARE(QFileInfo(ProjectFileCommands::chooseExistingProject(&parent)).absoluteFilePath(),
                 QFileInfo(project).absoluteFilePath());
        QCOMPARE(answerer.texts.value(0), QStringLiteral("打开文件"));
        QCOMPARE(QDir(SystemConfig::getLastDbOpenFilePath()), QDir(m_dir.path()));
    }

    // New project, one data file with a gamma file and depth files "-1" and "-2", and a second data
    // file whose start-depth question is answered "否" and which clashes with nothing.
    void addToNewProjectEndToEnd()
    {
        const QString dbPath = m_dir.filePath("e2e.db");
        const QString qsi = m_dir.filePath("K-3.qsi");
        LYNXheader header = ProbeFileWriter::qsiHeader(kWidth);
        header.begin_depth = 250;
        header.bore_diameter = 91;
        QVERIFY(ProbeFileWriter::writeQsi(qsi, header, rows({0, 4, 8, 8, 8, 20})));
        QVERIFY(ProbeFileWriter::writeGrd(
            m_dir.filePath("K-3.grd"), sideHeader(false),
            {GrDataFileRecord{0, 5, 10.0, 21.0, 99.0, {}}, GrDataFileRecord{2, 7, 30.0, 23.0, 99.0, {}}}));
        QVERIFY(ProbeFileWriter::writeQsv(m_dir.filePath("K-3-1.qsv"), sideHeader(true),
                                          {DepthFrameInfo{0, 0, 1, 2, 3}, DepthFrameInfo{3, 10, 4, 5, 6}}));
        QVERIFY(ProbeFileWriter::writeQsv(
            m_dir.filePath("K-3-2.qsv"), sideHeader(true),
            {DepthFrameInfo{0, 10, 0, 0, 0}, DepthFrameInfo{1, 12, 7, 8, 9}, DepthFrameInfo{2, 14, 1, 1, 1}}));
        const QString second = m_dir.filePath("late.qsi");
        QVERIFY(ProbeFileWriter::writeQsi(second, ProbeFileWriter::qsiHeader(kWidth), rows({100, 101})));

        {
            DataBaseOperation db;
            QVERIFY(db.openDataBase(dbPath));
            QVERIFY(!db.isDataTableExist(0));
            db.setCurrentHoleFile(dbPath);
            db.openDataTable(0, true);
            db.openDataTable(1, true);
            QWidget window;
            DialogAnswerer answerer({"否"});
            QCOMPARE(ProjectFileCommands::addDataFiles(&window, &db, {qsi, second}), 2);
            QCOMPARE(answerer.texts, QStringList{ProjectFileCommands::rebaseQuestion(0.05, second, 0.0)});
            QCOMPARE(db.getCurrentHoleFile(), dbPath);
            QVERIFY(!QApplication::overrideCursor());
            db.releaseTableModels();
        }

        PlainSql sql(dbPath);
        QCOMPARE(sql.column("SELECT file_path FROM table_primary_info ORDER BY id"), (QVariantList{qsi, second}));
        QCOMPARE(sql.scalar("SELECT hole_diameter FROM table_primary_info WHERE file_path = ?", {qsi}).toInt(), 91);
        // One pixel row per image row, the run of equal counts spread: 8, 12, 16 -> 8, 12, 16 over rows 2-4.
        QCOMPARE(sql.column("SELECT encoder FROM table_K_3_pixel ORDER BY pixel_depth"),
                 (QVariantList{0, 4, 8, 12, 16, 20}));
        QCOMPARE(sql.column("SELECT depth FROM table_K_3_pixel ORDER BY pixel_depth"),
                 (QVariantList{2.5, 2.502, 2.504, 2.506, 2.508, 2.51}));
        QCOMPARE(sql.column("SELECT angle_h FROM table_K_3_pixel ORDER BY pixel_depth"),
                 (QVariantList{0, 3, 6, 9, 12, 15}));
        // Gamma: one sample per millimetre, no second channel in a file without "GRDATAVer".
        QCOMPARE(sql.column("SELECT depth FROM table_K_3_grdata ORDER BY data_idx"), (QVariantList{0.0, 0.001, 0.002}));
        QCOMPARE(sql.column("SELECT gr_data FROM table_K_3_grdata ORDER BY data_idx"),
                 (QVariantList{10.0, 20.0, 30.0}));
        QCOMPARE(sql.column("SELECT gr_data_2 FROM table_K_3_grdata ORDER BY data_idx"), (QVariantList{0.0, 0.0, 0.0}));
        QCOMPARE(sql.scalar("SELECT count(*) FROM table_K_3_grrock").toInt(), 0);
        // Depth records: the first of each file passed over; the second file's indices continue.
        QCOMPARE(sql.rows("SELECT data_idx, encoder, depth, angle_p, angle_r, angle_h, file_idx FROM table_K_3_videoh "
                          "ORDER BY id"),
                 (QList<QVariantList>{{3, 10, 2.505, 4.0, 5.0, 6.0, 1},
                                      {4, 12, 2.506, 7.0, 8.0, 9.0, 2},
                                      {5, 14, 2.507, 1.0, 1.0, 1.0, 2}}));
        QCOMPARE(sql.column("SELECT encoder FROM table_late_pixel ORDER BY pixel_depth"), (QVariantList{100, 101}));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestProjectFileCommands)
#include "tst_projectfilecommands.moc"
