// The "PNG" folder of the page image export, killed at many moments or on a full disk, holds the earlier set of
// images or the whole new one, each whole under its own name, and a failed export says so.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstdio>

#include "datafiles/miscutils.h"
#include "datafiles/stagedfolder.h"
#include "report/wordoperation.h"
#include "reporttestenv.h"
#include "support/filesizelimit.h"
#include "support/testwait.h"

namespace
{

constexpr int kWidth = 646;     // 640 pixels
constexpr int kEncoderStep = 4; // 2 mm a row
constexpr int kRows = 1500;     // 10 .. 13 m

// The two sets an export alternates between: their names and their pictures differ.
void applySettings(int which)
{
    SystemConfig::setRecStartDepth(10.0);
    SystemConfig::setRecStopDepth(12.0);
    SystemConfig::setRecImageRows(1);
    SystemConfig::setRecImageCols(1);
    SystemConfig::setRecSectionLen(which == 0 ? 1.0 : 0.5);
    SystemConfig::setRecTitleText(which == 0 ? QStringLiteral("ZK1 A") : QStringLiteral("ZK1 B"));
    SystemConfig::setBlRecCylinder3D(false);
    SystemConfig::setBlRecFisher(which == 1);
    SystemConfig::setBlRecRockGapInfo(true);
}

void prepare(WordOperation &op, DataBaseOperation *db, const QString &qsi, const QString &output)
{
    auto header = ReportTestEnv::header(76);
    header->lynxHeader.section_step = 0.05f;
    op.setShareData(header);
    op.setDataBaseOperation(db);
    op.setExportFileName(qsi, output, false);
}

// Name → bytes of the export's own images in a folder (the user's note is not one of them).
QMap<QString, QByteArray> imageSet(const QString &folder)
{
    QMap<QString, QByteArray> set;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({"ZK1_*.png"}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            set.insert(name, f.readAll());
    }
    return set;
}

QString describe(const QMap<QString, QByteArray> &set)
{
    QStringList parts;
    for (auto it = set.begin(); it != set.end(); ++it)
        parts << QStringLiteral("%1 (%2 bytes)").arg(it.key()).arg(it.value().size());
    return parts.join(QStringLiteral(", "));
}

// The child: exports the two sets in turn into the folder until killed, telling each progress value.
int exportLoop(const QString &root)
{
    ReportTestEnv::useDataRoot(root + QStringLiteral("/child"));
    MiscUtils::initRockTypeList();
    DataBaseOperation db;
    if (!db.openDataBase(root + QStringLiteral("/p.db")))
        return 2;
    db.setCurrentHoleFile(root + QStringLiteral("/ZK1.qsi"));
    WordOperation op;
    const QString out = qEnvironmentVariable("ORBIS_PAGE_IMAGE_OUT", root + QStringLiteral("/out/ZK1.png"));
    prepare(op, &db, root + QStringLiteral("/ZK1.qsi"), out);
    QObject::connect(&op, &WordOperation::progressPrompt, [](int value) {
        std::fprintf(stdout, "%d\n", value);
        std::fflush(stdout);
    });
    const bool forWord = qEnvironmentVariableIsSet("ORBIS_PAGE_IMAGE_FOR_WORD");
    for (int n = 1;; ++n) {
        applySettings(n % 2);
        if (!op.exportToImage(forWord))
            return 3;
    }
}

// The child: a run of another program that has begun its set beside folder and goes on (until its input ends).
int holdStaging(const QString &folder)
{
    ReportTestEnv::useDataRoot(qEnvironmentVariable("ORBIS_VIEWER_DATA_ROOT"));
    const QString staging =
        StagedFolder::createStaging(folder, nullptr, QRegularExpression(QStringLiteral("^.+_[0-9].*\\.png$")));
    if (staging.isEmpty() || !ProbeFileWriter::writeBytes(staging + QStringLiteral("/ZK9_1.png"), "running"))
        return 2;
    std::fprintf(stdout, "%s\n", qUtf8Printable(staging));
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    StagedFolder::releaseStaging(staging);
    return 0;
}

} // namespace

class TestPageImageFolder : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_root;
    DataBaseOperation *m_db = nullptr;
    QMap<QString, QByteArray> m_sets[2];

    QString path(const QString &name) const { return m_root.filePath(name); }

    // Exports set `which` into the folder beside output, in this process.
    bool exportSet(int which, const QString &output)
    {
        applySettings(which);
        WordOperation op;
        prepare(op, m_db, path("ZK1.qsi"), output);
        return op.exportToImage(false);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        ReportTestEnv::useDataRoot(m_root.path());
        MiscUtils::initRockTypeList();
        m_db = new DataBaseOperation;
        QVERIFY(ReportTestEnv::writeSurvey(path("ZK1.qsi"), *m_db, path("p.db"), kWidth, kRows, kEncoderStep, 1000,
                                           [](int c, int r) { return ReportTestEnv::rockPixel(c, r, 640); }));
        // The two sets as an undisturbed export writes them.
        for (int which : {0, 1}) {
            const QString out = path(QStringLiteral("ref%1/ZK1.png").arg(which));
            QVERIFY(exportSet(which, out));
            m_sets[which] = imageSet(QFileInfo(out).absolutePath() + "/PNG");
            QVERIFY(m_sets[which].size() >= 3);
        }
        QVERIFY(m_sets[0].keys() != m_sets[1].keys());
    }
    void cleanupTestCase() { delete m_db; }

    // A kill at any moment of an export leaves the earlier set or the new one, never a part of each or a cut
    // picture; the user's own file in the folder stays.
    void killedExportLeavesOldOrNewSet()
    {
        const QString out = path("out/ZK1.png");
        QVERIFY(exportSet(0, out));
        const QString folder = path("out/PNG");
        QVERIFY(ProbeFileWriter::writeBytes(folder + "/notes.txt", "mine"));
        QCOMPARE(imageSet(folder), m_sets[0]);
        int seen[2] = {0, 0};
        for (int round = 0; round < 12; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ORBIS_PAGE_IMAGE_LOOP"), m_root.path());
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
            // The kill comes after a different number of progress values each round: during a page, an analysis
            // page, the swap, or the next export.
            const int lines = 1 + round % 9;
            int got = 0;
            const bool reached = TestWait::until(
                [&]() {
                    while (child.canReadLine()) {
                        child.readLine();
                        ++got;
                    }
                    return got >= lines || child.state() == QProcess::NotRunning;
                },
                120000);
            QVERIFY2(reached, "the child export made no progress");
            QVERIFY2(child.state() == QProcess::Running, qPrintable(child.readAllStandardError().right(2000)));
            child.kill();
            QVERIFY(child.waitForFinished(30000));

            const QMap<QString, QByteArray> found = imageSet(folder);
            const int which = found == m_sets[0] ? 0 : found == m_sets[1] ? 1 : -1;
            QVERIFY2(which >= 0, qPrintable(QStringLiteral("round %1 (killed after %2 values): %3")
                                                .arg(round)
                                                .arg(lines)
                                                .arg(describe(found))));
            ++seen[which];
            QVERIFY(QFile::exists(folder + "/notes.txt"));
        }
        // Both sets were seen in place: kills landed before and after swaps.
        QVERIFY2(seen[0] > 0 && seen[1] > 0, qPrintable(QStringLiteral("%1, %2").arg(seen[0]).arg(seen[1])));
        // The next export clears what the killed ones left beside the folder.
        QVERIFY(exportSet(0, out));
        QCOMPARE(imageSet(folder), m_sets[0]);
        const QStringList hidden = QDir(path("out")).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(hidden, QStringList{"PNG"});
    }

    // A Word report killed mid-way leaves its picture folder in the temporary folder; the next report removes it,
    // and leaves the folders of programs still running (and any folder not named as ours) alone.
    void killedReportsPicturesGoWithTheNextReport()
    {
        const QString temp = path("tmp");
        QVERIFY(QDir().mkpath(temp));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORBIS_PAGE_IMAGE_LOOP"), m_root.path());
        env.insert(QStringLiteral("ORBIS_PAGE_IMAGE_FOR_WORD"), QStringLiteral("1"));
        env.insert(QStringLiteral("TMPDIR"), temp);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
        const qint64 killedPid = child.processId();
        const QString killedPrefix = QStringLiteral("orbis-report-%1-").arg(killedPid);
        auto killedFolders = [&] {
            return QDir(temp).entryList({killedPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
        };
        // Killed once its pictures are under way.
        const bool reached = TestWait::until(
            [&]() {
                while (child.canReadLine())
                    child.readLine();
                return (!killedFolders().isEmpty() &&
                        !QDir(temp + QLatin1Char('/') + killedFolders().first()).entryList(QDir::Files).isEmpty()) ||
                       child.state() == QProcess::NotRunning;
            },
            120000);
        QVERIFY2(reached, "the child report made no pictures");
        QVERIFY2(child.state() == QProcess::Running, qPrintable(child.readAllStandardError().right(2000)));
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(killedFolders().size(), 1);

        // A program still running (its folder in use) and a folder of another name.
        QProcess running;
        running.start(QStringLiteral("cat"), QStringList());
        QVERIFY2(running.waitForStarted(30000), qPrintable(running.errorString()));
        const QString runningFolder = QStringLiteral("orbis-report-%1-aB3dE9").arg(running.processId());
        const QStringList kept = {runningFolder, QStringLiteral("orbis-report-aB3dE9"),
                                  QStringLiteral("orbis-reports")};
        for (const QString &name : kept) {
            QVERIFY(QDir(temp).mkpath(name));
            QVERIFY(ProbeFileWriter::writeBytes(temp + QLatin1Char('/') + name + QStringLiteral("/p.png"), "x"));
        }

        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        applySettings(0);
        bool exported = false;
        {
            WordOperation op;
            prepare(op, m_db, path("ZK1.qsi"), path("word/ZK1.png"));
            exported = op.exportToImage(true);
        }
        if (oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
        running.closeWriteChannel();
        QVERIFY(running.waitForFinished(30000));
        QVERIFY(exported);
        QCOMPARE(killedFolders(), QStringList());
        for (const QString &name : kept)
            QVERIFY2(QFile::exists(temp + QLatin1Char('/') + name + QStringLiteral("/p.png")), qPrintable(name));
        // The report's own folder went with its end.
        QCOMPARE(QDir(temp).entryList({QStringLiteral("orbis-report-*")}, QDir::Dirs | QDir::NoDotAndDotDot).size(),
                 kept.size() - 1);
    }

    // An export killed in a shared folder leaves its hidden staging folder; the next start of the program removes
    // it, while the staging folder of a run still going in another program (whose lock its process holds) stays, in
    // the folder and in the notes, both at that start and at the next export here.
    void killedExportsLeftoverGoesAtTheNextStart()
    {
        const QString shared = path("shared/reports");
        QVERIFY(QDir().mkpath(shared));
        auto hidden = [&] {
            return QDir(shared).entryList({QStringLiteral(".PNG.part-*")},
                                          QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        // The notes of the runs killed by the tests before (their folders since emptied by later exports) go at
        // the start too.
        const QString notes = path("child/etc/staging");
        const QStringList earlier = QDir(notes).entryList({QStringLiteral("*.staging")}, QDir::Files);
        QProcess killed;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORBIS_PAGE_IMAGE_LOOP"), m_root.path());
        env.insert(QStringLiteral("ORBIS_PAGE_IMAGE_OUT"), shared + QStringLiteral("/ZK1.png"));
        killed.setProcessEnvironment(env);
        killed.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY2(killed.waitForStarted(30000), qPrintable(killed.errorString()));
        // Killed once its set is under way in the hidden folder.
        const bool reached = TestWait::until(
            [&]() {
                while (killed.canReadLine())
                    killed.readLine();
                return (!hidden().isEmpty() &&
                        !QDir(shared + QLatin1Char('/') + hidden().first()).entryList(QDir::Files).isEmpty()) ||
                       killed.state() == QProcess::NotRunning;
            },
            120000);
        QVERIFY2(reached, "the child export made no pictures");
        QVERIFY2(killed.state() == QProcess::Running, qPrintable(killed.readAllStandardError().right(2000)));
        killed.kill();
        QVERIFY(killed.waitForFinished(30000));
        const QStringList left = hidden();
        QCOMPARE(left.size(), 1);

        // Another program's run, still going in the same folder.
        QProcess running;
        QProcessEnvironment runningEnv = QProcessEnvironment::systemEnvironment();
        runningEnv.insert(QStringLiteral("ORBIS_STAGING_HOLD"), shared + QStringLiteral("/PNG"));
        runningEnv.insert(QStringLiteral("ORBIS_VIEWER_DATA_ROOT"), path("child"));
        running.setProcessEnvironment(runningEnv);
        running.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY2(running.waitForStarted(30000), qPrintable(running.errorString()));
        QVERIFY(
            TestWait::until([&] { return running.canReadLine() || running.state() == QProcess::NotRunning; }, 60000));
        const QString held = QString::fromUtf8(running.readLine()).trimmed();
        QVERIFY2(QFileInfo(held).isDir(), qPrintable(running.readAllStandardError()));
        QCOMPARE(QDir(notes).entryList({QStringLiteral("*.staging")}, QDir::Files).size(), earlier.size() + 2);

        // The next start, with the notes of this user's programs.
        const QByteArray oldRoot = qgetenv("ORBIS_VIEWER_DATA_ROOT");
        qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(path("child")));
        StagedFolder::removeKilledStagings("next start");
        const QStringList notesLeft = QDir(notes).entryList({QStringLiteral("*.staging")}, QDir::Files);
        qputenv("ORBIS_VIEWER_DATA_ROOT", oldRoot);
        QCOMPARE(hidden(), QStringList{QFileInfo(held).fileName()});
        QVERIFY(QFile::exists(held + QStringLiteral("/ZK9_1.png")));
        QCOMPARE(notesLeft.size(), 1);

        // An export here meanwhile leaves the running one's folder alone too.
        QVERIFY(exportSet(0, shared + QStringLiteral("/ZK1.png")));
        QCOMPARE(hidden(), QStringList{QFileInfo(held).fileName()});
        QVERIFY(QFile::exists(held + QStringLiteral("/ZK9_1.png")));

        // Once that run ends, nothing is left beside the folder.
        running.closeWriteChannel();
        QVERIFY(running.waitForFinished(30000));
        QCOMPARE(running.exitCode(), 0);
        QVERIFY(QDir(held).removeRecursively());
        QCOMPARE(QDir(notes).entryList({QStringLiteral("*.staging")}, QDir::Files), QStringList());
    }

    // A full disk part-way through the new set: the export fails, says why, and the earlier set stays whole.
    void fullDiskKeepsTheEarlierSet_data()
    {
        QTest::addColumn<int>("limitAt"); // which picture of the new set (by size, smallest first) fails
        QTest::newRow("the first picture") << 0;
        QTest::newRow("a middle picture") << 1;
        QTest::newRow("the largest picture") << 2;
    }

    void fullDiskKeepsTheEarlierSet()
    {
        QFETCH(int, limitAt);
        const QString out = path("disk/ZK1.png");
        QDir(path("disk")).removeRecursively();
        QVERIFY(exportSet(0, out));
        const QString folder = path("disk/PNG");
        QCOMPARE(imageSet(folder), m_sets[0]);
        QList<qint64> sizes;
        for (const QByteArray &bytes : m_sets[1])
            sizes << bytes.size();
        std::sort(sizes.begin(), sizes.end());
        const qint64 limit = limitAt == 0 ? qMax<qint64>(20000, sizes.first() / 2)
                                          : sizes.at(limitAt == 1 ? sizes.size() / 2 : sizes.size() - 1) - 1;
        applySettings(1);
        WordOperation op;
        prepare(op, m_db, path("ZK1.qsi"), out);
        QSignalSpy progress(&op, &WordOperation::progressPrompt);
        bool ok = true;
        {
            FileSizeLimit full(limit);
            QVERIFY(full.isActive());
            ok = op.exportToImage(false);
        }
        QVERIFY(!ok);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().first().toInt(), 0); // the front end shows its failure message
        QVERIFY2(!op.lastError().isEmpty(), "no reason for the user");
        QCOMPARE(imageSet(folder), m_sets[0]);
        const QStringList hidden = QDir(path("disk")).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(hidden, QStringList{"PNG"});
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString loop = qEnvironmentVariable("ORBIS_PAGE_IMAGE_LOOP");
    if (!loop.isEmpty())
        return exportLoop(loop);
    const QString hold = qEnvironmentVariable("ORBIS_STAGING_HOLD");
    if (!hold.isEmpty())
        return holdStaging(hold);
    TestPageImageFolder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pageimagefolder.moc"
