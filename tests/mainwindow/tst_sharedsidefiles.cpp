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

#include <memory>
#include <vector>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "mainwindow/mainwindow.h"
#include "trajectory/companionfile.h"
#include "support/chineseframework.h"
#include "support/datafilefixture.h"
#include "support/holefileadding.h"
#include "support/modalhelper.h"
#include "support/otheruser.h"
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

// "name：reason" lines with the folder put before each name, as the add says them.
QStringList inFolder(const QString &folder, const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << folder + QLatin1Char('/') + line;
    return out;
}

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
        QTest::addColumn<bool>("capitals"); // side files named as the field software names them (".GRD", "-1.QSV")
        QTest::addColumn<int>("folderMode");
        // Of the gamma log, the first and a second depth file; 0: not there.
        QTest::addColumn<int>("grdMode");
        QTest::addColumn<int>("depthMode");
        QTest::addColumn<int>("secondDepthMode");
        QTest::addColumn<bool>("gammaRead");
        QTest::addColumn<QVariantList>("depthFilesRead"); // their numbers
        QTest::addColumn<QStringList>("leftOut");         // "name：reason", as the add says it

        const QString zk = kWindowsName;
        QTest::newRow("folder entered, not listed: exact names")
            << "ZK.qsi" << false << 0711 << 0644 << 0644 << 0 << true << QVariantList{1} << QStringList{};
        QTest::newRow("folder entered, not listed: Windows name, two depth files")
            << zk + ".QSI" << false << 0711 << 0644 << 0644 << 0644 << true << QVariantList{1, 2} << QStringList{};
        QTest::newRow("gamma log not readable")
            << "ZK.qsi" << false << 0755 << 0600 << 0644 << 0 << false << QVariantList{}
            << QStringList{"ZK.grd：" + kUnreadable, "ZK-1.qsv：旁边没有可读取的伽马文件 ZK.grd，未读入"};
        QTest::newRow("depth file not readable")
            << "ZK.qsi" << false << 0755 << 0644 << 0600 << 0 << false << QVariantList{}
            << QStringList{"ZK.grd：旁边没有可读取的深度文件 ZK-1.qsv，未读入", "ZK-1.qsv：" + kUnreadable};
        QTest::newRow("neither readable, named in capitals")
            << zk + ".QSI" << true << 0755 << 0600 << 0600 << 0 << false << QVariantList{}
            << QStringList{zk + ".GRD：" + kUnreadable, zk + "-1.QSV：" + kUnreadable};
        QTest::newRow("gamma log not readable in a folder not listed")
            << zk + ".QSI" << false << 0711 << 0600 << 0644 << 0 << false << QVariantList{}
            << QStringList{zk + ".grd：" + kUnreadable, zk + "-1.qsv：旁边没有可读取的伽马文件 " + zk + ".grd，未读入"};
        QTest::newRow("second depth file not readable") << "ZK.QSI" << true << 0755 << 0644 << 0644 << 0600 << true
                                                        << QVariantList{1} << QStringList{"ZK-2.QSV：" + kUnreadable};
        // A recording without a gamma log: nothing of it is read, readable or not, and nothing said.
        QTest::newRow("depth file alone, not readable")
            << "ZK.qsi" << false << 0755 << 0 << 0600 << 0 << false << QVariantList{} << QStringList{};
    }

    void sideFilesInASharedFolder()
    {
        QFETCH(QString, survey);
        QFETCH(bool, capitals);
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
        if (capitals)
            endings = DataFileFixture::SideFileEndings::like(QStringLiteral("x.QSI"));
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
        QVERIFY(restrict(folder, folderMode));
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
            if (folderMode == 0711)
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

    // Companions copied from Windows in two letter cases of one name: one of the exact name is read and the other
    // named; without one neither is read (which one Windows would open cannot be told), a new one is made, and
    // the open says so, naming each.
    void companionsDifferingOnlyByCase_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<QStringList>("present"); // companions beside it, each with a hole number of its own
        QTest::addColumn<QString>("read");        // the one read; empty: a new one, made from the survey
        QTest::addColumn<QString>("heading");     // of the message; empty: none
        QTest::addColumn<QStringList>("lines");
        const QString zk = kWindowsName;
        QTest::newRow("two, none of the exact name")
            << zk + ".QSI" << QStringList{zk + ".QSX", zk + ".Qsx"} << ""
            << "以下工程信息存储文件未能读入，本次使用新建的 " + zk + ".qsx（默认参数）："
            << QStringList{zk + ".QSX：有多个仅字母大小写不同的同名文件，无法确定读取哪一个",
                           zk + ".Qsx：有多个仅字母大小写不同的同名文件，无法确定读取哪一个"};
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
        const CompanionFile::Result result = CompanionFile::loadOrCreate(qsi, &record);
        QVERIFY(result.ok);
        QCOMPARE(record.lynxHeader.boreNumberText(),
                 read.isEmpty() ? header.boreNumberText() : QStringLiteral("KEPT-%1").arg(present.indexOf(read)));
        QCOMPARE(result.message,
                 heading.isEmpty() ? QString()
                                   : heading + QLatin1Char('\n') + inFolder(dir.path(), lines).join(QLatin1Char('\n')));
        // Those not read stay as they were; the one made is the exact name.
        QStringList companions;
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files, QDir::Name))
            if (name.endsWith(QStringLiteral(".qsx"), Qt::CaseInsensitive))
                companions << name;
        QStringList expected = present;
        if (read.isEmpty())
            expected << QFileInfo(survey).baseName() + QStringLiteral(".qsx");
        expected.sort();
        QCOMPARE(companions, expected);
        for (int i = 0; i < present.size(); ++i) {
            FileHeader kept = {};
            QFile file(dir.filePath(present.at(i)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.read(reinterpret_cast<char *>(&kept.lynxHeader), 512), qint64(512));
            QCOMPARE(kept.lynxHeader.boreNumberText(), QStringLiteral("KEPT-%1").arg(i));
        }
    }

    // Opening such a survey in the window: the box names the companions not read, on the screen as the user sees
    // it, and is closed with a click on its button; the survey then opens with the new companion.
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
            QStringLiteral("以下工程信息存储文件未能读入，本次使用新建的 %1.qsx（默认参数）：\n").arg(kWindowsName) +
                base + QStringLiteral(".QSX：有多个仅字母大小写不同的同名文件，无法确定读取哪一个\n") + base +
                QStringLiteral(".Qsx：有多个仅字母大小写不同的同名文件，无法确定读取哪一个"));
        QVERIFY(w.isFileOpened());
        QVERIFY(QFileInfo::exists(base + QStringLiteral(".qsx")));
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
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            files->selectFile(qsi);
            if (auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(qsi);
            QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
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
