// The files beside a survey as a user meets them in shared folders: a folder that may be entered but not listed,
// side files another user did not let this one read, companions copied from Windows in two letter cases; and the
// boxes that say what was not read, as the screen shows them.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QtTest>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/regularfile.h"
#include "mainwindow/mainwindow.h"
#include "trajectory/companionfile.h"
#include "trajectory/trackdesignstore.h"
#include "support/chineseframework.h"
#include "support/datafilefixture.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/otheruser.h"
#include "support/pipeinplace.h"
#include "support/probefilewriter.h"
#include "support/projectdbfixture.h"

namespace
{

constexpr int kWidth = 16;
constexpr int kStartCm = 1000;
constexpr int kEncoderStep = 2;
const QString kUnreadable = QStringLiteral("无法读取（请检查读取权限），未读入");
// As the field software names a survey copied from Windows.
const QString kWindowsName = QStringLiteral("ZK-07（复测） 第2次");

// A survey of 400 rows (20 cm) with its gamma log and first depth file, their names ending as given, in folder.
bool writeSurvey(const QString &qsi, const DataFileFixture::SideFileEndings &endings)
{
    return QDir().mkpath(QFileInfo(qsi).absolutePath()) &&
           DataFileFixture::writeQsi(qsi, DataFileFixture::header(kWidth, kStartCm), 400, kEncoderStep) &&
           DataFileFixture::writeSideFiles(qsi, kWidth, kStartCm, kEncoderStep, 5, 20, endings);
}

bool copyFile(const QString &from, const QString &to, const QByteArray &appended = QByteArray())
{
    return ProbeFileWriter::writeBytes(to, ProbeFileWriter::readBytes(from) + appended);
}

// "name：reason" lines with the folder put before each name, as the add says them; a line of the folder itself
// begins with "：".
QStringList inFolder(const QString &folder, const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << (line.startsWith(QStringLiteral("：")) ? folder + line : folder + QLatin1Char('/') + line);
    return out;
}

// What the add and the open say of a folder that cannot be listed, where names were not found.
QString notListed(const QString &names)
{
    return QStringLiteral("：无法列出该文件夹中的文件（没有读取权限），只能按常见的字母大小写查找，未找到 %1；"
                          "其他大小写的同名文件无法找到")
        .arg(names);
}

// A folder of the user the code runs as (as root handed to that user), its mode as given while this lives: its owner
// may then write and enter it but not list it (mode 311).
class OwnFolderMode
{
public:
    OwnFolderMode(const QString &folder, int mode) : m_path(QFile::encodeName(folder))
    {
        m_done = OtherUser::giveToUser(folder) && ::chmod(m_path.constData(), mode_t(mode)) == 0;
    }
    ~OwnFolderMode() { ::chmod(m_path.constData(), 0755); }
    OwnFolderMode(const OwnFolderMode &) = delete;
    OwnFolderMode &operator=(const OwnFolderMode &) = delete;
    bool isDone() const { return m_done; }

private:
    QByteArray m_path;
    bool m_done = false;
};

} // namespace

class TestSharedSideFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    // A survey added from a shared folder of another user, as the user adding it meets the folder and the files:
    // the side files of exact names are read in a folder that may be entered but not listed (mode 711, files given
    // by name); a side file this user may not read is named as unreadable, never compared as a header of zeros.
    void sideFilesInASharedFolder_data()
    {
        QTest::addColumn<QString>("survey");
        // Of the gamma log and the first depth file, as named beside the survey (".GRD", "-1.QSV" as the field
        // software names them).
        QTest::addColumn<QString>("grdEnding");
        QTest::addColumn<QString>("depthEnding");
        QTest::addColumn<int>("folderMode");
        // Of the gamma log, the first and a second depth file; 0: not there.
        QTest::addColumn<int>("grdMode");
        QTest::addColumn<int>("depthMode");
        QTest::addColumn<int>("secondDepthMode");
        QTest::addColumn<bool>("gammaRead");
        QTest::addColumn<QVariantList>("depthFilesRead"); // their numbers
        QTest::addColumn<QStringList>("leftOut");         // "name：reason", as the add says it

        const QString zk = kWindowsName;
        const QString grd = QStringLiteral(".grd"), depth = QStringLiteral("-1.qsv");
        const QString GRD = QStringLiteral(".GRD"), DEPTH = QStringLiteral("-1.QSV");
        QTest::newRow("folder entered, not listed: exact names")
            << "ZK.qsi" << grd << depth << 0711 << 0644 << 0644 << 0 << true << QVariantList{1} << QStringList{};
        QTest::newRow("folder entered, not listed: Windows name, two depth files")
            << zk + ".QSI" << grd << depth << 0711 << 0644 << 0644 << 0644 << true << QVariantList{1, 2}
            << QStringList{};
        // As the field software writes them: ZK.qsi, ZK.GRD, ZK-1.QSV, in a folder that may be written but not listed
        // too.
        for (const int mode : {0711, 0311}) {
            const QString m = QStringLiteral(" (mode %1)").arg(mode, 0, 8);
            QTest::newRow(qPrintable("folder not listed: the names the field writes" + m))
                << "ZK.qsi" << GRD << DEPTH << mode << 0644 << 0644 << 0644 << true << QVariantList{1, 2}
                << QStringList{};
            QTest::newRow(qPrintable("folder not listed: Windows name, field names" + m))
                << zk + ".qsi" << GRD << DEPTH << mode << 0644 << 0644 << 0 << true << QVariantList{1} << QStringList{};
            QTest::newRow(qPrintable("folder not listed: gamma log in a case not looked for" + m))
                << "ZK.qsi"
                << ".gRd" << DEPTH << mode << 0644 << 0644 << 0 << false << QVariantList{}
                << QStringList{notListed("ZK.grd")};
            QTest::newRow(qPrintable("folder not listed: depth file in a case not looked for" + m))
                << "ZK.qsi" << GRD << "-1.qSv" << mode << 0644 << 0644 << 0 << false << QVariantList{}
                << QStringList{"ZK.GRD：旁边没有可读取的深度文件 ZK-1.qsv，未读入", notListed("ZK-1.qsv")};
            QTest::newRow(qPrintable("folder not listed: neither there" + m))
                << "ZK.qsi" << GRD << DEPTH << mode << 0 << 0 << 0 << false << QVariantList{}
                << QStringList{notListed("ZK.grd、ZK-1.qsv")};
        }
        QTest::newRow("gamma log not readable")
            << "ZK.qsi" << grd << depth << 0755 << 0600 << 0644 << 0 << false << QVariantList{}
            << QStringList{"ZK.grd：" + kUnreadable, "ZK-1.qsv：旁边没有可读取的伽马文件 ZK.grd，未读入"};
        QTest::newRow("depth file not readable")
            << "ZK.qsi" << grd << depth << 0755 << 0644 << 0600 << 0 << false << QVariantList{}
            << QStringList{"ZK.grd：旁边没有可读取的深度文件 ZK-1.qsv，未读入", "ZK-1.qsv：" + kUnreadable};
        QTest::newRow("neither readable, named in capitals")
            << zk + ".QSI" << GRD << DEPTH << 0755 << 0600 << 0600 << 0 << false << QVariantList{}
            << QStringList{zk + ".GRD：" + kUnreadable, zk + "-1.QSV：" + kUnreadable};
        QTest::newRow("gamma log not readable in a folder not listed")
            << zk + ".QSI" << grd << depth << 0711 << 0600 << 0644 << 0 << false << QVariantList{}
            << QStringList{zk + ".grd：" + kUnreadable, zk + "-1.qsv：旁边没有可读取的伽马文件 " + zk + ".grd，未读入"};
        QTest::newRow("field names not readable in a folder not listed")
            << "ZK.qsi" << GRD << DEPTH << 0711 << 0600 << 0644 << 0 << false << QVariantList{}
            << QStringList{"ZK.GRD：" + kUnreadable, "ZK-1.QSV：旁边没有可读取的伽马文件 ZK.grd，未读入"};
        QTest::newRow("second depth file not readable")
            << "ZK.QSI" << GRD << DEPTH << 0755 << 0644 << 0644 << 0600 << true << QVariantList{1}
            << QStringList{"ZK-2.QSV：" + kUnreadable};
        // A recording without a gamma log: nothing of it is read, readable or not, and nothing said.
        QTest::newRow("depth file alone, not readable")
            << "ZK.qsi" << grd << depth << 0755 << 0 << 0600 << 0 << false << QVariantList{} << QStringList{};
    }

    void sideFilesInASharedFolder()
    {
        QFETCH(QString, survey);
        QFETCH(QString, grdEnding);
        QFETCH(QString, depthEnding);
        QFETCH(int, folderMode);
        QFETCH(int, grdMode);
        QFETCH(int, depthMode);
        QFETCH(int, secondDepthMode);
        QFETCH(bool, gammaRead);
        QFETCH(QVariantList, depthFilesRead);
        QFETCH(QStringList, leftOut);
        ProjectDbFixture fx;
        QVERIFY(fx.isValid());
        const QString folder = fx.path(QStringLiteral("共享 数据"));
        const QString qsi = folder + QLatin1Char('/') + survey;
        DataFileFixture::SideFileEndings endings;
        endings.grd = grdEnding;
        endings.depth = depthEnding;
        QVERIFY(writeSurvey(qsi, endings));
        const QString base = folder + QLatin1Char('/') + QFileInfo(survey).baseName();
        const QString grd = base + endings.grd;
        const QString depth = base + endings.depth;
        const QString secondDepth = base + QString(endings.depth).replace(QLatin1String("-1"), QLatin1String("-2"));
        if (secondDepthMode)
            QVERIFY(copyFile(depth, secondDepth));
        if (!grdMode)
            QVERIFY(QFile::remove(grd));
        if (!depthMode)
            QVERIFY(QFile::remove(depth));

        // The project and its journal are the user's; the shared folder and the survey's files another user's.
        QVERIFY(OtherUser::giveToUser(QFileInfo(fx.projectPath()).absolutePath()));
        std::vector<std::unique_ptr<OtherUser::Restricted>> modes;
        const auto restrict = [&modes](const QString &path, int mode) {
            modes.push_back(std::make_unique<OtherUser::Restricted>(path, mode));
            return modes.back()->isDone();
        };
        // Mode 311 is the user's own folder that may be written and entered but not listed; 711 another user's.
        std::unique_ptr<OwnFolderMode> own;
        if (folderMode == 0311) {
            own = std::make_unique<OwnFolderMode>(folder, folderMode);
            QVERIFY(own->isDone());
        } else {
            QVERIFY(restrict(folder, folderMode));
        }
        const bool listed = (folderMode & 04) != 0;
        if (grdMode)
            QVERIFY(restrict(grd, grdMode));
        if (depthMode)
            QVERIFY(restrict(depth, depthMode));
        if (secondDepthMode)
            QVERIFY(restrict(secondDepth, secondDepthMode));

        QStringList said;
        {
            const OtherUser::Acting user;
            QVERIFY(user.isActive());
            if (!QFileInfo::exists(QFileInfo(fx.projectPath()).absolutePath()))
                QSKIP("the test's temporary folder is out of another user's reach");
            if (!listed)
                QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty());
            QCOMPARE(addHoleFilesToProject(fx.projectPath(), {qsi}, &said), 1);
        }
        QCOMPARE(said, inFolder(folder, leftOut));

        PlainSql sql(fx.projectPath());
        QCOMPARE(sql.column(QStringLiteral("SELECT file_path FROM table_primary_info")), QVariantList{qsi});
        const QString table = QStringLiteral("table_") + DataBaseOperation::tableBaseName(qsi);
        const QStringList tables = sql.tableNames();
        QVERIFY(tables.contains(table + QStringLiteral("_pixel")));
        QCOMPARE(tables.contains(table + QStringLiteral("_grdata")), gammaRead);
        QCOMPARE(tables.contains(table + QStringLiteral("_videoh")), gammaRead);
        if (!gammaRead)
            return;
        QVERIFY(sql.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(sqlQuoted(table + QStringLiteral("_grdata"))))
                    .toInt() > 0);
        QCOMPARE(sql.column(QStringLiteral("SELECT DISTINCT file_idx FROM %1 ORDER BY file_idx")
                                .arg(sqlQuoted(table + QStringLiteral("_videoh")))),
                 depthFilesRead);
    }

    // Entries of a side file's name that are no file to read (a named pipe, a folder, a link to nothing): said as an
    // unreadable one is, never opened (a pipe would keep the add waiting), in a folder listed or not; the survey goes
    // in, and a depth file of a later number is read past one.
    void sideFilesThatAreNoFiles_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<QString>("odd");   // the name of the entry that is no file
        QTest::addColumn<QString>("shape"); // pipe, folder, link to nothing
        QTest::addColumn<bool>("thirdDepth");
        QTest::addColumn<bool>("gammaRead");
        QTest::addColumn<QVariantList>("depthFilesRead");
        QTest::addColumn<QStringList>("leftOut");
        const QString noPair = QStringLiteral("ZK-1.QSV：旁边没有可读取的伽马文件 ZK.grd，未读入");
        for (const int mode : {0755, 0711}) {
            const QString m = mode == 0755 ? QStringLiteral(", folder listed") : QStringLiteral(", folder not listed");
            QTest::newRow(qPrintable("gamma log a named pipe" + m))
                << mode << "ZK.GRD"
                << "pipe" << false << false << QVariantList{}
                << QStringList{"ZK.GRD：不是普通文件（是命名管道），未读入", noPair};
            QTest::newRow(qPrintable("gamma log a folder" + m))
                << mode << "ZK.GRD"
                << "folder" << false << false << QVariantList{}
                << QStringList{"ZK.GRD：不是普通文件（是文件夹），未读入", noPair};
            QTest::newRow(qPrintable("gamma log a link to nothing" + m))
                << mode << "ZK.GRD"
                << "link to nothing" << false << false << QVariantList{}
                << QStringList{"ZK.GRD：是符号链接，但它指向的 /media/usb0/ZK.GRD 不存在，未读入", noPair};
            QTest::newRow(qPrintable("first depth file a named pipe" + m))
                << mode << "ZK-1.QSV"
                << "pipe" << false << false << QVariantList{}
                << QStringList{"ZK-1.QSV：不是普通文件（是命名管道），未读入",
                               "ZK.GRD：旁边没有可读取的深度文件 ZK-1.qsv，未读入"};
            QTest::newRow(qPrintable("second depth file a named pipe" + m))
                << mode << "ZK-2.QSV"
                << "pipe" << true << true << QVariantList{1, 3}
                << QStringList{"ZK-2.QSV：不是普通文件（是命名管道），未读入"};
        }
    }
    void sideFilesThatAreNoFiles()
    {
        QFETCH(int, folderMode);
        QFETCH(QString, odd);
        QFETCH(QString, shape);
        QFETCH(bool, thirdDepth);
        QFETCH(bool, gammaRead);
        QFETCH(QVariantList, depthFilesRead);
        QFETCH(QStringList, leftOut);
        ProjectDbFixture fx;
        QVERIFY(fx.isValid());
        const QString folder = fx.path(QStringLiteral("共享 数据"));
        const QString qsi = folder + QStringLiteral("/ZK.qsi");
        const DataFileFixture::SideFileEndings endings =
            DataFileFixture::SideFileEndings::like(QStringLiteral("x.QSI"));
        QVERIFY(writeSurvey(qsi, endings));
        const QString base = folder + QStringLiteral("/ZK");
        QVERIFY(copyFile(base + QStringLiteral("-1.QSV"), base + QStringLiteral("-2.QSV")));
        if (thirdDepth)
            QVERIFY(copyFile(base + QStringLiteral("-1.QSV"), base + QStringLiteral("-3.QSV")));
        const QString oddPath = folder + QLatin1Char('/') + odd;
        QVERIFY(QFile::remove(oddPath));
        std::unique_ptr<PipeInPlace> pipe;
        if (shape == QLatin1String("pipe")) {
            pipe = std::make_unique<PipeInPlace>(oddPath);
            QVERIFY(pipe->isMade());
        } else if (shape == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(oddPath));
        } else {
            QCOMPARE(::symlink("/media/usb0/ZK.GRD", QFile::encodeName(oddPath).constData()), 0);
        }
        if (!thirdDepth && odd != QLatin1String("ZK-2.QSV"))
            QVERIFY(QFile::remove(base + QStringLiteral("-2.QSV")));

        QVERIFY(OtherUser::giveToUser(QFileInfo(fx.projectPath()).absolutePath()));
        const OtherUser::Restricted shared(folder, folderMode);
        QVERIFY(shared.isDone());
        QStringList said;
        if (pipe)
            pipe->watch();
        {
            const OtherUser::Acting user;
            QVERIFY(user.isActive());
            if (!QFileInfo::exists(QFileInfo(fx.projectPath()).absolutePath()))
                QSKIP("the test's temporary folder is out of another user's reach");
            QCOMPARE(addHoleFilesToProject(fx.projectPath(), {qsi}, &said), 1);
        }
        if (pipe) {
            pipe->stop();
            QVERIFY2(!pipe->letAReaderGo(), "the add waited at the named pipe");
        }
        QCOMPARE(said, inFolder(folder, leftOut));

        PlainSql sql(fx.projectPath());
        const QString table = QStringLiteral("table_") + DataBaseOperation::tableBaseName(qsi);
        const QStringList tables = sql.tableNames();
        QVERIFY(tables.contains(table + QStringLiteral("_pixel")));
        QCOMPARE(tables.contains(table + QStringLiteral("_grdata")), gammaRead);
        if (gammaRead)
            QCOMPARE(sql.column(QStringLiteral("SELECT DISTINCT file_idx FROM %1 ORDER BY file_idx")
                                    .arg(sqlQuoted(table + QStringLiteral("_videoh")))),
                     depthFilesRead);
        // Nothing of it was touched.
        const RegularFile::Kind kind = shape == QLatin1String("pipe")     ? RegularFile::Pipe
                                       : shape == QLatin1String("folder") ? RegularFile::Folder
                                                                          : RegularFile::DanglingLink;
        QCOMPARE(RegularFile::kindOf(oddPath), kind);
    }

    // Companions copied from Windows in two letter cases of one name: one of the exact name is read and the other
    // named; without one neither is read (which one Windows would open cannot be told) and none is made beside them:
    // the open takes the defaults and says so, naming each and where the first save will make one.
    void companionsDifferingOnlyByCase_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<QStringList>("present"); // companions beside it, each with a hole number of its own
        QTest::addColumn<QString>("read");        // the one read; empty: the defaults, made from the survey
        QTest::addColumn<QString>("heading");     // of the message, "%1" the folder; empty: none
        QTest::addColumn<QStringList>("lines");
        const QString zk = kWindowsName;
        QTest::newRow("two, none of the exact name")
            << zk + ".QSI" << QStringList{zk + ".QSX", zk + ".Qsx"} << ""
            << "以下工程信息存储文件未能读入，本次使用默认参数，未新建工程信息存储文件（保存参数时将新建 %1/" + zk +
                   ".qsx）："
            << QStringList{zk + ".QSX：有多个仅字母大小写不同的同名文件，无法确定读取哪一个",
                           zk + ".Qsx：有多个仅字母大小写不同的同名文件，无法确定读取哪一个"};
        QTest::newRow("three, none of the exact name, a lower-case survey")
            << "zk.qsi" << QStringList{"ZK.QSX", "ZK.qsx", "zk.QSX"} << ""
            << "以下工程信息存储文件未能读入，本次使用默认参数，未新建工程信息存储文件（保存参数时将新建 %1/zk.qsx）："
            << QStringList{"ZK.QSX：有多个仅字母大小写不同的同名文件，无法确定读取哪一个",
                           "ZK.qsx：有多个仅字母大小写不同的同名文件，无法确定读取哪一个",
                           "zk.QSX：有多个仅字母大小写不同的同名文件，无法确定读取哪一个"};
        QTest::newRow("the exact name beside another case")
            << zk + ".QSI" << QStringList{zk + ".qsx", zk + ".QSX"} << zk + ".qsx"
            << "以下工程信息存储文件未能读入，本次使用 " + zk + ".qsx："
            << QStringList{zk + ".QSX：与 " + zk + ".qsx 仅字母大小写不同，只取 " + zk + ".qsx"};
        QTest::newRow("one, in another case: read, nothing to say")
            << zk + ".QSI" << QStringList{zk + ".QSX"} << zk + ".QSX"
            << "" << QStringList{};
    }

    void companionsDifferingOnlyByCase()
    {
        QFETCH(QString, survey);
        QFETCH(QStringList, present);
        QFETCH(QString, read);
        QFETCH(QString, heading);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString qsi = dir.filePath(survey);
        const LYNXheader header = DataFileFixture::header(kWidth, kStartCm);
        QVERIFY(DataFileFixture::writeQsi(qsi, header, 20, kEncoderStep));
        for (int i = 0; i < present.size(); ++i) {
            LYNXheader kept = header;
            LYNXheader::setFieldText(kept.bore_number, 40, QStringLiteral("KEPT-%1").arg(i));
            QVERIFY(ProbeFileWriter::writeQsx(dir.filePath(present.at(i)), kept, FileHeaderExt{}));
        }

        FileHeader record = {};
        CompanionFile::Baseline baseline;
        const CompanionFile::Result result = CompanionFile::loadOrCreate(qsi, &record, &baseline);
        QVERIFY(result.ok);
        QCOMPARE(record.lynxHeader.boreNumberText(),
                 read.isEmpty() ? header.boreNumberText() : QStringLiteral("KEPT-%1").arg(present.indexOf(read)));
        QCOMPARE(result.message, heading.isEmpty() ? QString()
                                                   : heading.arg(dir.path()) + QLatin1Char('\n') +
                                                         inFolder(dir.path(), lines).join(QLatin1Char('\n')));
        // Those not read stay as they were, and none is made beside them.
        QStringList companions;
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files, QDir::Name))
            if (name.endsWith(QStringLiteral(".qsx"), Qt::CaseInsensitive))
                companions << name;
        QStringList expected = present;
        expected.sort();
        QCOMPARE(companions, expected);
        for (int i = 0; i < present.size(); ++i) {
            FileHeader kept = {};
            QFile file(dir.filePath(present.at(i)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.read(reinterpret_cast<char *>(&kept.lynxHeader), 512), qint64(512));
            QCOMPARE(kept.lynxHeader.boreNumberText(), QStringLiteral("KEPT-%1").arg(i));
        }
        // The defaults the open used are what a save would find, as if it had made the file.
        QCOMPARE(baseline.createAt, read.isEmpty() ? dir.filePath(QFileInfo(survey).baseName() + ".qsx") : QString());
        QVERIFY(!baseline.isEmpty());
    }

    // The settings edited after such an open are not lost: the first save makes the companion of the exact name and
    // says so (the whole record, or the trajectory part only with the defaults for the rest, as that save writes);
    // a later save writes over it as usual. A save without the open's word never makes one.
    void companionMadeAtTheFirstSave_data()
    {
        QTest::addColumn<bool>("trackOnly");
        QTest::newRow("the save command") << false;
        QTest::newRow("the trajectory dialog's save") << true;
    }
    void companionMadeAtTheFirstSave()
    {
        QFETCH(bool, trackOnly);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString qsi = dir.filePath(QStringLiteral("ZK.QSI"));
        const LYNXheader header = DataFileFixture::header(kWidth, kStartCm);
        QVERIFY(DataFileFixture::writeQsi(qsi, header, 20, kEncoderStep));
        for (const QString &name : {QStringLiteral("ZK.QSX"), QStringLiteral("ZK.Qsx")})
            QVERIFY(ProbeFileWriter::writeQsx(dir.filePath(name), header, FileHeaderExt{}));
        const QByteArray before = ProbeFileWriter::readBytes(dir.filePath(QStringLiteral("ZK.QSX")));
        const QString made = dir.filePath(QStringLiteral("ZK.qsx"));

        FileHeader record = {};
        CompanionFile::Baseline baseline;
        QVERIFY(CompanionFile::loadOrCreate(qsi, &record, &baseline).ok);
        CompanionFile::settleBaseline(record, baseline);
        const QByteArray defaults = CompanionFile::bytesOf(record);
        // Without the open's word the writer makes nothing.
        QCOMPARE(CompanionFile::save(qsi, record).message, QStringLiteral("保存文件失败，文件名不存在!"));
        QVERIFY(!QFileInfo::exists(made));

        CompanionFile::setSlotText(record.headerExt.strReportTitle, FileHeaderExt::kTextSize,
                                   QStringLiteral("复测报告"));
        record.headerExt.dHoleAzimuth = 123.5;
        record.trackHeader.dDesignAzimuth = 45.0;
        CompanionFile::storeTrackInBlock(&record);
        const CompanionFile::Result saved = CompanionFile::save(
            qsi, record, baseline, trackOnly ? CompanionFile::TrackFields : CompanionFile::AllFields);
        QVERIFY2(saved.ok, qPrintable(saved.message));
        QCOMPARE(saved.created, made);
        QVERIFY(baseline.createAt.isEmpty());
        const QByteArray file = ProbeFileWriter::readBytes(made);
        QCOMPARE(file.size(), int(CompanionFile::kFileSize));
        FileHeaderExt stored = {};
        std::memcpy(&stored, file.constData() + 512, sizeof(stored));
        TrackDesignStore::Design design;
        QVERIFY(TrackDesignStore::read(stored, design));
        QCOMPARE(design.azimuth, 45.0);
        if (trackOnly) {
            // Outside the trajectory part the defaults the open used, the other edits still waiting for their save.
            QCOMPARE(stored.dHoleAzimuth, 0.0);
            const int title = 512 + int(offsetof(FileHeaderExt, strReportTitle));
            QCOMPARE(file.mid(title, FileHeaderExt::kTextSize), defaults.mid(title, FileHeaderExt::kTextSize));
        } else {
            QCOMPARE(file, CompanionFile::bytesOf(record));
            QCOMPARE(stored.dHoleAzimuth, 123.5);
        }
        // The others are as they were; the next save writes over the one made and makes nothing.
        QCOMPARE(ProbeFileWriter::readBytes(dir.filePath(QStringLiteral("ZK.QSX"))), before);
        record.headerExt.dHoleAzimuth = 200.0;
        const CompanionFile::Result again = CompanionFile::save(qsi, record, baseline);
        QVERIFY2(again.ok, qPrintable(again.message));
        QVERIFY(again.created.isEmpty());
        QCOMPARE(ProbeFileWriter::readBytes(made), CompanionFile::bytesOf(record));
    }

    // An entry of the companion's name that is no file (a named pipe, a folder, a link to nothing) is neither read nor
    // moved aside nor replaced: the open takes the defaults, says so, and a save is refused with a word. One of another
    // case is said, and the companion made under the exact name as usual.
    void companionThatIsNoFile_data()
    {
        QTest::addColumn<QString>("odd");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("heading"); // "%1" the folder
        QTest::addColumn<QString>("line");    // of the entry, after its path and "："
        QTest::addColumn<bool>("made");
        const QString occupied = QStringLiteral("以下工程信息存储文件未能读入，本次使用默认参数，参数无法保存：");
        QTest::newRow("a named pipe") << "ZK.qsx"
                                      << "pipe" << occupied << "不是普通文件（是命名管道），未读入" << false;
        QTest::newRow("a folder") << "ZK.qsx"
                                  << "folder" << occupied << "不是普通文件（是文件夹），未读入" << false;
        QTest::newRow("a link to nothing")
            << "ZK.qsx"
            << "link to nothing" << occupied << "是符号链接，但它指向的 /media/usb0/ZK.qsx 不存在，未读入" << false;
        QTest::newRow("a named pipe of another case")
            << "ZK.QSX"
            << "pipe"
            << "以下工程信息存储文件未能读入，本次使用新建的 ZK.qsx（默认参数）："
            << "不是普通文件（是命名管道），未读入" << true;
    }
    void companionThatIsNoFile()
    {
        QFETCH(QString, odd);
        QFETCH(QString, shape);
        QFETCH(QString, heading);
        QFETCH(QString, line);
        QFETCH(bool, made);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString qsi = dir.filePath(QStringLiteral("ZK.qsi"));
        const LYNXheader header = DataFileFixture::header(kWidth, kStartCm);
        QVERIFY(DataFileFixture::writeQsi(qsi, header, 20, kEncoderStep));
        const QString oddPath = dir.filePath(odd);
        std::unique_ptr<PipeInPlace> pipe;
        RegularFile::Kind kind = RegularFile::Pipe;
        if (shape == QLatin1String("pipe")) {
            pipe = std::make_unique<PipeInPlace>(oddPath);
            QVERIFY(pipe->isMade());
            pipe->watch();
        } else if (shape == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(oddPath));
            kind = RegularFile::Folder;
        } else {
            QCOMPARE(::symlink("/media/usb0/ZK.qsx", QFile::encodeName(oddPath).constData()), 0);
            kind = RegularFile::DanglingLink;
        }

        FileHeader record = {};
        CompanionFile::Baseline baseline;
        const CompanionFile::Result result = CompanionFile::loadOrCreate(qsi, &record, &baseline);
        QVERIFY(result.ok);
        QCOMPARE(record.lynxHeader.boreNumberText(), header.boreNumberText());
        QCOMPARE(result.message, heading.arg(dir.path()) + QLatin1Char('\n') + oddPath + QStringLiteral("：") + line);
        QCOMPARE(RegularFile::kindOf(dir.filePath(QStringLiteral("ZK.qsx"))), made ? RegularFile::Regular : kind);
        QCOMPARE(RegularFile::kindOf(oddPath), kind);
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*_old*")}, QDir::AllEntries | QDir::System).isEmpty());

        CompanionFile::settleBaseline(record, baseline);
        record.headerExt.dHoleAzimuth = 77.0;
        const CompanionFile::Result saved = CompanionFile::save(qsi, record, baseline);
        QCOMPARE(saved.ok, made);
        if (!made)
            QCOMPARE(saved.message, QStringLiteral("保存文件失败，%1 不是普通文件!").arg(oddPath));
        QCOMPARE(RegularFile::kindOf(oddPath), kind);
        if (pipe) {
            pipe->stop();
            QVERIFY2(!pipe->letAReaderGo(), "the companion's open or save waited at the named pipe");
        }
    }

    // In a folder that cannot be listed the companion is found in the letter cases the field writes; where none is
    // found one is made under the exact name, and the open says that another case could not have been seen. Where
    // none can be made, the open goes on with the defaults and says so.
    void companionInAFolderNotListed_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<QString>("present"); // empty: none
        QTest::addColumn<int>("folderMode");  // 0711 another user's folder, 0311 the user's own
        QTest::addColumn<QString>("message"); // "%1" the folder
        QTest::newRow("in capitals, another user's folder") << "ZK.qsi"
                                                            << "ZK.QSX" << 0711 << "";
        QTest::newRow("in capitals, the user's own folder") << "ZK.qsi"
                                                            << "ZK.QSX" << 0311 << "";
        QTest::newRow("a survey in capitals, the companion in small letters") << "ZK.QSI"
                                                                              << "zk.qsx" << 0711 << "";
        QTest::newRow("none: made, and said")
            << "ZK.qsi"
            << "" << 0311 << "未找到工程信息存储文件，本次使用新建的 ZK.qsx（默认参数）：\n%1" + notListed("ZK.qsx");
        // Where the user may not write, the survey opens on the defaults all the same, and the save tries again.
        QTest::newRow("none, another user's folder: opened on the defaults, and said")
            << "ZK.qsi"
            << "" << 0711
            << "未能新建工程信息存储文件 %1/ZK.qsx（文件夹没有写入权限），本次使用默认参数；保存参数时将再次尝试新建。";
    }
    void companionInAFolderNotListed()
    {
        QFETCH(QString, survey);
        QFETCH(QString, present);
        QFETCH(int, folderMode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("共享 数据"));
        QVERIFY(QDir().mkpath(folder));
        const QString qsi = folder + QLatin1Char('/') + survey;
        const LYNXheader header = DataFileFixture::header(kWidth, kStartCm);
        QVERIFY(DataFileFixture::writeQsi(qsi, header, 20, kEncoderStep));
        if (!present.isEmpty()) {
            LYNXheader kept = header;
            LYNXheader::setFieldText(kept.bore_number, 40, QStringLiteral("KEPT"));
            QVERIFY(ProbeFileWriter::writeQsx(folder + QLatin1Char('/') + present, kept, FileHeaderExt{}));
        }
        QVERIFY(OtherUser::giveToUser(dir.path()));
        std::unique_ptr<OtherUser::Restricted> shared;
        std::unique_ptr<OwnFolderMode> own;
        if (folderMode == 0311) {
            own = std::make_unique<OwnFolderMode>(folder, folderMode);
            QVERIFY(own->isDone());
        } else {
            shared = std::make_unique<OtherUser::Restricted>(folder, folderMode);
            QVERIFY(shared->isDone());
        }
        FileHeader record = {};
        CompanionFile::Result result;
        {
            const OtherUser::Acting user;
            QVERIFY(user.isActive());
            QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty());
            result = CompanionFile::loadOrCreate(qsi, &record);
        }
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.message, message.isEmpty() ? QString() : message.arg(folder));
        QCOMPARE(record.lynxHeader.boreNumberText(),
                 present.isEmpty() ? header.boreNumberText() : QStringLiteral("KEPT"));
        if (present.isEmpty())
            QCOMPARE(RegularFile::isRegular(folder + QStringLiteral("/ZK.qsx")), folderMode == 0311);
    }

    // The word after a save made the companion: the namesakes differing by case are named only where they lie
    // beside it; a companion the open could not make in a folder the user could not write then has none.
    void companionCreatedTextNamesNamesakesOnlyWhereTheyAre()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString made = dir.filePath(QStringLiteral("ZK.qsx"));
        QVERIFY(ProbeFileWriter::writeBytes(made, QByteArray(int(CompanionFile::kFileSize), '\0')));
        const QString plain = QStringLiteral("已新建工程信息存储文件并保存参数：\n") + made;
        QCOMPARE(MainWindow::companionCreatedText(made), plain);
        QVERIFY(ProbeFileWriter::writeBytes(dir.filePath(QStringLiteral("ZK.QSX")), QByteArray(4, 'x')));
        QCOMPARE(MainWindow::companionCreatedText(made),
                 plain + QStringLiteral("\n同一文件夹中仅字母大小写不同的同名文件未读入，也未改动。"));
    }

    // Opening such a survey in the window: the box names the companions not read, on the screen as the user sees
    // it, and is closed with a click on its button; the survey opens with the defaults and no companion is made. A
    // setting changed and saved then makes it, and a box says where.
    void companionsDifferingOnlyByCaseSaidAtOpen()
    {
        const ChineseFramework chinese;
        QVERIFY(chinese.isLoaded());
        ProjectDbFixture fx;
        QVERIFY(fx.isValid());
        SystemConfig::init(fx.path(QStringLiteral("param_config.xml")));
        const QString folder = fx.path(QStringLiteral("共享 数据"));
        const QString qsi = folder + QLatin1Char('/') + kWindowsName + QStringLiteral(".QSI");
        QVERIFY(writeSurvey(qsi, DataFileFixture::SideFileEndings::like(qsi)));
        QCOMPARE(addHoleFilesToProject(fx.projectPath(), {qsi}), 1);
        const QString base = folder + QLatin1Char('/') + kWindowsName;
        LYNXheader kept = DataFileFixture::header(kWidth, kStartCm);
        QVERIFY(ProbeFileWriter::writeQsx(base + QStringLiteral(".QSX"), kept, FileHeaderExt{}));
        QVERIFY(ProbeFileWriter::writeQsx(base + QStringLiteral(".Qsx"), kept, FileHeaderExt{}));

        MainWindow w;
        w.resize(1200, 800);
        w.show();
        QVERIFY(w.openStartupFile(fx.projectPath()));
        {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            modal.expect(QStringLiteral("工程信息存储文件"), QStringLiteral("确定"));
            QVERIFY(QMetaObject::invokeMethod(&w, "onSelectedFile", Q_ARG(int, 0)));
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            QCOMPARE(modal.seen().size(), 1);
            const ModalHelper::Seen &box = modal.seen().first();
            QCOMPARE(box.className, QStringLiteral("QMessageBox"));
            QCOMPARE(box.title, QStringLiteral("警告"));
            QCOMPARE(
                box.text,
                QStringLiteral("以下工程信息存储文件未能读入，本次使用默认参数，未新建工程信息存储文件（保存参数时将"
                               "新建 %1.qsx）：\n")
                        .arg(base) +
                    base + QStringLiteral(".QSX：有多个仅字母大小写不同的同名文件，无法确定读取哪一个\n") + base +
                    QStringLiteral(".Qsx：有多个仅字母大小写不同的同名文件，无法确定读取哪一个"));
        }
        QVERIFY(w.isFileOpened());
        QVERIFY(!QFileInfo::exists(base + QStringLiteral(".qsx")));

        // A report parameter changed as the report set-up changes it, then the save command.
        FileHeader *record = MainWindowTestAccess::fileHeader(w);
        CompanionFile::setSlotText(record->headerExt.customParamValue[5], FileHeaderExt::kTextSize,
                                   QStringLiteral("复测"));
        QVERIFY(QMetaObject::invokeMethod(&w, "onFileHeaderParamsChanged"));
        auto *save = w.findChild<QAction *>(QStringLiteral("actionFileSave"));
        QVERIFY(save && save->isEnabled());
        {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            modal.expect(QStringLiteral("已新建工程信息存储文件"), QStringLiteral("确定"));
            save->trigger();
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            QCOMPARE(modal.seen().size(), 1);
            QCOMPARE(modal.seen().first().title, QStringLiteral("提示"));
            QCOMPARE(
                modal.seen().first().text,
                QStringLiteral("已新建工程信息存储文件并保存参数：\n%1.qsx\n同一文件夹中仅字母大小写不同的同名文件未读"
                               "入，也未改动。")
                    .arg(base));
        }
        QCOMPARE(int(record->blChanged), 0);
        FileHeader stored = {};
        QFile file(base + QStringLiteral(".qsx"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(reinterpret_cast<char *>(&stored.lynxHeader), int(CompanionFile::kFileSize)),
                 qint64(CompanionFile::kFileSize));
        QCOMPARE(QByteArray(stored.headerExt.customParamValue[5]), QByteArray(record->headerExt.customParamValue[5]));
    }

    // The box after an add that names the side files not read, as the user meets it: the survey chosen in the add's
    // file dialog, the box's title and lines read from the box on the screen, and the box closed with a click on
    // its button given through the window system.
    void boxAfterAddAsShown()
    {
        const ChineseFramework chinese;
        QVERIFY(chinese.isLoaded());
        ProjectDbFixture fx;
        QVERIFY(fx.isValid());
        SystemConfig::init(fx.path(QStringLiteral("param_config.xml")));
        const QString listed = fx.path(QStringLiteral("ZK-01.qsi"));
        QVERIFY(DataFileFixture::writeQsi(listed, DataFileFixture::header(kWidth, kStartCm), 20, kEncoderStep));
        QCOMPARE(addHoleFilesToProject(fx.projectPath(), {listed}), 1);

        // A survey named on Windows, its gamma log in two cases (the exact name read) and a second depth file that a
        // copy left with part of a record.
        const QString folder = fx.path(QStringLiteral("测井 数据"));
        const QString qsi = folder + QLatin1Char('/') + kWindowsName + QStringLiteral(".QSI");
        DataFileFixture::SideFileEndings endings = DataFileFixture::SideFileEndings::like(qsi);
        endings.grd = QStringLiteral(".grd");
        QVERIFY(writeSurvey(qsi, endings));
        const QString base = folder + QLatin1Char('/') + kWindowsName;
        QVERIFY(copyFile(base + QStringLiteral(".grd"), base + QStringLiteral(".GRD")));
        QVERIFY(copyFile(base + QStringLiteral("-1.QSV"), base + QStringLiteral("-2.QSV"), QByteArray(10, '\0')));

        MainWindow w;
        w.resize(1200, 800);
        w.show();
        QVERIFY(w.openStartupFile(fx.projectPath()));
        auto *add = w.findChild<QAction *>(QStringLiteral("actionFileAdd"));
        QVERIFY(add && add->isEnabled());
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("添加文件"), QString(), [&qsi](QWidget *dialog) {
            ModalHelper::typeFileName(dialog, qsi);
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
        modal.expect(QStringLiteral("以下伽马或深度文件未能读入"), QStringLiteral("确定"));
        add->trigger();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), 2);
        const ModalHelper::Seen &box = modal.seen().at(1);
        QCOMPARE(box.className, QStringLiteral("QMessageBox"));
        QCOMPARE(box.title, QStringLiteral("警告"));
        QCOMPARE(box.pressed, QStringLiteral("确定"));
        QCOMPARE(box.text.split(QLatin1Char('\n')),
                 (QStringList{
                     QStringLiteral("以下伽马或深度文件未能读入，它们所属的钻孔已加入数据库，但不含这些文件的数据："),
                     base + QStringLiteral(".GRD：与 ") + kWindowsName +
                         QStringLiteral(".grd 仅字母大小写不同，只取 ") + kWindowsName + QStringLiteral(".grd"),
                     base + QStringLiteral("-2.QSV：长度不是整条记录（每条记录 20 字节，末尾多出 10 字节），"
                                           "可能未复制完整或已损坏")}));

        // The survey went in with what was read.
        PlainSql sql(fx.projectPath());
        QCOMPARE(sql.column(QStringLiteral("SELECT file_path FROM table_primary_info ORDER BY id")),
                 (QVariantList{listed, qsi}));
        const QString table = QStringLiteral("table_") + DataBaseOperation::tableBaseName(qsi);
        QCOMPARE(sql.column(QStringLiteral("SELECT DISTINCT file_idx FROM %1").arg(sqlQuoted(table + "_videoh"))),
                 QVariantList{1});
    }
};

QTEST_MAIN(TestSharedSideFiles)
#include "tst_sharedsidefiles.moc"
