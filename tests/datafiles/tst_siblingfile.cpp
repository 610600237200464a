// Files beside a survey found as Windows finds them: the name in any letter case, the exact one first.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "datafiles/siblingfile.h"
#include "support/otheruser.h"
#include "support/pipeinplace.h"

#include <memory>

#include <unistd.h>

// Lays files whose names differ in letter case, asks for one spelling and checks which are found,
// in what order, and which one is picked. Two situations are told apart: a folder that can be
// listed, where any case is seen, and one that can only be entered, where a fixed set of spellings
// is looked for. In both the exact name wins, a single other spelling is taken, and several
// without an exact one give no pick. The tests on restricted folders make their entries first,
// then hand over and restrict the folder, and only then look up as another user.
class TestSiblingFile : public QObject
{
    Q_OBJECT

    // The folder with an empty file of each name, or a folder where the name ends in "/".
    static void makeEntries(const QString &folder, const QStringList &present)
    {
        // A QVERIFY that fails in a helper returns from the helper alone, which is why callers ask
        // currentTestFailed() after the call.
        QVERIFY(QDir().mkpath(folder));
        for (const QString &name : present) {
            if (name.endsWith('/')) {
                QVERIFY(QDir(folder).mkpath(name));
                continue;
            }
            // Opening for writing creates the file, and the destructor closes it at the end of
            // each round.
            QFile file(folder + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

private slots:
    void lookups_data()
    {
        QTest::addColumn<QStringList>("present"); // files in the folder (a name ending in "/" is a folder)
        QTest::addColumn<QString>("survey");      // the data file the side file belongs to
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QStringList>("namesakes"); // expected, in order
        QTest::addColumn<QString>("found");         // expected find(); empty: none

        const QString zk = QStringLiteral("ZK-07（复测） 第2次");
        QTest::newRow("field software: all in capitals")
            << QStringList{zk + ".QSI", zk + ".GRD", zk + "-1.QSV", zk + "-1.MP4"} << zk + ".QSI"
            << ".grd" << QStringList{zk + ".GRD"} << zk + ".GRD";
        QTest::newRow("depth file in capitals") << QStringList{zk + ".QSI", zk + ".GRD", zk + "-1.QSV"} << zk + ".QSI"
                                                << "-1.qsv" << QStringList{zk + "-1.QSV"} << zk + "-1.QSV";
        QTest::newRow("mixed case") << QStringList{"hole.Qsi", "hole.Grd", "hole-1.qSv"} << "hole.Qsi"
                                    << "-1.qsv" << QStringList{"hole-1.qSv"} << "hole-1.qSv";
        QTest::newRow("lower case as written") << QStringList{"hole.qsi", "hole.grd"} << "hole.qsi"
                                               << ".grd" << QStringList{"hole.grd"} << "hole.grd";
        QTest::newRow("upper-case survey, lower-case side file") << QStringList{"HOLE.QSI", "HOLE.qsx"} << "HOLE.QSI"
                                                                 << ".qsx" << QStringList{"HOLE.qsx"} << "HOLE.qsx";
        // The letter case may differ in the base name too, not just in the suffix: "Hole.grd" is
        // asked for and "HOLE.GRD" answers.
        QTest::newRow("base name in another case") << QStringList{"Hole.qsi", "HOLE.GRD"} << "Hole.qsi"
                                                   << ".grd" << QStringList{"HOLE.GRD"} << "HOLE.GRD";
        // All three spellings are reported, the exact one at the head although "hole.GRD" was made
        // before it.
        QTest::newRow("exact name preferred")
            << QStringList{"hole.qsi", "hole.GRD", "hole.grd", "hole.Grd"} << "hole.qsi"
            << ".grd" << QStringList{"hole.grd", "hole.GRD", "hole.Grd"} << "hole.grd";
        // Both candidates are reported, but find() gives nothing: neither is exact, and choosing
        // one would be a guess.
        QTest::newRow("several, none exact") << QStringList{"hole.qsi", "hole.GRD", "hole.Grd"} << "hole.qsi"
                                             << ".grd" << QStringList{"hole.GRD", "hole.Grd"} << "";
        // Neither near miss counts: "hole2.grd" has another base name and "hole.grd.bak" goes on
        // after the suffix.
        QTest::newRow("none") << QStringList{"hole.qsi", "hole2.grd", "hole.grd.bak"} << "hole.qsi"
                              << ".grd" << QStringList{} << "";
        QTest::newRow("a folder of that name is no file") << QStringList{"hole.qsi", "hole.GRD/"} << "hole.qsi"
                                                          << ".grd" << QStringList{} << "";
        // The base name of "hole.b.QSI" is "hole", so the ending "-1.qsv" asks for "hole-1.qsv"
        // and not "hole.b-1.qsv".
        QTest::newRow("base name up to the first dot") << QStringList{"hole.b.QSI", "hole-1.QSV"} << "hole.b.QSI"
                                                       << "-1.qsv" << QStringList{"hole-1.QSV"} << "hole-1.QSV";
    }

    // Runs each row through every entry point, so that the list, the pick from it and the
    // ready-made lookups cannot drift apart.
    void lookups()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, survey);
        QFETCH(QString, ending);
        QFETCH(QStringList, namesakes);
        QFETCH(QString, found);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("测井 数据"));
        makeEntries(folder, present);
        if (QTest::currentTestFailed())
            return;
        const auto inFolder = [&folder](const QStringList &names) {
            QStringList paths;
            for (const QString &name : names)
                paths << folder + '/' + name;
            return paths;
        };
        const QString surveyPath = folder + '/' + survey;
        // The expected name is built here independently: survey "hole.qsi" with ending ".grd"
        // gives "hole.grd" in the same folder.
        const QString name = folder + '/' + QFileInfo(survey).baseName() + ending;
        QCOMPARE(SiblingFile::besideName(surveyPath, ending), name);
        QCOMPARE(SiblingFile::namesakes(name), inFolder(namesakes));
        // An empty column means no result at all; joined to the folder it would become the
        // folder's own path with a slash.
        const QString expected = found.isEmpty() ? QString() : folder + '/' + found;
        QCOMPARE(SiblingFile::find(name), expected);
        // Picking from the list must give what find() gives, including nothing when several stand
        // without an exact one.
        QCOMPARE(SiblingFile::pick(name, SiblingFile::namesakes(name)), expected);
        // Nothing found: the name as written, to read (and fail) or to create.
        QCOMPARE(SiblingFile::resolve(name), found.isEmpty() ? name : expected);
        QCOMPARE(SiblingFile::beside(surveyPath, ending), found.isEmpty() ? name : expected);
    }

    // A shared folder that may be entered but not listed (mode 711 or 311, its files given by name): the exact name is
    // found, and the names the field software and Windows copies give (the name in capitals, its suffix in capitals,
    // small letters or with a capital first letter); other cases cannot be seen there.
    void folderThatCannotBeListed_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<QStringList>("present"); // a name ending in "/" is a folder
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QStringList>("found"); // expected namesakes, in order
        QTest::addColumn<QString>("picked");    // expected find(); empty: none
        const QString zk = QStringLiteral("ZK-07（复测） 第2次");
        // Both modes let group and others enter without reading; 0311 takes reading from the owner
        // as well.
        for (const int mode : {0711, 0311}) {
            // The mode is written in octal, so 0711 reads "mode 711" and the rows of the two
            // rounds get different names.
            const QString m = QStringLiteral(", mode %1").arg(mode, 0, 8);
            QTest::newRow(qPrintable("gamma log, exact name" + m))
                << mode << QStringList{"ZK.QSI", "ZK.grd", "ZK-1.qsv"} << "ZK.grd" << QStringList{"ZK.grd"} << "ZK.grd";
            // Finding the exact name does not end the search: the other spelling is reported after
            // it.
            QTest::newRow(qPrintable("exact name beside another case" + m))
                << mode << QStringList{"ZK.grd", "ZK.GRD"} << "ZK.grd" << QStringList{"ZK.grd", "ZK.GRD"} << "ZK.grd";
            // As the field software names them beside a survey whose suffix is in small letters.
            QTest::newRow(qPrintable("field names: gamma log in capitals" + m))
                << mode << QStringList{"ZK.qsi", "ZK.GRD", "ZK-1.QSV"} << "ZK.grd" << QStringList{"ZK.GRD"} << "ZK.GRD";
            QTest::newRow(qPrintable("field names: depth file in capitals" + m))
                << mode << QStringList{"ZK.qsi", "ZK.GRD", "ZK-1.QSV"} << "ZK-1.qsv" << QStringList{"ZK-1.QSV"}
                << "ZK-1.QSV";
            QTest::newRow(qPrintable("Windows name, all in capitals" + m))
                << mode << QStringList{zk + ".QSI", zk + ".GRD"} << zk + ".grd" << QStringList{zk + ".GRD"}
                << zk + ".GRD";
            QTest::newRow(qPrintable("suffix with a capital first letter" + m))
                << mode << QStringList{"hole.Qsi", "hole.Grd"} << "hole.grd" << QStringList{"hole.Grd"} << "hole.Grd";
            QTest::newRow(qPrintable("companion in capitals" + m))
                << mode << QStringList{"ZK.qsi", "ZK.QSX"} << "ZK.qsx" << QStringList{"ZK.QSX"} << "ZK.QSX";
            // Here the base name changes as well: "ZK.grd" is asked for and the wholly small
            // "zk.grd" is found.
            QTest::newRow(qPrintable("all in small letters" + m))
                << mode << QStringList{"ZK.QSI", "zk.grd"} << "ZK.grd" << QStringList{"zk.grd"} << "zk.grd";
            // More than one candidate without an exact one gives no pick, the same rule as in a
            // listed folder.
            QTest::newRow(qPrintable("two cases looked for, none exact" + m))
                << mode << QStringList{"ZK.GRD", "ZK.Grd"} << "ZK.grd" << QStringList{"ZK.GRD", "ZK.Grd"} << "";
            // "gRd" is not among the spellings tried for "ZK.grd" (grd, GRD, Grd and the whole
            // name in small letters), so an existing file stays unseen.
            QTest::newRow(qPrintable("a case no one writes: not to be seen" + m))
                << mode << QStringList{"ZK.gRd"} << "ZK.grd" << QStringList{} << "";
            // The exact name exists here, so the mere presence of an entry is not enough; it must
            // also be a file.
            QTest::newRow(qPrintable("a folder of that name is no file" + m))
                << mode << QStringList{"ZK.grd/"} << "ZK.grd" << QStringList{} << "";
        }
    }
    // Entries are made before the folder is restricted, the lookups run as the other user, and the
    // results are compared after that user's block has ended.
    void folderThatCannotBeListed()
    {
        QFETCH(int, folderMode);
        QFETCH(QStringList, present);
        QFETCH(QString, asked);
        QFETCH(QStringList, found);
        QFETCH(QString, picked);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("共享 数据"));
        makeEntries(folder, present);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(OtherUser::giveToUser(dir.path()));
        // Declared after the temporary folder, so it is destroyed before that folder is removed.
        const OtherUser::Restricted shared(folder, folderMode);
        QVERIFY(shared.isDone());
        const QString path = folder + '/' + asked;
        const QString expected = picked.isEmpty() ? QString() : folder + '/' + picked;
        SiblingFile::Lookup lookup;
        // Kept outside the block so that the results outlive the change of user.
        QString findResult, resolved;
        {
            // Lasts to the end of the block, on an early return from a failed QVERIFY too.
            const OtherUser::Acting user;
            QVERIFY(user.isActive());
            // Not to be listed, indeed, by the user the lookups run as.
            QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty());
            lookup = SiblingFile::lookUp(path);
            findResult = SiblingFile::find(path);
            resolved = SiblingFile::resolve(path);
        }
        QStringList foundPaths;
        for (const QString &name : found)
            foundPaths << folder + '/' + name;
        QCOMPARE(lookup.files, foundPaths);
        // The flag tells a caller that the list may be incomplete, since only certain spellings
        // were tried.
        QVERIFY(!lookup.listed);
        QCOMPARE(findResult, expected);
        // With no pick, resolve() hands back the path asked for, so a later open fails or creates
        // under that very name.
        QCOMPARE(resolved, picked.isEmpty() ? path : expected);
    }

    // Entries of the name that are no file to read: never taken, each said with what it is, in a folder listed or not.
    void entriesThatAreNoFiles_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("shape"); // of "ZK.GRD"
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("said"); // of ZK.GRD
        // Each shape runs in both kinds of folder with the same expected files and words, so the
        // two ways of searching must judge an entry alike.
        for (const bool listed : {true, false}) {
            const QString m = listed ? QStringLiteral(", folder listed") : QStringLiteral(", folder not listed");
            QTest::newRow(qPrintable("named pipe" + m))
                << listed << "pipe" << QStringList{} << "不是普通文件（是命名管道）";
            QTest::newRow(qPrintable("folder" + m))
                << listed << "folder" << QStringList{} << "不是普通文件（是文件夹）";
            // The words give the target as stored in the link, "../gone/ZK.GRD", not as a resolved
            // path.
            QTest::newRow(qPrintable("link to nothing" + m))
                << listed << "link to nothing" << QStringList{} << "是符号链接，但它指向的 ../gone/ZK.GRD 不存在";
            QTest::newRow(qPrintable("link to a file" + m))
                << listed << "link to a file" << QStringList{"ZK.GRD"} << "";
            // A good file does not silence the report: ZK.grd is taken and the pipe at ZK.GRD is
            // still named.
            QTest::newRow(qPrintable("named pipe beside the exact name" + m))
                << listed << "pipe and the exact name" << QStringList{"ZK.grd"} << "不是普通文件（是命名管道）";
        }
    }
    // The odd entry is always ZK.GRD while ZK.grd is asked for. The capital suffix is one of the
    // spellings tried without a listing, so the entry can be met in either kind of folder.
    void entriesThatAreNoFiles()
    {
        QFETCH(bool, listed);
        QFETCH(QString, shape);
        QFETCH(QStringList, files);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("测井 数据"));
        makeEntries(folder, {"ZK.qsi", "real.grd"});
        if (QTest::currentTestFailed())
            return;
        const QString odd = folder + QStringLiteral("/ZK.GRD");
        std::unique_ptr<PipeInPlace> pipe;
        const QByteArray oddName = QFile::encodeName(odd);
        // Matches both pipe rows; the second of them also gets its ZK.grd from the endsWith() test
        // further down.
        if (shape.startsWith("pipe")) {
            pipe = std::make_unique<PipeInPlace>(odd);
            QVERIFY(pipe->isMade());
            pipe->watch();
        } else if (shape == "folder") {
            QVERIFY(QDir().mkpath(odd));
        } else if (shape == "link to nothing") {
            // The system reads the target from the link's own folder, so it points beside that
            // folder, where nothing named "gone" is made.
            QCOMPARE(::symlink("../gone/ZK.GRD", oddName.constData()), 0);
        } else if (shape == "link to a file") {
            QCOMPARE(::symlink("real.grd", oddName.constData()), 0);
        }
        // The helper can be called again on the same folder, as mkpath() succeeds where the folder
        // exists.
        if (shape.endsWith("the exact name"))
            makeEntries(folder, {"ZK.grd"});
        QVERIFY(OtherUser::giveToUser(dir.path()));
        // Held by pointer so that the restriction is made only for the unlisted rows yet lasts
        // until the function ends.
        std::unique_ptr<OtherUser::Restricted> shared;
        if (!listed) {
            shared = std::make_unique<OtherUser::Restricted>(folder, 0711);
            QVERIFY(shared->isDone());
        }
        SiblingFile::Lookup lookup;
        {
            const OtherUser::Acting user;
            QVERIFY(user.isActive());
            lookup = SiblingFile::lookUp(folder + QStringLiteral("/ZK.grd"));
        }
        QStringList paths;
        for (const QString &name : files)
            paths << folder + '/' + name;
        QCOMPARE(lookup.files, paths);
        QCOMPARE(lookup.listed, listed);
        // One line for each entry passed over: its full path, a wide colon, what it is, and that
        // it was not read. Where the entry is a file to read, the list is empty.
        QCOMPARE(lookup.notFiles, said.isEmpty() ? QStringList() : QStringList{odd + "：" + said + "，未读入"});
        if (pipe) {
            // The watch is ended before the question whether a reader was waiting, since a lookup
            // that opened the pipe could have blocked.
            pipe->stop();
            QVERIFY(!pipe->letAReaderGo());
        }
    }

    // Where the folder cannot be listed, the cases looked for: the name as given first, each once.
    void caseVariants_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("variants");
        // The order is the name as given, then the suffix in capitals, in small letters and with a
        // capital first letter, then the whole name in small letters. Here the small suffix equals
        // the given name and is left out, which makes four.
        QTest::newRow("gamma log") << "ZK.grd" << QStringList{"ZK.grd", "ZK.GRD", "ZK.Grd", "zk.grd"};
        QTest::newRow("depth file") << "ZK-1.qsv" << QStringList{"ZK-1.qsv", "ZK-1.QSV", "ZK-1.Qsv", "zk-1.qsv"};
        // The capital suffix is now the repeated one, so "qsv" moves up to second place.
        QTest::newRow("in capitals") << "ZK-1.QSV" << QStringList{"ZK-1.QSV", "ZK-1.qsv", "ZK-1.Qsv", "zk-1.qsv"};
        // Chinese characters have no letter case, so the wholly small name equals the first and
        // three remain.
        QTest::newRow("Chinese name") << "钻孔.grd" << QStringList{"钻孔.grd", "钻孔.GRD", "钻孔.Grd"};
        // Without a suffix only the name itself and its small form are left.
        QTest::newRow("no suffix") << "ZK" << QStringList{"ZK", "zk"};
    }
    void caseVariants()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, variants);
        QCOMPARE(SiblingFile::caseVariants(name), variants);
    }

    // The names found keep the folder as the caller spelled it.
    void keepsTheCallersFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // "a/b" has to exist, since the paths asked for below go through it and back up by "..".
        QVERIFY(QDir().mkpath(dir.filePath("a/b")));
        QFile file(dir.filePath("a/ZK.QSX"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only the last part changes to the spelling on disk; "a/b/.." stays unshortened, so a
        // caller can still match the result against its own paths.
        QCOMPARE(SiblingFile::find(dir.filePath("a/b/../ZK.qsx")), dir.filePath("a/b/../ZK.QSX"));
        QCOMPARE(SiblingFile::find(dir.filePath("a/b/../ZK.QSX")), dir.filePath("a/b/../ZK.QSX"));
        // The file lies one folder higher, so nothing is found in a/b and the name comes back
        // unchanged.
        QCOMPARE(SiblingFile::resolve(dir.filePath("a/b/ZK.qsx")), dir.filePath("a/b/ZK.qsx"));
        // No folder to list.
        QCOMPARE(SiblingFile::resolve(dir.filePath("gone/ZK.qsx")), dir.filePath("gone/ZK.qsx"));
        // An empty name gives an empty list, not the files of the working folder.
        QVERIFY(SiblingFile::namesakes(QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSiblingFile)
#include "tst_siblingfile.moc"
