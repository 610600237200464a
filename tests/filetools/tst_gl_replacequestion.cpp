// The question a job asks before it replaces a file of the user's, answered with the keyboard alone: every key through
// the X server on the virtual display, under a window manager (openbox) that gives the keyboard to the window it
// raises. Return and Esc keep the file byte for byte (否 is the default); Y, the mnemonic of 是, replaces it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "filetools/grexportdatadlg.h"
#include "filetools/repairfiledialog.h"
#include "support/chineseframework.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/testwait.h"
#include "support/xscreen.h"

// Drives two dialogs, the gamma export and the mirror repair, into a target file that already
// exists and checks that the pressed key decides its fate. The rows share one temporary directory,
// configuration and window manager, set up before the first row and stopped after the last. Each
// row writes the target, shows its dialog and registers the expected question with its key before
// the job is queued. The outcome is then checked three ways: the button clicked, the bytes of the
// target and the message in the dialog.
class TestGlReplaceQuestion : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QProcess m_windowManager;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(XScreen::inputAvailable(), "xdotool is needed (scripts/install-deps.sh installs it)");
        // A row's dialog may be the last window open, and its closing must not end the application
        // between rows.
        qApp->setQuitOnLastWindowClosed(false);
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
        QVERIFY(QDir().mkpath(m_dir.filePath("root")));
        SystemConfig::init(m_dir.filePath("root/param_config.xml"));
        QString why;
        QVERIFY2(XScreen::startWindowManager(m_windowManager, &why), qPrintable(why));
    }

    void cleanupTestCase()
    {
        XScreen::stopWindowManager(m_windowManager);
    }

    void answeredByKeys_data()
    {
        QTest::addColumn<bool>("mirror"); // the mirror of the repair dialog, else the gamma export
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("replaced");
        for (const bool mirror : {false, true}) {
            const char *job = mirror ? "mirror" : "gamma export";
            QTest::addRow("%s, Return", job) << mirror << int(Qt::Key_Return) << false;
            QTest::addRow("%s, Esc", job) << mirror << int(Qt::Key_Escape) << false;
            QTest::addRow("%s, Y", job) << mirror << int(Qt::Key_Y) << true;
        }
    }

    void answeredByKeys()
    {
        QFETCH(bool, mirror);
        QFETCH(int, key);
        QFETCH(bool, replaced);
        const ChineseFramework chinese;
        QVERIFY(chinese.isLoaded());
        // A folder per row, named after its tag such as "mirror, Esc", so a file replaced in one
        // row is never met by another.
        const QString folder = m_dir.filePath(QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + "/ZK3.qsi";
        // Must equal the name the job derives from ZK3.qsi, otherwise the file is not in its way
        // and the expected question does not come.
        const QString target = folder + (mirror ? "/ZK3_镜像.qsi" : "/ZK3.txt");
        const QByteArray mine("the user's own file at the output's name");
        QVERIFY(ProbeFileWriter::writeBytes(target, mine));

        std::unique_ptr<QDialog> dialog;
        // The slot is kept by name because both dialogs are held as plain QDialog; invokeMethod
        // looks it up at run time.
        const char *start = nullptr;
        if (mirror) {
            LYNXheader h = ProbeFileWriter::qsiHeader(774);
            MiscUtils::setHeaderBeginDepth(&h, 500);
            h.move_dir = 2;
            QVERIFY(ProbeFileWriter::writeQsi(source, h, ProbeFileWriter::rowsWithEncoders(774, {0, 10, 20})));
            auto *repair = new RepairFileDialog;
            dialog.reset(repair);
            start = "on_btnMirror_clicked";
        } else {
            auto sample = QSharedPointer<GrDataInfo>::create();
            sample->depth = 1.0;
            auto *gamma = new GrExportDataDlg;
            dialog.reset(gamma);
            // Nothing is written at source in this branch: the dialog gets the path and one
            // sample.
            gamma->setData(source, {sample});
            start = "on_btnExport_clicked";
        }
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Real key presses go to the window holding the keyboard, so being exposed is not enough.
        QVERIFY(TestWait::until([&] { return dialog->isActiveWindow(); }));
        // The survey picked once the dialog shows, as the user picks it.
        if (mirror)
            static_cast<RepairFileDialog *>(dialog.get())->chooseFile(source);

        ModalHelper modal;
        modal.setKeysThroughXServer(true);
        modal.expectKey(QDir::toNativeSeparators(target) + QStringLiteral(" 已存在。\n您想要替换它吗？"), Qt::Key(key));
        // Queued, so this call returns at once and the job runs inside the waits below, where the
        // open question can be answered.
        QVERIFY(QMetaObject::invokeMethod(dialog.get(), start, Qt::QueuedConnection));
        // A failure also ends the wait, so a wrong question is reported without running into the
        // timeout.
        WAIT_VERIFY2(modal.isDone() || !modal.failures().isEmpty(), qPrintable(modal.report()));
        // The question has to be closed before the file and the message are read.
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY2(modal.seen().first().clicked.startsWith(replaced ? QStringLiteral("是") : QStringLiteral("否")),
                 qPrintable(modal.seen().first().clicked));
        const QString said = dialog->findChild<QTextEdit *>(QStringLiteral("textEditRemind"))->toPlainText();
        if (replaced) {
            // Shows only that the user's bytes are gone; the new content is not examined.
            QVERIFY(ProbeFileWriter::readBytes(target) != mine);
            QVERIFY2(said.contains(QStringLiteral("已替换原有文件：") + QDir::toNativeSeparators(target)),
                     qPrintable(said));
        } else {
            QCOMPARE(ProbeFileWriter::readBytes(target), mine);
            QVERIFY2(said.contains(QDir::toNativeSeparators(target) + QStringLiteral(" 已存在，保持不变。")),
                     qPrintable(said));
        }
    }
};

QTEST_MAIN(TestGlReplaceQuestion)
#include "tst_gl_replacequestion.moc"
