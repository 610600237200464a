// What lies under a file's name (a file, a folder, a named pipe, a link to nothing), and the opening for reading that
// never waits on a pipe.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

#include "datafiles/fileoperation.h"
#include "datafiles/regularfile.h"
#include "support/pipeinplace.h"
#include "support/probefilewriter.h"

// Builds one entry of each shape in a fresh temporary folder and checks that every way of asking
// about it agrees: the kind told, the words made from it, the yes-or-no test and two ways of
// opening. The data rows name a shape and its answers; make() turns the name into an entry, and
// kinds() compares. A pipe made on the way is handed back through the caller's pointer, so that it
// outlives make() and can be watched from before the first lookup until after the last.
Q_DECLARE_METATYPE(RegularFile::Kind)

class TestRegularFile : public QObject
{
    Q_OBJECT

    // Makes the entry of the given shape at path; a link's target is written relative to its folder.
    static bool make(const QString &shape, const QString &path, std::unique_ptr<PipeInPlace> &pipe)
    {
        const QByteArray name = QFile::encodeName(path);
        if (shape == "file")
            return ProbeFileWriter::writeBytes(path, QByteArray(600, 'f'));
        if (shape == "folder")
            return QDir().mkpath(path);
        // The caller's pointer is filled only by the two pipe shapes, so kinds() can use it as the
        // sign that a pipe lies behind the name.
        if (shape == "pipe") {
            pipe = std::make_unique<PipeInPlace>(path);
            return pipe->isMade();
        }
        // For "…/ZK.GRD" this writes 600 bytes to "…/ZK.GRD.target", then links to the bare
        // "ZK.GRD.target".
        if (shape == "link to a file")
            return ProbeFileWriter::writeBytes(path + ".target", QByteArray(600, 't')) &&
                   ::symlink(QFile::encodeName(QFileInfo(path).fileName() + ".target").constData(), name.constData()) ==
                       0;
        if (shape == "link to a pipe") {
            pipe = std::make_unique<PipeInPlace>(path + ".pipe");
            return pipe->isMade() && ::symlink(QFile::encodeName(QFileInfo(path).fileName() + ".pipe").constData(),
                                               name.constData()) == 0;
        }
        // symlink() does not look at its target, so the call succeeds though no folder "gone" is
        // made.
        if (shape == "link to nothing")
            return ::symlink("gone/ZK.GRD", name.constData()) == 0;
        if (shape == "link to itself")
            return ::symlink(QFile::encodeName(QFileInfo(path).fileName()).constData(), name.constData()) == 0;
        // "nothing" succeeds with no entry made; a shape not known here gives false and stops the
        // row at its QVERIFY.
        return shape == "nothing";
    }

private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<RegularFile::Kind>("kind");
        QTest::addColumn<QString>("said"); // notReadText; "%1" the link's target
        QTest::newRow("file") << "file" << RegularFile::Regular << "";
        QTest::newRow("link to a file") << "link to a file" << RegularFile::Regular << "";
        QTest::newRow("nothing") << "nothing" << RegularFile::Missing << "";
        QTest::newRow("folder") << "folder" << RegularFile::Folder << "不是普通文件（是文件夹）";
        QTest::newRow("pipe") << "pipe" << RegularFile::Pipe << "不是普通文件（是命名管道）";
        QTest::newRow("link to a pipe") << "link to a pipe" << RegularFile::Pipe << "不是普通文件（是命名管道）";
        QTest::newRow("link to nothing") << "link to nothing" << RegularFile::DanglingLink
                                         << "是符号链接，但它指向的 gone/ZK.GRD 不存在";
        // The link's target is its own name, so following it goes round until the system gives up.
        // That differs from a target that is absent, hence a kind of its own.
        QTest::newRow("link to itself") << "link to itself" << RegularFile::UnresolvedLink
                                        << "是符号链接，但无法找到它指向的 ZK.GRD";
    }

    // Each shape is told, and only a file (or a link to one) opens for reading; a pipe is never waited on.
    void kinds()
    {
        QFETCH(QString, shape);
        QFETCH(RegularFile::Kind, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("ZK.GRD"));
        std::unique_ptr<PipeInPlace> pipe;
        QVERIFY(make(shape, path, pipe));
        // Opening a named pipe for reading normally blocks until a writer comes, so the watch must
        // start before the first call that might open it.
        if (pipe)
            pipe->watch();

        const RegularFile::Entry entry = RegularFile::inspect(path);
        QCOMPARE(entry.kind, kind);
        QCOMPARE(RegularFile::notReadText(entry), said);
        QCOMPARE(RegularFile::isRegular(path), kind == RegularFile::Regular);
        QFile file;
        QCOMPARE(RegularFile::openForReading(file, path, "kinds"), kind == RegularFile::Regular);
        // Both regular shapes hold 600 bytes; for the link, this count shows that the target's
        // content is read.
        if (kind == RegularFile::Regular)
            QCOMPARE(file.readAll().size(), 600);
        FileOperation reader;
        FileHeader record = {};
        QCOMPARE(reader.openFile(path, FileOperation::ModeRead, FileOperation::KindRaw, &record),
                 kind == RegularFile::Regular);
        // The pipe is asked only after both openings, so one check covers them and the lookups
        // before.
        if (pipe) {
            pipe->stop();
            QVERIFY2(!pipe->letAReaderGo(), "a reader waited at the named pipe");
        }
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
