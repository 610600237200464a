// Files beside a survey found as Windows finds them: the name in any letter case, the exact one first.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "datafiles/siblingfile.h"
#include "support/otheruser.h"

class TestSiblingFile : public QObject
{
    Q_OBJECT

    // The folder with an empty file of each name, or a folder where the name ends in "/".
    static void makeEntries(const QString &folder, const QStringList &present)
    {
        QVERIFY(QDir().mkpath(folder));
        for (const QString &name : present) {
            if (name.endsWith('/')) {
                QVERIFY(QDir(folder).mkpath(name));
                continue;
            }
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
        QTest::newRow("base name in another case") << QStringList{"Hole.qsi", "HOLE.GRD"} << "Hole.qsi"
                                                   << ".grd" << QStringList{"HOLE.GRD"} << "HOLE.GRD";
        QTest::newRow("exact name preferred")
            << QStringList{"hole.qsi", "hole.GRD", "hole.grd", "hole.Grd"} << "hole.qsi"
            << ".grd" << QStringList{"hole.grd", "hole.GRD", "hole.Grd"} << "hole.grd";
        QTest::newRow("several, none exact") << QStringList{"hole.qsi", "hole.GRD", "hole.Grd"} << "hole.qsi"
                                             << ".grd" << QStringList{"hole.GRD", "hole.Grd"} << "";
        QTest::newRow("none") << QStringList{"hole.qsi", "hole2.grd", "hole.grd.bak"} << "hole.qsi"
                              << ".grd" << QStringList{} << "";
        QTest::newRow("a folder of that name is no file") << QStringList{"hole.qsi", "hole.GRD/"} << "hole.qsi"
                                                          << ".grd" << QStringList{} << "";
        QTest::newRow("base name up to the first dot") << QStringList{"hole.b.QSI", "hole-1.QSV"} << "hole.b.QSI"
                                                       << "-1.qsv" << QStringList{"hole-1.QSV"} << "hole-1.QSV";
    }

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
        const QString name = folder + '/' + QFileInfo(survey).baseName() + ending;
        QCOMPARE(SiblingFile::besideName(surveyPath, ending), name);
        QCOMPARE(SiblingFile::namesakes(name), inFolder(namesakes));
        const QString expected = found.isEmpty() ? QString() : folder + '/' + found;
        QCOMPARE(SiblingFile::find(name), expected);
        QCOMPARE(SiblingFile::pick(name, SiblingFile::namesakes(name)), expected);
        // Nothing found: the name as written, to read (and fail) or to create.
        QCOMPARE(SiblingFile::resolve(name), found.isEmpty() ? name : expected);
        QCOMPARE(SiblingFile::beside(surveyPath, ending), found.isEmpty() ? name : expected);
    }

    // A shared folder that may be entered but not listed (mode 711, its files given by name): the exact name is
    // found by itself, as it was before any other case was looked for; other cases cannot be seen there.
    void folderThatCannotBeListed_data()
    {
        QTest::addColumn<QStringList>("present"); // a name ending in "/" is a folder
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("found"); // expected; empty: none
        const QString zk = QStringLiteral("ZK-07（复测） 第2次");
        QTest::newRow("gamma log, exact name") << QStringList{"ZK.QSI", "ZK.grd", "ZK-1.qsv"} << "ZK.grd"
                                               << "ZK.grd";
        QTest::newRow("depth file, exact name") << QStringList{"ZK.QSI", "ZK.grd", "ZK-1.qsv"} << "ZK-1.qsv"
                                                << "ZK-1.qsv";
        QTest::newRow("Windows name in capitals, asked as it is")
            << QStringList{zk + ".QSI", zk + ".GRD"} << zk + ".GRD" << zk + ".GRD";
        QTest::newRow("exact name beside another case") << QStringList{"ZK.grd", "ZK.GRD"} << "ZK.grd"
                                                        << "ZK.grd";
        QTest::newRow("another case only: not to be seen") << QStringList{"ZK.GRD"} << "ZK.grd"
                                                           << "";
        QTest::newRow("a folder of that name is no file") << QStringList{"ZK.grd/"} << "ZK.grd"
                                                          << "";
    }
    void folderThatCannotBeListed()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, asked);
        QFETCH(QString, found);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("共享 数据"));
        makeEntries(folder, present);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(OtherUser::giveToUser(dir.path()));
        const OtherUser::Restricted shared(folder, 0711);
        QVERIFY(shared.isDone());
        const QString path = folder + '/' + asked;
        const QString expected = found.isEmpty() ? QString() : folder + '/' + found;
        QStringList namesakes;
        QString picked, resolved;
        {
            const OtherUser::Acting user;
            QVERIFY(user.isActive());
            // Not to be listed, indeed, by the user the lookups run as.
            QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty());
            namesakes = SiblingFile::namesakes(path);
            picked = SiblingFile::find(path);
            resolved = SiblingFile::resolve(path);
        }
        QCOMPARE(namesakes, expected.isEmpty() ? QStringList() : QStringList{expected});
        QCOMPARE(picked, expected);
        QCOMPARE(resolved, found.isEmpty() ? path : expected);
    }

    // The names found keep the folder as the caller spelled it.
    void keepsTheCallersFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath("a/b")));
        QFile file(dir.filePath("a/ZK.QSX"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(SiblingFile::find(dir.filePath("a/b/../ZK.qsx")), dir.filePath("a/b/../ZK.QSX"));
        QCOMPARE(SiblingFile::find(dir.filePath("a/b/../ZK.QSX")), dir.filePath("a/b/../ZK.QSX"));
        QCOMPARE(SiblingFile::resolve(dir.filePath("a/b/ZK.qsx")), dir.filePath("a/b/ZK.qsx"));
        // No folder to list.
        QCOMPARE(SiblingFile::resolve(dir.filePath("gone/ZK.qsx")), dir.filePath("gone/ZK.qsx"));
        QVERIFY(SiblingFile::namesakes(QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSiblingFile)
#include "tst_siblingfile.moc"
