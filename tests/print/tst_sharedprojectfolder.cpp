// Two geologists of one group share a project folder. What one makes (the project, page images, a Word report,
// a PDF, a workbook) the other can write or replace when their mask gives the group that right; a page image
// export that cannot replace the other's set, or cannot write the folder, says so, naming the folder, and is
// never said as saved.
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/progressdialog.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "print/printeroperation.h"
#include "print/printerpreviewdialog.h"
#include "printerfeed.h"
#include "print/workbookmodel.h"
#include "print/workbookwriter.h"
#include "report/docxdocument.h"
#include "report/docxwriter.h"
#include "report/reporttestenv.h"
#include "report/wordoperation.h"
#include "support/filemodes.h"
#include "support/dialoganswerer.h"
#include "support/immutableflag.h"
#include "support/testwait.h"
#include "support/windowsysteminput.h"
#include "support/openedurls.h"

namespace
{

constexpr char kChildVariable[] = "ORBIS_EXPORT_AS_OTHER_USER";
constexpr int kChildLimitMs = 120000;
// The group both geologists belong to, and each one's user id.
constexpr gid_t kGroup = 65500;
constexpr uid_t kFirstUser = 65501;
constexpr uid_t kSecondUser = 65502;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hands a path to a user of the group with a mode, as that user's program would have made it.
bool giveTo(const QString &path, uid_t user, int mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), user, kGroup) == 0 && ::chmod(name.constData(), mode_t(mode)) == 0;
}

// Everything in a folder, hidden entries too.
QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

bool writeSurvey(const QString &folder, DataBaseOperation &db, QString *qsi)
{
    *qsi = folder + QStringLiteral("/ZK9.qsi");
    return ReportTestEnv::writeSurvey(*qsi, db, folder + QStringLiteral("/p.db"), 646, 1000, 4, 1000,
                                      [](int c, int r) { return ReportTestEnv::rockPixel(c, r, 640); });
}

// What a page image export through the print service said: every box's text, and the progress dialog's result
// when it stayed on screen.
struct Said {
    QStringList boxes;
    QString result;
    QString asked; // the question about the earlier images of the name, when there were some
};

Said exportImages(PrinterOperation &p, const QString &output)
{
    Said said;
    // Earlier images of the name are asked about first: the user lets them be replaced.
    const bool earlier = !QDir(WordOperation::imageFolder(output))
                              .entryList(QDir::Files)
                              .filter(WordOperation::imageSetPattern(output))
                              .isEmpty();
    DialogAnswerer answers(earlier ? QStringList{output, QStringLiteral("Yes"), QStringLiteral("OK")}
                                   : QStringList{output, QStringLiteral("OK")});
    const int boxes = earlier ? 3 : 2;
    p.onOutputImageCilcked();
    const auto *label = p.progressDialog()->findChild<QLabel *>(QStringLiteral("labelPrompt"));
    // Ended: the success box answered, or the failure on the progress dialog.
    TestWait::until(
        [&] {
            return !p.isTaskRunning() &&
                   (answers.texts.size() >= boxes ||
                    (p.progressDialog()->isVisible() && label->text().startsWith(QStringLiteral("操作失败！"))));
        },
        kChildLimitMs);
    said.boxes = answers.texts;
    if (earlier && said.boxes.size() > 1)
        said.asked = said.boxes.takeAt(1);
    if (p.progressDialog()->isVisible())
        said.result = label->text();
    return said;
}

// The child: another user of the group (its ids and mask in the variable, with its own folder and the export's
// file name) makes a survey of its own and exports its page images; what it was told goes to standard output.
int exportAsOtherUser(int argc, char **argv, const QString &spec)
{
    const QStringList parts = spec.split(QLatin1Char('|'));
    if (parts.size() != 4)
        return 8;
    const uid_t user = uid_t(parts.at(0).toUInt());
    if (::setgroups(0, nullptr) != 0 || ::setgid(kGroup) != 0 || ::setuid(user) != 0)
        return 9;
    ::umask(mode_t(parts.at(1).toUInt(nullptr, 8)));
    const QString own = parts.at(2);
    if (!QDir().mkpath(own))
        return 10;
    qputenv("HOME", QFile::encodeName(own));
    qputenv("TMPDIR", QFile::encodeName(own));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own));
    QApplication app(argc, argv);
    ReportTestEnv::useDataRoot(own + QStringLiteral("/data"));
    MiscUtils::initRockTypeList();
    DataBaseOperation db;
    QString qsi;
    if (!writeSurvey(own, db, &qsi))
        return 11;
    PrinterOperation p;
    PrinterFeed::feed(p, &db, qsi);
    ReportTestEnv::usePages(10.0, 11.0, 0.5, true);
    const Said said = exportImages(p, parts.at(3));
    QJsonObject out;
    out.insert(QStringLiteral("boxes"), QJsonArray::fromStringList(said.boxes));
    out.insert(QStringLiteral("result"), said.result);
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestSharedProjectFolder : public QObject
{
    Q_OBJECT

    ReportTestEnv m_env;
    DataBaseOperation *m_db = nullptr;
    QString m_qsi;
    OpenedUrls m_urls;

    // Runs the export of the second user in a child process; false when it could not run.
    bool exportAsSecondUser(const QString &root, const QString &output, Said *said)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildVariable),
                   QStringLiteral("%1|2|%2|%3").arg(kSecondUser).arg(root + QStringLiteral("/second"), output));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!child.waitForStarted(TestWait::kLimitMs) || !child.waitForFinished(kChildLimitMs) ||
            child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            qWarning("the second user's export: exit %d, %s", child.exitCode(),
                     child.readAllStandardError().right(3000).constData());
            return false;
        }
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        const QJsonObject out = QJsonDocument::fromJson(lines.last()).object();
        for (const QJsonValue &box : out.value(QStringLiteral("boxes")).toArray())
            said->boxes << box.toString();
        said->result = out.value(QStringLiteral("result")).toString();
        return true;
    }

private slots:
    void initTestCase()
    {
        MiscUtils::initRockTypeList();
        QVERIFY(m_env.reset());
        m_db = new DataBaseOperation;
        QVERIFY(writeSurvey(m_env.path(QString()), *m_db, &m_qsi));
        // A finished Word report is opened: not here.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    }
    void init()
    {
        QVERIFY(m_env.reset());
        ReportTestEnv::usePages(10.0, 11.0, 0.5, true);
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        delete m_db;
    }

    void madeForTheGroup_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("new project") << QStringLiteral("project");
        QTest::newRow("page image set") << QStringLiteral("images");
        QTest::newRow("Word report") << QStringLiteral("docx");
        QTest::newRow("PDF") << QStringLiteral("pdf");
        QTest::newRow("workbook") << QStringLiteral("xlsx");
    }

    // Under the mask 002 of a group sharing a folder, what the program makes is writable for the group: files
    // rw-rw-r--, folders rwxrwxr-x, as any plain create gives.
    void madeForTheGroup()
    {
        QFETCH(QString, kind);
        const QString folder = m_env.path(QStringLiteral("made-") + kind);
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        QStringList files;
        QString madeFolder;
        MaskFor mask(002);
        if (kind == QLatin1String("project")) {
            const QString project = folder + QStringLiteral("/工程.db");
            DataBaseOperation db(QStringLiteral("new_project"));
            QVERIFY(db.openDataBase(project));
            db.openDataTable(0, true);
            files << project;
        } else if (kind == QLatin1String("images") || kind == QLatin1String("docx")) {
            PrinterOperation p;
            PrinterFeed::feed(p, m_db, m_qsi);
            const bool word = kind == QLatin1String("docx");
            const QString output = folder + (word ? QStringLiteral("/ZK9.docx") : QStringLiteral("/ZK9.png"));
            DialogAnswerer answers({output, QStringLiteral("OK")});
            if (word)
                p.onOutputWordCilcked();
            else
                p.onOutputImageCilcked();
            QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning(), kChildLimitMs);
            WAIT_VERIFY2(answers.texts.size() == 2, qPrintable(answers.texts.join(QLatin1Char('|'))));
            madeFolder = folder + QStringLiteral("/PNG");
            for (const QString &name : QDir(madeFolder).entryList(QDir::Files))
                files << madeFolder + QLatin1Char('/') + name;
            QVERIFY(!files.isEmpty());
            if (word)
                files << output;
        } else if (kind == QLatin1String("pdf")) {
            PrinterPreviewDialog d;
            auto header = ReportTestEnv::header(76);
            header->lynxHeader.section_step = 0.05f;
            d.setShareData(header);
            d.setDataBaseOperation(m_db);
            d.setDepthRange(10.0, 12.0);
            d.setExportFileName(m_qsi, QString(), false);
            SystemConfig::setRecStopDepth(10.1);
            const QString pdf = folder + QStringLiteral("/ZK9.pdf");
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            DialogAnswerer end({QStringLiteral("OK")});
            d.drawPrintPreview(&printer);
            QVERIFY(fileBytes(pdf).startsWith("%PDF"));
            files << pdf;
        } else {
            WorkbookModel model;
            model.sheet(0).setCell(0, 0, QStringLiteral("钻孔"));
            const QString xlsx = folder + QStringLiteral("/ZK9.xlsx");
            QString error;
            QVERIFY2(WorkbookWriter::write(model, xlsx, &error), qPrintable(error));
            files << xlsx;
        }
        for (const QString &file : files)
            QVERIFY2(modeOf(file) == 0664, qPrintable(QStringLiteral("%1: %2").arg(file, octal(modeOf(file)))));
        if (!madeFolder.isEmpty())
            QCOMPARE(octal(modeOf(madeFolder)), octal(0775));
    }

    void exportBesideTheOtherUsersSet_data()
    {
        QTest::addColumn<int>("folderMode"); // of the first user's "PNG" folder; 0: the export's folder is theirs
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("set made for the group (mask 002)") << 02775 << 0664 << true;
        QTest::newRow("set made for one user (mask 022)") << 0755 << 0644 << false;
        QTest::newRow("folder of the other user, not the group's") << 0 << 0 << false;
    }

    // The second user exports page images where the first one's are. The first user's set made for the group is
    // replaced, the whole of it. One that the second user may not remove stays as it was, in sight, and the export
    // says why, naming the folder, never that the images were saved; so does one into a folder of the first user
    // that the group may not write.
    void exportBesideTheOtherUsersSet()
    {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(bool, replaced);
        if (::geteuid() != 0)
            QSKIP("acting as two users of one group needs root");
        // The test's folder is private to root: the users reach the shared folder through it.
        const QString root = m_env.path(QStringLiteral("users"));
        QVERIFY(QDir().mkpath(root));
        QVERIFY(::chmod(QFile::encodeName(m_env.path(QString())).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0777) == 0);
        const QString share = root + QStringLiteral("/share");
        QDir(share).removeRecursively();
        QDir(root + QStringLiteral("/second")).removeRecursively();
        QVERIFY(QDir().mkpath(share));
        const QString folder = share + QStringLiteral("/PNG");
        const QByteArray earlier = "the first user's picture";
        if (folderMode != 0) {
            QVERIFY(giveTo(share, 0, 02775));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(writeFile(folder + QStringLiteral("/ZK9_1_10_00.png"), earlier));
            QVERIFY(writeFile(folder + QStringLiteral("/notes.txt"), "mine"));
            QVERIFY(giveTo(folder + QStringLiteral("/ZK9_1_10_00.png"), kFirstUser, fileMode));
            QVERIFY(giveTo(folder + QStringLiteral("/notes.txt"), kFirstUser, fileMode));
            QVERIFY(giveTo(folder, kFirstUser, folderMode));
        } else {
            QVERIFY(giveTo(share, kFirstUser, 0755));
        }

        Said said;
        QVERIFY(exportAsSecondUser(root, share + QStringLiteral("/ZK9.png"), &said));
        const QString shown = QDir::toNativeSeparators(folderMode != 0 ? folder : share);
        if (replaced) {
            QCOMPARE(said.boxes.size(), 2);
            QVERIFY2(said.boxes.at(1).contains(QStringLiteral("图片已保存")), qPrintable(said.boxes.at(1)));
            QCOMPARE(entries(share), QStringList{QStringLiteral("PNG")});
            const QStringList images = QDir(folder).entryList({QStringLiteral("ZK9_*.png")}, QDir::Files);
            QCOMPARE(images.size(), 3);
            QVERIFY(fileBytes(folder + QStringLiteral("/ZK9_1_10_00.png")).startsWith("\x89PNG"));
            QCOMPARE(fileBytes(folder + QStringLiteral("/notes.txt")), QByteArray("mine"));
            // And the first user can replace the second one's set in turn.
            QCOMPARE(octal(modeOf(folder) & 0777), octal(0775));
            for (const QString &image : images)
                QCOMPARE(octal(modeOf(folder + QLatin1Char('/') + image)), octal(0664));
        } else {
            QCOMPARE(said.boxes, QStringList{QStringLiteral("另存为")});
            QVERIFY2(said.result.startsWith(QStringLiteral("操作失败！")), qPrintable(said.result));
            QVERIFY2(said.result.contains(shown), qPrintable(said.result));
            if (folderMode != 0) {
                QCOMPARE(entries(share), QStringList{QStringLiteral("PNG")});
                QCOMPARE(entries(folder),
                         (QStringList{QStringLiteral("ZK9_1_10_00.png"), QStringLiteral("notes.txt")}));
                QCOMPARE(fileBytes(folder + QStringLiteral("/ZK9_1_10_00.png")), earlier);
            } else {
                QCOMPARE(entries(share), QStringList());
            }
        }
    }

    // The earlier set cannot be removed whole (here one of its pictures is immutable): the new images are in place,
    // but the export ends as a failure that names the hidden folder the rest of the earlier set stays in. The user
    // puts the failure away as usual, with a click.
    void earlierSetLeftBehindIsSaid()
    {
        const QString out = m_env.path(QStringLiteral("stuck"));
        const QString folder = out + QStringLiteral("/PNG");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray earlier = "the earlier picture";
        QVERIFY(writeFile(folder + QStringLiteral("/ZK9_1_10_00.png"), earlier));
        PrinterOperation p;
        PrinterFeed::feed(p, m_db, m_qsi);
        Said said;
        {
            ImmutableFlag stuck(folder + QStringLiteral("/ZK9_1_10_00.png"));
            if (!stuck.isActive())
                QSKIP(qPrintable(stuck.whyNot()));
            said = exportImages(p, out + QStringLiteral("/ZK9.png"));
        }
        QVERIFY2(said.asked.contains(QStringLiteral("中已有 1 张图片（ZK9_*.png）")), qPrintable(said.asked));
        QCOMPARE(said.boxes, QStringList{QStringLiteral("另存为")});
        const QStringList hidden =
            QDir(out).entryList({QStringLiteral(".PNG.part-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(hidden.size(), 1);
        const QString left = out + QLatin1Char('/') + hidden.first();
        QCOMPARE(fileBytes(left + QStringLiteral("/ZK9_1_10_00.png")), earlier);
        QVERIFY2(said.result.startsWith(QStringLiteral("操作失败！")), qPrintable(said.result));
        QVERIFY2(said.result.contains(QDir::toNativeSeparators(left)), qPrintable(said.result));
        QVERIFY2(said.result.contains(QDir::toNativeSeparators(folder)), qPrintable(said.result));
        QCOMPARE(QDir(folder).entryList({QStringLiteral("ZK9_*.png")}, QDir::Files).size(), 3);

        auto *exit = p.progressDialog()->findChild<QPushButton *>(QStringLiteral("btnExit"));
        QVERIFY(exit && exit->isVisible());
        QVERIFY(queueButtonClickFromWindowSystem(p.progressDialog(), QStringLiteral("退出")));
        WAIT_VERIFY(!p.progressDialog()->isVisible());
    }
};

int main(int argc, char **argv)
{
    const QString spec = qEnvironmentVariable(kChildVariable);
    if (!spec.isEmpty())
        return exportAsOtherUser(argc, argv, spec);
    QApplication app(argc, argv);
    TestSharedProjectFolder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedprojectfolder.moc"
