// The gamma export dialog offscreen: its form, the selection of samples by spacing, the bytes of the
// text file it writes, what it says of it, its refusals, and the main window's gamma export command handing it the
// open file's whole gamma log.
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "app/systemconfig.h"
#include "filetools/fileprocess.h"
#include "filetools/grexportdatadlg.h"
#include "filetools/grtextexport.h"
#include "mainwindow/mainwindow.h"
#include "support/chineseframework.h"
#include "support/datafilefixture.h"
#include "support/dialogkeyrun.h"
#include "support/filesizelimit.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/windowsystemclose.h"
#include "support/windowsysteminput.h"
#include "support/testwait.h"

using Samples = QList<QSharedPointer<GrDataInfo>>;
Q_DECLARE_METATYPE(Samples)

namespace
{

// (depth m, temperature, gamma) per sample; the second gamma channel carries a value that must not show.
Samples samples(const QVector<QVector<double>> &rows)
{
    Samples list;
    for (const QVector<double> &r : rows) {
        auto s = QSharedPointer<GrDataInfo>::create();
        s->depth = r.value(0);
        s->temp_data = r.value(1);
        s->gr_data = r.value(2);
        s->gr_data_2 = 777.77;
        list << s;
    }
    return list;
}

// Samples every millimetre from 0 to metres, as the gamma probe records them.
Samples millimetreGrid(double metres)
{
    QVector<QVector<double>> rows;
    for (int mm = 0; mm <= qRound(metres * 1000); ++mm)
        rows << QVector<double>{mm / 1000.0, 20.0, double(mm)};
    return samples(rows);
}

// The expected file, written out by hand: GB18030 header and fixed lines.
QByteArray expectedFile(const QStringList &lines)
{
    QByteArray out =
        QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("深度(m)      温度(℃)         伽玛(CPS)\r\n"));
    for (const QString &l : lines)
        out += l.toLatin1() + "\r\n";
    return out;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestGrExportDataDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void form();
    void exports_data();
    void exports();
    void millimetreGridKeepsExactSteps();
    void spacingZeroKeepsDepthsThatDoNotDecrease();
    void spacingThatIsNoPositiveNumber_data();
    void spacingThatIsNoPositiveNumber();
    void spacingBelowTheDepthColumn_data();
    void spacingBelowTheDepthColumn();
    void everyDepthWrittenOnce_data();
    void everyDepthWrittenOnce();
    void emptyListWritesNothing();
    void unwritableTargetSaysSo();
    void fullDiskKeepsTheOldFile();
    void userFileAtTheName_data();
    void userFileAtTheName();
    void inputGivenDuringTheExport_data();
    void inputGivenDuringTheExport();
    void startsGivenDuringTheExport_data();
    void startsGivenDuringTheExport();
    void mainWindowExportsTheWholeLog();

private:
    QString export_(GrExportDataDlg &d, const QString &spacing);
    QTemporaryDir m_root;
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestGrExportDataDlg::initTestCase()
{
    QVERIFY(m_root.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_root.path().toUtf8());
    SystemConfig::init(m_root.filePath(QStringLiteral("param_config.xml")));
    qApp->setQuitOnLastWindowClosed(false);
}

void TestGrExportDataDlg::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

// Runs an export with the spacing typed in; returns the text file's path.
QString TestGrExportDataDlg::export_(GrExportDataDlg &d, const QString &spacing)
{
    d.findChild<QLineEdit *>("lEditMeasurePtGap")->setText(spacing);
    d.findChild<QPushButton *>("btnExport")->click();
    return m_dir->filePath("K12.txt");
}

void TestGrExportDataDlg::form()
{
    GrExportDataDlg d;
    QCOMPARE(d.windowTitle(), QStringLiteral("导出测井数据"));
    QVERIFY(!(d.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(!d.findChild<QPushButton *>("btnExport")->isEnabled());
    QCOMPARE(d.findChild<QLineEdit *>("lEditMeasurePtGap")->text(), QStringLiteral("10"));
    QCOMPARE(d.findChild<QLabel *>("labelMeasurePtGapUnit")->text(), QStringLiteral("cm"));
    QCOMPARE(d.findChild<QLabel *>("labelSrcFile")->text(), QStringLiteral("源文件名："));
    QCOMPARE(d.findChild<QGroupBox *>("gBoxFileHeader")->title(), QStringLiteral("信息设置"));
    QVERIFY(d.findChild<QLineEdit *>("textEditSrcFile")->isReadOnly());
    QVERIFY(d.findChild<QTextEdit *>("textEditRemind")->isReadOnly());
    auto *box = d.findChild<QDialogButtonBox *>("buttonBoxExit");
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->buttons().first()->text(), QStringLiteral("退出"));
    QCOMPARE(box->buttonRole(box->buttons().first()), QDialogButtonBox::NoRole);

    const Samples list = samples({{1.0, 2.0, 3.0}});
    d.setData(m_dir->filePath("K12.qsi"), list);
    QVERIFY(d.records().isSharedWith(list));
    // Every showing resets the form and hides the file button; the path stays.
    for (int showing = 0; showing < 2; ++showing) {
        d.findChild<QProgressBar *>("progressBar")->setValue(70);
        d.findChild<QTextEdit *>("textEditRemind")->setText("old");
        d.findChild<QPushButton *>("btnSeekSrcFile")->show();
        d.show();
        QVERIFY(d.findChild<QPushButton *>("btnSeekSrcFile")->isHidden());
        QVERIFY(d.findChild<QPushButton *>("btnExport")->isEnabled());
        QCOMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 0);
        // Nothing of before, but the range the export writes from.
        QCOMPARE(d.findChild<QTextEdit *>("textEditRemind")->toPlainText(),
                 QStringLiteral("导出本文件的全部测井数据：1.00 ~ 1.00 m，共 1 个采样点，按测点间距抽取。"));
        QCOMPARE(d.findChild<QLineEdit *>("textEditSrcFile")->text(), m_dir->filePath("K12.qsi"));
        d.hide();
    }
    // The exit button closes the dialog.
    d.show();
    box->buttons().first()->click();
    QVERIFY(!d.isVisible());
}

void TestGrExportDataDlg::exports_data()
{
    QTest::addColumn<Samples>("list");
    QTest::addColumn<QString>("spacing");
    QTest::addColumn<QStringList>("lines");
    const QString z = QStringLiteral("        0.00        0.00        0.00");
    QTest::newRow("10 cm: first, every 10 cm, last")
        << samples({{0.00}, {0.05}, {0.10}, {0.12}, {0.25}}) << "10"
        << QStringList{z, "        0.10        0.00        0.00", "        0.25        0.00        0.00"};
    QTest::newRow("first and last always")
        << samples({{0.00}, {0.03}}) << "10" << QStringList{z, "        0.03        0.00        0.00"};
    QTest::newRow("one record once") << samples({{12.5, 20.25, 103.456}}) << "10"
                                     << QStringList{"       12.50       20.25      103.46"};
    // The depth to the centimetre as every view reads it: -1.005 m is a half, away from zero.
    QTest::newRow("negative values, wide values")
        << samples({{-1.005, -3.5, 1234567.891}, {0.0, 1e9, 0.004}}) << "10"
        << QStringList{"       -1.01       -3.50  1234567.89", "        0.001000000000.00        0.00"};
}

void TestGrExportDataDlg::exports()
{
    QFETCH(Samples, list);
    QFETCH(QString, spacing);
    QFETCH(QStringList, lines);
    GrExportDataDlg d;
    d.setData(m_dir->filePath("K12.qsi"), list);
    d.show();
    const QString path = export_(d, spacing);
    QCOMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 100);
    QCOMPARE(readFile(path), expectedFile(lines));
    // The dialog says where the file went and what it holds.
    const QString said = d.findChild<QTextEdit *>("textEditRemind")->toPlainText();
    QVERIFY2(said.contains(QStringLiteral("已导出 %1 个测点（").arg(lines.size())) &&
                 said.contains(QStringLiteral("）至：") + QDir::toNativeSeparators(path)),
             qPrintable(said));
}

// The selection itself at a spacing of 0 (the dialog takes no such spacing): depths that do not decrease, the last.
void TestGrExportDataDlg::spacingZeroKeepsDepthsThatDoNotDecrease()
{
    QCOMPARE(GrTextExport::select(samples({{1.0}, {1.0}, {0.9}, {1.2}, {1.1}}), 0.0), (QVector<int>{0, 1, 3, 4}));
}

void TestGrExportDataDlg::spacingThatIsNoPositiveNumber_data()
{
    QTest::addColumn<QString>("spacing");
    for (const char *typed : {"y", "abc", "10cm", "1,5", "nan", "inf", "0", "-5", ""})
        QTest::newRow(*typed ? typed : "empty") << QString::fromUtf8(typed);
}

// A spacing typed that is no positive number is refused with a word and nothing is written (a "y" once exported every
// sample, 1 mm apart, as "已导出 3001 个测点"); typed and started through the window system.
void TestGrExportDataDlg::spacingThatIsNoPositiveNumber()
{
    QFETCH(QString, spacing);
    GrExportDataDlg d;
    d.setData(m_dir->filePath("K14.qsi"), millimetreGrid(3.0));
    QStringList strokes{"focus:lEditMeasurePtGap", "clear:lEditMeasurePtGap"};
    if (!spacing.isEmpty())
        strokes << "type:" + spacing;
    strokes << "click:开始导出";
    const DialogKeyRun run(&d, strokes);
    QCOMPARE(run.others(),
             QStringList{QStringLiteral("QMessageBox: 测点间距“%1”不是大于 0 的数字，请重新输入！").arg(spacing)});
    QCOMPARE(DialogKeyRun::endingName(run.ending()), DialogKeyRun::endingName(DialogKeyRun::StaysOpen));
    QVERIFY(!QFile::exists(m_dir->filePath("K14.txt")));
    QVERIFY(!d.findChild<QTextEdit *>("textEditRemind")->toPlainText().contains(QStringLiteral("已导出")));
}

void TestGrExportDataDlg::spacingBelowTheDepthColumn_data()
{
    QTest::addColumn<QString>("spacing");
    for (const char *typed : {"0.5", "1e-9", "0.999", "0.01"})
        QTest::newRow(typed) << QString::fromUtf8(typed);
}

// A spacing below the centimetre the depth column shows is refused naming the smallest, typed and started through the
// window system, and nothing is written: "0.5" once wrote 0.00, 0.01, 0.01, 0.01, 0.02 ..., "1e-9" each depth ten
// times.
void TestGrExportDataDlg::spacingBelowTheDepthColumn()
{
    QFETCH(QString, spacing);
    GrExportDataDlg d;
    d.setData(m_dir->filePath("K15.qsi"), millimetreGrid(3.0));
    const DialogKeyRun run(&d,
                           {"focus:lEditMeasurePtGap", "clear:lEditMeasurePtGap", "type:" + spacing, "click:开始导出"});
    QCOMPARE(run.others(),
             QStringList{QStringLiteral("QMessageBox: 测点间距“%1”小于最小测点间距 1 cm（导出的深度保留两位"
                                        "小数，更小的间距会重复写出同一深度），请重新输入！")
                             .arg(spacing)});
    QCOMPARE(DialogKeyRun::endingName(run.ending()), DialogKeyRun::endingName(DialogKeyRun::StaysOpen));
    QVERIFY(!QFile::exists(m_dir->filePath("K15.txt")));
}

void TestGrExportDataDlg::everyDepthWrittenOnce_data()
{
    QTest::addColumn<double>("metres"); // a millimetre grid from 0
    QTest::addColumn<QString>("spacing");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("last"); // the last line's depth
    QTest::newRow("1 cm") << 3.0 << "1" << 301 << "3.00";
    // The last sample shows the depth of the one kept before it: it takes that one's place.
    QTest::newRow("1 cm, the last sample 4 mm on") << 3.004 << "1" << 301 << "3.00";
    // 3.005 shows as 3.01 here as in every depth column, so it is a depth of its own.
    QTest::newRow("1 cm, the last sample 5 mm on") << 3.005 << "1" << 302 << "3.01";
    QTest::newRow("1 cm, the last sample 6 mm on") << 3.006 << "1" << 302 << "3.01";
    QTest::newRow("1.5 cm") << 1.0 << "1.5" << 68 << "1.00";
    QTest::newRow("10 cm, the last sample 2 mm on") << 2.002 << "10" << 21 << "2.00";
}

// At the smallest spacing and above, every line shows a depth of its own, the last sample's included.
void TestGrExportDataDlg::everyDepthWrittenOnce()
{
    QFETCH(double, metres);
    QFETCH(QString, spacing);
    QFETCH(int, lines);
    QFETCH(QString, last);
    GrExportDataDlg d;
    d.setData(m_dir->filePath("K12.qsi"), millimetreGrid(metres));
    d.show();
    const QList<QByteArray> fileLines = readFile(export_(d, spacing)).split('\n');
    QCOMPARE(fileLines.size(), 1 + lines + 1);
    QStringList depths;
    for (int i = 1; i <= lines; ++i)
        depths << QString::fromLatin1(fileLines.at(i).left(12)).trimmed();
    QCOMPARE(depths.last(), last);
    QStringList once = depths;
    once.removeDuplicates();
    QCOMPARE(once.size(), depths.size());
}

void TestGrExportDataDlg::millimetreGridKeepsExactSteps()
{
    // 1 mm samples over 2 m at 10 cm: exactly the 21 depths 0.0, 0.1 ... 2.0, each with its own values.
    const Samples list = millimetreGrid(2.0);
    const QVector<int> kept = GrTextExport::select(list, 0.10);
    QVector<int> expected;
    for (int k = 0; k <= 20; ++k)
        expected << k * 100;
    QCOMPARE(kept, expected);

    GrExportDataDlg d;
    d.setData(m_dir->filePath("K12.qsi"), list);
    d.show();
    const QByteArray bytes = readFile(export_(d, "10"));
    const QList<QByteArray> fileLines = bytes.split('\n');
    QCOMPARE(fileLines.size(), 1 + 21 + 1);
    QCOMPARE(fileLines[4], QByteArray("        0.30       20.00      300.00\r"));
    QCOMPARE(fileLines[21], QByteArray("        2.00       20.00     2000.00\r"));
}

void TestGrExportDataDlg::emptyListWritesNothing()
{
    GrExportDataDlg d;
    d.setData(m_dir->filePath("K12.qsi"), {});
    d.show();
    ModalHelper modal;
    modal.expect(QStringLiteral("测井数据为空，导出失败！"), QStringLiteral("OK"));
    export_(d, "10");
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().first().title, QStringLiteral("警告"));
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
}

void TestGrExportDataDlg::unwritableTargetSaysSo()
{
    // The text file's name is taken by a folder: nothing can be written there.
    QVERIFY(QDir(m_dir->path()).mkdir("K12.txt"));
    GrExportDataDlg d;
    d.setData(m_dir->filePath("K12.qsi"), samples({{0.0}, {0.1}}));
    d.show();
    ModalHelper modal;
    modal.expect(QStringLiteral("无法写入"), QStringLiteral("OK"));
    export_(d, "10");
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().first().title, QStringLiteral("警告"));
    QCOMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 50);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
    QVERIFY(d.findChild<QTextEdit *>("textEditRemind")->toPlainText().contains(QStringLiteral("导出失败")));
}

void TestGrExportDataDlg::fullDiskKeepsTheOldFile()
{
    // An earlier export stays whole when the disk fills up half-way through the new one.
    const QString target = m_dir->filePath("K12.txt");
    const QByteArray earlier("an earlier export\r\n");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(earlier) == earlier.size());
    old.close();
    GrExportDataDlg d;
    d.setData(m_dir->filePath("K12.qsi"), millimetreGrid(20.0)); // about 7.7 KB of text at 10 cm
    d.show();
    ModalHelper modal;
    // The earlier export is a file at the name: the user says it may be replaced.
    modal.expect(QStringLiteral("已存在。"), QStringLiteral("Yes"));
    modal.expect(QStringLiteral("无法写入"), QStringLiteral("OK"));
    {
        FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        export_(d, "10");
    }
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 50);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), earlier);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"K12.txt"});
}

void TestGrExportDataDlg::userFileAtTheName_data()
{
    QTest::addColumn<int>("key"); // the key that answers the question; 0: a click on 是
    QTest::newRow("Esc keeps the file") << int(Qt::Key_Escape);
    QTest::newRow("Return keeps the file") << int(Qt::Key_Return);
    QTest::newRow("是 replaces it") << 0;
}

// A file of the user's at the text file's name is asked about first, in the save dialog's words, 否 the default; the
// answer comes through the window system. Kept, it stays byte for byte and the dialog says so; replaced, the end
// names the file written and the file it replaced.
void TestGrExportDataDlg::userFileAtTheName()
{
    // The question's buttons as the program shows them ("是(Y)", "否(N)").
    const ChineseFramework chinese;
    QVERIFY(chinese.isLoaded());
    QFETCH(int, key);
    const QString target = m_dir->filePath("K12.txt");
    const QByteArray mine("my own notes on K12\r\n");
    QFile own(target);
    QVERIFY(own.open(QIODevice::WriteOnly) && own.write(mine) == mine.size());
    own.close();
    GrExportDataDlg d;
    d.setData(m_dir->filePath("K12.qsi"), samples({{0.0}, {0.1}}));
    d.show();
    const QString shown = QDir::toNativeSeparators(target);
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    if (key)
        modal.expectKey(shown + QStringLiteral(" 已存在。\n您想要替换它吗？"), Qt::Key(key));
    else
        modal.expect(shown + QStringLiteral(" 已存在。\n您想要替换它吗？"), QStringLiteral("是(Y)"));
    export_(d, "10");
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1);
    QCOMPARE(modal.seen().first().title, QStringLiteral("导出测井数据"));
    const QString said = d.findChild<QTextEdit *>("textEditRemind")->toPlainText();
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"K12.txt"});
    if (key) {
        QCOMPARE(readFile(target), mine);
        QVERIFY2(said.endsWith(QStringLiteral("未导出：文件 %1 已存在，保持不变。").arg(shown)), qPrintable(said));
        QCOMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 0);
    } else {
        QCOMPARE(readFile(target),
                 expectedFile({"        0.00        0.00        0.00", "        0.10        0.00        0.00"}));
        QVERIFY2(said.contains(QStringLiteral("）至：") + shown) &&
                     said.endsWith(QStringLiteral("已替换原有文件：") + shown),
                 qPrintable(said));
    }
}

void TestGrExportDataDlg::inputGivenDuringTheExport_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("退出") << "退出";
    QTest::newRow("title bar") << "title bar";
}

// Esc, 退出 or the title bar given while the file is written (the window's thread is busy with it) reach the dialog
// after the work: they are dropped, and the dialog stays with the words of the end; given again, they close it.
void TestGrExportDataDlg::inputGivenDuringTheExport()
{
    QFETCH(QString, input);
    GrExportDataDlg d;
    d.setData(m_dir->filePath("K13.qsi"), millimetreGrid(2.0));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.findChild<QLineEdit *>("lEditMeasurePtGap")->setText("1");
    auto give = [&]() { QVERIFY(queueCloseTheWay(&d, input)); };
    QVERIFY(queueButtonClickFromWindowSystem(&d, QStringLiteral("开始导出")));
    give();
    auto *remind = d.findChild<QTextEdit *>("textEditRemind");
    const QString end = QStringLiteral("至：") + QDir::toNativeSeparators(m_dir->filePath("K13.txt"));
    WAIT_VERIFY2(remind->toPlainText().contains(end), qPrintable(remind->toPlainText()));
    deliverQueuedWindowSystemInput();
    QVERIFY2(d.isVisible(), "input given during the export closed the dialog over the words of its end");
    give();
    WAIT_VERIFY(!d.isVisible());
}

void TestGrExportDataDlg::startsGivenDuringTheExport_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("clicks") << "clicks";
    QTest::newRow("Space held") << "Space held";
    QTest::newRow("Return") << "Return";
}

// One press, one export: more starts given while the file is written (clicks on 开始导出, Space held on it, Return),
// queued behind the click that starts it, are dropped; no second export asks about the file the first just wrote.
void TestGrExportDataDlg::startsGivenDuringTheExport()
{
    QFETCH(QString, input);
    static int run = 0; // a text file of each row's own
    const QString qsi = m_dir->filePath(QStringLiteral("once%1.qsi").arg(++run));
    GrExportDataDlg d;
    d.setData(qsi, millimetreGrid(2.0));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d, TestWait::kLimitMs));
    d.findChild<QLineEdit *>("lEditMeasurePtGap")->setText("1");
    QAbstractButton *start = visibleButton(&d, QStringLiteral("开始导出"));
    QVERIFY(start);
    ModalHelper modal; // a second export would ask about the file the first wrote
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
    auto *remind = d.findChild<QTextEdit *>("textEditRemind");
    WAIT_VERIFY2(remind->toPlainText().contains(QStringLiteral("已导出")), qPrintable(remind->toPlainText()));
    deliverQueuedWindowSystemInput();
    QCoreApplication::processEvents();
    QCOMPARE(remind->toPlainText().count(QStringLiteral("已导出")), 1);
    QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.report()));
    QVERIFY(d.isVisible());
}

void TestGrExportDataDlg::mainWindowExportsTheWholeLog()
{
    // A survey of 60 .. 63 m with a gamma log of 60.00 .. 62.95 m, every 5 cm (gamma 100 plus the record's place), a
    // longer log than the gamma window of 2 m.
    const QString qsi = m_dir->filePath("ZK11.qsi");
    QVERIFY(DataFileFixture::writeQsi(qsi, DataFileFixture::header(70, 6000), 301, 20));
    QVector<int> depths;
    for (int mm = 60000; mm <= 62950; mm += 50)
        depths << mm;
    QVERIFY(DataFileFixture::writeGammaLog(qsi, 70, 6000, depths));
    const QString project = m_dir->filePath("project.db");
    QCOMPARE(addHoleFilesToProject(project, {qsi}), 1);

    MainWindow w;
    MainWindowTestAccess::setArguments(w, {QStringLiteral("OrbisViewer")});
    w.show();
    QVERIFY(w.openStartupFile(project));
    {
        ModalHelper modal;
        QVERIFY(QMetaObject::invokeMethod(&w, "onSelectedFile", Q_ARG(int, 0)));
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
    }
    QVERIFY(w.isFileOpened());
    // The window on screen is scrolled to 61 m: it holds only a part of the log.
    QVERIFY(QMetaObject::invokeMethod(&w, "onGrStartDepthDiffChanged", Q_ARG(float, 1.0f)));
    QCOMPARE(MainWindowTestAccess::grDataList(w).first()->depth, 61.0);

    GrExportDataDlg *dlg = MainWindowTestAccess::fileProcess(w)->grExportDialog();
    QString stated, said;
    int handed = 0;
    // Inside the dialog's modal loop: it states the range it writes from, exports, says where the file went.
    QTimer::singleShot(0, dlg, [&] {
        handed = dlg->records().size();
        stated = dlg->findChild<QTextEdit *>("textEditRemind")->toPlainText();
        dlg->findChild<QPushButton *>("btnExport")->click();
        said = dlg->findChild<QTextEdit *>("textEditRemind")->toPlainText();
        dlg->reject();
    });
    QVERIFY(QMetaObject::invokeMethod(&w, "onGrExportToTxt"));
    // One sample a millimetre, 60.000 .. 62.950 m.
    QCOMPARE(handed, 2951);
    QCOMPARE(stated, QStringLiteral("导出本文件的全部测井数据：60.00 ~ 62.95 m，共 2951 个采样点，按测点间距抽取。"));
    const QString text = m_dir->filePath("ZK11.txt");
    QVERIFY2(said.contains(QStringLiteral("已导出 31 个测点（60.00 ~ 62.95 m）至：") + QDir::toNativeSeparators(text)),
             qPrintable(said));
    // Every 10 cm of the whole log, and its last sample.
    QStringList lines;
    for (int k = 0; k < 30; ++k)
        lines << GrTextExport::recordLine(60.0 + k / 10.0, 20.0, 100.0 + 2 * k);
    lines << GrTextExport::recordLine(62.95, 20.0, 159.0);
    QCOMPARE(readFile(text), expectedFile(lines));
    QVERIFY(w.closeFile(false, true));
}

QTEST_MAIN(TestGrExportDataDlg)
#include "tst_grexportdatadlg.moc"
