// 导入旧版本数据库 given a file that is no old project: a project of this version is
// said as such (open it with 打开数据库), another program's SQLite database as neither; the reader is not blamed
// for the file, and the hole's marks stay.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "support/datafilefixture.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/markcommandstestaccess.h"
#include "support/modalhelper.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"

// Drives the old-database import command with two files it must refuse, and checks both the
// message shown and that nothing was changed. Each data row gets a fresh temporary folder, a
// project with one survey and a window with that survey open. The test then stores a mark, makes
// the file to choose, takes its bytes and runs the command while queued key presses answer its
// dialogs. The closing checks read the project and the chosen file directly, not through the
// window.
class TestOldProjectImport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;
    MainWindow *m_window = nullptr;
    QString m_folder, m_project, m_survey;

    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

private slots:
    // A window is closed and deleted after each data row; without this, the last one closing could
    // quit the application while rows are still to run.
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir->filePath("root").toUtf8());
        QDir().mkpath(m_dir->filePath("root"));
        SystemConfig::init(m_dir->filePath("root/param_config.xml"));
        MiscUtils::initRockTypeList();
        m_folder = m_dir->filePath("survey");
        QVERIFY(QDir().mkpath(m_folder));
        m_project = file("project.db");
        m_survey = file("ZK1.qsi");
        QVERIFY(DataFileFixture::writeQsi(
            m_survey, DataFileFixture::header(MarkCommandsTestAccess::kWidth, MarkCommandsTestAccess::kStartCm), 300,
            MarkCommandsTestAccess::kEncoderStep));
        QCOMPARE(addHoleFilesToProject(m_project, {m_survey}), 1);
        m_window = new MainWindow;
        MainWindowTestAccess::setArguments(*m_window, {QStringLiteral("OrbisViewer")});
        m_window->show();
        QVERIFY(m_window->openStartupFile(m_project));
        // No answer is queued, so this passes only if the survey opens without a dialog. Row 0 is
        // the one survey added above.
        ModalHelper modal;
        QVERIFY(QMetaObject::invokeMethod(m_window, "onSelectedFile", Q_ARG(int, 0)));
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QVERIFY(m_window->isFileOpened());
    }

    void cleanup()
    {
        // The window goes first because it has the project in the temporary folder open, and
        // deleting the QTemporaryDir removes that folder.
        delete m_window;
        m_window = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    void fileOfAnotherKind_data()
    {
        QTest::addColumn<QString>("chosen"); // "current": a project of this version; "foreign": another SQLite file
        QTest::addColumn<QString>("said");
        const QString current = QStringLiteral("所选文件是本版本的工程数据库，不是旧版本数据库");
        QTest::newRow("a project of this version") << "current" << current;
        QTest::newRow("another program's database")
            << "foreign" << QStringLiteral("所选文件不是旧版本数据库，也不是本软件的工程数据库");
    }

    void fileOfAnotherKind()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, said);
        ShowDataWidget *view = MainWindowTestAccess::viewContainer(*m_window);
        // Gives the import something to lose: 10.5 to 10.7 m lies inside the survey, and the final
        // query must find exactly this one description.
        emit view->addRockDescToDatabase(MarkCommandsTestAccess::makeMark(2, QStringLiteral("保留"), 10.5, 10.7));
        QString path;
        if (chosen == "current") {
            path = file("other/current.cdb");
            QVERIFY(QDir().mkpath(file("other")));
            // The second project gets its own copy under another name and folder, so building it
            // leaves the open survey and its project alone.
            QVERIFY(QFile::copy(m_survey, file("other/ZK9.qsi")));
            QCOMPARE(addHoleFilesToProject(path, {file("other/ZK9.qsi")}), 1);
        } else {
            path = file("foreign.mdb");
            PlainSql sql(path);
            QVERIFY(sql.exec("CREATE TABLE things (a INTEGER)"));
        }
        // Read only once the chosen file is complete, and before the command runs, so any later
        // difference comes from the import.
        const QByteArray before = [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QAction *action = MarkCommandsTestAccess::action(*m_window, "activeToolOldRockDb");
        QVERIFY(action && action->isEnabled());
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        // The file dialog comes first and is given the path; the refusal follows, which is why its
        // text is read from entry 1 of the dialogs seen.
        modal.expectKey(QString(), Qt::Key_Return, [path](QWidget *w) { ModalHelper::typeFileName(w, path); });
        modal.expectKey(said, Qt::Key_Return);
        action->trigger();
        // Waiting also ends on a recorded failure, so an unexpected dialog is reported at once;
        // the next check then insists that every answer was used.
        WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        const QString text = modal.seen().at(1).text;
        QVERIFY2(!text.contains(QStringLiteral("请联系售后")), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        // Only a project of this version can be opened instead, so the advice is not expected for
        // the foreign database.
        if (chosen == "current")
            QVERIFY2(text.contains(QStringLiteral("请用“打开数据库”打开它")), qPrintable(text));
        // The hole's marks stay, and the chosen file is left as it was.
        PlainSql sql(m_project);
        QCOMPARE(sql.column("SELECT rock_desc FROM table_ZK1_rock"), QVariantList({QStringLiteral("保留")}));
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }
};

QTEST_MAIN(TestOldProjectImport)
#include "tst_oldprojectimport.moc"
