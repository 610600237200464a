// A survey moved or renamed by another program while it is open here: a jump in it, and a Word report of it, say
// that its file is gone (not a blank view, not a bare failure) and offer the path repair; the repair takes the
// file at its new place, says plainly that the name must stay when it was renamed, and a survey another program
// has repaired meanwhile opens again from the place the project names.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/progressdialog.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "mainwindow/dbinfoeditdlg.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"
#include "report/reporttestenv.h"
#include "support/datafilefixture.h"
#include "support/dialoganswerer.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/openedurls.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"

namespace
{

constexpr int kWidth = 70;
constexpr int kEncoderStep = 20; // a row per 10 mm
constexpr int kStartCm = 1000;   // 10 m
constexpr int kRows = 401;       // 4 m

const char *const kGone = "已不在原位置";

} // namespace

class TestMovedSurvey : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;
    MainWindow *m_window = nullptr;
    QString m_folder, m_project, m_survey;
    OpenedUrls m_urls;

    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    DataBaseOperation *db() { return MainWindowTestAccess::database(*m_window); }
    QString storedPath() { return PlainSql(m_project).scalar("SELECT file_path FROM table_primary_info").toString(); }

    // Moves the survey (and its companion) as another program's user does.
    void move(const QString &to)
    {
        QVERIFY(QDir().mkpath(QFileInfo(to).absolutePath()));
        QVERIFY(QFile::rename(m_survey, to));
        QFile::rename(file("ZKA.qsx"), QFileInfo(to).absolutePath() + QStringLiteral("/ZKA.qsx"));
    }

    // Answers the dialogs as they come, in order: "text|button" for a box, "repair:<path>" for the path repair
    // dialog (the path typed, then 确认 pressed). What was met, in order, goes to seen.
    void answerInOrder(const QStringList &answers, QStringList *seen, const std::function<void()> &act,
                       const std::function<bool()> &done)
    {
        QPointer<QWidget> last;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&]() {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || dialog == last || !dialog->isVisible())
                return;
            last = dialog;
            const QString answer = answers.value(seen->size());
            if (auto *repair = qobject_cast<DbInfoEditDlg *>(dialog)) {
                *seen << QStringLiteral("repair");
                repair->findChild<QLineEdit *>("lEditlCurrPath")->setText(answer.section(':', 1));
                // Return presses 确认, as a user's does.
                QTest::keyClick(repair->findChild<QLineEdit *>("lEditlCurrPath"), Qt::Key_Return);
                return;
            }
            const QString text = ModalHelper::dialogText(dialog);
            *seen << text;
            if (!text.contains(answer.section('|', 0, 0)) || answer.section('|', 1).isEmpty() ||
                !ModalHelper::pressButton(dialog, answer.section('|', 1)))
                static_cast<QDialog *>(dialog)->reject();
        });
        poll.start(5);
        act();
        WAIT_VERIFY2(seen->size() >= answers.size() && !QApplication::activeModalWidget() && done(),
                     qPrintable(seen->join(QStringLiteral("\n----\n"))));
        poll.stop();
        // Each dialog was the one expected at its place.
        for (int i = 0; i < answers.size() && i < seen->size(); ++i) {
            const QString expected = answers.at(i).startsWith(QLatin1String("repair:"))
                                         ? QStringLiteral("repair")
                                         : answers.at(i).section('|', 0, 0);
            QVERIFY2(seen->at(i).contains(expected), qPrintable(seen->at(i) + QStringLiteral(" / ") + expected));
        }
    }

private slots:
    void initTestCase()
    {
        qApp->setQuitOnLastWindowClosed(false);
        QDesktopServices::setUrlHandler("file", &m_urls, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }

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
        m_survey = file("ZKA.qsi");
        QVERIFY(DataFileFixture::writeQsi(m_survey, DataFileFixture::header(kWidth, kStartCm), kRows, kEncoderStep));
        QCOMPARE(addHoleFilesToProject(m_project, {m_survey}), 1);
        m_window = new MainWindow;
        MainWindowTestAccess::setArguments(*m_window, {QStringLiteral("OrbisViewer")});
        m_window->resize(1400, 900);
        m_window->show();
        QVERIFY(m_window->openStartupFile(m_project));
        ModalHelper modal;
        QVERIFY(QMetaObject::invokeMethod(m_window, "onSelectedFile", Q_ARG(int, 0)));
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_survey);
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    void jumpInAMovedSurvey_data()
    {
        QTest::addColumn<QString>("movedTo");
        QTest::addColumn<QString>("typed");   // the path typed into the repair dialog; empty: 否 to the question
        QTest::addColumn<QString>("refusal"); // what the refusal says; empty: the new place is taken
        QTest::newRow("moved to another folder") << "moved/ZKA.qsi"
                                                 << "moved/ZKA.qsi"
                                                 << "";
        QTest::newRow("renamed") << "ZKA-改.qsi"
                                 << "ZKA-改.qsi"
                                 << "修正路径时文件名必须保持不变：请选择名为“ZKA.qsi”的文件";
        QTest::newRow("nothing at the typed path") << "moved/ZKA.qsi"
                                                   << "elsewhere/ZKA.qsi"
                                                   << "输入的文件不存在或者文件名非法";
        QTest::newRow("repair declined") << "moved/ZKA.qsi"
                                         << ""
                                         << "";
    }

    // 定位 in a survey another program moved: a box says that its file is gone, naming it, and offers the path
    // repair; a new place taken is stored in the project and the survey opens from there.
    void jumpInAMovedSurvey()
    {
        QFETCH(QString, movedTo);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        move(file(movedTo));
        QStringList answers{QStringLiteral("%1|%2").arg(QString::fromUtf8(kGone), typed.isEmpty() ? "否" : "是")};
        if (!typed.isEmpty())
            answers << QStringLiteral("repair:") + file(typed);
        if (!refusal.isEmpty())
            answers << refusal + QStringLiteral("|OK");
        QStringList seen;
        answerInOrder(
            answers, &seen,
            [this] {
                MainWindowTestAccess::viewContainer(*m_window)->jumpToDepth(
                    MainWindowTestAccess::imageStartDepth(*m_window), 11.5f);
            },
            [] { return true; });
        QCOMPARE(seen.size(), answers.size());
        QVERIFY2(seen.first().contains(QDir::toNativeSeparators(m_survey)), qPrintable(seen.first()));
        const bool taken = !typed.isEmpty() && refusal.isEmpty();
        QCOMPARE(storedPath(), taken ? file(movedTo) : m_survey);
        QVERIFY(m_window->isFileOpened());
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), taken ? file(movedTo) : m_survey);
        if (taken)
            QVERIFY(MainWindowTestAccess::imageRowCount(*m_window) > 0);
    }

    void keysOnTheQuestion_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("repairOffered");
        QTest::newRow("Return") << int(Qt::Key_Return) << true;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
    }

    // The question answered by keys through the window system: Return opens the path repair (Esc there cancels
    // it), Esc answers 否; either way the project and the open survey stay as they were.
    void keysOnTheQuestion()
    {
        QFETCH(int, key);
        QFETCH(bool, repairOffered);
        move(file("moved/ZKA.qsi"));
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expectKey(QString::fromUtf8(kGone), Qt::Key(key));
        if (repairOffered)
            modal.expectKey(QString(), Qt::Key_Escape);
        MainWindowTestAccess::viewContainer(*m_window)->jumpToDepth(MainWindowTestAccess::imageStartDepth(*m_window),
                                                                    11.5f);
        WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), repairOffered ? 2 : 1);
        QCOMPARE(modal.seen().first().clicked, repairOffered ? QStringLiteral("是") : QStringLiteral("否"));
        if (repairOffered)
            QCOMPARE(modal.seen().at(1).className, QStringLiteral("DbInfoEditDlg"));
        QCOMPARE(storedPath(), m_survey);
        QVERIFY(m_window->isFileOpened());
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_survey);
    }

    // After one 否 to the path repair, every later 定位 still says that the survey's
    // file is gone, naming it, before any depth is asked for; the view does not stay put without a word.
    void everyJumpSaysWhy()
    {
        move(file("moved/ZKA.qsi"));
        {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            modal.expectKey(QString::fromUtf8(kGone), Qt::Key_Escape);
            MainWindowTestAccess::viewContainer(*m_window)->jumpToDepth(
                MainWindowTestAccess::imageStartDepth(*m_window), 11.5f);
            WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
            QCOMPARE(modal.seen().first().clicked, QStringLiteral("否"));
        }
        QAction *jump = m_window->findChild<QAction *>(QStringLiteral("actionViewJump"));
        QVERIFY(jump && jump->isEnabled());
        for (int round = 0; round < 2; ++round) {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            modal.expectKey(QString::fromUtf8(kGone), Qt::Key_Escape);
            jump->trigger();
            WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            QCOMPARE(modal.seen().size(), 1);
            QVERIFY2(modal.seen().first().text.contains(QDir::toNativeSeparators(m_survey)),
                     qPrintable(modal.seen().first().text));
        }
        QCOMPARE(storedPath(), m_survey);
        QVERIFY(m_window->isFileOpened());
    }

    // Another program's user moved the survey and repaired its path: the jump here offers to open it again from the
    // place the project names, without a repair dialog.
    void jumpInASurveyAnotherRepaired()
    {
        const QString moved = file("moved/ZKA.qsi");
        move(moved);
        {
            PlainSql sql(m_project);
            QVERIFY(sql.exec("UPDATE table_primary_info SET file_path = ?", {moved}));
        }
        QStringList seen;
        answerInOrder(
            {QStringLiteral("工程中已记录其新位置|是")}, &seen,
            [this] {
                MainWindowTestAccess::viewContainer(*m_window)->jumpToDepth(
                    MainWindowTestAccess::imageStartDepth(*m_window), 11.5f);
            },
            [this] { return MainWindowTestAccess::dataFilePath(*m_window) == file("moved/ZKA.qsi"); });
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen.first().contains(QDir::toNativeSeparators(moved)), qPrintable(seen.first()));
        QVERIFY(MainWindowTestAccess::imageRowCount(*m_window) > 0);
    }

    // A Word report of a survey renamed while it is open: the export's box says the file is gone, naming it; once
    // the box is put away the path repair is offered.
    void wordReportOfAMovedSurvey()
    {
        ReportTestEnv::usePages(10.0, 13.0, 1.0, false);
        SystemConfig::setRecImageOutputMode(0);
        move(file("ZKA-改.qsi"));
        const QString out = file("report/ZKA.docx");
        QVERIFY(QDir().mkpath(QFileInfo(out).absolutePath()));
        PrinterOperation *printer = MainWindowTestAccess::printer(*m_window);
        {
            DialogAnswerer answers({out});
            m_window->findChild<QAction *>("actionFileExportToWord")->trigger();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!printer->isTaskRunning(), 240000);
        ProgressDialog *box = printer->progressDialog();
        const QString said = box->findChild<QLabel *>(QStringLiteral("labelPrompt"))->text();
        QVERIFY2(said.startsWith(QStringLiteral("操作失败！")) && said.contains(QString::fromUtf8(kGone)) &&
                     said.contains(QDir::toNativeSeparators(m_survey)),
                 qPrintable(said));
        QVERIFY(!QFile::exists(out));

        QStringList seen;
        answerInOrder(
            {QStringLiteral("%1|否").arg(QString::fromUtf8(kGone))}, &seen,
            [box] { ModalHelper::pressButton(box, QStringLiteral("退出")); }, [] { return true; });
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen.first().contains(QStringLiteral("是否现在修正文件路径")), qPrintable(seen.first()));
        QVERIFY(m_window->isFileOpened());
    }
};

QTEST_MAIN(TestMovedSurvey)
#include "tst_movedsurvey.moc"
