// Files and folders written under a temporary name and moved into place get the mode a plain create gives under
// the user's mask, as a file saved by any other program does; a file replaced keeps its mode; a set of files that
// replaces another, whose earlier set cannot be removed, says so.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "datafiles/miscutils.h"
#include "datafiles/safefilewriter.h"
#include "datafiles/stagedfolder.h"
#include "datafiles/transientfile.h"
#include "support/filemodes.h"
#include "support/immutableflag.h"
#include "support/probefilewriter.h"

namespace
{

bool setMode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

bool writeWith(const QString &writer, const QString &target)
{
    if (writer == QLatin1String("SafeFileWriter")) {
        SafeFileWriter out(target);
        return out.open() && out.write("new") && out.commit();
    }
    if (writer == QLatin1String("TransientFile")) {
        TransientFile out(target);
        if (!out.open())
            return false;
        QFile file(out.path());
        if (!file.open(QIODevice::WriteOnly) || file.write("new") != 3)
            return false;
        file.close();
        return out.commit();
    }
    return false;
}

} // namespace

class TestFileModes : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void maskIsReadAsSet_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("group shares (002)") << 002;
        QTest::newRow("usual (022)") << 022;
        QTest::newRow("group reads (027)") << 027;
        QTest::newRow("private (077)") << 077;
    }

    // The mask in force now, not the one at start, and read without being changed.
    void maskIsReadAsSet()
    {
        QFETCH(int, mask);
        MaskFor setMask{mode_t(mask)};
        QCOMPARE(octal(int(MiscUtils::fileCreationMask())), octal(mask));
        QCOMPARE(octal(int(MiscUtils::plainFileMode())), octal(0666 & ~mask));
        QCOMPARE(octal(int(MiscUtils::plainFolderMode())), octal(0777 & ~mask));
        const mode_t now = ::umask(0);
        ::umask(now);
        QCOMPARE(octal(int(now)), octal(mask));
    }

    void newFileHasThePlainMode_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("mask");
        for (const char *writer : {"SafeFileWriter", "TransientFile", "mirrored copy", "staging folder"}) {
            QTest::addRow("%s, mask 002", writer) << QString::fromLatin1(writer) << 002;
            QTest::addRow("%s, mask 077", writer) << QString::fromLatin1(writer) << 077;
        }
    }

    // What each writer makes has the mode of a file (or folder) made plainly beside it under the same mask.
    void newFileHasThePlainMode()
    {
        QFETCH(QString, writer);
        QFETCH(int, mask);
        const bool folder = writer == QLatin1String("staging folder");
        QString made;
        int plain = -1;
        {
            MaskFor setMask{mode_t(mask)};
            if (folder) {
                QVERIFY(QDir().mkdir(path("plain")));
                made = StagedFolder::createStaging(path("PNG"));
            } else if (writer == QLatin1String("mirrored copy")) {
                QVERIFY(ProbeFileWriter::writeBytes(path("plain"), "x"));
                LYNXheader header = ProbeFileWriter::qsiHeader(16);
                header.move_dir = 2;
                const QString source = path("back.qsi");
                QVERIFY(ProbeFileWriter::writeQsi(source, header, ProbeFileWriter::rowsWithEncoders(16, {0, 700})));
                // The source's own mode is not the copy's.
                QVERIFY(setMode(source, 0640));
                made = MiscUtils::mirrorQsiFile(source);
            } else {
                QVERIFY(ProbeFileWriter::writeBytes(path("plain"), "x"));
                made = path("out.dat");
                QVERIFY(writeWith(writer, made));
            }
            plain = modeOf(path("plain"));
        }
        QVERIFY(!made.isEmpty());
        QCOMPARE(octal(modeOf(made)), octal(plain));
        QCOMPARE(octal(plain), octal((folder ? 0777 : 0666) & ~mask));
    }

    void replacedFileKeepsItsMode_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("mode");
        for (const char *writer : {"SafeFileWriter", "TransientFile"}) {
            QTest::addRow("%s, 640", writer) << QString::fromLatin1(writer) << 0640;
            QTest::addRow("%s, 600", writer) << QString::fromLatin1(writer) << 0600;
            QTest::addRow("%s, 664", writer) << QString::fromLatin1(writer) << 0664;
        }
    }

    // A file replaced keeps the mode it had, whatever the mask, as an editor keeps it: its owner may have narrowed
    // or widened it on purpose. (Replacing it takes only the right to write its folder.)
    void replacedFileKeepsItsMode()
    {
        QFETCH(QString, writer);
        QFETCH(int, mode);
        const QString target = path("report.dat");
        QVERIFY(ProbeFileWriter::writeBytes(target, "earlier"));
        QVERIFY(setMode(target, mode));
        {
            MaskFor setMask(022);
            QVERIFY(writeWith(writer, target));
        }
        QCOMPARE(ProbeFileWriter::readBytes(target), QByteArray("new"));
        QCOMPARE(octal(modeOf(target)), octal(mode));
    }

    void stagingFolderForAnEarlierFolder_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("earlier");
        QTest::addColumn<int>("expected");
        QTest::newRow("mask 002, earlier 755 (made for one user)") << 002 << 0755 << 0775;
        QTest::newRow("mask 002, earlier 700") << 002 << 0700 << 0775;
        QTest::newRow("mask 022, earlier 775 (shared by hand)") << 022 << 0775 << 0775;
        QTest::newRow("mask 022, earlier 700") << 022 << 0700 << 0755;
        QTest::newRow("mask 077, earlier 755") << 077 << 0755 << 0755;
    }

    // The folder that replaces an earlier one gets a plain create's mode and keeps what the earlier one gave more.
    void stagingFolderForAnEarlierFolder()
    {
        QFETCH(int, mask);
        QFETCH(int, earlier);
        QFETCH(int, expected);
        QVERIFY(QDir().mkdir(path("PNG")));
        QVERIFY(setMode(path("PNG"), earlier));
        QString staging;
        {
            MaskFor setMask{mode_t(mask)};
            staging = StagedFolder::createStaging(path("PNG"));
        }
        QVERIFY(!staging.isEmpty());
        QCOMPARE(octal(modeOf(staging)), octal(expected));
        QCOMPARE(octal(modeOf(path("PNG"))), octal(earlier));
    }

    // A project folder shared by a group passes its group on to new folders (its set-group-ID bit): the new set's
    // folder keeps it, or the other users of the group could not write it.
    void sharedParentsGroupStays()
    {
        const QString parent = path("shared");
        QVERIFY(QDir().mkdir(parent));
        QVERIFY(setMode(parent, 02775));
        QString staging;
        {
            MaskFor setMask(002);
            staging = StagedFolder::createStaging(parent + "/PNG");
        }
        QVERIFY(!staging.isEmpty());
        QCOMPARE(octal(modeOf(staging)), octal(02775));
    }

    // The earlier set, one of whose files cannot be removed (another user's, or, here, immutable): the new set is in
    // place, but the run does not end as a success: the sentence for the user names the folder the rest of the
    // earlier set is left in, and that folder holds it.
    void earlierSetThatCannotGoIsSaid()
    {
        const QString folder = path("PNG");
        const QRegularExpression member(QStringLiteral("^ZK1_[0-9].*\\.png$"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(ProbeFileWriter::writeBytes(folder + "/ZK1_1_old.png", "old"));
        QVERIFY(ProbeFileWriter::writeBytes(folder + "/notes.txt", "mine"));
        const QString staging = StagedFolder::createStaging(folder);
        QVERIFY(!staging.isEmpty());
        QVERIFY(ProbeFileWriter::writeBytes(staging + "/ZK1_1_new.png", "new"));
        QString failure;
        bool placed = true;
        {
            ImmutableFlag stuck(folder + "/ZK1_1_old.png");
            if (!stuck.isActive())
                QSKIP(qPrintable(stuck.whyNot()));
            placed = StagedFolder::putSetInPlace(
                staging, folder, member, [](const char *) {}, "test", &failure);
        }
        QVERIFY(!placed);
        const QStringList hidden =
            QDir(m_dir->path()).entryList({".PNG.part-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(hidden.size(), 1);
        const QString left = path(hidden.first());
        QVERIFY2(failure.contains(QDir::toNativeSeparators(left)), qPrintable(failure));
        QVERIFY2(failure.contains(QDir::toNativeSeparators(folder)), qPrintable(failure));
        QCOMPARE(ProbeFileWriter::readBytes(left + "/ZK1_1_old.png"), QByteArray("old"));
        QStringList inPlace = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        inPlace.sort();
        QCOMPARE(inPlace, (QStringList{"ZK1_1_new.png", "notes.txt"}));
        QCOMPARE(ProbeFileWriter::readBytes(folder + "/notes.txt"), QByteArray("mine"));
    }
};

QTEST_GUILESS_MAIN(TestFileModes)
#include "tst_filemodes.moc"
