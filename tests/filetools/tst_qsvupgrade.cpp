// The upgrade of old depth files (40-byte records) and the two slots of the repair dialog's depth-file
// group, on files built byte by byte.
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtEndian>
#include <QtTest>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "filetools/repairfiledialog.h"
#include "support/dialoganswerer.h"
#include "support/filesizelimit.h"
#include "support/modalhelper.h"
#include "support/logcapture.h"
#include "support/probefilewriter.h"

namespace
{

// A header and count records of recordBytes, record i filled with bytes i*7+k so that cuts show.
QByteArray depthFile(int count, int recordBytes, bool saveMode = true, int extra = 0)
{
    // A count of 0 with no extra leaves the header alone, the shortest input that still gets past
    // the header check.
    QByteArray bytes = ProbeFileWriter::headerBytes(ProbeFileWriter::qsvHeader(saveMode));
    // Neighbouring records differ by 7 in every byte. A 40-byte record 0 runs from 0 to 39 and
    // record 1 starts again at 7, so a correct cut goes from 35 straight to 7, and any other cut
    // length gives different bytes.
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < recordBytes; ++k)
            bytes += char(i * 7 + k);
    return bytes + QByteArray(extra, '\x5a');
}

// Builds the expected file separately from the code under test: the 512-byte header is kept whole,
// then the first 36 bytes of each 40-byte record, the last four dropped. Ten old records go from
// 912 to 872 bytes.
QByteArray upgraded(const QByteArray &old)
{
    QByteArray out = old.left(512);
    // The bound takes whole records only; a tail shorter than 40 bytes would not be copied.
    for (int offset = 512; offset + 40 <= old.size(); offset += 40)
        out += old.mid(offset, 36);
    return out;
}

} // namespace

// Each test function and each data row starts in an empty folder made by init(), so the rows can
// share the name h1.qsv and count the files left behind without seeing another row's backup.
class TestQsvUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void upgrade_data();
    void upgrade();
    void secondRunIsCurrent();
    void layoutDecidedByRecords_data();
    void layoutDecidedByRecords();
    void existingBackupRefused();
    void failedWriteKeepsFile();
    void dialogSlots_data();
    void dialogSlots();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestQsvUpgrade::init()
{
    // Resetting the pointer deletes the previous folder together with its files.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir->filePath("root") + "/"));
}

void TestQsvUpgrade::upgrade_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    // 0 means upgraded, 1 means already current and left alone, and a negative value means
    // refused.
    QTest::addColumn<int>("result");
    QTest::newRow("ten old records") << depthFile(10, 40) << "h1.qsv" << 0;
    // The backup name is cut at the first dot, so a.b.qsv is saved as a_bak.qsv.
    QTest::newRow("base name up to the first dot") << depthFile(3, 40) << "a.b.qsv" << 0;
    // 360 bytes of records are 10 x 36 but also 9 x 40, so the size alone cannot settle this row.
    QTest::newRow("ten current records") << depthFile(10, 36) << "h1.qsv" << 1;
    QTest::newRow("header only") << depthFile(0, 40) << "h1.qsv" << 1;
    // 80 bytes of records leave 8 over when divided by 36. They are 2 x 40, yet without Save the
    // file is refused and not cut as old.
    QTest::newRow("20-byte records, not a multiple of 36") << depthFile(4, 20, false) << "h1.qsv" << -4;
    // Nine 20-byte records make 180 bytes, which is 5 x 36 and 4.5 x 40, so the file counts as
    // current.
    QTest::newRow("no Save, 40-byte multiple") << depthFile(9, 20, false) << "h1.qsv" << 1;
    // 3 x 40 + 8 = 128 bytes fit neither layout: 20 are left over by 36 and 8 by 40.
    QTest::newRow("partial last record") << depthFile(3, 40, true, 8) << "h1.qsv" << -4;
    QTest::newRow("shorter than a header") << QByteArray(100, 'q') << "h1.qsv" << -2;
}

void TestQsvUpgrade::upgrade()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(int, result);
    const QString path = m_dir->filePath(name);
    QVERIFY(ProbeFileWriter::writeBytes(path, bytes));
    QCOMPARE(MiscUtils::upgradeQsvFile(path), result);
    const QString base = name.section('.', 0, 0);
    const QString backup = m_dir->filePath(base + "_bak.qsv");
    if (result == 0) {
        QCOMPARE(ProbeFileWriter::readBytes(path), upgraded(bytes));
        QCOMPARE(ProbeFileWriter::readBytes(backup), bytes);
        // Exactly the upgraded file and its backup may remain. Hidden files are listed too, so a
        // leftover under a dot name would also be counted; folders are not.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    } else {
        QCOMPARE(ProbeFileWriter::readBytes(path), bytes);
        QVERIFY(!QFile::exists(backup));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
    QVERIFY(!QFile::exists(m_dir->filePath(base + "_tmp.qsv")));
}

void TestQsvUpgrade::secondRunIsCurrent()
{
    const QString path = m_dir->filePath("h1.qsv");
    QVERIFY(ProbeFileWriter::writeBytes(path, depthFile(10, 40)));
    QCOMPARE(MiscUtils::upgradeQsvFile(path), 0);
    QCOMPARE(QFileInfo(path).size(), qint64(872));
    // The upgraded file again has 360 bytes of records, which also fit 9 x 40; taken for old, it
    // would be cut a second time. The backup of the first run is still there, so the result 1 also
    // shows that a current file is recognised before an existing backup is refused.
    QCOMPARE(MiscUtils::upgradeQsvFile(path), 1);
}

void TestQsvUpgrade::layoutDecidedByRecords_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("old");
    QTest::addColumn<int>("result");
    // 9 x 40 = 10 x 36: where both layouts fit the size, the records decide.
    for (int n : {9, 18, 90}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 old records").arg(n))) << n << true << 0;
        // 9 and 18 current records (324 and 648 bytes) fit only 36, but 90 make 3,240 bytes, which
        // is also 81 x 40.
        QTest::newRow(qPrintable(QStringLiteral("%1 current records").arg(n))) << n << false << 1;
    }
    // These have the same sizes as 9, 18 and 90 old records, with the opposite answer expected.
    for (int n : {10, 20, 100})
        QTest::newRow(qPrintable(QStringLiteral("%1 current records").arg(n))) << n << false << 1;
}

void TestQsvUpgrade::layoutDecidedByRecords()
{
    QFETCH(int, records);
    QFETCH(bool, old);
    QFETCH(int, result);
    // Records as a probe writes them: frame by frame, 40 counts and 50 ms apart.
    const QByteArray bytes = ProbeFileWriter::probeDepthFile(records, 1000, 40, old);
    const QString path = m_dir->filePath("h1.qsv");
    QVERIFY(ProbeFileWriter::writeBytes(path, bytes));
    // 360 is the least common multiple of 36 and 40, so both layouts fit exactly when the record
    // bytes divide by it.
    const bool bothFit = (records * (old ? 40 : 36)) % 360 == 0;
    LogCapture log;
    QCOMPARE(MiscUtils::upgradeQsvFile(path), result);
    if (result == 0)
        QCOMPARE(ProbeFileWriter::readBytes(path), upgraded(bytes));
    else
        QCOMPARE(ProbeFileWriter::readBytes(path), bytes);
    // The result alone would not show how it was reached; the log must say that the records
    // decided, and for which layout.
    if (bothFit) {
        const QString said = old ? QStringLiteral("按记录判断为旧版本") : QStringLiteral("按记录判断为新版本");
        bool seen = false;
        for (const QString &m : log.messages())
            seen = seen || m.contains(said);
        QVERIFY2(seen, qPrintable(log.messages().join('\n')));
    }
}

void TestQsvUpgrade::existingBackupRefused()
{
    const QString path = m_dir->filePath("h1.qsv");
    // 80 bytes of records fit only the old layout, so the backup is the one reason left to refuse.
    QVERIFY(ProbeFileWriter::writeBytes(path, depthFile(2, 40)));
    QVERIFY(ProbeFileWriter::writeBytes(m_dir->filePath("h1_bak.qsv"), "mine"));
    QCOMPARE(MiscUtils::upgradeQsvFile(path), -1);
    QCOMPARE(ProbeFileWriter::readBytes(path), depthFile(2, 40));
    QCOMPARE(ProbeFileWriter::readBytes(m_dir->filePath("h1_bak.qsv")), QByteArray("mine"));
}

void TestQsvUpgrade::failedWriteKeepsFile()
{
    const QString path = m_dir->filePath("h1.qsv");
    // A full disk: the backup (1,312 bytes) already fails, and nothing of the depth file changes.
    const QByteArray small = depthFile(20, 40);
    QVERIFY(ProbeFileWriter::writeBytes(path, small));
    int result = 0;
    {
        // The limit covers the upgrade alone, since the input is written before it. The upgraded
        // file would need only 512 + 20 x 36 = 1,232 bytes and would fit, so a run that ignored
        // the failed backup could replace the file without a full copy.
        FileSizeLimit limit(1300);
        QVERIFY(limit.isActive());
        result = MiscUtils::upgradeQsvFile(path);
    }
    QVERIFY(result < 0);
    QCOMPARE(ProbeFileWriter::readBytes(path), small);
    QVERIFY(!QFile::exists(m_dir->filePath("h1_tmp.qsv")));
    // An incomplete backup may stay behind, but no file under another name.
    for (const QString &f : QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(f == "h1.qsv" || f == "h1_bak.qsv", qPrintable(f));
}

void TestQsvUpgrade::dialogSlots_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("backupName");
    // Folder and file share the base name, so a backup path made by replacing text in the whole
    // path would change the folder as well.
    QTest::newRow("folder named as the file") << "h1"
                                              << "h1.qsv"
                                              << "h1_bak.qsv";
    QTest::newRow("dot in the name") << "d"
                                     << "ZK8-1.2.qsv"
                                     << "ZK8-1_bak.qsv";
}

void TestQsvUpgrade::dialogSlots()
{
    QFETCH(QString, folderName);
    QFETCH(QString, name);
    QFETCH(QString, backupName);
    const QString folder = m_dir->filePath(folderName);
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/" + name;
    const QByteArray old = depthFile(10, 40);
    QVERIFY(ProbeFileWriter::writeBytes(path, old));
    // Starts at the parent folder, so the later check shows that choosing the file moved the
    // remembered path.
    SystemConfig::setLastRepairFilePath(m_dir->path());
    RepairFileDialog d;
    d.show();
    {
        // Must exist before the click, which opens the picker and returns only once it is
        // answered.
        DialogAnswerer answerer({path});
        d.findChild<QPushButton *>("btnQsvSrc")->click();
    }
    // The Dst field holds the chosen file, which is rewritten in place, and the Src field holds
    // the backup.
    QCOMPARE(d.findChild<QLineEdit *>("lEditQsvDst")->text(), path);
    // The field names the backup the upgrade writes, not a name of its own.
    const QString shownBackup = d.findChild<QLineEdit *>("lEditQsvSrc")->text();
    QCOMPARE(shownBackup, folder + "/" + backupName);
    QVERIFY(d.findChild<QPushButton *>("btnStartQsvRepair")->isEnabled());
    auto *box = d.findChild<QTextEdit *>("textEditRemind");
    QVERIFY(box->toPlainText().contains(QStringLiteral("点击'启动修复'按键可启动 QSV 文件修复！")));
    QCOMPARE(QDir(SystemConfig::getLastRepairFilePath()), QDir(folder));

    d.findChild<QPushButton *>("btnStartQsvRepair")->click();
    QCOMPARE(d.findChild<QProgressBar *>("progressBar")->value(), 100);
    QVERIFY(box->toPlainText().contains(QStringLiteral("QSV文件 ") + path + QStringLiteral("修复完成")));
    QVERIFY(box->toPlainText().contains(QStringLiteral("原文件保存为 ") + shownBackup));
    QCOMPARE(QFileInfo(path).size(), qint64(872));
    QCOMPARE(ProbeFileWriter::readBytes(shownBackup), old);
    // The dialog still holds the same path, so this click runs on the file just upgraded.
    d.findChild<QPushButton *>("btnStartQsvRepair")->click();
    QVERIFY(box->toPlainText().contains(QStringLiteral("已是新版本，无需修复")));

    QFile::remove(path);
    ModalHelper modal;
    modal.expect(QStringLiteral("源文件不存在！"), QStringLiteral("OK"));
    d.findChild<QPushButton *>("btnStartQsvRepair")->click();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
}

QTEST_MAIN(TestQsvUpgrade)
#include "tst_qsvupgrade.moc"
