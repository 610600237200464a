// The repair dialog's repair and mirror slots offscreen: refusals, progress steps and the lines that
// name the written file or say that the work failed.
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include "datafiles/miscutils.h"
#include "filetools/repairfiledialog.h"
#include "filetools/qsifilerepair.h"
#include "support/chineseframework.h"
#include "support/datafilefixture.h"
#include "support/filesizelimit.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/testwait.h"
#include "support/windowsystemclose.h"
#include "support/windowsysteminput.h"

namespace
{

constexpr int kW = 774;

QString makeQsi(const QString &path, const QVector<qint32> &counts, int start = 100, int moveDir = 1)
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kW);
    MiscUtils::setHeaderBeginDepth(&h, start);
    h.move_dir = moveDir;
    ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(kW, counts));
    return path;
}

} // namespace

class TestRepairFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void repairRefusals();
    void repairNamesFileAndMendsHiddenProblem();
    void repairFailureSaysSo();
    void mirrorRefusalsAndSuccess();
    void headerCountsAndSizesRepaired_data();
    void headerCountsAndSizesRepaired();
    void userFileAtTheCopysName_data();
    void userFileAtTheCopysName();
    void inputGivenDuringAJob_data();
    void inputGivenDuringAJob();
    void startsGivenDuringAJob_data();
    void startsGivenDuringAJob();

private:
    QString text(RepairFileDialog &d) { return d.findChild<QTextEdit *>("textEditRemind")->toPlainText(); }
    int bar(RepairFileDialog &d) { return d.findChild<QProgressBar *>("progressBar")->value(); }
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestRepairFileDialog::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // The repair notes its work under the data root while it runs.
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir->filePath(QStringLiteral("root")) + "/"));
}

void TestRepairFileDialog::repairRefusals()
{
    RepairFileDialog d;
    d.show();
    d.chooseFile(makeQsi(m_dir->filePath("ok.qsi"), {0, 10, 20}));
    QCOMPARE(d.problemCode(), 0);
    QVERIFY(text(d).contains(QStringLiteral("文件格式正确，无需修复！")));
    ModalHelper modal;
    modal.expect(QStringLiteral("没有可修复选项！"), QStringLiteral("OK"));
    d.on_btnRepair_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));

    const QString broken = makeQsi(m_dir->filePath("gone.qsi"), {0, 10, 20});
    ProbeFileWriter::appendBytes(broken, QByteArray(10, '\1'));
    d.chooseFile(broken);
    QCOMPARE(d.problemCode(), 6);
    QVERIFY(text(d).contains(QStringLiteral("冗余字节数: 10")));
    QFile::remove(broken);
    modal.expect(QStringLiteral("源文件不存在！"), QStringLiteral("OK"));
    d.on_btnRepair_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QVERIFY(!QFile::exists(m_dir->filePath("gone_修复.qsi")));
}

void TestRepairFileDialog::repairNamesFileAndMendsHiddenProblem()
{
    RepairFileDialog d;
    d.show();
    // A negative start depth hides a later restart of the stitching (a second stretch as long as the first): the
    // repair mends both, so the copy it writes is one the check calls sound, and says the rows it left out.
    const QString path = makeQsi(m_dir->filePath("two.part.qsi"), {0, 1500, 3000, 900, 910, 920}, -5);
    d.chooseFile(path);
    QCOMPARE(d.problemCode(), 9);
    ModalHelper modal;
    d.on_btnRepair_clicked();
    QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.report()));
    const QString out = m_dir->filePath("two_修复.qsi");
    QVERIFY(QFile::exists(out));
    QCOMPARE(bar(d), 100);
    // The start it writes is said, as the depths of what it writes follow from it.
    QVERIFY2(text(d).endsWith(QStringLiteral("文件修复完成，生成文件 ") + out +
                              QStringLiteral("\n文件头的初始深度 -5 cm 为负数，修复后的文件按 65531 cm 写入") +
                              QStringLiteral("\n已略去与已保留各行深度重复的图像行：第 4 ~ 6 行（脉冲数 900 ~ "
                                             "920）（结束拼接回拉后，重新点击了开始拼接（第 4 行的"
                                             "脉冲数 900，前一行 3000））")),
             qPrintable(text(d)));
    LYNXheader h;
    QCOMPARE(QsiFileRepair::check(out, &h).code, 0);
    QCOMPARE(h.rows, 3);
    QCOMPARE(h.total_pulses, 3000);
    QCOMPARE(MiscUtils::getHeaderBeginDepth(&h), 65531);
}

void TestRepairFileDialog::repairFailureSaysSo()
{
    RepairFileDialog d;
    d.show();
    QVector<qint32> counts;
    for (int i = 0; i < 30; ++i)
        counts << i;
    const QString path = makeQsi(m_dir->filePath("big.qsi"), counts);
    ProbeFileWriter::appendBytes(path, QByteArray(10, '\1'));
    d.chooseFile(path);
    {
        FileSizeLimit limit(512 + 5 * 1548);
        QVERIFY(limit.isActive());
        d.on_btnRepair_clicked();
    }
    QVERIFY(text(d).contains(QStringLiteral("文件修复失败")));
    QCOMPARE(bar(d), 0);
    QVERIFY(!QFile::exists(m_dir->filePath("big_修复.qsi")));
}

void TestRepairFileDialog::mirrorRefusalsAndSuccess()
{
    RepairFileDialog d;
    d.show();
    const QString broken = makeQsi(m_dir->filePath("b.qsi"), {0, 10});
    ProbeFileWriter::appendBytes(broken, QByteArray(3, '\1'));
    d.chooseFile(broken);
    ModalHelper modal;
    modal.expect(QStringLiteral("检测到文件有可修复选项，请先进行修复！"), QStringLiteral("OK"));
    d.on_btnMirror_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));

    const QString back = makeQsi(m_dir->filePath("back.qsi"), {0, 10, 20}, 500, 2);
    d.chooseFile(back);
    QCOMPARE(d.problemCode(), 0);
    d.on_btnMirror_clicked();
    const QString out = m_dir->filePath("back_镜像.qsi");
    QVERIFY(QFile::exists(out));
    QCOMPARE(bar(d), 100);
    QVERIFY(text(d).contains(QStringLiteral("文件镜像完成，生成文件 ") + out));
    QFile::remove(back);
    modal.expect(QStringLiteral("源文件不存在！"), QStringLiteral("OK"));
    d.on_btnMirror_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
}

void TestRepairFileDialog::headerCountsAndSizesRepaired_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    QTest::newRow("stitched to the end of a recording with B-frames")
        << "stale" << 7 << QStringLiteral("拼接图像深度不一致，用户可点击修复进行修复！");
    QTest::newRow("merged by an earlier version")
        << "merged" << 13 << QStringLiteral("文件头记录的数据大小与文件不一致，用户可点击修复进行修复！");
}

// The check says what is wrong, and the repaired copy is sound at once: no further problem is said of it.
void TestRepairFileDialog::headerCountsAndSizesRepaired()
{
    QFETCH(QString, shape);
    QFETCH(int, code);
    QFETCH(QString, said);
    const QString path = m_dir->filePath("ZK7.qsi");
    if (shape == "stale") {
        // A header of 30 rows, total 0 and the size of those rows over 3000 rows.
        QVERIFY(DataFileFixture::writeStaleHeaderQsi(path, DataFileFixture::header(kW, 2800), 3000, 2));
    } else {
        // Rows and counts of both parts, the sizes of the first part.
        QVERIFY(DataFileFixture::writeQsi(path, DataFileFixture::header(kW, 2800), 300, 2));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        LYNXheader h = ProbeFileWriter::readHeader(path);
        h.data_size = 200 * kW * 2;
        h.file_length = 512 + h.data_size;
        QCOMPARE(file.write(ProbeFileWriter::headerBytes(h)), qint64(512));
    }
    RepairFileDialog d;
    d.show();
    d.chooseFile(path);
    QCOMPARE(d.problemCode(), code);
    QVERIFY2(text(d).contains(said), qPrintable(text(d)));
    ModalHelper modal;
    d.on_btnRepair_clicked();
    QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.report()));
    QCOMPARE(bar(d), 100);
    const QString out = m_dir->filePath("ZK7_修复.qsi");
    QVERIFY2(text(d).endsWith(QStringLiteral("文件修复完成，生成文件 ") + out), qPrintable(text(d)));
    QCOMPARE(ProbeFileWriter::headerDisagreement(out), QString());
    LYNXheader h;
    QCOMPARE(QsiFileRepair::check(out, &h).code, 0);
}

void TestRepairFileDialog::userFileAtTheCopysName_data()
{
    QTest::addColumn<bool>("mirror"); // the mirror, else the repair
    QTest::addColumn<int>("key");     // the key that answers the question; 0: a click on 是
    for (const bool mirror : {false, true}) {
        const char *job = mirror ? "mirror" : "repair";
        QTest::addRow("%s, Esc keeps the file", job) << mirror << int(Qt::Key_Escape);
        QTest::addRow("%s, Return keeps the file", job) << mirror << int(Qt::Key_Return);
        QTest::addRow("%s, 是 replaces it", job) << mirror << 0;
    }
}

// A file of the user's at the name of the copy the repair or the mirror writes is asked about first (否 the default,
// answered through the window system): kept byte for byte and said, or replaced and named at the end.
void TestRepairFileDialog::userFileAtTheCopysName()
{
    // The question's buttons as the program shows them ("是(Y)", "否(N)").
    const ChineseFramework chinese;
    QVERIFY(chinese.isLoaded());
    QFETCH(bool, mirror);
    QFETCH(int, key);
    const QString source = makeQsi(m_dir->filePath("ZK5.qsi"), {0, 10, 20}, 500, mirror ? 2 : 1);
    if (!mirror)
        ProbeFileWriter::appendBytes(source, QByteArray(10, '\1'));
    const QString copy = m_dir->filePath(mirror ? "ZK5_镜像.qsi" : "ZK5_修复.qsi");
    const QByteArray mine("my own survey under that name");
    ProbeFileWriter::writeBytes(copy, mine);
    RepairFileDialog d;
    d.show();
    d.chooseFile(source);
    QCOMPARE(d.problemCode(), mirror ? 0 : 6);
    const QString question = copy + QStringLiteral(" 已存在。\n您想要替换它吗？");
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    if (key)
        modal.expectKey(question, Qt::Key(key));
    else
        modal.expect(question, QStringLiteral("是(Y)"));
    if (mirror)
        d.on_btnMirror_clicked();
    else
        d.on_btnRepair_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1);
    QCOMPARE(modal.seen().first().title, d.windowTitle());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"ZK5.qsi", QFileInfo(copy).fileName()}));
    if (key) {
        QCOMPARE(ProbeFileWriter::readBytes(copy), mine);
        QVERIFY2(
            text(d).endsWith(QStringLiteral("未%1：文件 %2 已存在，保持不变。").arg(mirror ? "镜像" : "修复", copy)),
            qPrintable(text(d)));
    } else {
        LYNXheader h;
        QCOMPARE(QsiFileRepair::check(copy, &h).code, 0);
        QCOMPARE(h.rows, 3);
        QVERIFY2(text(d).contains(
                     QStringLiteral("文件%1完成，生成文件 %2\n已替换原有文件：%2").arg(mirror ? "镜像" : "修复", copy)),
                 qPrintable(text(d)));
    }
}

// The repair and the mirror run on the GUI thread and hold the window while they work: what the user gives meanwhile
// (Esc, a click on 退出, the title bar's close) reaches the dialog only when the work is done. It is dropped, not
// taken as meant for the dialog that now says the end; given after the end, the same input closes the dialog. The
// input goes through the window system, queued behind the click that starts the work.
void TestRepairFileDialog::inputGivenDuringAJob_data()
{
    QTest::addColumn<QString>("job");   // the button that starts it
    QTest::addColumn<QString>("input"); // "Esc", "退出" or "title bar"
    for (const char *job : {"启动镜像", "启动修复"})
        for (const char *input : {"Esc", "退出", "title bar"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(job), QString::fromUtf8(input))))
                << QString::fromUtf8(job) << QString::fromUtf8(input);
}

void TestRepairFileDialog::inputGivenDuringAJob()
{
    QFETCH(QString, job);
    QFETCH(QString, input);
    const bool mirror = job == QStringLiteral("启动镜像");
    const QString path = makeQsi(m_dir->filePath("held.qsi"), {0, 10, 20, 30});
    if (!mirror)
        ProbeFileWriter::appendBytes(path, QByteArray(3, '\1'));
    RepairFileDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.chooseFile(path);
    QCOMPARE(d.problemCode() != 0, !mirror);
    auto give = [&]() { QVERIFY(queueCloseTheWay(&d, input)); };
    QVERIFY(queueButtonClickFromWindowSystem(&d, job));
    give();
    const QString end = mirror ? QStringLiteral("文件镜像完成，生成文件 ") + m_dir->filePath("held_镜像.qsi")
                               : QStringLiteral("文件修复完成，生成文件 ") + m_dir->filePath("held_修复.qsi");
    WAIT_VERIFY2(text(d).contains(end), qPrintable(text(d)));
    deliverQueuedWindowSystemInput();
    QVERIFY2(d.isVisible(), "input given during the work closed the dialog over the words of its end");
    QVERIFY(text(d).contains(end));
    QCOMPARE(bar(d), 100);
    give();
    WAIT_VERIFY(!d.isVisible());
}

// One press, one job: more starts given while the repair or the mirror holds the window (clicks on its button, Space
// held on it, Return), queued behind the click that starts it, are dropped: the job runs once, and no second run asks
// about the copy the first one has just written.
void TestRepairFileDialog::startsGivenDuringAJob_data()
{
    QTest::addColumn<QString>("job");   // the button that starts it
    QTest::addColumn<QString>("input"); // "clicks", "Space held" or "Return"
    for (const char *job : {"启动镜像", "启动修复"})
        for (const char *input : {"clicks", "Space held", "Return"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(job), QString::fromUtf8(input))))
                << QString::fromUtf8(job) << QString::fromUtf8(input);
}

void TestRepairFileDialog::startsGivenDuringAJob()
{
    QFETCH(QString, job);
    QFETCH(QString, input);
    const bool mirror = job == QStringLiteral("启动镜像");
    const QString path = makeQsi(m_dir->filePath("once.qsi"), {0, 10, 20, 30});
    if (!mirror)
        ProbeFileWriter::appendBytes(path, QByteArray(3, '\1'));
    RepairFileDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d, TestWait::kLimitMs));
    d.chooseFile(path);
    QAbstractButton *start = visibleButton(&d, job);
    QVERIFY(start);
    ModalHelper modal; // a second run would ask about the copy the first wrote
    queueClickFromWindowSystem(start, start->rect().center());
    if (input == QLatin1String("clicks")) {
        for (int i = 0; i < 5; ++i)
            queueClickFromWindowSystem(start, start->rect().center());
    } else if (input == QLatin1String("Space held")) {
        queueHeldKeyFromWindowSystem(&d, Qt::Key_Space, 18);
    } else {
        for (int i = 0; i < 5; ++i)
            queueKeyFromWindowSystem(&d, Qt::Key_Return);
    }
    const QString end = mirror ? QStringLiteral("文件镜像完成，生成文件 ") + m_dir->filePath("once_镜像.qsi")
                               : QStringLiteral("文件修复完成，生成文件 ") + m_dir->filePath("once_修复.qsi");
    WAIT_VERIFY2(text(d).contains(end), qPrintable(text(d)));
    deliverQueuedWindowSystemInput();
    QCoreApplication::processEvents();
    QCOMPARE(text(d).count(end), 1);
    QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.report()));
    QVERIFY(d.isVisible());
}

QTEST_MAIN(TestRepairFileDialog)
#include "tst_repairfiledialog.moc"
