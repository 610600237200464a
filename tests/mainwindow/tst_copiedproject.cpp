// A project folder handed on: copied elsewhere under another name and opened there, offscreen through the main
// window. The copy must work on its own files, or on the sender's only when the user said so and the screen shows
// it; a project whose surveys live in another folder on purpose opens without a question.
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTextCodec>
#include <QtTest>

#include <cstring>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "support/datafilefixture.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"
#include "trajectory/companionfile.h"

namespace
{

constexpr int kWidth = 70;
constexpr int kEncoderStep = 20;
constexpr int kStartCm = 1000;
constexpr int kRows = 120;
// The fifth report parameter's value in the companion file: header, then 1280 bytes of names, then values.
constexpr int kParamValueOffset = 512 + 1280 + 4 * 128;
const char *const kQuestion = "是否使用工程数据库所在文件夹中的数据文件";
const char *const kGoneNotice = "已改用工程数据库所在文件夹中的同名文件";
const char *const kFolderNote = "原文件夹中的文件，工程数据库所在文件夹另有同名文件";

// Every file under a folder, by its relative path, with the hash of its bytes.
QMap<QString, QByteArray> folderDigests(const QString &folder)
{
    QMap<QString, QByteArray> digests;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        digests.insert(QDir(folder).relativeFilePath(path),
                       file.open(QIODevice::ReadOnly)
                           ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                           : QByteArray("unreadable"));
    }
    return digests;
}

QString reportParam(const QString &qsxPath)
{
    QFile file(qsxPath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(kParamValueOffset))
        return QString();
    const QByteArray slot = file.read(128);
    return QTextCodec::codecForName("GB18030")->toUnicode(slot.left(int(qstrnlen(slot.constData(), 128))));
}

QString statusFileText(MainWindow &w)
{
    QWidget *field = w.findChild<QWidget *>(QStringLiteral("pStatusFileWidget"));
    auto *label = field ? field->findChild<QLabel *>() : nullptr;
    return label ? label->text() : QString();
}

// A survey with its gamma log, depth file and recording, as a probe leaves them.
bool writeSurvey(const QString &folder, const QString &name, int rows)
{
    const LYNXheader header = DataFileFixture::header(kWidth, kStartCm);
    if (!DataFileFixture::writeQsi(folder + '/' + name + ".qsi", header, rows, kEncoderStep))
        return false;
    return DataFileFixture::writeSideFiles(folder + '/' + name + ".qsi", kWidth, kStartCm, kEncoderStep, 11, 50);
}

} // namespace

class TestCopiedProject : public QObject
{
    Q_OBJECT
private:
    ProjectDbFixture *m_dir = nullptr; // the test's folder, with the data root inside
    MainWindow *m_window = nullptr;

    DataBaseOperation *db() { return MainWindowTestAccess::database(*m_window); }
    QAction *action(const char *name) { return qobject_cast<QAction *>(MainWindowTestAccess::object(*m_window, name)); }

    QStringList storedPaths()
    {
        QStringList paths;
        db()->getHoleFilePathList(paths);
        return paths;
    }

    // The sender's project: two surveys, each with the companion file its first opening left, in one folder.
    void makeSenderProject(const QString &folder, const QString &project)
    {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeSurvey(folder, "ZK7", kRows));
        QVERIFY(writeSurvey(folder, "ZK8", 60));
        QCOMPARE(addHoleFilesToProject(project, {folder + "/ZK7.qsi", folder + "/ZK8.qsi"}), 2);
        for (const char *name : {"ZK7", "ZK8"}) {
            FileHeader record = {};
            QVERIFY(CompanionFile::loadOrCreate(folder + '/' + name + ".qsi", &record).ok);
        }
    }

    // Copies every file of a folder, the project database under another name.
    static bool copyFolder(const QString &from, const QString &to, const QString &newProjectName)
    {
        if (!QDir().mkpath(to))
            return false;
        for (const QString &name : QDir(from).entryList(QDir::Files)) {
            const QString target = name.endsWith(".db") ? newProjectName : name;
            if (!QFile::copy(from + '/' + name, to + '/' + target))
                return false;
        }
        return true;
    }

    void openProject(const QString &project, const QString &dialog, const QString &button)
    {
        ModalHelper modal;
        if (!dialog.isEmpty())
            modal.expect(dialog, button);
        QVERIFY(m_window->openStartupFile(project));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    }

    // A double-click on the survey's row; no question of any kind may come.
    void openHoleWithoutQuestions(const QString &name)
    {
        const QStringList paths = storedPaths();
        int row = -1;
        for (int i = 0; i < paths.size(); ++i)
            if (QFileInfo(paths.at(i)).fileName() == name)
                row = i;
        QVERIFY(row >= 0);
        ModalHelper modal;
        QVERIFY(QMetaObject::invokeMethod(m_window, "onSelectedFile", Q_ARG(int, row)));
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QVERIFY(m_window->isFileOpened());
    }

    // A report parameter changed as the report set-up changes it (in the shared record, then its signal), then the
    // save command.
    void saveReportParam(const QString &value)
    {
        FileHeader *record = MainWindowTestAccess::fileHeader(*m_window);
        char *slot = reinterpret_cast<char *>(&record->headerExt) + (kParamValueOffset - 512);
        std::memset(slot, 0, 128);
        const QByteArray bytes = QTextCodec::codecForName("GB18030")->fromUnicode(value);
        std::memcpy(slot, bytes.constData(), size_t(bytes.size()));
        QVERIFY(QMetaObject::invokeMethod(m_window, "onFileHeaderParamsChanged"));
        QVERIFY(action("actionFileSave")->isEnabled());
        ModalHelper modal;
        action("actionFileSave")->trigger();
        QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        QCOMPARE(int(record->blChanged), 0);
    }

private slots:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void init()
    {
        m_dir = new ProjectDbFixture;
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(m_dir->path("root")));
        SystemConfig::init(m_dir->path("root/param_config.xml"));
        m_window = new MainWindow;
        MainWindowTestAccess::setArguments(*m_window, {QStringLiteral("OrbisViewer")});
        m_window->show();
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    void copiedProject_data()
    {
        QTest::addColumn<int>("senderGone");   // 0 stays, 1 gone before the copy is opened, 2 gone after
        QTest::addColumn<QString>("dialog");   // the one message when the copy opens
        QTest::addColumn<QString>("button");   // its answer; empty closes it as Esc does
        QTest::addColumn<bool>("copyIndexed"); // the copy's index names the copy's files right after the open
        QTest::addColumn<bool>("copyUsed");    // the surveys open from the copy's folder
        QTest::newRow("both there, copy chosen") << 0 << kQuestion << "是" << true << true;
        QTest::newRow("both there, sender's kept") << 0 << kQuestion << "否" << false << false;
        QTest::newRow("both there, question closed") << 0 << kQuestion << "" << false << false;
        QTest::newRow("sender's folder gone") << 1 << kGoneNotice << "" << true << true;
        QTest::newRow("sender's kept, then its folder gone") << 2 << kQuestion << "否" << false << true;
    }

    void copiedProject()
    {
        QFETCH(int, senderGone);
        QFETCH(QString, dialog);
        QFETCH(QString, button);
        QFETCH(bool, copyIndexed);
        QFETCH(bool, copyUsed);

        const QString sender = m_dir->path("sender/survey day");
        const QString copy = m_dir->path("colleague/交接 ZK");
        makeSenderProject(sender, sender + "/project.db");
        QVERIFY(copyFolder(sender, copy, "handover.db"));
        if (senderGone == 1)
            QVERIFY(QDir(m_dir->path("sender")).removeRecursively());
        const QMap<QString, QByteArray> senderBefore = folderDigests(sender);
        const QMap<QString, QByteArray> copyBefore = folderDigests(copy);

        openProject(copy + "/handover.db", dialog, button);
        const QString indexed = copyIndexed ? copy : sender;
        for (const QString &path : storedPaths())
            QCOMPARE(QFileInfo(path).absolutePath(), indexed);
        // The choice is kept in the project: opened again, the copy asks nothing more.
        if (copyIndexed)
            openProject(copy + "/handover.db", QString(), QString());

        if (senderGone == 2)
            QVERIFY(QDir(m_dir->path("sender")).removeRecursively());
        const QString used = copyUsed ? copy : sender;
        for (const char *name : {"ZK8.qsi", "ZK7.qsi"})
            openHoleWithoutQuestions(name);
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), used + "/ZK7.qsi");
        QCOMPARE(storedPaths().filter("ZK7").value(0), used + "/ZK7.qsi");
        // The status bar names the file in use, and says so where another copy lies beside the project.
        const QString status = statusFileText(*m_window);
        QVERIFY2(status.contains(used + "/ZK7.qsi"), qPrintable(status));
        QCOMPARE(status.contains(kFolderNote), !copyUsed);

        saveReportParam(QStringLiteral("交接后修改"));
        QCOMPARE(reportParam(used + "/ZK7.qsx"), QStringLiteral("交接后修改"));
        // The folder not in use keeps every byte.
        const QString other = copyUsed ? sender : copy;
        const QMap<QString, QByteArray> otherBefore = copyUsed ? senderBefore : copyBefore;
        if (QFileInfo::exists(other)) {
            const QMap<QString, QByteArray> after = folderDigests(other);
            QCOMPARE(after.keys(), otherBefore.keys());
            for (const QString &name : otherBefore.keys())
                QVERIFY2(after.value(name) == otherBefore.value(name), qPrintable(name));
        }
    }

    void onlyPartCopied()
    {
        // Only ZK7 came along; ZK8 stays where the index has it.
        const QString sender = m_dir->path("sender");
        const QString copy = m_dir->path("copy");
        makeSenderProject(sender, sender + "/project.db");
        QVERIFY(QDir().mkpath(copy));
        for (const char *name : {"ZK7.qsi", "ZK7.qsx"})
            QVERIFY(QFile::copy(sender + '/' + name, copy + '/' + name));
        QVERIFY(QFile::copy(sender + "/project.db", copy + "/two holes.db"));

        ModalHelper modal;
        modal.expect(kQuestion, "是");
        QVERIFY(m_window->openStartupFile(copy + "/two holes.db"));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QStringList paths = storedPaths();
        paths.sort();
        QCOMPARE(paths, (QStringList{copy + "/ZK7.qsi", sender + "/ZK8.qsi"}));
        openHoleWithoutQuestions("ZK8.qsi");
        QVERIFY(!statusFileText(*m_window).contains(kFolderNote));
    }

    // Surveys named on Windows (suffixes in capitals or mixed case, Chinese names with blanks), their side files in
    // the same case as the field software leaves them, in a project handed on to another account: the copy
    // relocates every one of them, each opens from the copy with its gamma log, and one moved again is taken from
    // the path repair's picker.
    void surveysNamedOnWindows_data()
    {
        QTest::addColumn<QStringList>("surveys");
        QTest::addColumn<bool>("senderGone"); // the sender's folder gone before the copy is opened
        const QString zk = QStringLiteral("ZK-07（复测） 第2次");
        QTest::newRow("field software: all in capitals") << QStringList{zk + ".QSI"} << false;
        QTest::newRow("capitals, lower case and Qsi") << QStringList{zk + ".QSI", "ZK8.qsi", "钻孔 9.Qsi"} << false;
        QTest::newRow("capitals, lower case and Qsi, the sender's folder gone")
            << QStringList{zk + ".QSI", "ZK8.qsi", "钻孔 9.Qsi"} << true;
    }

    void surveysNamedOnWindows()
    {
        QFETCH(QStringList, surveys);
        QFETCH(bool, senderGone);
        const QString sender = m_dir->path("sender/测井 第一天");
        const QString copy = m_dir->path("colleague/交接 ZK");
        QVERIFY(QDir().mkpath(sender));
        QStringList senderPaths, copyPaths;
        for (const QString &name : surveys) {
            const QString qsi = sender + '/' + name;
            QVERIFY(DataFileFixture::writeQsi(qsi, DataFileFixture::header(kWidth, kStartCm), 60, kEncoderStep));
            QVERIFY(DataFileFixture::writeSideFiles(qsi, kWidth, kStartCm, kEncoderStep, 11, 50,
                                                    DataFileFixture::SideFileEndings::like(qsi)));
            senderPaths << qsi;
            copyPaths << copy + '/' + name;
        }
        QCOMPARE(addHoleFilesToProject(sender + "/project.db", senderPaths), surveys.size());
        QVERIFY(copyFolder(sender, copy, "handover.db"));
        if (senderGone)
            QVERIFY(QDir(m_dir->path("sender")).removeRecursively());

        openProject(copy + "/handover.db", senderGone ? kGoneNotice : kQuestion, senderGone ? "" : "是");
        QStringList stored = storedPaths();
        stored.sort();
        copyPaths.sort();
        QCOMPARE(stored, copyPaths);
        for (const QString &name : surveys) {
            openHoleWithoutQuestions(name);
            QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), copy + '/' + name);
            // Its gamma log went in with it: the gamma curve is offered.
            QVERIFY(action("activeViewGrCurve")->isVisible());
        }

        // Sorted away once more, with the sender's folder gone: the double-click asks for its place, and the
        // picker shows the survey under its filter and takes it.
        QVERIFY(!QFileInfo::exists(m_dir->path("sender")) || QDir(m_dir->path("sender")).removeRecursively());
        const QString name = surveys.first();
        const QString sorted = copy + "/已整理";
        QVERIFY(QDir().mkpath(sorted));
        QVERIFY(QFile::rename(copy + '/' + name, sorted + '/' + name));
        QStringList listed;
        ModalHelper modal;
        modal.expect("数据文件不存在，您是否移动过文件", "是");
        modal.expect("文件路径修正", "确认", [&](QWidget *repair) {
            // The picker shows the survey under its filter "(*.qsi)".
            ModalHelper picker;
            picker.expect("打开文件", QString(), [&](QWidget *dialog) {
                auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
                auto *view = fileDialog ? fileDialog->findChild<QListView *>(QStringLiteral("listView")) : nullptr;
                if (!view)
                    return;
                fileDialog->setDirectory(sorted);
                // The folder is read on a thread of the dialog's own.
                TestWait::until([&] {
                    listed.clear();
                    const QModelIndex root = view->rootIndex();
                    for (int i = 0; i < view->model()->rowCount(root); ++i)
                        listed << view->model()->index(i, 0, root).data().toString();
                    return listed.contains(name);
                });
            });
            repair->findChild<QPushButton *>(QStringLiteral("btnSeek"))->click();
            if (!picker.isDone())
                qWarning("%s", qPrintable(picker.report()));
            repair->findChild<QLineEdit *>(QStringLiteral("lEditlCurrPath"))->setText(sorted + '/' + name);
        });
        const QStringList paths = storedPaths();
        int row = -1;
        for (int i = 0; i < paths.size(); ++i)
            if (QFileInfo(paths.at(i)).fileName() == name)
                row = i;
        QVERIFY(row >= 0);
        QVERIFY(QMetaObject::invokeMethod(m_window, "onSelectedFile", Q_ARG(int, row)));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY2(listed.contains(name), qPrintable(listed.join(", ")));
        QVERIFY(m_window->isFileOpened());
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), sorted + '/' + name);
        QVERIFY(storedPaths().contains(sorted + '/' + name));
        QVERIFY(action("activeViewGrCurve")->isVisible());
    }

    void surveysElsewhereOnPurpose_data()
    {
        QTest::addColumn<QString>("beside"); // what lies under the survey's name beside the project database
        QTest::newRow("nothing") << "";
        QTest::newRow("a folder of that name") << "folder";
        QTest::newRow("a link to the survey itself") << "link";
    }

    void surveysElsewhereOnPurpose()
    {
        QFETCH(QString, beside);
        const QString surveys = m_dir->path("surveys");
        const QString projects = m_dir->path("projects");
        QVERIFY(QDir().mkpath(projects));
        makeSenderProject(surveys, projects + "/project.db");
        if (beside == "folder")
            QVERIFY(QDir().mkpath(projects + "/ZK7.qsi"));
        else if (beside == "link")
            QVERIFY(QFile::link(surveys + "/ZK7.qsi", projects + "/ZK7.qsi"));

        openProject(projects + "/project.db", QString(), QString());
        QStringList paths = storedPaths();
        paths.sort();
        QCOMPARE(paths, (QStringList{surveys + "/ZK7.qsi", surveys + "/ZK8.qsi"}));
        openHoleWithoutQuestions("ZK7.qsi");
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), surveys + "/ZK7.qsi");
        QCOMPARE(statusFileText(*m_window), QString("当前文件: " + surveys + "/ZK7.qsi"));
    }
};

QTEST_MAIN(TestCopiedProject)
#include "tst_copiedproject.moc"
