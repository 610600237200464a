// The safe-write routine and the same-file guard of the file tools.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "datafiles/safefilewriter.h"
#include "support/filesizelimit.h"
#include "support/probefilewriter.h"

// Drives the safe writer through success, cancelling, refusal and failure half way, and after each
// looks at two things: what the target holds and which files lie beside it. The writer's order is
// open, write or seek, then commit; until the commit the target must keep its earlier bytes, and
// without one it keeps them for good. Several tests put the writer in an inner block, because its
// destructor is part of what is checked. The last test covers the guard that tells whether an
// output path names an input, by whatever spelling or link. All share one temporary folder,
// replaced before each test function and data row.
class TestSafeFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void commitReplacesTarget();
    void cancelAndDropKeepTarget_data();
    void cancelAndDropKeepTarget();
    void unwritableFolder();
    void diskFullHalfWay();
    void seekRewritesHeader();
    void linkedTargetIsWrittenThrough();
    void sameFileGuard_data();
    void sameFileGuard();

private:
    // Hidden and System are asked for as well, so that a leftover with a leading dot or a broken
    // link would show and fail the comparison.
    QStringList entries() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestSafeFileWriter::init()
{
    // The reset deletes the former QTemporaryDir, which removes its folder, so no row sees files
    // of the row before.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestSafeFileWriter::commitReplacesTarget()
{
    const QString target = m_dir->filePath("out.qsi");
    QVERIFY(ProbeFileWriter::writeBytes(target, "earlier"));
    SafeFileWriter writer(target);
    QVERIFY(writer.open());
    QVERIFY(writer.write("new "));
    QVERIFY(writer.write(QByteArray("content")));
    // Nothing shows at the target before the commit.
    QCOMPARE(ProbeFileWriter::readBytes(target), QByteArray("earlier"));
    QVERIFY(writer.commit());
    QCOMPARE(ProbeFileWriter::readBytes(target), QByteArray("new content"));
    // A successful commit must also leave no working file behind.
    QCOMPARE(entries(), QStringList{"out.qsi"});
}

void TestSafeFileWriter::cancelAndDropKeepTarget_data()
{
    // 0 cancels, 1 enters neither branch and leaves all to the destructor, 2 cancels and then
    // tries to go on.
    QTest::addColumn<int>("how");
    QTest::newRow("cancel") << 0;
    QTest::newRow("dropped uncommitted") << 1;
    QTest::newRow("commit after cancel") << 2;
}

void TestSafeFileWriter::cancelAndDropKeepTarget()
{
    QFETCH(int, how);
    const QString target = m_dir->filePath("out.qsi");
    QVERIFY(ProbeFileWriter::writeBytes(target, "earlier"));
    {
        SafeFileWriter writer(target);
        QVERIFY(writer.open());
        QVERIFY(writer.write("partial"));
        if (how == 0)
            writer.cancel();
        if (how == 2) {
            writer.cancel();
            // A cancelled writer stays closed: a commit that succeeded here could put "partial"
            // over "earlier".
            QVERIFY(!writer.commit());
            QVERIFY(!writer.write("more"));
        }
    }
    QCOMPARE(ProbeFileWriter::readBytes(target), QByteArray("earlier"));
    QCOMPARE(entries(), QStringList{"out.qsi"});
}

void TestSafeFileWriter::unwritableFolder()
{
    // Folder permissions do not stop root, so the folder is also made unusable by being a plain file.
    const QString folder = m_dir->filePath("locked");
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + "/out.qsi";
    QVERIFY(ProbeFileWriter::writeBytes(target, "earlier"));
    // Without write permission no new entry can be made in the folder, though out.qsi keeps its
    // own permissions.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const bool permissionsApply = ::geteuid() != 0;
    if (permissionsApply) {
        SafeFileWriter writer(target);
        QVERIFY(!writer.open());
        QVERIFY(!writer.write("x"));
        QVERIFY(!writer.commit());
        QCOMPARE(ProbeFileWriter::readBytes(target), QByteArray("earlier"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"out.qsi"});
    }
    // Write permission is given back because the temporary folder could not otherwise delete
    // out.qsi when it is removed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString notAFolder = m_dir->filePath("plain");
    QVERIFY(ProbeFileWriter::writeBytes(notAFolder, "x"));
    // A path that leads through a plain file cannot be opened by any user, so this half also
    // counts when the tests run as root.
    SafeFileWriter writer(notAFolder + "/out.qsi");
    QVERIFY(!writer.open());
    QVERIFY(!writer.write("x"));
    QVERIFY(!writer.commit());
    // The folder "locked" is not listed, since entries() asks for files only.
    QCOMPARE(entries(), QStringList{"plain"});
}

void TestSafeFileWriter::diskFullHalfWay()
{
    const QString target = m_dir->filePath("out.qsi");
    QVERIFY(ProbeFileWriter::writeBytes(target, "earlier"));
    {
        SafeFileWriter writer(target);
        QVERIFY(writer.open());
        // Set after open(), so the failure falls among the writes or at the commit. Declared after
        // the writer, it is also destroyed before it.
        FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        const QByteArray block(1024, 'x');
        bool failed = false;
        // Sixteen blocks make 16384 bytes, four times the limit of 4096, and the loop ends at the
        // first refused write.
        for (int i = 0; i < 16 && !failed; ++i)
            failed = !writer.write(block);
        failed = failed || !writer.commit(); // buffered bytes may only fail when flushed
        QVERIFY(failed);
        QVERIFY(writer.hasFailed());
    }
    QCOMPARE(ProbeFileWriter::readBytes(target), QByteArray("earlier"));
    QCOMPARE(entries(), QStringList{"out.qsi"});
}

void TestSafeFileWriter::seekRewritesHeader()
{
    const QString target = m_dir->filePath("h.qsi");
    SafeFileWriter writer(target);
    QVERIFY(writer.open());
    QVERIFY(writer.write("0000abcdef"));
    QVERIFY(writer.seek(0));
    // Four bytes replace "0000" in place; the six after them must survive, so the result is again
    // ten bytes long and not cut at the write position.
    QVERIFY(writer.write("1234"));
    QVERIFY(writer.commit());
    QCOMPARE(ProbeFileWriter::readBytes(target), QByteArray("1234abcdef"));
}

void TestSafeFileWriter::linkedTargetIsWrittenThrough()
{
    const QString real = m_dir->filePath("real.qsi");
    const QString link = m_dir->filePath("link.qsi");
    QVERIFY(ProbeFileWriter::writeBytes(real, "earlier"));
    QVERIFY(QFile::link(real, link));
    SafeFileWriter writer(link);
    QVERIFY(writer.open());
    QVERIFY(writer.write("through"));
    QVERIFY(writer.commit());
    // Renaming a new file over the link's own name would leave a plain file here and "earlier" in
    // real.qsi, so both the link and its target are checked.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ProbeFileWriter::readBytes(real), QByteArray("through"));
}

void TestSafeFileWriter::sameFileGuard_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("same");
    QTest::newRow("same path") << "a.qsi" << true;
    QTest::newRow("through dot-dot") << "sub/../a.qsi" << true;
    QTest::newRow("link to input") << "link.qsi" << true;
    QTest::newRow("other file") << "b.qsi" << false;
    QTest::newRow("not yet there") << "new.qsi" << false;
}

void TestSafeFileWriter::sameFileGuard()
{
    QFETCH(QString, output);
    QFETCH(bool, same);
    const QString input = m_dir->filePath("a.qsi");
    QVERIFY(ProbeFileWriter::writeBytes(input, "a"));
    QVERIFY(ProbeFileWriter::writeBytes(m_dir->filePath("b.qsi"), "b"));
    // The folder must exist for "sub/../a.qsi" to lead anywhere when the system resolves it.
    QVERIFY(QDir().mkpath(m_dir->filePath("sub")));
    QVERIFY(QFile::link(input, m_dir->filePath("link.qsi")));
    QCOMPARE(SafeFileWriter::isSameFile(m_dir->filePath(output), input), same);
    // c.qsi is never made and stands first, so the guard has to pass over a missing input and
    // still compare the one after it.
    QCOMPARE(SafeFileWriter::namesAnInput(m_dir->filePath(output), {m_dir->filePath("c.qsi"), input}, "test"), same);
}

QTEST_MAIN(TestSafeFileWriter)
#include "tst_safefilewriter.moc"
