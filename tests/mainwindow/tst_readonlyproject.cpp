// A project opened read-only (a colleague's copy on a share, the office's project looked at from the field laptop)
// writes nothing: neither itself nor the companion files of its surveys, which every project holding the survey
// shares. Run through the main window offscreen, as another user where the test runs as root (permission bits do
// not stop root); the files are read back byte for byte.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTextCodec>
#include <QtTest>

#include <cstring>
#include <memory>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "database/showdatabasewidget.h"
#include "imageview/imageplanarhelperwidget.h"
#include "mainwindow/mainwindow.h"
#include "rockdesc/grcurvehelperwidget.h"
#include "rockdesc/rockczinfowidget.h"
#include "support/datafilefixture.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/otheruser.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"
#include "trajectory/companionfile.h"

namespace
{

constexpr int kWidth = 70;
constexpr int kEncoderStep = 20;
constexpr int kStartCm = 1000;
// The fifth report parameter's value in the companion file: header, then 1280 bytes of names, then values.
constexpr int kParamValueOffset = 512 + 1280 + 4 * 128;
const char *const kReadOnlyOpen = "工程数据库为只读";

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestReadOnlyProject : public QObject
{
    Q_OBJECT
private:
    ProjectDbFixture *m_dir = nullptr;
    MainWindow *m_window = nullptr;
    QString m_card;    // the survey's folder, which the user may write
    QString m_office;  // the project's folder, which the user may not
    QString m_project; // office/office.db
    QString m_qsi;
    QString m_qsx;

    QAction *action(const char *name) { return qobject_cast<QAction *>(MainWindowTestAccess::object(*m_window, name)); }

    // The survey with the companion its first opening left, in a project of the office.
    void makeProject()
    {
        m_card = m_dir->path("card");
        m_office = m_dir->path("office");
        m_project = m_office + "/office.db";
        m_qsi = m_card + "/ZK14.qsi";
        m_qsx = m_card + "/ZK14.qsx";
        QVERIFY(QDir().mkpath(m_card) && QDir().mkpath(m_office));
        QVERIFY(DataFileFixture::writeQsi(m_qsi, DataFileFixture::header(kWidth, kStartCm), 120, kEncoderStep));
        QCOMPARE(addHoleFilesToProject(m_project, {m_qsi}), 1);
        {
            // A mark of the office's, which the commands on marks would change.
            PlainSql sql(m_project);
            QVERIFY2(sql.exec(QStringLiteral("INSERT INTO table_ZK14_rock (start_depth, stop_depth, start_pixel, "
                                             "stop_pixel, rock_len, abs_height, rock_desc, coord_pos, desc_type, "
                                             "h_angle, p_angle, rock_width) VALUES (10.2, 10.3, 10, 20, 0.1, 0, "
                                             "'AL = 5.0mm', '(5, 10); (5, 20); ', 1, -100, -100, 5)")),
                     qPrintable(sql.lastError()));
        }
        FileHeader record = {};
        QVERIFY(CompanionFile::loadOrCreate(m_qsi, &record).ok);
        QCOMPARE(QFileInfo(m_qsx).size(), CompanionFile::kFileSize);
        // Reachable by the other user the test acts as when it runs as root; the survey's folder and companion are
        // that user's to write.
        QVERIFY(::chmod(QFile::encodeName(m_dir->path("")).constData(), 0755) == 0);
        QVERIFY(OtherUser::giveToUser(m_card));
        QVERIFY(OtherUser::giveToUser(m_qsx));
    }

    void openProjectAndSurvey(const QString &surveyNotice)
    {
        {
            ModalHelper modal;
            modal.expectKey(kReadOnlyOpen, Qt::Key_Return);
            QVERIFY(m_window->openStartupFile(m_project));
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QVERIFY(MainWindowTestAccess::database(*m_window)->isReadOnly());
        ModalHelper modal;
        if (!surveyNotice.isEmpty())
            modal.expectKey(surveyNotice, Qt::Key_Return);
        QVERIFY(QMetaObject::invokeMethod(m_window, "onSelectedFile", Q_ARG(int, 0)));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(m_window->isFileOpened());
    }

    // A report parameter changed as the report set-up changes it: in the record, then its signal.
    void changeReportParam(const QString &value)
    {
        FileHeader *record = MainWindowTestAccess::fileHeader(*m_window);
        char *slot = reinterpret_cast<char *>(&record->headerExt) + (kParamValueOffset - 512);
        std::memset(slot, 0, 128);
        const QByteArray bytes = QTextCodec::codecForName("GB18030")->fromUnicode(value);
        std::memcpy(slot, bytes.constData(), size_t(bytes.size()));
        QVERIFY(QMetaObject::invokeMethod(m_window, "onFileHeaderParamsChanged"));
    }

private slots:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void init()
    {
        m_dir = new ProjectDbFixture;
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(m_dir->path("root")));
        SystemConfig::init(m_dir->path("root/param_config.xml"));
        m_window = new MainWindow;
        MainWindowTestAccess::setArguments(*m_window, {QStringLiteral("OrbisViewer")});
        m_window->show();
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    // Each way a survey's settings go to its companion: refused or kept in the window, and said; the companion, the
    // project and the survey's folder keep every byte.
    void editsWriteNothing_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("said");
        // Refused before its dialog opens, as the other commands that write the project are.
        QTest::newRow("project information") << "actionInfoProject"
                                             << "工程数据库为只读，不能修改工程信息";
        QTest::newRow("save command") << "save"
                                      << "工程数据库为只读，修改只在本窗口中有效，未写入工程信息存储文件";
        QTest::newRow("window closed") << "close"
                                       << "关闭后这些修改将丢失";
        QTest::newRow("companion missing at the open") << "missing"
                                                       << "工程为只读，未新建工程信息存储文件";
        QTest::newRow("add of surveys") << "add"
                                        << "工程数据库为只读，不能加入钻孔数据";
        // Refused before any question or file dialog, and nothing is closed: the survey stays open.
        QTest::newRow("removal of the open survey") << "actionFileSub"
                                                    << "工程数据库为只读，不能删除钻孔数据";
        QTest::newRow("workbook of the current layout") << "activeToolCurrRockExcel"
                                                        << "工程数据库为只读，不能导入岩性表";
        QTest::newRow("workbook of the old layout") << "activeToolOldRockExcel"
                                                    << "工程数据库为只读，不能导入岩性表";
        QTest::newRow("marks from an old project") << "activeToolOldRockDb"
                                                   << "工程数据库为只读，不能导入岩性记录";
        QTest::newRow("template workbook") << "activeFileRockDescUp"
                                           << "工程数据库为只读，不能导入模板";
        QTest::newRow("marks deleted in the panel") << "panel delete all"
                                                    << "工程数据库为只读，不能删除记录";
        QTest::newRow("marks deleted on the image") << "image delete all"
                                                    << "工程数据库为只读，不能删除记录";
        QTest::newRow("gamma marks deleted") << "gamma delete all"
                                             << "工程数据库为只读，不能删除记录";
        QTest::newRow("mark edit") << "edit"
                                   << "工程数据库为只读，不能编辑岩性描述记录";
    }
    void editsWriteNothing()
    {
        QFETCH(QString, edit);
        QFETCH(QString, said);
        makeProject();
        if (edit == QLatin1String("missing"))
            QVERIFY(QFile::remove(m_qsx));
        const QByteArray companionBefore = bytesOf(m_qsx);
        const QByteArray projectBefore = bytesOf(m_project);
        const QStringList cardBefore = entriesOf(m_card);
        const QStringList officeBefore = entriesOf(m_office);

        const OtherUser::Restricted officeMode(m_office, 0555);
        const OtherUser::Restricted projectMode(m_project, 0444);
        QVERIFY(officeMode.isDone() && projectMode.isDone());
        {
            const OtherUser::Acting user;
            QVERIFY(user.isActive());
            if (!QFileInfo::exists(m_project))
                QSKIP("the test's temporary folder is out of another user's reach");
            QVERIFY2(QFileInfo(m_card).isWritable(), "the survey's folder must be the user's to write");
            openProjectAndSurvey(edit == QLatin1String("missing") ? said : QString());

            FileHeader *record = MainWindowTestAccess::fileHeader(*m_window);
            const QString holeBefore = record->lynxHeader.boreNumberText();
            const qint16 declinationBefore = record->lynxHeader.declination;
            if (edit == QLatin1String("save")) {
                changeReportParam(QStringLiteral("外业修改"));
                ModalHelper modal;
                modal.expectKey(said, Qt::Key_Return);
                action("actionFileSave")->trigger();
                QVERIFY2(modal.isDone(), qPrintable(modal.report()));
                // Kept in the window, still marked as not saved.
                QCOMPARE(int(record->blChanged), 1);
            } else if (edit == QLatin1String("close")) {
                changeReportParam(QStringLiteral("外业修改"));
                ModalHelper modal;
                modal.expectKey(said, Qt::Key_Return);
                QVERIFY(m_window->systemShutdown());
                QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            } else if (edit == QLatin1String("add")) {
                // Refused before any file is asked for (no file dialog comes).
                ModalHelper modal;
                modal.expectKey(said, Qt::Key_Return);
                action("actionFileAdd")->trigger();
                QVERIFY2(modal.isDone() && modal.seen().size() == 1, qPrintable(modal.report()));
            } else if (edit != QLatin1String("missing")) {
                // The one box is the refusal: no question, no file dialog, no edit dialog comes before it.
                QCOMPARE(MainWindowTestAccess::rockDescList(*m_window).size(), 1);
                ModalHelper modal;
                modal.setAnswerThroughWindowSystem(true);
                modal.expectKey(said, Qt::Key_Return);
                if (edit.startsWith(QLatin1String("action")) || edit.startsWith(QLatin1String("active"))) {
                    if (edit == QLatin1String("actionFileSub"))
                        m_window->findChild<ShowDataBaseWidget *>()->setCurrentCell(0, 0);
                    action(qPrintable(edit))->trigger();
                } else if (edit == QLatin1String("panel delete all")) {
                    auto *panel = m_window->findChild<RockCZInfoWidget *>();
                    QVERIFY(panel);
                    panel->findChild<QPushButton *>(QStringLiteral("btnDelAllRecord"))->click();
                } else if (edit == QLatin1String("image delete all")) {
                    auto *view = m_window->findChild<ImagePlanarHelperWidget *>();
                    QVERIFY(view);
                    QVERIFY(QMetaObject::invokeMethod(view, "onMenuRockDelAllTriggered"));
                } else if (edit == QLatin1String("gamma delete all")) {
                    auto *curves = m_window->findChild<GrCurveHelperWidget *>();
                    QVERIFY(curves);
                    QVERIFY(QMetaObject::invokeMethod(curves, "onMenuRockDelAllTriggered"));
                } else {
                    QVERIFY(QMetaObject::invokeMethod(m_window, "onRockDescEditTrigged", Q_ARG(int, 0)));
                }
                WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
                QVERIFY2(modal.isDone() && modal.seen().size() == 1, qPrintable(modal.report()));
                QVERIFY(m_window->isFileOpened());
                QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_qsi);
                QCOMPARE(MainWindowTestAccess::rockDescList(*m_window).size(), 1);
                QCOMPARE(record->lynxHeader.boreNumberText(), holeBefore);
                QCOMPARE(record->lynxHeader.declination, declinationBefore);
            } else {
                // Nothing to save to: a save says so too.
                changeReportParam(QStringLiteral("外业修改"));
                ModalHelper modal;
                modal.expectKey(QStringLiteral("工程数据库为只读，修改只在本窗口中有效"), Qt::Key_Return);
                action("actionFileSave")->trigger();
                QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            }
        }
        QCOMPARE(bytesOf(m_qsx), companionBefore);
        QCOMPARE(QFileInfo::exists(m_qsx), edit != QLatin1String("missing"));
        QCOMPARE(entriesOf(m_card), cardBefore);
        QCOMPARE(bytesOf(m_project), projectBefore);
        QCOMPARE(entriesOf(m_office), officeBefore);
    }
};

QTEST_MAIN(TestReadOnlyProject)
#include "tst_readonlyproject.moc"
