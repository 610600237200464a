// The trajectory export dialog, offscreen: its form, the output naming, the checks after the file
// dialog, the export loop with its progress, refusals and failures, and starting the trajectory program.
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include "datafiles/miscutils.h"
#include "support/chineseframework.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/testwait.h"
#include "support/windowsystemclose.h"
#include "support/windowsysteminput.h"
#include "trajectory/trackexportdatadlg.h"

namespace
{

constexpr int kWidth = 16;

bool writeSource(const QString &path, const QString &version = QString())
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    if (!version.isEmpty())
        ProbeFileWriter::setVersion(h, version);
    return ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(kWidth, {0, 200, 400, 600}));
}

template <typename T> T *child(TrackExportDataDlg &dlg, const char *name)
{
    return dlg.findChild<T *>(QLatin1String(name));
}

QPushButton *openWithButton(TrackExportDataDlg &dlg)
{
    auto *box = child<QDialogButtonBox>(dlg, "buttonBoxExit");
    for (QAbstractButton *b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::YesRole)
            return qobject_cast<QPushButton *>(b);
    return nullptr;
}

} // namespace

class TestTrackExportDataDlg : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void init()
    {
        MiscUtils::setTrackProgramFound(false);
        MiscUtils::setTrackProgramPath(QString());
    }

    void form()
    {
        TrackExportDataDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("导出轨迹数据"));
        QCOMPARE(child<QPushButton>(dlg, "btnSeekSrcFile")->text(), QStringLiteral("选择文件列表"));
        QCOMPARE(child<QPushButton>(dlg, "btnExport")->text(), QStringLiteral("开始导出"));
        QVERIFY(!child<QPushButton>(dlg, "btnExport")->isEnabled());
        QCOMPARE(child<QLineEdit>(dlg, "lEditMeasurePtGap")->text(), QStringLiteral("10"));
        QVERIFY(child<QTextEdit>(dlg, "textEditSrcFile")->isReadOnly());
        QCOMPARE(child<QTextEdit>(dlg, "textEditSrcFile")->height(), 60);
        QVERIFY(child<QTextEdit>(dlg, "textEditRemind")->isReadOnly());
        QPushButton *open = openWithButton(dlg);
        QVERIFY(open);
        QCOMPARE(open->text(), QStringLiteral("使用走向仪整理程序打开"));
        QVERIFY(!open->isEnabled());
    }

    void naming_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("output");
        QTest::newRow("plain") << "/data/K12.qsi"
                               << "/data/K12_轨迹.qsg";
        QTest::newRow("base name up to the first dot") << "/data/K12.part.qsi"
                                                       << "/data/K12_轨迹.qsg";
    }

    void naming()
    {
        QFETCH(QString, source);
        QFETCH(QString, output);
        TrackExportDataDlg dlg;
        dlg.setSrcFilePath(source);
        QCOMPARE(dlg.outputFilePath(), output);
        QCOMPARE(child<QTextEdit>(dlg, "textEditSrcFile")->toPlainText(), source);
    }

    // Shown: the open-with button only when the program was found and the derived output exists.
    void showRules_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("exists");
        QTest::newRow("found, exported before") << true << true;
        QTest::newRow("found, never exported") << true << false;
        QTest::newRow("not found") << false << true;
    }

    void showRules()
    {
        QFETCH(bool, found);
        QFETCH(bool, exists);
        const QString source = file("S1.qsi");
        QFile::remove(file("S1_轨迹.qsg"));
        if (exists)
            QVERIFY(ProbeFileWriter::writeBytes(file("S1_轨迹.qsg"), QByteArray(512, '\0')));
        MiscUtils::setTrackProgramFound(found);
        TrackExportDataDlg dlg;
        dlg.setSrcFilePath(source);
        dlg.show();
        QCOMPARE(openWithButton(dlg)->isEnabled(), found && exists);
        // The shown dialog starts from nothing.
        QVERIFY(child<QTextEdit>(dlg, "textEditSrcFile")->toPlainText().isEmpty());
        QVERIFY(!child<QLineEdit>(dlg, "lEditMeasurePtGap")->isEnabled());
        QVERIFY(dlg.acceptedFiles().isEmpty());
    }

    void choosing()
    {
        QVERIFY(writeSource(file("A.qsi")));
        QVERIFY(writeSource(file("B.qsi"), QStringLiteral("xyz Ver20.06")));
        QVERIFY(writeSource(file("C.qsi")));
        TrackExportDataDlg dlg;
        dlg.show();
        {
            ModalHelper modal;
            modal.expect(QStringLiteral("版本号不对！"), QStringLiteral("确定"));
            dlg.chooseSourceFiles({file("A.qsi"), file("B.qsi"), file("C.qsi")});
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            QCOMPARE(modal.seen().size(), 1);
            QVERIFY(modal.seen().first().text.startsWith(QStringLiteral("文件 ") + file("B.qsi")));
        }
        QCOMPARE(dlg.acceptedFiles(), QStringList({file("A.qsi"), file("C.qsi")}));
        QCOMPARE(child<QTextEdit>(dlg, "textEditSrcFile")->toPlainText(), file("A.qsi") + ";\n" + file("C.qsi"));
        QVERIFY(child<QPushButton>(dlg, "btnExport")->isEnabled());
        QVERIFY(child<QLineEdit>(dlg, "lEditMeasurePtGap")->isEnabled());
        QVERIFY(!child<QTextEdit>(dlg, "textEditRemind")->toPlainText().isEmpty());
        // A cancelled file dialog leaves the export disabled, even after an earlier choice.
        dlg.chooseSourceFiles({});
        QVERIFY(!child<QPushButton>(dlg, "btnExport")->isEnabled());
        // Nothing acceptable: the previous list stays.
        {
            ModalHelper modal;
            modal.expect(QStringLiteral("版本号不对！"), QStringLiteral("确定"));
            dlg.chooseSourceFiles({file("B.qsi")});
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QCOMPARE(dlg.acceptedFiles().size(), 2);
        QVERIFY(!child<QPushButton>(dlg, "btnExport")->isEnabled());
    }

    void exportTwo()
    {
        QVERIFY(writeSource(file("D.qsi")));
        QVERIFY(writeSource(file("E.qsi")));
        MiscUtils::setTrackProgramFound(true);
        TrackExportDataDlg dlg;
        dlg.show();
        dlg.chooseSourceFiles({file("D.qsi"), file("E.qsi")});
        QProgressBar *bar = child<QProgressBar>(dlg, "progressBar");
        QSignalSpy spy(bar, &QProgressBar::valueChanged);
        ModalHelper modal;
        dlg.on_btnExport_clicked();
        QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.report()));
        QList<int> values;
        for (const QList<QVariant> &args : spy)
            values << args.first().toInt();
        // 0, 20, 50, 0, 20, 100 from a bar that already stood at 0.
        QCOMPARE(values, QList<int>({20, 50, 0, 20, 100}));
        QCOMPARE(ProbeFileWriter::readBytes(file("D_轨迹.qsg")).size(), 512 + 3 * 13);
        QCOMPARE(ProbeFileWriter::readBytes(file("E_轨迹.qsg")).size(), 512 + 3 * 13);
        QCOMPARE(dlg.outputFilePath(), file("E_轨迹.qsg"));
        QVERIFY(openWithButton(dlg)->isEnabled());
        // The end names each file written.
        QVERIFY2(child<QTextEdit>(dlg, "textEditRemind")
                     ->toPlainText()
                     .endsWith(QStringLiteral("轨迹文件已导出至：%1\n轨迹文件已导出至：%2")
                                   .arg(QDir::toNativeSeparators(file("D_轨迹.qsg")),
                                        QDir::toNativeSeparators(file("E_轨迹.qsg")))),
                 qPrintable(child<QTextEdit>(dlg, "textEditRemind")->toPlainText()));
    }

    // Esc, 退出 or the title bar given while the files are written (the window's thread is busy with them) reach the
    // dialog after the work: they are dropped, and the dialog stays with the words of the end; given again, they close
    // it.
    void inputGivenDuringTheExport_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("退出") << "退出";
        QTest::newRow("title bar") << "title bar";
    }
    void inputGivenDuringTheExport()
    {
        QFETCH(QString, input);
        const QString source = file(QStringLiteral("H%1.qsi").arg(qHash(input)));
        QVERIFY(writeSource(source));
        TrackExportDataDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.chooseSourceFiles({source});
        auto give = [&]() { QVERIFY(queueCloseTheWay(&dlg, input)); };
        QVERIFY(queueButtonClickFromWindowSystem(&dlg, QStringLiteral("开始导出")));
        give();
        auto *remind = child<QTextEdit>(dlg, "textEditRemind");
        const QString end = QStringLiteral("轨迹文件已导出至：") +
                            QDir::toNativeSeparators(QString(source).replace(".qsi", "_轨迹.qsg"));
        WAIT_VERIFY2(remind->toPlainText().contains(end), qPrintable(remind->toPlainText()));
        deliverQueuedWindowSystemInput();
        QVERIFY2(dlg.isVisible(), "input given during the export closed the dialog over the words of its end");
        give();
        WAIT_VERIFY(!dlg.isVisible());
    }

    void userFileAtTheName_data()
    {
        QTest::addColumn<int>("key"); // the key that answers the question; 0: a click on 是
        QTest::newRow("Esc keeps the file") << int(Qt::Key_Escape);
        QTest::newRow("Return keeps the file") << int(Qt::Key_Return);
        QTest::newRow("是 replaces it") << 0;
    }

    // A file of the user's at one output's name is asked about first (否 the default, answered through the window
    // system); the other source is exported whatever the answer, and the end names every file written or kept.
    void userFileAtTheName()
    {
        // The question's buttons as the program shows them ("是(Y)", "否(N)").
        const ChineseFramework chinese;
        QVERIFY(chinese.isLoaded());
        QFETCH(int, key);
        // A folder of each row's own.
        const QString folder = file(QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString p = folder + "/P.qsi", q = folder + "/Q.qsi";
        QVERIFY(writeSource(p));
        QVERIFY(writeSource(q));
        const QString mine = folder + "/P_轨迹.qsg";
        const QByteArray bytes("my own trajectory notes");
        QVERIFY(ProbeFileWriter::writeBytes(mine, bytes));
        TrackExportDataDlg dlg;
        dlg.show();
        dlg.chooseSourceFiles({p, q});
        const QString question = QDir::toNativeSeparators(mine) + QStringLiteral(" 已存在。\n您想要替换它吗？");
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        if (key)
            modal.expectKey(question, Qt::Key(key));
        else
            modal.expect(question, QStringLiteral("是(Y)"));
        dlg.on_btnExport_clicked();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), 1);
        QCOMPARE(modal.seen().first().title, QStringLiteral("导出轨迹数据"));
        const QString other = QDir::toNativeSeparators(folder + "/Q_轨迹.qsg");
        const QString said = child<QTextEdit>(dlg, "textEditRemind")->toPlainText();
        QCOMPARE(ProbeFileWriter::readBytes(folder + "/Q_轨迹.qsg").size(), 512 + 3 * 13);
        QCOMPARE(child<QProgressBar>(dlg, "progressBar")->value(), 100);
        if (key) {
            QCOMPARE(ProbeFileWriter::readBytes(mine), bytes);
            QVERIFY2(said.endsWith(QStringLiteral("未导出：文件 %1 已存在，保持不变。\n轨迹文件已导出至：%2")
                                       .arg(QDir::toNativeSeparators(mine), other)),
                     qPrintable(said));
        } else {
            QCOMPARE(ProbeFileWriter::readBytes(mine).size(), 512 + 3 * 13);
            QVERIFY2(said.endsWith(QStringLiteral("轨迹文件已导出至：%1（已替换原有文件）\n轨迹文件已导出至：%2")
                                       .arg(QDir::toNativeSeparators(mine), other)),
                     qPrintable(said));
        }
    }

    // Two sources that agree up to the first dot get numbered outputs instead of one replacing the other.
    void sameBaseName()
    {
        QVERIFY(writeSource(file("K12.a.qsi")));
        LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
        QVERIFY(ProbeFileWriter::writeQsi(file("K12.b.qsi"), h, ProbeFileWriter::rowsWithEncoders(kWidth, {0, 200})));
        QVERIFY(writeSource(file("K12.c.qsi")));
        TrackExportDataDlg dlg;
        dlg.show();
        dlg.chooseSourceFiles({file("K12.a.qsi"), file("K12.b.qsi"), file("K12.c.qsi")});
        dlg.on_btnExport_clicked();
        QCOMPARE(ProbeFileWriter::readBytes(file("K12_轨迹.qsg")).size(), 512 + 3 * 13);
        QCOMPARE(ProbeFileWriter::readBytes(file("K12_轨迹-001.qsg")).size(), 512 + 1 * 13);
        QCOMPARE(ProbeFileWriter::readBytes(file("K12_轨迹-002.qsg")).size(), 512 + 3 * 13);
        QCOMPARE(dlg.outputFilePath(), file("K12_轨迹-002.qsg"));
    }

    // A source gone short and an output that cannot be written: a box each, no output, the loop goes on.
    void failuresGoOn()
    {
        QVERIFY(writeSource(file("F.qsi")));
        QVERIFY(writeSource(file("G.qsi")));
        QVERIFY(writeSource(file("H.qsi")));
        MiscUtils::setTrackProgramFound(true);
        TrackExportDataDlg dlg;
        dlg.show();
        dlg.chooseSourceFiles({file("F.qsi"), file("G.qsi"), file("H.qsi")});
        QVERIFY(ProbeFileWriter::writeBytes(file("F.qsi"), QByteArray(100, 'x')));
        QFile::remove(file("G_轨迹.qsg"));
        QVERIFY(QDir().mkpath(file("G_轨迹.qsg"))); // a folder where the output should go
        QFile::remove(file("H_轨迹.qsg"));
        ModalHelper modal;
        modal.expect(QStringLiteral("读取源文件失败！"), QStringLiteral("OK"));
        modal.expect(QStringLiteral("生成文件 ") + file("G_轨迹.qsg") + QStringLiteral(" 失败！"),
                     QStringLiteral("OK"));
        dlg.on_btnExport_clicked();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(!QFile::exists(file("F_轨迹.qsg")));
        QVERIFY(QFileInfo(file("G_轨迹.qsg")).isDir());
        QCOMPARE(ProbeFileWriter::readBytes(file("H_轨迹.qsg")).size(), 512 + 3 * 13);
        QCOMPARE(dlg.outputFilePath(), file("H_轨迹.qsg"));
        QCOMPARE(child<QProgressBar>(dlg, "progressBar")->value(), 100);
    }

    void nothingToExport()
    {
        TrackExportDataDlg dlg;
        dlg.show();
        ModalHelper modal;
        modal.expect(QStringLiteral("未检测到输入文件！"), QStringLiteral("OK"));
        dlg.on_btnExport_clicked();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    }

    // The program gets the output path as its single argument, whatever characters it holds.
    void openWithProgram()
    {
        const QString script = file("route.sh");
        const QString log = file("route.log");
        QVERIFY(ProbeFileWriter::writeBytes(
            script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '%1'\n").arg(log).toUtf8()));
        QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        MiscUtils::setTrackProgramFound(true);
        MiscUtils::setTrackProgramPath(script);
        TrackExportDataDlg dlg;
        const QString odd = file("a b;touch x $(id).qsi");
        dlg.setSrcFilePath(odd);
        dlg.onOpenWithTrack();
        WAIT_VERIFY(QFile::exists(log));
        WAIT_COMPARE(QString::fromUtf8(ProbeFileWriter::readBytes(log)),
                     QStringLiteral("1\n") + dlg.outputFilePath() + "\n");
    }
};

QTEST_MAIN(TestTrackExportDataDlg)
#include "tst_trackexportdatadlg.moc"
