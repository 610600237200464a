// The print and export front end driven through its entry points: proposed names, export types, progress,
// the finished document opened through a handler of the "file" scheme, one output at a time, and the gamma
// text file compared byte by byte.

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include "app/progressdialog.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "print/printeroperation.h"
#include "print/printerpreviewdialog.h"
#include "print/printersetupdialog.h"
#include "printerfeed.h"
#include "print/workbookreader.h"
#include "print/workbooksheet.h"
#include "report/reporttestenv.h"
#include "report/wordoperation.h"
#include "support/chineseframework.h"
#include "support/dialoganswerer.h"
#include "support/filesizelimit.h"
#include "support/modalhelper.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"
#include "support/openedurls.h"
#include "support/windowsysteminput.h"

#include <atomic>

namespace
{

QSharedPointer<GrDataInfo> sample(double depth, double temperature, double gamma)
{
    auto s = QSharedPointer<GrDataInfo>::create();
    s->depth = depth;
    s->temp_data = temperature;
    s->gr_data = gamma;
    return s;
}

QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "深度(m)      温度(℃)         伽玛(CPS)" and CR LF, in GB18030.
const QByteArray kHeader =
    QByteArray::fromHex("c9eeb6c8286d29202020202020cec2b6c828a1e629202020202020202020d9a4c2ea28435053290d0a");

} // namespace

class TestPrinterOperation : public QObject
{
    Q_OBJECT

    ReportTestEnv m_env;
    DataBaseOperation *m_db = nullptr;
    QString m_qsi;
    OpenedUrls m_urls;

    void feed(PrinterOperation &p) { PrinterFeed::feed(p, m_db, m_qsi); }

private slots:
    void initTestCase()
    {
        MiscUtils::initRockTypeList();
        QVERIFY(m_env.reset());
        m_db = new DataBaseOperation;
        m_qsi = m_env.path("ZK9.part.qsi"); // two dots: the proposed names keep "ZK9"
        QVERIFY(ReportTestEnv::writeSurvey(m_qsi, *m_db, m_env.path("p.db"), 646, 1000, 4, 1000,
                                           [](int c, int r) { return ReportTestEnv::rockPixel(c, r, 640); }));
        QVERIFY(ReportTestEnv::storeMarks(*m_db, {PrinterFeed::fracture()}));
        QDesktopServices::setUrlHandler("file", &m_urls, "open");
    }
    void init()
    {
        QVERIFY(m_env.reset());
        m_urls.opened.clear();
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler("file");
        delete m_db;
    }

    void proposedNames()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(10.5);
        PrinterOperation p;
        p.setDataFileName(m_qsi);
        QCOMPARE(p.defaultFileName(".docx"), m_env.path("") + QDir::separator() + "ZK9.docx");
        DialogAnswerer answers({QString(), QString(), QString()});
        p.onOutputWordCilcked();
        p.onOutputImageCilcked();
        p.exportGapImage();
        QCOMPARE(answers.texts, (QStringList{"另存为", "另存为", "另存为"}));
        // Cancelled: nothing posted, nothing changed.
        QCOMPARE(p.exportType(), 0);
        QVERIFY(!p.isTaskRunning());
        QVERIFY(!p.progressDialog()->isVisible());
        QVERIFY(p.exportFileName().isEmpty());
    }

    // A Word report that succeeds is opened from its local path, "#", "?"-free but "%" and "#" kept.
    void wordReportOpensTheDocument()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(10.5);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        PrinterOperation p;
        feed(p);
        QSignalSpy progress(p.printerPreviewDialog(), &PrinterPreviewDialog::progressPrompt);
        const QString file = m_env.path("报告 #1 100%.docx");
        {
            // The end of the report says where it was written.
            DialogAnswerer answers({file, QStringLiteral("OK")});
            p.onOutputWordCilcked();
            QCOMPARE(p.exportType(), 2);
            QCOMPARE(p.exportFileName(), file);
            QVERIFY(p.isTaskRunning());
            QVERIFY(p.progressDialog()->isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning(), 120000);
            WAIT_VERIFY(answers.texts.size() == 2);
            QVERIFY2(answers.texts.at(1).contains(QDir::toNativeSeparators(file)), qPrintable(answers.texts.at(1)));
        }
        QCOMPARE(progress.last().at(0).toInt(), 1);
        QVERIFY(!p.progressDialog()->isVisible());
        QCOMPARE(m_urls.opened.size(), 1);
        QCOMPARE(m_urls.opened.first().toLocalFile(), file);
        QVERIFY(QFile::exists(file));

        // A gamma text export right after keeps the export type, but its success must not open the report again.
        p.setGrData({sample(1, 2, 3)});
        {
            DialogAnswerer text({m_env.path("after-report.txt")});
            p.exportGrDataToTxt(m_qsi, QString());
            WAIT_VERIFY(!p.isTaskRunning());
        }
        QCOMPARE(p.exportType(), 2);
        QVERIFY(QFile::exists(m_env.path("after-report.txt")));
        QCOMPARE(m_urls.opened.size(), 1);

        // A fracture-analysis image afterwards: type 0, nothing opened; in custom-mark mode customRockExportOk.
        QSignalSpy ok(&p, &PrinterOperation::customRockExportOk);
        p.setCustomRockDescList(*p.getRockDescList());
        DialogAnswerer second({m_env.path("gap.png"), QStringLiteral("OK")});
        p.exportGapImage();
        QCOMPARE(p.exportType(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning(), 60000);
        WAIT_VERIFY(second.texts.size() == 2);
        QVERIFY2(second.texts.at(1).startsWith(QStringLiteral("裂隙分析图片已保存到")), qPrintable(second.texts.at(1)));
        QCOMPARE(m_urls.opened.size(), 1);
        QCOMPARE(ok.size(), 1);
    }

    // The progress dialog's cancel stops a running Word report: the dialog closes, the user is told, and the
    // earlier document and page images stay byte for byte with nothing half-written beside them.
    void cancelKeepsTheEarlierReport_data()
    {
        QTest::addColumn<int>("pressAt"); // the first progress value at which the cancel is pressed
        QTest::newRow("after the first page") << 2;
        QTest::newRow("after the last page") << 45; // four pages of 0.5 m, cylinder pages to come
    }
    void cancelKeepsTheEarlierReport()
    {
        QFETCH(int, pressAt);
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        SystemConfig::setRecSectionLen(0.5);
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(1);
        SystemConfig::setBlRecCylinder3D(true);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        const QString dir = m_env.path("cancel");
        QVERIFY(QDir().mkpath(dir + "/PNG"));
        const QString file = dir + "/ZK9.docx";
        const QByteArray earlier("the earlier report");
        const QByteArray earlierPicture("the earlier picture");
        auto writeFile = [](const QString &name, const QByteArray &bytes) {
            QFile f(name);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        QVERIFY(writeFile(file, earlier));
        QVERIFY(writeFile(dir + "/PNG/ZK9_1_10_00.png", earlierPicture));

        PrinterOperation p;
        feed(p);
        // The worker waits after its first progress until the cancel is pressed, so that the press lands inside
        // the run however fast or busy the machine is.
        QSemaphore pressed;
        std::atomic<bool> held{false};
        WordOperation *worker = p.printerPreviewDialog()->wordOperation();
        struct Gate {
            QMetaObject::Connection connection;
            QSemaphore *pressed;
            ~Gate()
            {
                QObject::disconnect(connection);
                pressed->release(); // never leaves the worker waiting
            }
        } gate{connect(
                   worker, &WordOperation::progressPrompt, worker,
                   [&](int value) {
                       if (value >= pressAt && !held.exchange(true))
                           pressed.acquire();
                   },
                   Qt::DirectConnection),
               &pressed};
        {
            DialogAnswerer answers({file, QStringLiteral("Yes")}); // the file dialog asks before a file is replaced
            p.onOutputWordCilcked();
        }
        QVERIFY(p.isTaskRunning());
        auto *cancel = p.progressDialog()->findChild<QPushButton *>("btnCancel");
        QVERIFY(cancel);
        auto *percent = p.progressDialog()->findChild<QLabel *>("labelProgress");
        WAIT_VERIFY(held.load() && !percent->text().isEmpty());
        QVERIFY(cancel->isVisible());
        ModalHelper modal;
        modal.expect(QStringLiteral("已取消"), QStringLiteral("OK"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!p.progressDialog()->isVisible());
        pressed.release();
        WAIT_VERIFY(!p.isTaskRunning());
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(!p.progressDialog()->isVisible());
        QVERIFY(m_urls.opened.isEmpty());
        QCOMPARE(fileBytes(file), earlier);
        QCOMPARE(fileBytes(dir + "/PNG/ZK9_1_10_00.png"), earlierPicture);
        // The worker drops its unfinished images right after it reported the end.
        const auto entries = [&dir] {
            return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        WAIT_VERIFY2(entries() == (QStringList{"PNG", "ZK9.docx"}), qPrintable(entries().join(", ")));
        QCOMPARE(QDir(dir + "/PNG").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"ZK9_1_10_00.png"});
    }

    // The Word report and the page images started from 打印输出设置 (a modal dialog) are cancelled by the progress
    // box's 取消 as from the tool bar, and Esc neither closes the set-up dialog behind the box nor hides the box
    // while the export runs. The export is held at its first progress until the cancel lands, however fast the
    // machine; keys and clicks go through the window system.
    void cancelFromTheSetUpDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::newRow("Word report") << "打印到word"
                                     << "ZK9.docx";
        QTest::newRow("page images") << "打印到图片"
                                     << "ZK9.png";
    }
    void cancelFromTheSetUpDialog()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        SystemConfig::setRecSectionLen(0.5);
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(1);
        SystemConfig::setBlRecCylinder3D(true);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        const QString dir = m_env.path("setup");
        QVERIFY(QDir().mkpath(dir + "/PNG"));
        const QString file = dir + "/" + name;
        const bool word = name.endsWith(".docx");
        const QByteArray earlier("the earlier report");
        const QByteArray earlierPicture("the earlier picture");
        auto writeFile = [](const QString &path, const QByteArray &bytes) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        if (word)
            QVERIFY(writeFile(file, earlier));
        QVERIFY(writeFile(dir + "/PNG/ZK9_1_10_00.png", earlierPicture));

        PrinterOperation p;
        feed(p);
        QSemaphore pressed;
        std::atomic<bool> held{false};
        WordOperation *worker = p.printerPreviewDialog()->wordOperation();
        struct Gate {
            QMetaObject::Connection connection;
            QSemaphore *pressed;
            ~Gate()
            {
                QObject::disconnect(connection);
                pressed->release(); // never leaves the worker waiting
            }
        } gate{connect(
                   worker, &WordOperation::progressPrompt, worker,
                   [&](int value) {
                       if (value >= 2 && !held.exchange(true))
                           pressed.acquire();
                   },
                   Qt::DirectConnection),
               &pressed};

        // Modal as the menu runs it.
        PrinterSetupDialog *setup = p.printerSetupDialog();
        setup->setWindowModality(Qt::ApplicationModal);
        setup->show();
        QVERIFY(QTest::qWaitForWindowExposed(setup));
        // Answers the save dialog, the question before the earlier report is replaced and the word of the cancel;
        // the set-up dialog and the progress box are the user's to drive.
        QStringList said;
        QList<QPointer<QWidget>> answered;
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || answered.contains(modal) || !modal->isVisible())
                return;
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                answered << modal;
                dialog->selectFile(file);
                if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    edit->setText(file);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                answered << modal;
                said << box->text();
                for (const char *label : {"&Yes", "Yes", "OK"})
                    if (queueButtonClickFromWindowSystem(box, QLatin1String(label)))
                        break;
            }
        });
        answerer.start(20);
        QVERIFY(queueButtonClickFromWindowSystem(setup, button));
        WAIT_VERIFY(p.isTaskRunning());
        ProgressDialog *box = p.progressDialog();
        auto *percent = box->findChild<QLabel *>("labelProgress");
        WAIT_VERIFY(held.load() && !percent->text().isEmpty());
        QVERIFY(box->isVisible());
        // At the set-up dialog (where a window manager leaves the focus when the box cannot take it), then at the box.
        for (QWidget *target : {static_cast<QWidget *>(setup), static_cast<QWidget *>(box)}) {
            queueKeyFromWindowSystem(target, Qt::Key_Escape);
            // The key has been taken once the event loop has run a while; nothing may have closed meanwhile.
            for (int spin = 0; spin < 20; ++spin)
                QCoreApplication::processEvents();
            QVERIFY2(setup->isVisible(), "Esc closed the set-up dialog behind the progress box");
            QVERIFY2(box->isVisible(), "Esc hid the progress box while the export ran on");
            QVERIFY(p.isTaskRunning());
        }
        QVERIFY(queueButtonClickFromWindowSystem(box, QStringLiteral("取消")));
        WAIT_VERIFY2(!box->isVisible(), "the click on 取消 was not taken");
        pressed.release();
        WAIT_VERIFY(!p.isTaskRunning());
        WAIT_VERIFY2(said.contains(QStringLiteral("已取消，原有文件保持不变")), qPrintable(said.join(" | ")));
        WAIT_VERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == setup);
        answerer.stop();
        QVERIFY(setup->isVisible());
        QVERIFY(m_urls.opened.isEmpty());
        if (word)
            QCOMPARE(fileBytes(file), earlier);
        QCOMPARE(fileBytes(dir + "/PNG/ZK9_1_10_00.png"), earlierPicture);
        const auto pictures = [&dir] {
            return QDir(dir + "/PNG").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        WAIT_VERIFY2(pictures() == QStringList{"ZK9_1_10_00.png"}, qPrintable(pictures().join(", ")));
        // Once the export has ended, Esc closes the set-up dialog again.
        queueKeyFromWindowSystem(setup, Qt::Key_Escape);
        WAIT_VERIFY(!setup->isVisible());
    }

    // A cancel that comes just as a task ended stops nothing: the next report is made whole.
    void lateCancelStopsNoLaterReport()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(10.5);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        PrinterOperation p;
        feed(p);
        p.printerPreviewDialog()->wordOperation()->requestCancel();
        QSignalSpy progress(p.printerPreviewDialog(), &PrinterPreviewDialog::progressPrompt);
        const QString file = m_env.path("late.docx");
        DialogAnswerer answers({file, QStringLiteral("OK")});
        p.onOutputWordCilcked();
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning(), 120000);
        QCOMPARE(progress.last().at(0).toInt(), 1);
        QVERIFY(fileBytes(file).startsWith("PK"));
    }

    // A failed report says why under "操作失败！".
    void failureShowsTheReason()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(10.5);
        PrinterOperation p;
        feed(p);
        // A file stands where the report's folder would be: no page image folder can be made there.
        QVERIFY(QFile(m_env.path("blocked")).open(QIODevice::WriteOnly));
        {
            DialogAnswerer answers({m_env.path("blocked/r.docx")});
            p.onOutputWordCilcked();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning(), 60000);
        QVERIFY(p.progressDialog()->isVisible());
        const QString result = p.progressDialog()->findChild<QLabel *>("labelPrompt")->text();
        QVERIFY2(result.startsWith(QStringLiteral("操作失败！")), qPrintable(result));
        QVERIFY2(result.contains(p.printerPreviewDialog()->wordOperation()->lastError()) &&
                     result.contains(QStringLiteral("无法")),
                 qPrintable(result));
        // The failure can be put away, and the next task's progress has no such button.
        auto *exit = p.progressDialog()->findChild<QPushButton *>("btnExit");
        QVERIFY(exit && exit->isVisible());
        QTest::mouseClick(exit, Qt::LeftButton);
        QVERIFY(!p.progressDialog()->isVisible());
        DialogAnswerer next({m_env.path("after-failure.png"), QStringLiteral("OK")});
        p.onOutputImageCilcked();
        QVERIFY(p.progressDialog()->isVisible());
        QVERIFY(!exit->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning(), 60000);
    }

    // The question before the program ends, left open until the report or page image export has come to the
    // step where it would replace the earlier files: nothing is replaced meanwhile and no end box opens over it.
    // "是" ends with the earlier files as they were and no box; "否" lets the export put its files in place.
    void questionHoldsTheReplace_data()
    {
        QTest::addColumn<bool>("word");     // the Word report, else the page images
        QTest::addColumn<bool>("quit");     // the answer
        QTest::addColumn<bool>("byReturn"); // given with the Return key, which answers 否
        QTest::newRow("word report, 是") << true << true << false;
        QTest::newRow("word report, 否") << true << false << false;
        QTest::newRow("page images, 是") << false << true << false;
        QTest::newRow("page images, 否") << false << false << false;
        QTest::newRow("page images, Return") << false << false << true;
    }
    void questionHoldsTheReplace()
    {
        QFETCH(bool, word);
        QFETCH(bool, quit);
        QFETCH(bool, byReturn);
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(11.0);
        SystemConfig::setRecSectionLen(0.5);
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(1);
        SystemConfig::setBlRecCylinder3D(false);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        const QString dir = m_env.path("hold");
        QVERIFY(QDir().mkpath(dir + "/PNG"));
        const QString file = dir + (word ? "/ZK9.docx" : "/ZK9.png");
        const QString picture = dir + "/PNG/ZK9_1_10_00.png";
        const QByteArray earlier("the earlier report");
        const QByteArray earlierPicture("the earlier picture");
        for (const auto &f : {qMakePair(file, earlier), qMakePair(picture, earlierPicture)}) {
            QFile out(f.first);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(f.second) == f.second.size());
        }

        QWidget window;
        auto *p = new PrinterOperation(&window);
        window.show();
        feed(*p);
        WordOperation *worker = p->printerPreviewDialog()->wordOperation();
        QElapsedTimer exportTime;
        exportTime.start();
        {
            DialogAnswerer answers({file, QStringLiteral("Yes")});
            if (word)
                p->onOutputWordCilcked();
            else
                p->onOutputImageCilcked();
        }
        QVERIFY(p->isTaskRunning());

        const auto earlierKept = [&] { return fileBytes(file) == earlier && fileBytes(picture) == earlierPicture; };
        bool came = false, keptWhileAsked = false, progressAway = false;
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        const auto whileAsked = [&](QWidget *) {
            // The progress box stays above other windows: shown, it would cover the question.
            progressAway = !p->progressDialog()->isVisible();
            // The export goes on while the user decides, as far as it may: to the step where it
            // waits to put its files in place, or, were nothing to hold it there, on to replace them.
            came = TestWait::until([&] { return worker->isWaitingToReplace() || !earlierKept(); });
            // A hold must last as long as the question is open, however long the user takes: the
            // question stays open longer than the export took to come there (at least a second),
            // the export waiting all along.
            const qint64 open = qMax<qint64>(exportTime.elapsed(), 1000);
            QElapsedTimer asked;
            asked.start();
            keptWhileAsked = came;
            while (keptWhileAsked && asked.elapsed() < open) {
                QTest::qWait(20);
                keptWhileAsked = earlierKept() && worker->isWaitingToReplace();
            }
        };
        if (byReturn)
            modal.expectKey(QStringLiteral("是否取消导出并退出程序"), Qt::Key_Return, whileAsked);
        else
            modal.expect(QStringLiteral("是否取消导出并退出程序"), quit ? QStringLiteral("是") : QStringLiteral("否"),
                         whileAsked);
        if (!quit)
            modal.expect(word ? QStringLiteral("Word报告已保存到") : QStringLiteral("图片已保存到"),
                         QStringLiteral("OK"));
        QCOMPARE(p->endForClose(&window), quit);
        QVERIFY2(came, "the export came neither to its replace nor replaced the earlier files");
        QVERIFY2(keptWhileAsked, "the earlier files were replaced while the question was open");
        QVERIFY(progressAway);
        WAIT_VERIFY(!p->isTaskRunning());
        if (quit) {
            QCOMPARE(fileBytes(file), earlier);
            QCOMPARE(fileBytes(picture), earlierPicture);
            QVERIFY(m_urls.opened.isEmpty());
            // Nothing more is shown: the program ends.
            QTest::qWait(0);
            QVERIFY(!p->progressDialog()->isVisible());
        } else {
            WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
            QVERIFY(fileBytes(picture).startsWith("\x89PNG\r\n"));
            if (word)
                QVERIFY(fileBytes(file).startsWith("PK\x03\x04"));
        }
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), quit ? 1 : 2);
    }

    // A close that comes once the page image export is putting its new set in place: the earlier set is gone, so
    // the question promises nothing about it; it says that the export is waited for, and the program ends
    // without the end box.
    void lateCloseIsWaitedFor()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(11.0);
        SystemConfig::setRecSectionLen(0.5);
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(1);
        SystemConfig::setBlRecCylinder3D(false);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        const QString dir = m_env.path("late");
        QVERIFY(QDir().mkpath(dir + "/PNG"));
        const QString file = dir + "/ZK9.png";
        const QString picture = dir + "/PNG/ZK9_1_10_00.png";
        const QByteArray earlierPicture("the earlier picture");
        {
            QFile out(picture);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(earlierPicture) == earlierPicture.size());
        }

        QWidget window;
        auto *p = new PrinterOperation(&window);
        window.show();
        feed(*p);
        WordOperation *worker = p->printerPreviewDialog()->wordOperation();
        // The worker stops right after the new set went in place, until the question has been answered.
        QSemaphore answered;
        std::atomic<bool> inPlace{false};
        const QMetaObject::Connection stop = connect(
            worker, &WordOperation::progressPrompt, worker,
            [&](int value) {
                if (value == 100 && !inPlace.exchange(true))
                    answered.tryAcquire(1, TestWait::kLimitMs);
            },
            Qt::DirectConnection);
        {
            DialogAnswerer answers({file, QStringLiteral("Yes")});
            p->onOutputImageCilcked();
        }
        WAIT_VERIFY(inPlace.load());
        QVERIFY(fileBytes(picture) != earlierPicture);

        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("退出程序前将等待导出完成"), QStringLiteral("是"));
        const bool ends = p->endForClose(&window);
        answered.release();
        QVERIFY(ends);
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        WAIT_VERIFY(!p->isTaskRunning());
        disconnect(stop);
        // Nothing more is shown: the program ends.
        QCoreApplication::processEvents();
        QCOMPARE(modal.seen().size(), 1);
        QVERIFY(!p->progressDialog()->isVisible());
        QVERIFY(m_urls.opened.isEmpty());
    }

    // The progress and its result belong to the window the service belongs to: a box of its own would keep the
    // program running once that window is closed.
    void progressBelongsToTheWindow()
    {
        QWidget window;
        auto *p = new PrinterOperation(&window);
        window.show();
        QVERIFY(!p->isVisible());
        QWidget *owner = p->progressDialog()->parentWidget();
        while (owner && owner != &window)
            owner = owner->parentWidget();
        QCOMPARE(owner, &window);
    }

    // A report whose project cannot be read says why under "操作失败！".
    void unreadableProjectSaysWhy()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(10.5);
        SystemConfig::setBlRecCylinder3D(false);
        const QString copy = m_env.path("locked.db");
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_env.path("p.db"), copy));
        DataBaseOperation db(QStringLiteral("locked_project"));
        QVERIFY(db.openDataBase(copy));
        db.setCurrentHoleFile(m_qsi);
        PrinterOperation p;
        feed(p);
        p.setDataBaseOperation(&db);
        // Another program holds the project locked longer than a read waits.
        PlainSql other(copy);
        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        {
            DialogAnswerer answers({m_env.path("locked.docx")});
            p.onOutputWordCilcked();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning(), 120000);
        other.exec(QStringLiteral("ROLLBACK"));
        const QString result = p.progressDialog()->findChild<QLabel *>("labelPrompt")->text();
        QVERIFY2(result.startsWith(QStringLiteral("操作失败！")) && result.contains(QStringLiteral("数据库")),
                 qPrintable(result));
    }

    // Only 1 ends with success and only 0 with failure; 100 only moves the bar.
    void progressValues()
    {
        PrinterOperation p;
        feed(p);
        DialogAnswerer answers({m_env.path("pages.png")});
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(10.5);
        QSignalSpy progress(p.printerPreviewDialog(), &PrinterPreviewDialog::progressPrompt);
        p.onOutputImageCilcked();
        QCOMPARE(p.exportType(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning(), 60000);
        QCOMPARE(progress.last().at(0).toInt(), 1);
        QVERIFY(m_urls.opened.isEmpty()); // page images are not opened
        QVERIFY(!p.progressDialog()->isVisible());

        // The handling itself, value by value.
        p.progressDialog()->show();
        p.onProgressPrompt(100);
        QVERIFY(p.progressDialog()->isVisible());
        p.onProgressPrompt(0);
        QVERIFY(p.progressDialog()->isVisible()); // the failure stays on screen
        QVERIFY(m_urls.opened.isEmpty());
    }

    // The page images do not go under the name typed, which only starts theirs: the end of the export says which
    // folder they are in, how many there are and how their names begin.
    void imageExportSaysWhere()
    {
        PrinterOperation p;
        feed(p);
        ReportTestEnv::usePages(10.0, 11.0, 0.5, true);
        QVERIFY(QDir().mkpath(m_env.path("images")));
        const QString file = m_env.path("images/孔 A.png");
        DialogAnswerer answers({file, QStringLiteral("OK")});
        p.onOutputImageCilcked();
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning(), 60000);
        WAIT_VERIFY(answers.texts.size() == 2);
        QVERIFY(!QFile::exists(file));
        const QString folder = m_env.path("images/PNG");
        const QStringList written = QDir(folder).entryList({"孔 A_*.png"}, QDir::Files);
        QCOMPARE(written.size(), 3); // two pages and the fracture analysis
        const QString said = answers.texts.at(1);
        QVERIFY2(said.contains(QDir::toNativeSeparators(folder)), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("共 3 张")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("孔 A_")), qPrintable(said));
        QVERIFY(!p.progressDialog()->isVisible());
        QVERIFY(m_urls.opened.isEmpty());
    }

    void earlierImagesAskedAbout_data()
    {
        QTest::addColumn<int>("key");       // the key that answers the question; 0: a click on 是
        QTest::addColumn<bool>("analysis"); // the fracture-analysis picture, which goes to the same set
        QTest::newRow("Esc keeps the images") << int(Qt::Key_Escape) << false;
        QTest::newRow("Return keeps the images") << int(Qt::Key_Return) << false;
        QTest::newRow("是 replaces them") << 0 << false;
        QTest::newRow("analysis picture: Esc keeps the images") << int(Qt::Key_Escape) << true;
        QTest::newRow("analysis picture: Return keeps the images") << int(Qt::Key_Return) << true;
        QTest::newRow("analysis picture: 是 replaces them") << 0 << true;
    }

    // The images go to "PNG/<name>_….png", never to the name typed: the save dialog does not ask about a file of that
    // name, which stays; the earlier images of the name are asked about instead (否 the default, answered through the
    // window system), kept byte for byte, or replaced and counted at the end. The user's other images stay.
    void earlierImagesAskedAbout()
    {
        QFETCH(int, key);
        QFETCH(bool, analysis);
        const ChineseFramework chinese;
        QVERIFY(chinese.isLoaded());
        PrinterOperation p;
        feed(p);
        ReportTestEnv::usePages(10.0, 11.0, 0.5, true);
        // A folder of each row's own: a row's images must not meet the next row's question.
        const QString place = QStringLiteral("asked-%1").arg(qHash(QString::fromUtf8(QTest::currentDataTag())));
        const QString folder = m_env.path(place + "/PNG");
        QVERIFY(QDir().mkpath(folder));
        const QString typed = m_env.path(place + "/孔B.png");
        const QMap<QString, QByteArray> earlier{{typed, "a picture of mine at the name typed"},
                                                {folder + "/孔B_1_10_00.png", "an earlier page"},
                                                {folder + "/孔B_9_99_00.png", "an earlier page the new set lacks"},
                                                {folder + "/孔C_1_10_00.png", "another hole's page"},
                                                {folder + "/孔B.png", "a picture of mine"}};
        for (auto it = earlier.begin(); it != earlier.end(); ++it) {
            QFile out(it.key());
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(it.value()) == it.value().size());
        }
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        // The name typed, then Return.
        modal.expectKey(QStringLiteral("另存为"), Qt::Key_Return,
                        [typed](QWidget *w) { ModalHelper::typeFileName(w, typed); });
        const QString question = QStringLiteral("文件夹 %1 中已有 2 张图片（孔B_*.png）。\n您想要替换它们吗？")
                                     .arg(QDir::toNativeSeparators(folder));
        if (key)
            modal.expectKey(question, Qt::Key(key));
        else
            modal.expect(question, QStringLiteral("是(Y)"));
        if (!key)
            modal.expect(analysis ? QStringLiteral("裂隙分析图片已保存到") : QStringLiteral("图片已保存到文件夹"),
                         QStringLiteral("确定"));
        if (analysis)
            p.exportGapImage();
        else
            p.onOutputImageCilcked();
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning(), 60000);
        WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), key ? 2 : 3);
        QCOMPARE(modal.seen().at(1).title, QStringLiteral("另存为"));
        QCOMPARE(fileBytes(typed), earlier.value(typed));
        QCOMPARE(fileBytes(folder + "/孔C_1_10_00.png"), earlier.value(folder + "/孔C_1_10_00.png"));
        QCOMPARE(fileBytes(folder + "/孔B.png"), earlier.value(folder + "/孔B.png"));
        if (key) {
            QCOMPARE(fileBytes(folder + "/孔B_1_10_00.png"), earlier.value(folder + "/孔B_1_10_00.png"));
            QCOMPARE(fileBytes(folder + "/孔B_9_99_00.png"), earlier.value(folder + "/孔B_9_99_00.png"));
            QVERIFY(!p.progressDialog()->isVisible());
        } else {
            QVERIFY(!QFile::exists(folder + "/孔B_9_99_00.png"));
            const QString said = modal.seen().at(2).text;
            QVERIFY2(said.endsWith(QStringLiteral("已替换原有的 2 张图片（孔B_*.png）。")), qPrintable(said));
            if (analysis) {
                // One picture in place of the set, named where the user finds it.
                QCOMPARE(QDir(folder).entryList({"孔B_*.png"}, QDir::Files), QStringList{"孔B_0_rock_desc.png"});
                QVERIFY(fileBytes(folder + "/孔B_0_rock_desc.png").startsWith("\x89PNG\r\n"));
                QVERIFY2(said.contains(QDir::toNativeSeparators(folder + "/孔B_0_rock_desc.png")), qPrintable(said));
                return;
            }
            QVERIFY(fileBytes(folder + "/孔B_1_10_00.png").startsWith("\x89PNG\r\n"));
            QCOMPARE(QDir(folder).entryList({"孔B_*.png"}, QDir::Files).size(), 3);
            QVERIFY2(said.contains(QStringLiteral("共 3 张")) &&
                         said.endsWith(QStringLiteral("已替换原有的 2 张图片（孔B_*.png）。")),
                     qPrintable(said));
        }
    }

    // While a task runs, no other export, print or preview starts: the running task's progress shows again.
    void oneOutputAtATime()
    {
        PrinterOperation p;
        feed(p);
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        DialogAnswerer answers({m_env.path("busy.png")});
        p.onOutputImageCilcked();
        QVERIFY(p.isTaskRunning());
        p.progressDialog()->hide();
        ModalHelper modal;
        p.onOutputWordCilcked();
        p.onPrintPreviewCilcked();
        p.onPrintCilcked();
        p.exportGrDataToTxt(m_qsi, QString());
        QVERIFY(p.progressDialog()->isVisible());
        QCOMPARE(p.exportType(), 3);
        QVERIFY(modal.seen().isEmpty());
        QCOMPARE(answers.texts.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning(), 60000);
    }

    void gammaText_data()
    {
        QTest::addColumn<QList<QList<double>>>("samples"); // depth, temperature, gamma
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("no samples") << QList<QList<double>>{} << QByteArray();
        QTest::newRow("the example") << QList<QList<double>>{{12.5, 20.25, 100}}
                                     << QByteArray("       12.50       20.25      100.00\r\n");
        QTest::newRow("negative and wide") << QList<QList<double>>{{-3.456, -0.5, 123456789012.0}, {0, 0, 0}}
                                           << QByteArray("       -3.46       -0.50123456789012.00\r\n"
                                                         "        0.00        0.00        0.00\r\n");
    }
    void gammaText()
    {
        QFETCH(QList<QList<double>>, samples);
        QFETCH(QByteArray, lines);
        PrinterOperation p;
        feed(p);
        QList<QSharedPointer<GrDataInfo>> list;
        for (const auto &s : samples)
            list << sample(s[0], s[1], s[2]);
        p.setGrData(list);
        const QString file = m_env.path(QStringLiteral("gamma-%1.txt").arg(QTest::currentDataTag()));
        QSignalSpy progress(p.printerPreviewDialog(), &PrinterPreviewDialog::progressPrompt);
        DialogAnswerer answers({file});
        p.exportGrDataToTxt(m_qsi, QStringLiteral("second.txt"));
        QCOMPARE(answers.texts, QStringList{"导出测井数据至txt"});
        WAIT_VERIFY(!p.isTaskRunning());
        QList<int> values;
        for (const auto &args : progress)
            values << args.at(0).toInt();
        QCOMPARE(values, (QList<int>{90, 100, 1}));
        QCOMPARE(fileBytes(file), kHeader + lines);
        QCOMPARE(p.exportType(), 0);
        QVERIFY(m_urls.opened.isEmpty());
    }

    // A file that cannot be written sends 0; an existing file of that name stays as it was.
    void gammaTextFailure()
    {
        PrinterOperation p;
        feed(p);
        p.setGrData({sample(1, 2, 3)});
        QSignalSpy progress(p.printerPreviewDialog(), &PrinterPreviewDialog::progressPrompt);
        // One answerer per export: one left over would cancel the next file dialog, and nothing would run.
        auto exportTo = [&](const QStringList &answerList) {
            progress.clear();
            DialogAnswerer answers(answerList);
            p.exportGrDataToTxt(m_qsi, QString());
            WAIT_VERIFY(!p.isTaskRunning());
            QCOMPARE(answers.texts.value(0), QStringLiteral("导出测井数据至txt"));
        };
        auto values = [&] {
            QList<int> v;
            for (const auto &args : progress)
                v << args.at(0).toInt();
            return v;
        };
        exportTo({m_env.path("no/such/folder/g.txt")});
        QCOMPARE(values(), (QList<int>{90, 0}));
        QVERIFY(p.progressDialog()->isVisible());

        // A folder of that name stands where the file would go: the write fails and the folder is untouched. The
        // file dialog would open that folder rather than return it, so the name goes straight to the worker.
        QVERIFY(QDir().mkpath(m_env.path("taken.txt")));
        progress.clear();
        p.printerPreviewDialog()->setExportFileName(m_qsi, m_env.path("taken.txt"), false);
        p.printerPreviewDialog()->setGrExportFileNames(m_env.path("taken.txt"), QString());
        p.printerPreviewDialog()->startExportGrData();
        WAIT_VERIFY(values().contains(0) || values().contains(1));
        QCOMPARE(values(), (QList<int>{90, 0}));
        QVERIFY(QFileInfo(m_env.path("taken.txt")).isDir());

        // A write that fails part-way (a full disk): an existing text file of that name stays byte for byte and
        // nothing is left beside it.
        QVERIFY(QDir().mkpath(m_env.path("full")));
        const QString kept = m_env.path("full/g.txt");
        QFile old(kept);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the earlier text\r\n");
        old.close();
        QList<QSharedPointer<GrDataInfo>> many;
        for (int i = 0; i < 300; ++i)
            many << sample(10 + i * 0.01, 20, 100); // about 11 kB of text
        p.setGrData(many);
        {
            FileSizeLimit limit(1024);
            QVERIFY(limit.isActive());
            exportTo({kept, QStringLiteral("Yes")}); // the file dialog asks before a file is replaced
        }
        QCOMPARE(values(), (QList<int>{90, 0}));
        QCOMPARE(fileBytes(kept), QByteArray("the earlier text\r\n"));
        QCOMPARE(QDir(m_env.path("full")).entryList(QDir::Files | QDir::Hidden), QStringList{"g.txt"});
    }

    // The three workbook commands: caption, proposed name and filters; a cancelled dialog starts nothing.
    void workbookDialogs()
    {
        PrinterOperation p;
        feed(p);
        DialogAnswerer answers({QString(), QString(), QString()});
        p.exportRockDescToExcel();
        p.exportTrackDataToExcel();
        p.exportRockDescTempToExcel();
        QCOMPARE(answers.texts, (QStringList{"导出至Excel", "导出至Excel", "导出至Excel"}));
        const QString folder = m_env.path("") + QDir::separator();
        QCOMPARE(answers.proposed.value(0), folder + "ZK9_岩性描述表.xlsx");
        QCOMPARE(answers.proposed.value(1), folder + "ZK9.xlsx");
        QCOMPARE(QFileInfo(answers.proposed.value(2)).fileName(), QStringLiteral("岩性描述模板表.xlsx"));
        QCOMPARE(answers.filters,
                 (QStringList{"EXCEL (*.xlsx);;EXCEL (*.xls)", "EXCEL (*.xlsx)", "EXCEL (*.xlsx);;EXCEL (*.xls)"}));
        QCOMPARE(p.exportType(), 0);
        QVERIFY(!p.isTaskRunning());
        QVERIFY(!p.progressDialog()->isVisible());
        QVERIFY(p.exportFileName().isEmpty());
    }

    // The rock-description workbook in either layout: the titles follow the list-mode setting, the task ends
    // with 1 and the workbook is opened.
    void rockDescWorkbook_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("firstTitle");
        QTest::newRow("geological list") << 0 << "孔号";
        QTest::newRow("segment list") << 1 << "段起点深度";
        QTest::newRow("any other value is the segment list") << 7 << "段起点深度";
    }
    void rockDescWorkbook()
    {
        QFETCH(int, mode);
        QFETCH(QString, firstTitle);
        SystemConfig::setRockDescListMode(mode);
        PrinterOperation p;
        feed(p);
        QSignalSpy progress(p.printerPreviewDialog(), &PrinterPreviewDialog::progressPrompt);
        const QString file = m_env.path(QStringLiteral("marks-%1.xlsx").arg(mode));
        {
            DialogAnswerer answers({file});
            p.exportRockDescToExcel();
        }
        QCOMPARE(p.exportType(), 1);
        QCOMPARE(p.exportFileName(), file);
        QVERIFY(p.progressDialog()->isVisible());
        // The end names the workbook, whether or not a program opens it.
        ModalHelper end;
        end.expect(QStringLiteral("Excel表格已保存到：\n") + QDir::toNativeSeparators(file), QStringLiteral("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning() && end.isDone(), 60000);
        SystemConfig::setRockDescListMode(0);
        QCOMPARE(progress.last().at(0).toInt(), 1);
        QCOMPARE(m_urls.opened.size(), 1);
        QCOMPARE(m_urls.opened.first().toLocalFile(), file);
        WorkbookSheet sheet;
        QString error;
        QVERIFY2(WorkbookReader::readFirstSheet(file, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.cellText(1, 1), firstTitle);
        QCOMPARE(sheet.cellText(2, mode == 0 ? 6 : 7), QStringLiteral("裂隙"));
    }

    // A rock-description workbook typed without a suffix, or as ".xls", is saved as ".xlsx", the name the import
    // lists; a workbook of the user's at that name (the save dialog asked about another) is asked about, 否 the
    // default: Esc keeps it byte for byte, 是 replaces it and the end names it.
    void rockDescWorkbookTakesTheSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("answer"); // empty: no file there to ask about
        QTest::newRow("no suffix") << "ZK09_rock" << "ZK09_rock.xlsx" << "";
        QTest::newRow(".xls") << "ZK09_old.xls" << "ZK09_old.xlsx" << "";
        QTest::newRow("no suffix, a workbook there, Esc") << "ZK09_esc" << "ZK09_esc.xlsx" << "Esc";
        QTest::newRow("no suffix, a workbook there, 是") << "ZK09_yes" << "ZK09_yes.xlsx" << "是(Y)";
    }
    void rockDescWorkbookTakesTheSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QString, answer);
        SystemConfig::setRockDescListMode(0);
        const ChineseFramework chinese; // the question's 是 and 否 are the framework's
        QVERIFY(chinese.isLoaded());
        PrinterOperation p;
        feed(p);
        const QString chosen = m_env.path(typed);
        const QString file = m_env.path(written);
        const QByteArray mine("a workbook of mine");
        if (!answer.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(mine) == mine.size());
        }
        m_urls.opened.clear();
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        // The name typed into the save dialog, as a user types it.
        modal.expectKey(QStringLiteral("导出至Excel"), Qt::Key_Return,
                        [chosen](QWidget *w) { ModalHelper::typeFileName(w, chosen); });
        const QString question = QStringLiteral("%1 已存在。\n您想要替换它吗？").arg(QDir::toNativeSeparators(file));
        if (answer == QLatin1String("Esc"))
            modal.expectKey(question, Qt::Key_Escape);
        else if (!answer.isEmpty())
            modal.expect(question, answer);
        p.exportRockDescToExcel();
        WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
        if (answer == QLatin1String("Esc")) {
            QVERIFY(!p.isTaskRunning());
            QCOMPARE(fileBytes(file), mine);
            QVERIFY(!QFileInfo::exists(chosen));
            return;
        }
        QCOMPARE(p.exportFileName(), file);
        ModalHelper end;
        end.expect(QStringLiteral("Excel表格已保存到：\n") + QDir::toNativeSeparators(file), QStringLiteral("确定"));
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning() && end.isDone(), 60000);
        if (answer == QStringLiteral("是(Y)"))
            QVERIFY2(end.seen().value(0).text.contains(QStringLiteral("已替换原有文件：") +
                                                       QDir::toNativeSeparators(file)),
                     qPrintable(end.report()));
        QVERIFY(!QFileInfo::exists(chosen));
        QCOMPARE(m_urls.opened.size(), 1);
        QCOMPARE(m_urls.opened.first().toLocalFile(), file);
        WorkbookSheet sheet;
        QString error;
        QVERIFY2(WorkbookReader::readFirstSheet(file, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.cellText(1, 1), QStringLiteral("孔号"));
    }

    // The template workbook from the command to the opened file, xlsx content under an ".xls" name.
    void templateWorkbook()
    {
        PrinterOperation p;
        feed(p);
        auto t = QSharedPointer<RockDescTempInfo>::create();
        t->id = 7, t->desc_type = 1, t->desc_info = QStringLiteral("张开裂隙");
        p.setRockDescTempList({t});
        QSignalSpy progress(p.printerPreviewDialog(), &PrinterPreviewDialog::progressPrompt);
        const QString file = m_env.path("templates.xls");
        {
            DialogAnswerer answers({file});
            p.exportRockDescTempToExcel();
        }
        QCOMPARE(p.exportType(), 1);
        ModalHelper end;
        end.expect(QStringLiteral("Excel表格已保存到：\n") + QDir::toNativeSeparators(file), QStringLiteral("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning() && end.isDone(), 60000);
        QCOMPARE(progress.last().at(0).toInt(), 1);
        QCOMPARE(m_urls.opened.size(), 1);
        QCOMPARE(m_urls.opened.first().toLocalFile(), file);
        WorkbookSheet sheet;
        QString error;
        QVERIFY2(WorkbookReader::readFirstSheet(file, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.name(), QStringLiteral("岩性描述模板表"));
        QVERIFY(sheet.cellText(1, 1).startsWith(QStringLiteral("岩性类型 \n (0: 表示其他类型;")));
        QCOMPARE(sheet.cellText(1, 2), QStringLiteral("岩性描述内容"));
        QCOMPARE(sheet.cellText(2, 1), QStringLiteral("1"));
        QCOMPARE(sheet.cellText(2, 2), QStringLiteral("张开裂隙"));
    }

    // Preview and print hand an empty export name down with the Word flag set.
    void printHandsAnEmptyName()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(10.5);
        PrinterOperation p;
        feed(p);
        p.printerPreviewDialog()->setExportFileName(m_qsi, m_env.path("before.docx"), true);
        ModalHelper modal;
        modal.expect(QString(), QString()); // the preview window, closed once shown
        p.onPrintPreviewCilcked();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(p.printerPreviewDialog()->printRenderer()->m_strExportFileName.isEmpty());
        QVERIFY(p.printerPreviewDialog()->printRenderer()->getFileName().isEmpty());
    }
};

QTEST_MAIN(TestPrinterOperation)
#include "tst_printeroperation.moc"
