// The merge dialog offscreen: its form, the pickers, the checks before a start in their order and
// words, the question for sources that do not overlap, and a merge run end to end on the real worker
// thread.
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <atomic>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "filetools/fileprocess.h"
#include "filetools/mergefiledialog.h"
#include "filetools/fileprocessassistant.h"
#include "support/dialoganswerer.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/datafilefixture.h"
#include "support/testwait.h"
#include "support/windowsystemclose.h"
#include "support/windowsysteminput.h"

namespace
{

constexpr int kWidth = 16;

QString makeQsi(const QString &path, int start, const QVector<qint32> &counts, int width = kWidth, int diameter = 96,
                int pulseUnits = 1000000, int moveDir = 1, int compass = 1)
{
    LYNXheader h = ProbeFileWriter::qsiHeader(width);
    ProbeFileWriter::setPulseStepUnits(h, pulseUnits);
    MiscUtils::setHeaderBeginDepth(&h, start);
    h.bore_diameter = qint16(diameter);
    h.move_dir = moveDir;
    h.compass_mode = compass;
    ProbeFileWriter::writeQsi(path, h, ProbeFileWriter::rowsWithEncoders(width, counts));
    return path;
}

QPushButton *startButton(MergeFileDialog &d)
{
    for (QAbstractButton *b : d.findChild<QDialogButtonBox *>("buttonBoxExit")->buttons())
        if (b->text() == QStringLiteral("启动合并"))
            return static_cast<QPushButton *>(b);
    return nullptr;
}

} // namespace

class TestMergeFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void startChecks_data();
    void startChecks();
    void refusedPickKeepsSlot();
    void nonOverlappingAsks_data();
    void nonOverlappingAsks();
    void mergeTypeBySuffix_data();
    void mergeTypeBySuffix();
    void destinationTypedWithoutSuffix_data();
    void destinationTypedWithoutSuffix();
    void resetOnShowing();
    void endToEnd();
    void staleHeaderRefusedAtPick();
    void stitchedPartsByTheirRows();
    void dialogAndWorkerAgree_data();
    void dialogAndWorkerAgree();
    void closeDuringALongMerge_data();
    void closeDuringALongMerge();
    void oneStopEndsEveryMergeStartedHere();

private:
    // Picks path for the slot of button (1-based) or the destination (0).
    void pick(MergeFileDialog &d, int button, const QString &path, const QString &confirm = QString());
    void render(QWidget &w, const QString &name);
    QTemporaryDir m_dir;
};

void TestMergeFileDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir.filePath("root") + "/"));
    SystemConfig::setLastMergeFilePath(m_dir.path());
}

void TestMergeFileDialog::pick(MergeFileDialog &d, int button, const QString &path, const QString &confirm)
{
    // An existing file as the destination makes the save dialog ask before it is taken.
    DialogAnswerer answerer(confirm.isEmpty() ? QStringList{path} : QStringList{path, confirm});
    const QString name = button == 0 ? QStringLiteral("btnSeekFileDst") : QStringLiteral("btnSeekFile%1").arg(button);
    auto *b = d.findChild<QPushButton *>(name);
    QVERIFY(b);
    b->click();
}

void TestMergeFileDialog::render(QWidget &w, const QString &name)
{
    const QString folder = QString::fromUtf8(qgetenv("ORBIS_RENDER_DIR"));
    if (!folder.isEmpty())
        w.grab().save(folder + "/" + name + ".png");
}

void TestMergeFileDialog::form()
{
    MergeFileDialog d;
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("文件合并"));
    for (int i = 1; i <= 5; ++i) {
        auto *label = d.findChild<QLabel *>(QStringLiteral("labelFileName%1").arg(i));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("源文件%1：").arg(i));
        QCOMPARE(label->isVisible(), i <= 2);
        QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("lEditFileName%1").arg(i))->isVisible(), i <= 2);
        QCOMPARE(d.findChild<QPushButton *>(QStringLiteral("btnSeekFile%1").arg(i))->text(), QStringLiteral("···"));
    }
    QCOMPARE(d.findChild<QLabel *>("labelFileNameDst")->text(), QStringLiteral("目的文件："));
    QVERIFY(d.findChild<QLineEdit *>("lEditFileNameDst")->isReadOnly());
    QVERIFY(d.findChild<QTextEdit *>("textEditRemind")->isReadOnly());
    QVERIFY(startButton(d));
    render(d, "mergefiledialog");
}

void TestMergeFileDialog::startChecks_data()
{
    QTest::addColumn<QStringList>("sources"); // file names made below
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("message");
    QTest::newRow("one source") << QStringList{"a.qsi"} << "out.qsi"
                                << "源文件个数不能少于2！";
    // Said with what each file is, which the refusal once left the user to guess.
    QTest::newRow("suffix differs") << QStringList{"a.qsi", "b.qsi"} << "out.mp4"
                                    << "文件格式不一致，请输入正确的源文件和目的文件！\n"
                                       "源文件 a.qsi 为 .qsi 文件，目的文件 out.mp4 为 .mp4 文件。";
    QTest::newRow("capital suffix") << QStringList{"a.qsi", "c.QSI"} << "out.qsi"
                                    << "文件格式不一致，请输入正确的源文件和目的文件！\n"
                                       "源文件 c.QSI 为 .QSI 文件，目的文件 out.qsi 为 .qsi 文件。";
    QTest::newRow("same file twice") << QStringList{"a.qsi", "a.qsi"} << "out.qsi"
                                     << "文件名重复加入！";
    QTest::newRow("destination is a source") << QStringList{"a.qsi", "b.qsi"} << "a.qsi"
                                             << "目的文件不能是源文件，请选择其他目的文件！";
    QTest::newRow("diameter") << QStringList{"a.qsi", "dia.qsi"} << "out.qsi"
                              << "源文件有不同的钻孔直径，不能合并！";
    QTest::newRow("pulse step last decimal") << QStringList{"p1.qsi", "p2.qsi"} << "out.qsi"
                                             << "源文件有不同的编码器间距，不能合并！";
    QTest::newRow("direction") << QStringList{"a.qsi", "back.qsi"} << "out.qsi"
                               << "源文件有不同的运动方向，不能合并！";
    QTest::newRow("compass") << QStringList{"a.qsi", "comp.qsi"} << "out.qsi"
                             << "源文件有不同的罗盘模式，不能合并！";
    QTest::newRow("width") << QStringList{"a.qsi", "wide.qsi"} << "out.qsi"
                           << "源文件有不同的图像宽度，不能合并！";
    QTest::newRow("both backward") << QStringList{"back.qsi", "back2.qsi"} << "out.qsi"
                                   << "源文件为回退模式，请先在文件修复中镜像文件后再合并！";
    // A merge that adds nothing: the same survey twice (a copy of it), and one inside the other, equal starts too.
    QTest::newRow("the same survey from a copy")
        << QStringList{"a.qsi", "a-copy.qsi"} << "out.qsi"
        << "两个源文件的图像行深度范围相同（3.00m ~ 5.00m），是同一段测量，合并不会增加数据，不能合并！";
    QTest::newRow("equal starts") << QStringList{"a.qsi", "head.qsi"} << "out.qsi"
                                  << "第 2 个文件（3.00m ~ 3.50m）完全位于第 1 个文件（3.00m ~ 5.00m）的深度范围内，"
                                     "合并不会增加数据，不能合并！";
    QTest::newRow("first inside the second")
        << QStringList{"mid.qsi", "a.qsi"} << "out.qsi"
        << "第 1 个文件（3.50m ~ 4.50m）完全位于第 2 个文件（3.00m ~ 5.00m）的深度范围内，合并不会增加数据，不能合并！";
}

void TestMergeFileDialog::startChecks()
{
    QFETCH(QStringList, sources);
    QFETCH(QString, destination);
    QFETCH(QString, message);
    makeQsi(m_dir.filePath("a.qsi"), 300, {0, 50, 200});
    makeQsi(m_dir.filePath("b.qsi"), 450, {0, 250});
    ProbeFileWriter::writeBytes(m_dir.filePath("c.QSI"), "not checked");
    makeQsi(m_dir.filePath("dia.qsi"), 450, {0, 250}, kWidth, 91);
    makeQsi(m_dir.filePath("p1.qsi"), 300, {0, 50}, kWidth, 96, 43400);
    makeQsi(m_dir.filePath("p2.qsi"), 450, {0, 50}, kWidth, 96, 43410);
    makeQsi(m_dir.filePath("back.qsi"), 450, {0, 250}, kWidth, 96, 1000000, 2);
    makeQsi(m_dir.filePath("back2.qsi"), 800, {0, 250}, kWidth, 96, 1000000, 2);
    makeQsi(m_dir.filePath("comp.qsi"), 450, {0, 250}, kWidth, 96, 1000000, 1, 0);
    makeQsi(m_dir.filePath("wide.qsi"), 450, {0, 250}, 24);
    QFile::remove(m_dir.filePath("a-copy.qsi"));
    QFile::copy(m_dir.filePath("a.qsi"), m_dir.filePath("a-copy.qsi"));
    makeQsi(m_dir.filePath("head.qsi"), 300, {0, 50});
    makeQsi(m_dir.filePath("mid.qsi"), 350, {0, 50, 100});

    MergeFileDialog d;
    d.show();
    for (int i = 0; i < sources.size(); ++i)
        pick(d, i + 1, m_dir.filePath(sources[i]));
    pick(d, 0, m_dir.filePath(destination), QFile::exists(m_dir.filePath(destination)) ? "Yes" : QString());
    QCOMPARE(d.findChild<QLineEdit *>("lEditFileNameDst")->text(), m_dir.filePath(destination));
    QSignalSpy started(&d, &MergeFileDialog::startMerge);
    DialogAnswerer answerer({"OK"});
    startButton(d)->click();
    WAIT_COMPARE(answerer.texts.size(), 1);
    QCOMPARE(answerer.texts.first(), message);
    QCOMPARE(started.count(), 0);
}

void TestMergeFileDialog::refusedPickKeepsSlot()
{
    const QString good = makeQsi(m_dir.filePath("good.qsi"), 300, {0, 50});
    const QString sub = m_dir.filePath("sub");
    QDir().mkpath(sub);
    const QString broken = sub + "/broken.qsi";
    ProbeFileWriter::writeBytes(broken, ProbeFileWriter::headerBytes(ProbeFileWriter::qsiHeader(kWidth)) +
                                            QByteArray(3 * kWidth, 'x'));
    MergeFileDialog d;
    d.show();
    pick(d, 1, good);
    const QString summary = d.findChild<QTextEdit *>("textEditRemind")->toPlainText();
    QVERIFY(summary.contains(QStringLiteral("钻孔直径(mm)：96")));
    DialogAnswerer answerer({broken, "确定"});
    d.findChild<QPushButton *>("btnSeekFile1")->click();
    WAIT_COMPARE(answerer.texts.size(), 2);
    // The damage as the detailed check names it, and the tool that mends it.
    QCOMPARE(answerer.texts.at(1),
             QStringLiteral("文件数据格式不对！\n文件数据被截断（文件在第 2 行中途结束），请先用“文件修复”"
                            "修复！"));
    QCOMPARE(d.findChild<QLineEdit *>("lEditFileName1")->text(), good);
    QCOMPARE(d.findChild<QTextEdit *>("textEditRemind")->toPlainText(), summary);
    QCOMPARE(QDir(SystemConfig::getLastMergeFilePath()), QDir(sub));
    SystemConfig::setLastMergeFilePath(m_dir.path());
}

void TestMergeFileDialog::nonOverlappingAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("starts");
    QTest::newRow("否") << "否" << 0;
    QTest::newRow("是") << "是" << 1;
}

void TestMergeFileDialog::nonOverlappingAsks()
{
    QFETCH(QString, answer);
    QFETCH(int, starts);
    MergeFileDialog d;
    d.show();
    pick(d, 1, makeQsi(m_dir.filePath("n1.qsi"), 300, {0, 100}));
    pick(d, 2, makeQsi(m_dir.filePath("n2.qsi"), 450, {0, 150}));
    pick(d, 0, m_dir.filePath("out.qsi"));
    QSignalSpy started(&d, &MergeFileDialog::startMerge);
    DialogAnswerer answerer({answer});
    startButton(d)->click();
    WAIT_COMPARE(answerer.texts.size(), 1);
    QCOMPARE(answerer.texts.first(),
             QStringLiteral("检测到源文件之间深度没有交叉，将启动深度自适应模式，您确定需要继续合并么？"));
    QCOMPARE(started.count(), starts);
    if (starts) {
        QCOMPARE(d.getMergeType(), 0);
        QVERIFY(!d.getOverlapFlag());
    }
}

void TestMergeFileDialog::mergeTypeBySuffix_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("type");
    QTest::newRow("mp4") << "mp4" << 1;
    QTest::newRow("qsv") << "qsv" << 2;
}

void TestMergeFileDialog::mergeTypeBySuffix()
{
    QFETCH(QString, suffix);
    QFETCH(int, type);
    ProbeFileWriter::writeBytes(m_dir.filePath("x1." + suffix), "one");
    ProbeFileWriter::writeBytes(m_dir.filePath("x2." + suffix), "two");
    MergeFileDialog d;
    d.show();
    pick(d, 1, m_dir.filePath("x1." + suffix));
    pick(d, 2, m_dir.filePath("x2." + suffix));
    pick(d, 0, m_dir.filePath("y." + suffix));
    QSignalSpy started(&d, &MergeFileDialog::startMerge);
    startButton(d)->click();
    QCOMPARE(started.count(), 1);
    QCOMPARE(d.getMergeType(), type);
    QStringList src, dst;
    d.getSrcFileList(src);
    d.getDstFileList(dst);
    QCOMPARE(src, (QStringList{m_dir.filePath("x1." + suffix), m_dir.filePath("x2." + suffix)}));
    QCOMPARE(dst, QStringList{m_dir.filePath("y." + suffix)});
}

// A destination typed in the save dialog without ".qsi" gets it, as every other output gets its suffix; the merge then
// starts (it once kept the name and refused with only "文件格式不一致…"). A file at the completed name, which the save
// dialog never asked about, is asked about, no keeping the destination as it was.
void TestMergeFileDialog::destinationTypedWithoutSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("taken");    // the destination afterwards; empty: none
    QTest::addColumn<QString>("existing"); // a file at the completed name, and the answer to the question
    QTest::newRow("no suffix") << "merged"
                               << "merged.qsi"
                               << "";
    QTest::newRow("a dot in the name") << "ZK.v2"
                                       << "ZK.v2.qsi"
                                       << "";
    QTest::newRow("its own suffix") << "both.qsi"
                                    << "both.qsi"
                                    << "";
    QTest::newRow("a file at the completed name, yes") << "kept"
                                                       << "kept.qsi"
                                                       << "Yes";
    QTest::newRow("a file at the completed name, no") << "kept"
                                                      << ""
                                                      << "No";
}

void TestMergeFileDialog::destinationTypedWithoutSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, taken);
    QFETCH(QString, existing);
    const QString folder = m_dir.filePath(QStringLiteral("typed_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(QDir().mkpath(folder));
    const QString first = makeQsi(folder + "/t1.qsi", 300, {0, 50, 100, 150, 200});
    const QString second = makeQsi(folder + "/t2.qsi", 450, {0, 50, 100, 150, 200, 250});
    const QByteArray mine("the user's own file");
    if (!existing.isEmpty())
        QVERIFY(ProbeFileWriter::writeBytes(folder + "/kept.qsi", mine));
    MergeFileDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    pick(d, 1, first);
    pick(d, 2, second);
    {
        DialogAnswerer answerer(existing.isEmpty() ? QStringList{folder + "/" + typed}
                                                   : QStringList{folder + "/" + typed, existing});
        d.findChild<QPushButton *>("btnSeekFileDst")->click();
        QCOMPARE(answerer.texts.size(), existing.isEmpty() ? 1 : 2);
        if (!existing.isEmpty())
            QCOMPARE(answerer.texts.at(1),
                     QDir::toNativeSeparators(folder + "/kept.qsi") + QStringLiteral(" 已存在。\n您想要替换它吗？"));
    }
    QCOMPARE(d.findChild<QLineEdit *>("lEditFileNameDst")->text(), taken.isEmpty() ? QString() : folder + "/" + taken);
    if (taken.isEmpty()) {
        QCOMPARE(ProbeFileWriter::readBytes(folder + "/kept.qsi"), mine);
        return;
    }
    QSignalSpy started(&d, &MergeFileDialog::startMerge);
    startButton(d)->click();
    QCOMPARE(started.count(), 1);
    QCOMPARE(d.getMergeType(), 0);
    QStringList dst;
    d.getDstFileList(dst);
    QCOMPARE(dst, QStringList{folder + "/" + taken});
}

void TestMergeFileDialog::resetOnShowing()
{
    MergeFileDialog d;
    d.show();
    pick(d, 1, makeQsi(m_dir.filePath("r1.qsi"), 300, {0, 100}));
    d.findChild<QProgressBar *>("progressBar")->setValue(60);
    d.close();
    d.show();
    QVERIFY(d.findChild<QLineEdit *>("lEditFileName1")->text().isEmpty());
    QVERIFY(d.findChild<QTextEdit *>("textEditRemind")->toPlainText().isEmpty());
    QCOMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 0);
    QStringList src;
    d.getSrcFileList(src);
    QVERIFY(src.isEmpty());
}

void TestMergeFileDialog::endToEnd()
{
    FileProcess fp;
    MergeFileDialog &d = *fp.mergeDialog();
    d.show();
    const QString a = makeQsi(m_dir.filePath("e1.qsi"), 300, {0, 50, 100, 150, 200});
    const QString b = makeQsi(m_dir.filePath("e2.qsi"), 450, {0, 50, 100, 150, 200, 250});
    const QString out = m_dir.filePath("merged.qsi");
    pick(d, 1, b);
    pick(d, 2, a);
    pick(d, 0, out);
    startButton(d)->click();
    auto *bar = d.findChild<QProgressBar *>("progressBar");
    WAIT_COMPARE(bar->value(), 100);
    QVERIFY(d.findChild<QTextEdit *>("textEditRemind")
                ->toPlainText()
                .contains(QStringLiteral("第 2 个文件准备完成，深度范围 300cm ~ 500cm")));
    QCOMPARE(MiscUtils::getQsiFileRealDepthRange(out), qMakePair(300, 700));
    // The row at 500 cm lies in both: written once.
    QCOMPARE(QFileInfo(out).size(), qint64(512 + 9 * kWidth * 2));
    render(d, "mergefiledialog_done");
    // The job has reported its end (a moment after its last word): a close then asks nothing.
    WAIT_VERIFY(!d.isMergeRunning());
    d.close();
}

// A survey stitched to the end of a recording with B-frames by earlier releases (a header of 30 rows and total 0
// over 3000 rows) is not taken: the merge would place the surveys by its header's depths. The box names the
// disagreement and the repair tool; the slot stays as it was.
void TestMergeFileDialog::staleHeaderRefusedAtPick()
{
    const QString good = makeQsi(m_dir.filePath("next.qsi"), 3100, {0, 50});
    const QString stale = m_dir.filePath("ZK7.qsi");
    QVERIFY(DataFileFixture::writeStaleHeaderQsi(stale, DataFileFixture::header(774, 2800), 3000, 2));
    MergeFileDialog d;
    d.show();
    pick(d, 1, good);
    const QString summary = d.findChild<QTextEdit *>("textEditRemind")->toPlainText();
    DialogAnswerer answerer({stale, "确定"});
    d.findChild<QPushButton *>("btnSeekFile2")->click();
    WAIT_COMPARE(answerer.texts.size(), 2);
    QCOMPARE(answerer.texts.at(1), QStringLiteral("文件头与数据不一致（文件头记 30 行、总脉冲数 0，文件中有 3000 行、"
                                                  "最后一行脉冲数 5998），请先用“文件修复”修复！"));
    QCOMPARE(d.findChild<QLineEdit *>("lEditFileName2")->text(), QString());
    QCOMPARE(d.findChild<QTextEdit *>("textEditRemind")->toPlainText(), summary);
    QStringList sources;
    d.getSrcFileList(sources);
    QCOMPARE(sources, QStringList{good});
}

// Two parts of one hole stitched from one recording (header start 10.00 m): part 1 from 10.04 to 11.134 m, part 2
// ("-001") from 11.113 to 11.788 m. The summaries give each part's rows, not its header's start; the parts meet,
// so the merge starts in overlap mode without a question.
void TestMergeFileDialog::stitchedPartsByTheirRows()
{
    auto part = [this](const QString &name, int firstMm, int lastMm) {
        QVector<qint32> counts;
        for (int mm = firstMm; mm <= lastMm; ++mm)
            counts << 2 * mm;
        return makeQsi(m_dir.filePath(name), 1000, counts, 774, 96, 50000);
    };
    const QString first = part("ZK12.qsi", 40, 1134), second = part("ZK12-001.qsi", 1113, 1788);
    MergeFileDialog d;
    d.show();
    pick(d, 1, first);
    pick(d, 2, second);
    pick(d, 0, m_dir.filePath("ZK12-merged.qsi"));
    const QStringList lines = d.findChild<QTextEdit *>("textEditRemind")->toPlainText().split('\n');
    QCOMPARE(lines.filter(QStringLiteral("深度范围：")),
             (QStringList{QStringLiteral("深度范围：10.04m ~ 11.13m"), QStringLiteral("深度范围：11.11m ~ 11.79m")}));
    QSignalSpy started(&d, &MergeFileDialog::startMerge);
    DialogAnswerer answerer({});
    startButton(d)->click();
    QCOMPARE(started.count(), 1);
    QVERIFY(answerer.texts.isEmpty());
    QCOMPARE(d.getMergeType(), 0);
    QVERIFY(d.getOverlapFlag());
}

void TestMergeFileDialog::dialogAndWorkerAgree_data()
{
    QTest::addColumn<int>("secondStart"); // cm; the first survey lies at 3.00 to 5.00 m (1 cm a count)
    QTest::addColumn<QVector<qint32>>("secondCounts");
    QTest::addColumn<QString>("refusal"); // the dialog's and the worker's words; empty: the merge runs
    QTest::addColumn<bool>("asks");       // the depth-adaptive question comes first (answered 是)
    QTest::newRow("overlapping") << 450 << QVector<qint32>{0, 50, 100} << QString() << false;
    QTest::newRow("touching") << 500 << QVector<qint32>{0, 50} << QString() << false;
    QTest::newRow("apart") << 600 << QVector<qint32>{0, 50} << QString() << true;
    QTest::newRow("above, overlapping") << 200 << QVector<qint32>{0, 150} << QString() << false;
    QTest::newRow("equal starts") << 300 << QVector<qint32>{0, 100}
                                  << "第 2 个文件（3.00m ~ 4.00m）完全位于第 1 个文件（3.00m ~ 5.00m）的深度范围内"
                                  << false;
    QTest::newRow("equal ends") << 400 << QVector<qint32>{0, 100}
                                << "第 2 个文件（4.00m ~ 5.00m）完全位于第 1 个文件（3.00m ~ 5.00m）的深度范围内"
                                << false;
    QTest::newRow("the same range") << 300 << QVector<qint32>{0, 100, 200}
                                    << "两个源文件的图像行深度范围相同（3.00m ~ 5.00m），是同一段测量" << false;
    QTest::newRow("around the first") << 250 << QVector<qint32>{0, 300}
                                      << "第 1 个文件（3.00m ~ 5.00m）完全位于第 2 个文件（2.50m ~ 5.50m）的深度范围内"
                                      << false;
}

// The dialog refuses what the worker refuses, in the same words, and what it starts the worker merges: the boxes
// answered through the window system as a user answers them.
void TestMergeFileDialog::dialogAndWorkerAgree()
{
    QFETCH(int, secondStart);
    QFETCH(QVector<qint32>, secondCounts);
    QFETCH(QString, refusal);
    QFETCH(bool, asks);
    const QString first = makeQsi(m_dir.filePath("agree1.qsi"), 300, {0, 100, 200});
    const QString second = makeQsi(m_dir.filePath("agree2.qsi"), secondStart, secondCounts);
    const QString out = m_dir.filePath("agree-out.qsi");
    QFile::remove(out);
    MergeFileDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    pick(d, 1, first);
    pick(d, 2, second);
    pick(d, 0, out);
    QSignalSpy started(&d, &MergeFileDialog::startMerge);
    {
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        if (asks)
            modal.expect(QStringLiteral("检测到源文件之间深度没有交叉"), QStringLiteral("是"));
        if (!refusal.isEmpty())
            modal.expect(refusal, QStringLiteral("OK"));
        startButton(d)->click();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    }
    const QList<bool> modes = refusal.isEmpty() ? QList<bool>{d.getOverlapFlag()} : QList<bool>{true, false};
    QCOMPARE(started.count(), refusal.isEmpty() ? 1 : 0);
    for (bool overlap : modes) {
        FileProcessAssistant worker;
        QList<int> progress;
        QStringList info;
        connect(&worker, &FileProcessAssistant::mergeProgressPrompt, [&progress](int v) { progress << v; });
        connect(&worker, &FileProcessAssistant::mergeInfoPrompt, [&info](const QString &t) { info << t; });
        worker.setSourceFiles({first, second});
        worker.setDestFiles({out});
        worker.setMergeType(0);
        worker.setOverlap(overlap);
        worker.mergeQsiFileDoWorker();
        QCOMPARE(progress.last(), refusal.isEmpty() ? 100 : -1);
        if (!refusal.isEmpty()) {
            QVERIFY2(info.join('|').contains(refusal), qPrintable(info.join('|')));
            QVERIFY(!QFile::exists(out));
        }
    }
}

// Two surveys of 3000 rows each (10.00 to 13.00 m and 12.00 to 15.00 m, 774 pixels a row) in a folder of their own:
// their merge copies its rows in several blocks. Returns the folder.
static QString longMergeSources(const QString &folder, QString *first, QString *second)
{
    QDir().mkpath(folder);
    *first = folder + "/long1.qsi";
    *second = folder + "/long2.qsi";
    DataFileFixture::writeQsi(*first, DataFileFixture::header(774, 1000), 3000, 2);
    DataFileFixture::writeQsi(*second, DataFileFixture::header(774, 1200), 3000, 2);
    return folder;
}

// A close while a merge runs (held after its first block of rows until the question is answered, however fast the
// machine): Esc, 退出 or the title bar ask whether to stop it, and the dialog stays open. 是 stops it, leaving the
// user's file at the destination as it was and nothing beside it; 否, Return and Esc let it run on. Either way its
// end is said in the dialog, and no failure box comes for a merge the user stopped. Keys and clicks go through the
// window system.
void TestMergeFileDialog::closeDuringALongMerge_data()
{
    QTest::addColumn<QString>("close");  // "Esc", "退出" or "title bar"
    QTest::addColumn<QString>("answer"); // a button clicked, or the key
    QTest::addColumn<bool>("stops");
    QTest::addColumn<int>("heldBlock"); // the block of rows after which the merge is held; its last is the 8th
    QTest::newRow("Esc, 是") << "Esc"
                             << "是" << true << 1;
    QTest::newRow("Esc, 否") << "Esc"
                             << "否" << false << 1;
    QTest::newRow("Esc, Return") << "Esc"
                                 << "Return" << false << 1;
    QTest::newRow("Esc, Esc") << "Esc"
                              << "Esc" << false << 1;
    QTest::newRow("退出, 是") << "退出"
                              << "是" << true << 1;
    QTest::newRow("退出, Esc") << "退出"
                               << "Esc" << false << 1;
    QTest::newRow("title bar, 是") << "title bar"
                                   << "是" << true << 1;
    QTest::newRow("title bar, Return") << "title bar"
                                       << "Return" << false << 1;
    // Stopped after its last row was written: the file is not put in place either.
    QTest::newRow("Esc, 是, after the last block") << "Esc"
                                                   << "是" << true << 8;
}

void TestMergeFileDialog::closeDuringALongMerge()
{
    QFETCH(QString, close);
    QFETCH(QString, answer);
    QFETCH(bool, stops);
    QFETCH(int, heldBlock);
    QSemaphore entered, go;
    std::atomic_int blocks{0};
    FileProcess fp;
    MergeFileDialog &d = *fp.mergeDialog();
    struct Release {
        QSemaphore &go;
        ~Release() { go.release(); } // before fp ends: never leaves the worker waiting
    } release{go};
    fp.worker()->setStepHook([&](const char *step) {
        if (qstrcmp(step, "block") != 0 || ++blocks != heldBlock)
            return;
        entered.release();
        go.tryAcquire(1, 4 * TestWait::kLimitMs);
    });
    QString first, second;
    const QString folder = longMergeSources(m_dir.filePath(QLatin1String(QTest::currentDataTag())), &first, &second);
    const QString out = folder + "/merged.qsi";
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    pick(d, 1, first);
    pick(d, 2, second);
    pick(d, 0, out);
    // The user's own file at the destination's name.
    const QByteArray own("the user's own file");
    ProbeFileWriter::writeBytes(out, own);
    QVERIFY(queueButtonClickFromWindowSystem(&d, QStringLiteral("启动合并")));
    WAIT_VERIFY(entered.available() > 0);
    QVERIFY(d.isMergeRunning());

    ModalHelper modal;
    QVERIFY2(closeWhileTheJobRuns(modal, &d, QStringLiteral("文件合并正在进行，是否停止？"), close, answer),
             "the dialog has no 退出 button");
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    QVERIFY2(d.isVisible(), "the close hid the dialog while the merge ran on");
    go.release();
    auto *remind = d.findChild<QTextEdit *>("textEditRemind");
    const QString end = stops ? QStringLiteral("文件合并已停止：没有生成合并文件，文件 %1 保持原样").arg(out)
                              : QStringLiteral("文件合并完成：5000 行已写入文件 %1").arg(out);
    WAIT_VERIFY2(remind->toPlainText().contains(end), qPrintable(remind->toPlainText()));
    WAIT_VERIFY(!d.isMergeRunning());
    QVERIFY(d.isVisible());
    if (stops) {
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), own);
        QVERIFY2(remind->toPlainText().contains(QStringLiteral("正在停止文件合并……")),
                 qPrintable(remind->toPlainText()));
    } else {
        QCOMPARE(blocks.load(), 8); // the rows' last block, where the last row of the table holds the job
        QCOMPARE(QFileInfo(out).size(), qint64(512 + 5000 * 1548));
    }
    // Nothing else in the folder: no half-written output beside the destination.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"long1.qsi", "long2.qsi", "merged.qsi"}));
    // No failure box for a merge the user stopped.
    QVERIFY2(modal.failures().isEmpty(), qPrintable(modal.report()));
    QVERIFY(!QApplication::activeModalWidget());
    // Ended: Esc closes the dialog.
    queueKeyFromWindowSystem(&d, Qt::Key_Escape);
    WAIT_VERIFY(!d.isVisible());
    fp.worker()->setStepHook({});
}

// 启动合并 pressed again while the first merge is held after its first block (a click, and Space held down, through
// the window system): no second merge is started or queued behind it, nothing is asked; one 是 stops the one merge,
// and the dialog stays until it has said so.
void TestMergeFileDialog::oneStopEndsEveryMergeStartedHere()
{
    QSemaphore entered, go;
    std::atomic_bool holding{false};
    FileProcess fp;
    MergeFileDialog &d = *fp.mergeDialog();
    struct Release {
        QSemaphore &go;
        ~Release() { go.release(); } // before fp ends: never leaves the worker waiting
    } release{go};
    fp.worker()->setStepHook([&](const char *step) {
        if (qstrcmp(step, "block") != 0 || holding.exchange(true))
            return;
        entered.release();
        go.tryAcquire(1, 4 * TestWait::kLimitMs);
    });
    QString first, second;
    const QString folder = longMergeSources(m_dir.filePath("twice"), &first, &second);
    const QString out = folder + "/merged.qsi";
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    pick(d, 1, first);
    pick(d, 2, second);
    pick(d, 0, out);
    QVERIFY(queueButtonClickFromWindowSystem(&d, QStringLiteral("启动合并")));
    WAIT_VERIFY(entered.available() > 0);
    {
        ModalHelper none; // any question asked now is a fault
        QVERIFY(queueButtonClickFromWindowSystem(&d, QStringLiteral("启动合并")));
        queueHeldKeyFromWindowSystem(&d, Qt::Key_Space, 18);
        deliverQueuedWindowSystemInput();
        QCoreApplication::processEvents();
        QCOMPARE(d.runningMerges(), 1);
        QVERIFY2(none.seen().isEmpty(), qPrintable(none.report()));
    }
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(QStringLiteral("文件合并正在进行，是否停止？"), QStringLiteral("是"));
    queueKeyFromWindowSystem(&d, Qt::Key_Escape);
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    go.release();
    WAIT_VERIFY(!d.isMergeRunning());
    const QString said = d.findChild<QTextEdit *>("textEditRemind")->toPlainText();
    QCOMPARE(said.count(QStringLiteral("文件合并已停止：没有生成合并文件，文件 %1 保持原样").arg(out)), 1);
    QVERIFY2(!said.contains(QStringLiteral("文件合并完成")), qPrintable(said));
    QVERIFY(!QFile::exists(out));
    QVERIFY2(modal.failures().isEmpty(), qPrintable(modal.report()));
    QVERIFY(d.isVisible());
    fp.worker()->setStepHook({});
    d.close();
}

QTEST_MAIN(TestMergeFileDialog)
#include "tst_mergefiledialog.moc"
