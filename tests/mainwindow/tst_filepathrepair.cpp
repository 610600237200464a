/*
 * Checks the rules by which a stored image path may be replaced, and the dialog in which a user
 * enters the replacement. Small real files in one temporary folder stand for moved, renamed and
 * copied surveys, and table rows name them relative to that folder. The path rules are called
 * directly with a stored path and a candidate, while the dialog is driven through its child
 * widgets. Modal windows block their caller, so the answer to each one is queued on a timer before
 * it opens.
 */
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "mainwindow/dbinfoeditdlg.h"
#include "mainwindow/filepathrepair.h"

class TestFilePathRepair : public QObject
{
    Q_OBJECT
private:
    // Shared by all slots and deleted with the test object, so files made for one row are still
    // there for the next.
    QTemporaryDir m_dir;

    // Creates a one-byte file at a path relative to the test folder and returns its full path.
    QString touch(const QString &relative)
    {
        const QString path = m_dir.filePath(relative);
        // QFile::open does not create missing folders, so the parents have to exist first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qWarning("cannot write %s", qPrintable(path));
        file.write("x");
        return path;
    }

    // Runs the dialog's browse button while a timer answers the file dialog it opens.
    void browse(DbInfoEditDlg &dlg, const QString &pick)
    {
        // Stays false if no file dialog comes up, which the check after the click turns into a
        // failure.
        bool answered = false;
        // Queued before the click because click() returns only after the file dialog closes; the
        // timer fires inside that dialog's own event loop, while the captured locals are still
        // alive.
        QTimer::singleShot(0, [&]() {
            auto *fileDialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(fileDialog);
            answered = true;
            QCOMPARE(fileDialog->windowTitle(), QStringLiteral("打开文件"));
            QCOMPARE(fileDialog->nameFilters(), QStringList{QStringLiteral("成像数据文件 (*.qsi)")});
            // An empty pick plays the user who cancels.
            if (pick.isEmpty()) {
                fileDialog->reject();
            } else {
                // The folder is set first so that the bare file name is then looked up in it.
                fileDialog->setDirectory(QFileInfo(pick).absolutePath());
                fileDialog->selectFile(QFileInfo(pick).fileName());
                // QFileDialog declares accept() protected, so it is called through QDialog, where
                // it is public; being virtual, it still runs the QFileDialog version.
                static_cast<QDialog *>(fileDialog)->accept(); // QFileDialog::accept checks the pick
            }
        });
        dlg.findChild<QPushButton *>("btnSeek")->click();
        QVERIFY(answered);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Moved copies of the stored file old/hole1.qsi, under names the user might give them.
        touch("moved/hole1.qsi");
        touch("renamed/hole1_new.qsi");
        touch("upper/hole1.QSI");
        touch("mixed/hole1.Qsi");
        touch("twodots/hole1.bak.qsi");
        touch("nosuffix/hole1");
        touch("othersuffix/hole1.qsi.bak");
        touch("case/Hole1.qsi");
        // A folder with a fully matching name, to show that a matching name that exists is not
        // enough.
        QDir().mkpath(m_dir.filePath("folder/hole1.qsi"));
    }

    void acceptance_data()
    {
        QTest::addColumn<QString>("corrected");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same name in another folder") << "moved/hole1.qsi" << true;
        // For hole1.bak.qsi the base name is hole1 and the last suffix is qsi, both equal to the
        // stored file's; the bak between them is ignored.
        QTest::newRow("only up to the first dot and the last suffix count") << "twodots/hole1.bak.qsi" << true;
        QTest::newRow("other base name") << "renamed/hole1_new.qsi" << false;
        QTest::newRow("base name differs in case") << "case/Hole1.qsi" << false;
        // The field software names its surveys ".QSI", and Windows finds them under any case.
        QTest::newRow("suffix in capitals") << "upper/hole1.QSI" << true;
        QTest::newRow("suffix in mixed case") << "mixed/hole1.Qsi" << true;
        QTest::newRow("no suffix") << "nosuffix/hole1" << false;
        // The base name hole1 matches, but the last suffix is bak, so the qsi in the middle does
        // not help.
        QTest::newRow("other last suffix") << "othersuffix/hole1.qsi.bak" << false;
        QTest::newRow("no file there") << "nowhere/hole1.qsi" << false;
        QTest::newRow("a folder of that name") << "folder/hole1.qsi" << false;
        QTest::newRow("empty") << QString() << false;
    }

    void acceptance()
    {
        QFETCH(QString, corrected);
        QFETCH(bool, accepted);
        // No test creates this file, so acceptance must not depend on the stored path still
        // existing.
        const QString stored = QStringLiteral("/survey/old/hole1.qsi");
        // The empty row is passed on as an empty string, since joining it to the test folder would
        // give the folder's own path.
        const QString path = corrected.isEmpty() ? QString() : m_dir.filePath(corrected);
        QCOMPARE(FilePathRepair::isAcceptable(stored, path), accepted);
        QCOMPARE(FilePathRepair::acceptedPath(stored, path), accepted ? path : QString());
    }

    void besideDatabase_data()
    {
        QTest::addColumn<QString>("stored");   // the index's path, relative to the test folder
        QTest::addColumn<QString>("expected"); // the namesake beside "project/p.db" that is offered; empty: none
        QTest::newRow("copied: both there") << "sender/ZK1.qsi"
                                            << "project/ZK1.qsi";
        QTest::newRow("moved: the stored one gone") << "gone/ZK1.qsi"
                                                    << "project/ZK1.qsi";
        QTest::newRow("already beside the database") << "project/ZK1.qsi"
                                                     << "";
        // Resolves to project/ZK1.qsi, the stored file itself, although the two paths differ as
        // text.
        QTest::newRow("beside, spelled with ..") << "project/sub/../ZK1.qsi"
                                                 << "";
        QTest::newRow("elsewhere on purpose") << "sender/ZK2.qsi"
                                              << "";
        QTest::newRow("a folder of that name beside") << "sender/ZK3.qsi"
                                                      << "";
        // The link has the right name but leads back to the stored file, so there is nothing to
        // switch to.
        QTest::newRow("a link to the stored file beside") << "sender/ZK4.qsi"
                                                          << "";
        QTest::newRow("beside only in other case") << "sender/zk5.qsi"
                                                   << "";
        QTest::newRow("suffix in capitals") << "sender/ZK6.QSI"
                                            << "project/ZK6.QSI";
        // The expected path has the suffix as spelled on disk, not as stored.
        QTest::newRow("beside with the suffix in another case") << "sender/ZK7.qsi"
                                                                << "project/ZK7.QSI";
        // ZK8.QSI and ZK8.Qsi match ZK8.qsi equally well, so neither is offered.
        QTest::newRow("beside in two cases, none exact") << "sender/ZK8.qsi"
                                                         << "";
        // ZK9.qsi matches too, but the exact spelling ZK9.QSI wins over it.
        QTest::newRow("beside in two cases, one exact") << "sender/ZK9.QSI"
                                                        << "project/ZK9.QSI";
        QTest::newRow("a Chinese name in capitals")
            << QStringLiteral("sender/ZK-07（复测） 第2次.QSI") << QStringLiteral("project/ZK-07（复测） 第2次.QSI");
    }

    void besideDatabase()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // Runs again for each row, so files that exist already are left alone. gone/ZK1.qsi is
        // left out of the list on purpose.
        for (const QString name :
             {"sender/ZK1.qsi", "project/ZK1.qsi", "sender/ZK2.qsi", "sender/ZK3.qsi", "sender/ZK4.qsi",
              "sender/zk5.qsi", "project/ZK5.qsi", "sender/ZK6.QSI", "project/ZK6.QSI", "sender/ZK7.qsi",
              "project/ZK7.QSI", "sender/ZK8.qsi", "project/ZK8.QSI", "project/ZK8.Qsi", "sender/ZK9.QSI",
              "project/ZK9.QSI", "project/ZK9.qsi", "sender/ZK-07（复测） 第2次.QSI",
              "project/ZK-07（复测） 第2次.QSI"})
            if (!QFileInfo::exists(m_dir.filePath(name)))
                touch(name);
        QDir().mkpath(m_dir.filePath("project/ZK3.qsi"));
        QDir().mkpath(m_dir.filePath("project/sub"));
        QFile::link(m_dir.filePath("sender/ZK4.qsi"), m_dir.filePath("project/ZK4.qsi"));
        // This database is never created; only its path is needed to find the folder.
        const QString database = m_dir.filePath("project/p.db");
        const QString found = FilePathRepair::besideDatabase(database, m_dir.filePath(stored));
        QCOMPARE(found, expected.isEmpty() ? QString() : m_dir.filePath(expected));
        // ZK2 has no namesake beside the database, so it must drop out, leaving one entry or none
        // depending on the row's own path.
        const QList<FilePathRepair::Relocation> all =
            FilePathRepair::relocations(database, {m_dir.filePath("sender/ZK2.qsi"), m_dir.filePath(stored)});
        QCOMPARE(all.size(), expected.isEmpty() ? 0 : 1);
        if (!all.isEmpty()) {
            QCOMPARE(all.first().storedPath, m_dir.filePath(stored));
            QCOMPARE(all.first().besidePath, found);
            // Tells a copy from a move: true for sender/ZK1.qsi, false for gone/ZK1.qsi.
            QCOMPARE(all.first().storedExists, QFileInfo::exists(m_dir.filePath(stored)));
        }
    }

    void normalizesNativeSeparators()
    {
        const QString path = m_dir.filePath("moved/hole1.qsi");
        // On Windows the input has backslashes that must be turned back; elsewhere it is already
        // in the wanted form and must come through unchanged.
        QCOMPARE(FilePathRepair::normalizedPath(QDir::toNativeSeparators(path)), path);
    }

    void form()
    {
        DbInfoEditDlg dlg;
        QCOMPARE(dlg.objectName(), QStringLiteral("DbInfoEditDlg"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("文件路径修正"));
        QCOMPARE(dlg.size(), QSize(600, 150));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(dlg.layout()->contentsMargins(), QMargins(20, 20, 20, 20));
        // Children are looked up by object name, so renaming one in the dialog makes findChild
        // return null here.
        QCOMPARE(dlg.findChild<QLabel *>("labelLastPath")->text(), QStringLiteral("原始路径："));
        QCOMPARE(dlg.findChild<QLabel *>("labelCurrPath")->text(), QStringLiteral("修改后路径："));
        QVERIFY(dlg.findChild<QLineEdit *>("lEditlLastPath")->isReadOnly());
        QVERIFY(!dlg.findChild<QLineEdit *>("lEditlCurrPath")->isReadOnly());
        auto *seek = dlg.findChild<QPushButton *>("btnSeek");
        QCOMPARE(seek->text(), QStringLiteral("..."));
        // Equal minimum and maximum sizes keep the button fixed when the dialog is resized.
        QCOMPARE(seek->minimumSize(), QSize(80, 28));
        QCOMPARE(seek->maximumSize(), QSize(80, 28));
        for (const char *name : {"btnConfirm", "btnCancel"})
            QCOMPARE(dlg.findChild<QPushButton *>(name)->minimumSize(), QSize(100, 40));
        QCOMPARE(dlg.findChild<QPushButton *>("btnConfirm")->text(), QStringLiteral("确认"));
        QCOMPARE(dlg.findChild<QPushButton *>("btnCancel")->text(), QStringLiteral("取消"));
        auto *grid = dlg.findChild<QGridLayout *>();
        QCOMPARE(grid->columnStretch(0), 0);
        QCOMPARE(grid->columnStretch(1), 1);

        // A name set after construction must replace the default one checked above.
        DbInfoEditDlg named;
        named.setObjectName("kept");
        QCOMPARE(named.objectName(), QStringLiteral("kept"));
    }

    void originalPathClearsLastCorrection()
    {
        DbInfoEditDlg dlg;
        auto *last = dlg.findChild<QLineEdit *>("lEditlLastPath");
        auto *curr = dlg.findChild<QLineEdit *>("lEditlCurrPath");
        dlg.setOriginalPath("/survey/old/hole1.qsi");
        QCOMPARE(last->text(), QStringLiteral("/survey/old/hole1.qsi"));
        QTest::keyClicks(curr, "typed\\path/hole1.QSI");
        // Returned exactly as typed: the caller checks it.
        QCOMPARE(dlg.getModifiedPath(), QStringLiteral("typed\\path/hole1.QSI"));
        // Moving on to another file must empty the field, or the correction typed for hole1 would
        // be taken for hole2.
        dlg.setOriginalPath("/survey/old/hole2.qsi");
        QCOMPARE(last->text(), QStringLiteral("/survey/old/hole2.qsi"));
        QVERIFY(dlg.getModifiedPath().isEmpty());
    }

    void buttonsCloseTheDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("confirm") << "btnConfirm" << int(QDialog::Accepted);
        QTest::newRow("cancel") << "btnCancel" << int(QDialog::Rejected);
    }

    void buttonsCloseTheDialog()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        DbInfoEditDlg dlg;
        dlg.setOriginalPath("/survey/old/hole1.qsi");
        // exec() blocks until the dialog closes, so the click is queued first and delivered by the
        // dialog's event loop.
        QTimer::singleShot(0, [&]() { dlg.findChild<QPushButton *>(button)->click(); });
        QCOMPARE(dlg.exec(), result);
    }

    void browsing()
    {
        DbInfoEditDlg dlg;
        dlg.setOriginalPath("/survey/old/hole1.qsi");
        auto *curr = dlg.findChild<QLineEdit *>("lEditlCurrPath");
        // Cancelling the file dialog must leave this text alone; the real pick further down must
        // replace it.
        curr->setText("kept");
        browse(dlg, QString());
        QCOMPARE(curr->text(), QStringLiteral("kept"));
        const QString picked = m_dir.filePath("moved/hole1.qsi");
        browse(dlg, picked);
        QCOMPARE(curr->text(), picked);
    }
};

// Supplies main() with the application object that the widgets need.
QTEST_MAIN(TestFilePathRepair)
#include "tst_filepathrepair.moc"
