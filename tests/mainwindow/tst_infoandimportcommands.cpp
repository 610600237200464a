// The project information command and the import commands of the main window: which file-list row they
// write, what a failed companion-file save leaves behind, and imports that read nothing.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCodec>
#include <QTimer>
#include <QVector3D>
#include <QtTest>

#include <cstring>
#include <functional>

#include "app/progressdialog.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "database/showdatabasewidget.h"
#include "datafiles/miscutils.h"
#include "trajectory/companionfile.h"
#include "datafiles/headerfieldaccess.h"
#include "mainwindow/imagefileinfowidget.h"
#include "mainwindow/imagewindowrules.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "print/exceloperation.h"
#include "print/workbookformat.h"
#include "print/workbookmodel.h"
#include "print/workbookreader.h"
#include "print/workbooksheet.h"
#include "print/workbookwriter.h"
#include "support/chineseframework.h"
#include "support/datafilefixture.h"
#include "support/fixturepath.h"
#include "support/inclinedhole.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/projectdbfixture.h"
#include "support/windowsysteminput.h"

namespace
{

// Answers the modal dialogs of one command: fills the project information form, picks a file in a file
// dialog, presses "是" (or the only button) in message boxes; the progress dialog is left to its worker.
class DialogDriver : public QObject
{
public:
    std::function<void(ImageFileInfoWidget *)> fillForm;
    QString file;
    QStringList messages;
    QString dialogFolder; // where the last file dialog opened
    // A question whose text holds questionText is answered through the window system instead: with questionKey,
    // or with a click on "是(Y)" when it is Qt::Key_unknown.
    QString questionText;
    Qt::Key questionKey = Qt::Key_unknown;
    QStringList titles; // the message boxes' titles, beside messages

    DialogDriver()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &DialogDriver::poll);
        m_timer.start();
    }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == m_last || qobject_cast<ProgressDialog *>(w) ||
            qobject_cast<QProgressDialog *>(w))
            return;
        m_last = w;
        if (auto *form = qobject_cast<ImageFileInfoWidget *>(w)) {
            if (fillForm)
                fillForm(form);
            form->findChild<QPushButton *>(QStringLiteral("btnConfirm"))->click();
        } else if (auto *fd = qobject_cast<QFileDialog *>(w)) {
            dialogFolder = fd->directory().absolutePath();
            fd->selectFile(file);
            QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
            messages << box->text();
            titles << box->windowTitle();
            if (!questionText.isEmpty() && box->text().contains(questionText)) {
                if (questionKey != Qt::Key_unknown)
                    queueKeyFromWindowSystem(box, questionKey);
                else
                    queueButtonClickFromWindowSystem(box, QStringLiteral("是(Y)"));
                return;
            }
            QAbstractButton *press = box->buttons().value(0);
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("是"))
                    press = b;
            press->click();
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
            d->reject();
        }
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
};

} // namespace

class TestInfoAndImportCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void projectInfoWritesTheOpenFilesRow();
    void failedCompanionSaveChangesNoDatabase();
    void startDepthMovesSegmentsAndReportRows_data();
    void startDepthMovesSegmentsAndReportRows();
    void diameterChangeRewritesTheReportRow();
    void startDepthMovesTheListedBottom();
    void failedStoreChangesNothing_data();
    void failedStoreChangesNothing();
    void templateImportThatReadsNothingChangesNothing();
    void templateRoundTripAddsOnlyNewTemplates();
    void templateImportAsksBeforeRemoving_data();
    void templateImportAsksBeforeRemoving();
    void markImportThatReadsNothingChangesNothing();
    void oldProjectTableOfAnotherKindChangesNothing();
    void markImportCountsSkippedRows();
    void markImportReportsCountsBesideTheDataFile();
    void menuRoundTripOnAHoleWithStoredMarks();
    void oldProjectImportAsksBeforeReplacing_data();
    void oldProjectImportAsksBeforeReplacing();
    void customFractureImportSaysWhatItRead_data();
    void customFractureImportSaysWhatItRead();

private:
    QVariant diameterOf(const QString &path);
    // Image rows of the open file from 5.000 m on, one per centimetre.
    void addPixelRows(int count);
    // The geological list of marks the export writes for the open file (导出至Excel), at file; false when it failed.
    bool exportGeologicalList(const QString &file, const QList<QSharedPointer<RockDescInfo>> &marks);
    int rowOf(const QString &path);

    QTemporaryDir m_root;
    ProjectDbFixture *m_fx = nullptr;
    MainWindow *m_w = nullptr;
    QString m_fileA, m_fileB;
};

void TestInfoAndImportCommands::initTestCase()
{
    QVERIFY(m_root.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_root.path().toUtf8());
}

void TestInfoAndImportCommands::init()
{
    m_fx = new ProjectDbFixture;
    m_w = new MainWindow;
    m_fileA = m_fx->path(QStringLiteral("HOLE-A.qsi"));
    m_fileB = m_fx->path(QStringLiteral("HOLE-B.qsi"));
    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    QVERIFY(db->openDataBase(m_fx->projectPath()));
    db->openDataTable(0, true);
    db->openDataTable(1, true);

    FileHeader *h = MainWindowTestAccess::fileHeader(*m_w);
    h->nFileType = 5;
    h->lynxHeader.bore_diameter = 91;
    h->lynxHeader.total_pulses = 20000;
    MiscUtils::setQsiFilePulseStep(h, 10000);
    db->insertDrillHoleInfoRow(*h, m_fileA);
    db->insertDrillHoleInfoRow(*h, m_fileB);
    db->setCurrentHoleFile(m_fileB);
    db->openDataTable(2, true);
    MainWindowTestAccess::setDataFilePath(*m_w, m_fileB);

    // The file table shows both files with the OTHER file's row selected.
    QStringList names, paths;
    QVector<double> diameters, depths, sizes;
    QVector<int> pixels, times;
    db->getDrillHoleInfoList(names, diameters, depths, paths, sizes, pixels, times);
    ShowDataWidget *view = MainWindowTestAccess::viewContainer(*m_w);
    view->setFileList(names, diameters, depths, paths, sizes, pixels, times);
    auto *table = view->findChild<ShowDataBaseWidget *>();
    QVERIFY(table);
    table->setCurrentCell(rowOf(m_fileA), 0);
    QCOMPARE(view->getCurrentRow(), rowOf(m_fileA));
}

void TestInfoAndImportCommands::cleanup()
{
    delete m_w;
    m_w = nullptr;
    delete m_fx;
    m_fx = nullptr;
}

int TestInfoAndImportCommands::rowOf(const QString &path)
{
    QStringList paths;
    MainWindowTestAccess::database(*m_w)->getHoleFilePathList(paths);
    return paths.indexOf(path);
}

QVariant TestInfoAndImportCommands::diameterOf(const QString &path)
{
    PlainSql sql(m_fx->projectPath());
    return sql.scalar(QStringLiteral("SELECT hole_diameter FROM table_primary_info WHERE file_path = ?"), {path});
}

void TestInfoAndImportCommands::addPixelRows(int count)
{
    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    QVERIFY(db->createDataTable(DataBaseOperation::TablePixel));
    const QString table = db->getTableName(DataBaseOperation::TablePixel);
    {
        PlainSql sql(m_fx->projectPath());
        for (int i = 0; i < count; ++i)
            QVERIFY(sql.exec(QStringLiteral("INSERT INTO %1 (pixel_depth, encoder, depth, angle_p, angle_r, angle_h, "
                                            "pixel_offset) VALUES (?, ?, ?, 0, 0, 0, 0)")
                                 .arg(sqlQuoted(table)),
                             {i, i * 4, 5.0 + i * 0.01}));
    }
    db->openDataTable(DataBaseOperation::TablePixel, false);
    MainWindowTestAccess::fileHeader(*m_w)->lynxHeader.width = 1286;
}

void TestInfoAndImportCommands::projectInfoWritesTheOpenFilesRow()
{
    // The companion file exists, so the save succeeds.
    QFile qsx(m_fx->path(QStringLiteral("HOLE-B.qsx")));
    QVERIFY(qsx.open(QIODevice::WriteOnly));
    QVERIFY(qsx.write(QByteArray(10752, '\0')) == 10752);
    qsx.close();

    DialogDriver driver;
    driver.fillForm = [](ImageFileInfoWidget *form) {
        form->findChild<QLineEdit *>(QStringLiteral("lEditDiameter"))->setText(QStringLiteral("120"));
    };
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_actionInfoProject_triggered"));
    QCOMPARE(diameterOf(m_fileB).toInt(), 120);
    QCOMPARE(diameterOf(m_fileA).toInt(), 91);
    QCOMPARE(int(MainWindowTestAccess::fileHeader(*m_w)->lynxHeader.bore_diameter), 120);
    // The companion file holds the new diameter (image header +80).
    QVERIFY(qsx.open(QIODevice::ReadOnly));
    const QByteArray bytes = qsx.readAll();
    qint16 stored = 0;
    std::memcpy(&stored, bytes.constData() + 80, 2);
    QCOMPARE(int(stored), 120);
    QVERIFY2(driver.messages.isEmpty(), qPrintable(driver.messages.join('|')));
}

void TestInfoAndImportCommands::failedCompanionSaveChangesNoDatabase()
{
    // No companion file: the save fails, the database and the record stay as they were, and the user is told.
    DialogDriver driver;
    driver.fillForm = [](ImageFileInfoWidget *form) {
        form->findChild<QLineEdit *>(QStringLiteral("lEditDiameter"))->setText(QStringLiteral("120"));
        form->findChild<QLineEdit *>(QStringLiteral("lEditHoleName"))->setText(QStringLiteral("ZK-9"));
    };
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_actionInfoProject_triggered"));
    QCOMPARE(diameterOf(m_fileB).toInt(), 91);
    QCOMPARE(int(MainWindowTestAccess::fileHeader(*m_w)->lynxHeader.bore_diameter), 91);
    QCOMPARE(MainWindowTestAccess::fileHeader(*m_w)->lynxHeader.boreNumberText(), QString());
    QCOMPARE(driver.messages.size(), 2);
    QVERIFY(driver.messages.at(0).contains(QStringLiteral("保存文件失败")));
    QVERIFY(driver.messages.at(1).contains(QStringLiteral("数据库未作修改")));
}

namespace
{

QString reportRow(const FileHeader &h, int slot)
{
    const char *text = h.headerExt.customParamValue[slot];
    return QTextCodec::codecForName("GB18030")->toUnicode(text, int(qstrnlen(text, 128)));
}

// The record as the companion file of the open file holds it after the command.
FileHeader companionRecord(const QString &qsx)
{
    FileHeader h = {};
    QFile file(qsx);
    if (file.open(QIODevice::ReadOnly) && file.size() == CompanionFile::kFileSize)
        file.read(reinterpret_cast<char *>(&h.lynxHeader), CompanionFile::kFileSize);
    return h;
}

bool writeCompanion(const QString &qsx, const FileHeader &h)
{
    QFile file(qsx);
    return file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char *>(&h.lynxHeader),
                                                         CompanionFile::kFileSize) == CompanionFile::kFileSize;
}

} // namespace

void TestInfoAndImportCommands::startDepthMovesSegmentsAndReportRows_data()
{
    QTest::addColumn<QString>("startRow");
    QTest::addColumn<QString>("expectedStartRow");
    // The program's own text follows the edit; a text the user typed stays.
    QTest::newRow("program's text") << "30.00"
                                    << "31.00";
    QTest::newRow("user's text") << "约30米"
                                 << "约30米";
}

// Segments 30.0 m / 100 mm, 30.5 m / 120 mm, 33.0 m / 90 mm describe the wall on the image: when the start
// depth moves from 30 to 31 m the wall moves, and so do they, so the same trace keeps the same diameter.
void TestInfoAndImportCommands::startDepthMovesSegmentsAndReportRows()
{
    QFETCH(QString, startRow);
    QFETCH(QString, expectedStartRow);
    FileHeader *h = MainWindowTestAccess::fileHeader(*m_w);
    MiscUtils::setQsiFileBeginDepth(h, 3000);
    for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i)
        HeaderFieldAccess::setSegment(*h, i, -100.0f, -100.0f);
    HeaderFieldAccess::setSegment(*h, 0, 30.0f, 0.100f);
    HeaderFieldAccess::setSegment(*h, 1, 30.5f, 0.120f);
    HeaderFieldAccess::setSegment(*h, 2, 33.0f, 0.090f);
    CompanionFile::setSlotText(h->headerExt.customParamValue[1], 128, QStringLiteral("91"));
    CompanionFile::setSlotText(h->headerExt.customParamValue[2], 128, startRow);
    CompanionFile::setSlotText(h->headerExt.customParamValue[3], 128, QStringLiteral("32.00"));
    const QString qsx = m_fx->path(QStringLiteral("HOLE-B.qsx"));
    QVERIFY(writeCompanion(qsx, *h));

    DialogDriver driver;
    driver.fillForm = [](ImageFileInfoWidget *form) {
        form->findChild<QLineEdit *>(QStringLiteral("lEditStartDeep"))->setText(QStringLiteral("3100"));
    };
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_actionInfoProject_triggered"));

    const FileHeader saved = companionRecord(qsx);
    QCOMPARE(MiscUtils::getQsiFileBeginDepth(&saved), 3100);
    QCOMPARE(HeaderFieldAccess::segDepth(saved, 0), 31.0f);
    QCOMPARE(HeaderFieldAccess::segDepth(saved, 1), 31.5f);
    QCOMPARE(HeaderFieldAccess::segDepth(saved, 2), 34.0f);
    QCOMPARE(HeaderFieldAccess::segDiameter(saved, 1), 0.120f);
    QCOMPARE(HeaderFieldAccess::segDepth(saved, 3), -100.0f);
    QCOMPARE(reportRow(saved, 2), expectedStartRow);
    QCOMPARE(reportRow(saved, 3), QStringLiteral("33.00"));
    // Several diameters: the row shows their range.
    QCOMPARE(reportRow(saved, 1), QStringLiteral("90~120"));
}

void TestInfoAndImportCommands::diameterChangeRewritesTheReportRow()
{
    FileHeader *h = MainWindowTestAccess::fileHeader(*m_w);
    CompanionFile::setSlotText(h->headerExt.customParamValue[1], 128, QStringLiteral("91"));
    CompanionFile::setSlotText(h->headerExt.customParamValue[2], 128, QStringLiteral("0.00"));
    const QString qsx = m_fx->path(QStringLiteral("HOLE-B.qsx"));
    QVERIFY(writeCompanion(qsx, *h));

    DialogDriver driver;
    driver.fillForm = [](ImageFileInfoWidget *form) {
        form->findChild<QLineEdit *>(QStringLiteral("lEditDiameter"))->setText(QStringLiteral("100"));
    };
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_actionInfoProject_triggered"));
    const FileHeader saved = companionRecord(qsx);
    QCOMPARE(int(saved.lynxHeader.bore_diameter), 100);
    QCOMPARE(reportRow(saved, 1), QStringLiteral("100"));
    QCOMPARE(reportRow(saved, 2), QStringLiteral("0.00"));
}

// The hole list's 检测深度 is the survey's bottom: a start depth moved from 5 to 6 m moves the rows 5.00 .. 6.00 m to
// 6.00 .. 7.00 m, and the open file's row states 7.00, in the project and in the list.
void TestInfoAndImportCommands::startDepthMovesTheListedBottom()
{
    FileHeader *h = MainWindowTestAccess::fileHeader(*m_w);
    MiscUtils::setQsiFileBeginDepth(h, 500);
    const QString qsx = m_fx->path(QStringLiteral("HOLE-B.qsx"));
    QVERIFY(writeCompanion(qsx, *h));
    addPixelRows(101);

    DialogDriver driver;
    driver.fillForm = [](ImageFileInfoWidget *form) {
        form->findChild<QLineEdit *>(QStringLiteral("lEditStartDeep"))->setText(QStringLiteral("600"));
    };
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_actionInfoProject_triggered"));
    PlainSql sql(m_fx->projectPath());
    const double stored =
        sql.scalar(QStringLiteral("SELECT detect_depth FROM table_primary_info WHERE file_path = ?"), {m_fileB})
            .toDouble();
    QCOMPARE(QString::number(stored, 'f', 2), QStringLiteral("7.00"));
    auto *table = MainWindowTestAccess::viewContainer(*m_w)->findChild<ShowDataBaseWidget *>();
    QVERIFY(table && table->item(rowOf(m_fileB), 2));
    QCOMPARE(table->item(rowOf(m_fileB), 2)->text(), QStringLiteral("7.00"));
}

void TestInfoAndImportCommands::failedStoreChangesNothing_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("cause");
    QTest::newRow("another program holds the project") << "lock"
                                                       << "工程正被其他程序写入";
    QTest::newRow("read-only connection") << "readonly"
                                          << "工程数据库为只读";
    // The images' depths are moved, then the marks' update is refused: nothing of the first may stay.
    QTest::newRow("marks refused after the images moved") << "marks"
                                                          << "marks refused";
}

// One acceptance of 工程信息 (start depth, diameter, hole number) that the project refuses: the box names the cause
// and says that nothing changed, the project and the companion file keep every value, and the window shows what
// the project holds.
void TestInfoAndImportCommands::failedStoreChangesNothing()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, cause);
    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    FileHeader *h = MainWindowTestAccess::fileHeader(*m_w);
    MiscUtils::setQsiFileBeginDepth(h, 500);
    addPixelRows(101);
    const QString qsx = m_fx->path(QStringLiteral("HOLE-B.qsx"));
    QVERIFY(writeCompanion(qsx, *h));
    const QString rockTable = db->getTableName(DataBaseOperation::TableRock);
    QVERIFY(!rockTable.isEmpty());
    PlainSql sql(m_fx->projectPath());
    QVERIFY2(sql.exec(QStringLiteral("INSERT INTO %1 (start_depth, stop_depth, start_pixel, stop_pixel, rock_len, "
                                     "abs_height, rock_desc, coord_pos, desc_type, h_angle, p_angle, rock_width) "
                                     "VALUES (5.2, 5.3, 20, 30, 0.1, 0, '5.200~5.300m 砂岩', '', 2, 0, 0, 0)")
                          .arg(sqlQuoted(rockTable))),
             qPrintable(sql.lastError()));
    db->openDataTable(DataBaseOperation::TableRock, false);

    // The list as the project holds it, the open file's row selected.
    QStringList names, paths;
    QVector<double> diameters, depths, sizes;
    QVector<int> pixels, times;
    db->selectTable(DataBaseOperation::TablePrimaryInfo);
    db->getDrillHoleInfoList(names, diameters, depths, paths, sizes, pixels, times);
    ShowDataWidget *view = MainWindowTestAccess::viewContainer(*m_w);
    view->setFileList(names, diameters, depths, paths, sizes, pixels, times);
    auto *table = view->findChild<ShowDataBaseWidget *>();
    QVERIFY(table);
    table->setCurrentCell(rowOf(m_fileB), 0);
    const auto rowTexts = [&] {
        QStringList texts;
        const int r = rowOf(m_fileB);
        for (int c = 0; c < table->columnCount(); ++c)
            texts << (table->item(r, c) ? table->item(r, c)->text() : QString());
        return texts;
    };
    const QStringList listedBefore = rowTexts();
    QCOMPARE(listedBefore.at(2), QStringLiteral("6.00"));

    const auto snapshot = [&] {
        return QList<QList<QVariantList>>{
            sql.rows(QStringLiteral("SELECT * FROM table_primary_info ORDER BY id")),
            sql.rows(QStringLiteral("SELECT id, depth FROM %1 ORDER BY id")
                         .arg(sqlQuoted(db->getTableName(DataBaseOperation::TablePixel)))),
            sql.rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(sqlQuoted(rockTable)))};
    };
    const QList<QList<QVariantList>> projectBefore = snapshot();
    QFile companionFile(qsx);
    QVERIFY(companionFile.open(QIODevice::ReadOnly));
    const QByteArray companionBefore = companionFile.readAll();
    companionFile.close();

    QScopedPointer<PlainSql> holder;
    if (obstacle == QLatin1String("lock")) {
        holder.reset(new PlainSql(m_fx->projectPath()));
        QVERIFY2(holder->exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(holder->lastError()));
        db->setBusyTimeout(50);
    } else if (obstacle == QLatin1String("readonly")) {
        QSqlQuery pragma(*db->getSqlDataBase());
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA query_only = ON")));
    } else {
        QVERIFY2(sql.exec(QStringLiteral("CREATE TRIGGER refuse_marks BEFORE UPDATE ON %1 BEGIN SELECT "
                                         "RAISE(ABORT, 'marks refused'); END")
                              .arg(sqlQuoted(rockTable))),
                 qPrintable(sql.lastError()));
    }

    DialogDriver driver;
    driver.fillForm = [](ImageFileInfoWidget *form) {
        form->findChild<QLineEdit *>(QStringLiteral("lEditStartDeep"))->setText(QStringLiteral("600"));
        form->findChild<QLineEdit *>(QStringLiteral("lEditDiameter"))->setText(QStringLiteral("120"));
        form->findChild<QLineEdit *>(QStringLiteral("lEditHoleName"))->setText(QStringLiteral("ZK-9"));
    };
    driver.questionText = QStringLiteral("本次修改未生效");
    driver.questionKey = Qt::Key_Return;
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_actionInfoProject_triggered"));

    if (holder)
        QVERIFY(holder->exec(QStringLiteral("ROLLBACK")));
    if (obstacle == QLatin1String("readonly")) {
        QSqlQuery pragma(*db->getSqlDataBase());
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA query_only = OFF")));
    }
    // The project as it was, the images' depths and the marks alike, and no transaction left open.
    QCOMPARE(snapshot(), projectBefore);
    QVERIFY2(sql.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(sql.lastError()));
    QVERIFY(sql.exec(QStringLiteral("ROLLBACK")));
    // One box, naming the cause.
    QVERIFY2(driver.messages.size() == 1, qPrintable(driver.messages.join('|')));
    QVERIFY2(driver.messages.at(0).contains(QStringLiteral("工程未作修改")), qPrintable(driver.messages.at(0)));
    QVERIFY2(driver.messages.at(0).contains(cause), qPrintable(driver.messages.at(0)));
    QVERIFY(companionFile.open(QIODevice::ReadOnly));
    QCOMPARE(companionFile.readAll(), companionBefore);
    // The window shows what the project holds.
    QCOMPARE(MiscUtils::getQsiFileBeginDepth(h), 500);
    QCOMPARE(int(h->lynxHeader.bore_diameter), 91);
    QCOMPARE(h->lynxHeader.boreNumberText(), QString());
    QCOMPARE(rowTexts(), listedBefore);
    QList<QSharedPointer<RockDescInfo>> marks;
    db->getRockDescInfoList(marks);
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.at(0)->start_depth, 5.2);
}

void TestInfoAndImportCommands::templateImportThatReadsNothingChangesNothing()
{
    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    QSharedPointer<RockDescTempInfo> own(new RockDescTempInfo);
    own->desc_type = 2;
    own->desc_info = QStringLiteral("本项目模板");
    QVERIFY(db->insertRockDescTempList({own}));
    QList<QSharedPointer<RockDescTempInfo>> before;
    db->getRockDescTempList(before);

    QFile workbook(m_fx->path(QStringLiteral("empty.xlsx")));
    QVERIFY(workbook.open(QIODevice::WriteOnly));
    workbook.close();
    DialogDriver driver;
    driver.file = workbook.fileName();
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_activeFileRockDescUp_triggered"));

    QList<QSharedPointer<RockDescTempInfo>> after;
    db->getRockDescTempList(after);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.last()->desc_info, QStringLiteral("本项目模板"));
    QCOMPARE(driver.messages.size(), 1);
    QVERIFY(driver.messages.first().contains(QStringLiteral("未作修改")));
}

void TestInfoAndImportCommands::templateRoundTripAddsOnlyNewTemplates()
{
    // Export the project's templates (the 14 defaults), edit the workbook as a user would, import it again.
    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    db->resetRockDescTempTable();
    QList<QSharedPointer<RockDescTempInfo>> defaults;
    db->getRockDescTempList(defaults);
    QCOMPARE(defaults.size(), 14);

    const QString path = m_fx->path(QStringLiteral("templates.xlsx"));
    {
        ExcelOperation excel;
        excel.setRockDescTempList(defaults);
        excel.setHeaderList(ExcelOperation::rockDescTempHeaderList());
        excel.setFileName(path);
        QVERIFY(QMetaObject::invokeMethod(&excel, "createRockDescTempExcelDoWorker", Qt::DirectConnection));
    }
    WorkbookModel book;
    QVERIFY(WorkbookReader::read(path, &book));
    WorkbookSheet &sheet = book.sheet(0);
    QCOMPARE(sheet.lastRow(), 15);
    QCOMPARE(sheet.cellText(4, 2), QStringLiteral("水位"));
    sheet.setCell(4, 2, QStringLiteral("地下水位"));
    const QList<QPair<QString, QString>> added = {
        {QStringLiteral("1"), QStringLiteral("  充填裂隙  ")}, // new, stored without the blanks
        {QStringLiteral("2"), QStringLiteral("钢套管")},       // equal to a default
        {QStringLiteral("9"), QStringLiteral("未知类型的模板")}, {QStringLiteral("2"), QStringLiteral("   ")},
        {QStringLiteral("1"), QStringLiteral("充填裂隙")}, // equal to an earlier row
    };
    for (int i = 0; i < added.size(); ++i) {
        sheet.setCell(16 + i, 1, added.at(i).first);
        sheet.setCell(16 + i, 2, added.at(i).second);
    }
    QVERIFY(WorkbookWriter::write(book, path));

    DialogDriver driver;
    driver.file = path;
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_activeFileRockDescUp_triggered"));

    QList<QSharedPointer<RockDescTempInfo>> after;
    db->getRockDescTempList(after);
    QStringList texts;
    for (const QSharedPointer<RockDescTempInfo> &t : after)
        texts << QString::number(t->desc_type) + QLatin1Char(':') + t->desc_info;
    // The defaults, the renamed template and the one new row: nothing doubled, nothing refused kept.
    QStringList expected;
    for (const QSharedPointer<RockDescTempInfo> &t : defaults)
        expected << QStringLiteral("2:") + t->desc_info;
    expected << QStringLiteral("2:地下水位") << QStringLiteral("1:充填裂隙");
    expected.sort();
    texts.sort();
    QCOMPARE(texts, expected);

    QCOMPARE(driver.messages.size(), 1);
    const QString message = driver.messages.first();
    QVERIFY2(message.contains(QStringLiteral("更新岩性信息模板条数 2 个")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("与已有模板相同未导入 15 个")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("岩性类型不明已拒绝 1 个")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("描述内容为空已拒绝 1 个")), qPrintable(message));
}

void TestInfoAndImportCommands::templateImportAsksBeforeRemoving_data()
{
    QTest::addColumn<int>("key");      // the key that answers the question; 0: a click on 是
    QTest::addColumn<bool>("refused"); // the project refuses the workbook's last template as it is stored
    QTest::newRow("Esc keeps the templates") << int(Qt::Key_Escape) << false;
    QTest::newRow("Return keeps the templates") << int(Qt::Key_Return) << false;
    QTest::newRow("是 replaces them") << 0 << false;
    QTest::newRow("是, a store refused part-way keeps them all") << 0 << true;
}

// A second workbook's import would remove a template imported from the first: it is named and asked about first
// (否 the default, answered through the window system). Kept, the templates stay as they were; replaced, the end
// names the template removed. A store the project refuses part-way leaves every template as it was, and says so.
void TestInfoAndImportCommands::templateImportAsksBeforeRemoving()
{
    QFETCH(int, key);
    QFETCH(bool, refused);
    const ChineseFramework chinese;
    QVERIFY(chinese.isLoaded());
    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    db->resetRockDescTempTable();
    QList<QSharedPointer<RockDescTempInfo>> defaults;
    db->getRockDescTempList(defaults);
    auto make = [](int type, const QString &text) {
        QSharedPointer<RockDescTempInfo> t(new RockDescTempInfo);
        t->desc_type = type;
        t->desc_info = text;
        return t;
    };
    // From the first workbook: one the second holds again, one it lacks.
    QVERIFY(db->insertRockDescTempList({make(1, QStringLiteral("充填裂隙")), make(3, QStringLiteral("第一本的标记"))}));
    QList<QSharedPointer<RockDescTempInfo>> before;
    db->getRockDescTempList(before);
    QCOMPARE(before.size(), 16);

    const QString path = m_fx->path(QStringLiteral("second.xlsx"));
    {
        ExcelOperation excel;
        excel.setRockDescTempList(defaults +
                                  QList<QSharedPointer<RockDescTempInfo>>{make(1, QStringLiteral("充填裂隙")),
                                                                          make(2, QStringLiteral("第二本的产状"))});
        excel.setHeaderList(ExcelOperation::rockDescTempHeaderList());
        excel.setFileName(path);
        QVERIFY(QMetaObject::invokeMethod(&excel, "createRockDescTempExcelDoWorker", Qt::DirectConnection));
    }
    auto texts = [db] {
        QList<QSharedPointer<RockDescTempInfo>> list;
        db->getRockDescTempList(list);
        QStringList out;
        for (const QSharedPointer<RockDescTempInfo> &t : list)
            out << QString::number(t->desc_type) + QLatin1Char(':') + t->desc_info;
        out.sort();
        return out;
    };
    const QStringList kept = texts();
    if (refused) {
        PlainSql sql(m_fx->projectPath());
        QVERIFY2(sql.exec(QStringLiteral("CREATE TRIGGER refuse_second BEFORE INSERT ON %1 WHEN NEW.desc_info = "
                                         "'第二本的产状' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(db->getTableName(DataBaseOperation::TableRockDescTemp))),
                 qPrintable(sql.lastError()));
    }

    DialogDriver driver;
    driver.file = path;
    driver.questionText =
        QStringLiteral("工程中现有的 1 个模板不在文件 %1 中，导入将删除它们：\n第一本的标记（类型 3）\n"
                       "您想要替换它们吗？")
            .arg(QDir::toNativeSeparators(path));
    driver.questionKey = Qt::Key(key ? key : int(Qt::Key_unknown));
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_activeFileRockDescUp_triggered"));
    QVERIFY2(!driver.messages.isEmpty() && driver.messages.first() == driver.questionText,
             qPrintable(driver.messages.join('|')));
    QCOMPARE(driver.titles.first(), QStringLiteral("模板导入"));
    if (key) {
        QCOMPARE(driver.messages.size(), 1);
        QCOMPARE(texts(), kept);
        return;
    }
    if (refused) {
        QCOMPARE(driver.messages.size(), 2);
        QVERIFY2(driver.messages.last().startsWith(QStringLiteral("模板导入失败，现有模板未作修改")),
                 qPrintable(driver.messages.last()));
        QCOMPARE(texts(), kept);
        return;
    }
    QStringList expected;
    for (const QSharedPointer<RockDescTempInfo> &t : defaults)
        expected << QString::number(t->desc_type) + QLatin1Char(':') + t->desc_info;
    expected << QStringLiteral("1:充填裂隙") << QStringLiteral("2:第二本的产状");
    expected.sort();
    QCOMPARE(texts(), expected);
    QCOMPARE(driver.messages.size(), 2);
    QVERIFY2(driver.messages.last().contains(QStringLiteral("更新岩性信息模板条数 2 个")) &&
                 driver.messages.last().contains(QStringLiteral("已删除原有模板 1 个：第一本的标记（类型 3）")),
             qPrintable(driver.messages.last()));
}

void TestInfoAndImportCommands::markImportThatReadsNothingChangesNothing()
{
    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    RockDescInfo mark;
    mark.start_depth = 3.5;
    mark.rock_desc = QStringLiteral("保留");
    QVERIFY(db->insertRockDescInfoRow(mark));
    QList<QSharedPointer<RockDescInfo>> stored;
    db->getRockDescInfoList(stored);
    MainWindowTestAccess::setRockDescList(*m_w, stored);

    QFile workbook(m_fx->path(QStringLiteral("old.xlsx")));
    QVERIFY(workbook.open(QIODevice::WriteOnly));
    workbook.close();
    DialogDriver driver;
    driver.file = workbook.fileName();
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_activeToolOldRockExcel_triggered"));

    QList<QSharedPointer<RockDescInfo>> after;
    db->getRockDescInfoList(after);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first()->rock_desc, QStringLiteral("保留"));
    QCOMPARE(driver.messages.size(), 2); // the confirmation, then "nothing read"
    // The question counts the marks the replacement would delete.
    QVERIFY(driver.messages.at(0).contains(QStringLiteral("本次操作将删除本孔已有的 1 条记录")));
    QVERIFY(driver.messages.at(1).contains(QStringLiteral("已有记录未作修改")));
    // An empty file is no workbook: said as the cause.
    QVERIFY2(driver.messages.at(1).contains(QStringLiteral("文件无法作为 Excel 工作簿读取")),
             qPrintable(driver.messages.at(1)));
}

// An old project whose table is named after the hole but holds something else (here dates): nothing of it
// is taken for marks, the hole keeps its own, and the user is told.
void TestInfoAndImportCommands::oldProjectTableOfAnotherKindChangesNothing()
{
    const QString fixture = fixturePath("access-sample.mdb");
    if (!QFile::exists(fixture))
        QSKIP("tests/fixtures/access-sample.mdb is missing");
    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    FileHeader *h = MainWindowTestAccess::fileHeader(*m_w);
    MiscUtils::setQsiFileBeginDepth(h, 3000);
    h->lynxHeader.width = 1030;
    MainWindowTestAccess::setDataFilePath(*m_w, m_fx->path(QStringLiteral("DateTest.qsi")));
    RockDescInfo mark;
    mark.start_depth = 31.0;
    mark.stop_depth = 31.2;
    mark.desc_type = 1;
    mark.coord_pos = QStringLiteral("(10, 100); (20, 300); ");
    mark.rock_desc = QStringLiteral("张开裂隙");
    QVERIFY(db->insertRockDescInfoRow(mark));
    QList<QSharedPointer<RockDescInfo>> stored;
    db->getRockDescInfoList(stored);
    MainWindowTestAccess::setRockDescList(*m_w, stored);

    DialogDriver driver;
    driver.file = fixture;
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_activeToolOldRockDb_triggered"));

    QList<QSharedPointer<RockDescInfo>> after;
    db->getRockDescInfoList(after);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first()->rock_desc, QStringLiteral("张开裂隙"));
    QCOMPARE(driver.messages.size(), 1);
    QVERIFY2(driver.messages.first().contains(QStringLiteral("不是岩性描述表")), qPrintable(driver.messages.first()));
}

bool TestInfoAndImportCommands::exportGeologicalList(const QString &file,
                                                     const QList<QSharedPointer<RockDescInfo>> &marks)
{
    ExcelOperation exporter;
    exporter.setShareData(QSharedPointer<FileHeader>::create(*MainWindowTestAccess::fileHeader(*m_w)));
    exporter.setRockDescList(marks);
    exporter.setHeaderList(ExcelOperation::rockDescHeaderList(false));
    exporter.setFileName(file);
    QList<int> values;
    connect(&exporter, &ExcelOperation::progressPrompt, [&](int v) { values << v; });
    QMetaObject::invokeMethod(&exporter, "createRockDescExcelDoWorker", Qt::DirectConnection);
    return values.value(values.size() - 1) == 1;
}

void TestInfoAndImportCommands::markImportCountsSkippedRows()
{
    // A geological list whose second row holds a dip direction no number can be (1e300): the first row is
    // imported, the second skipped, and the message says so.
    WorkbookModel book;
    WorkbookSheet &sheet = book.sheet(0);
    const QStringList titles{"孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象"};
    for (int c = 0; c < titles.size(); ++c)
        sheet.setCell(1, c + 1, titles.at(c));
    sheet.setCell(2, 2, QStringLiteral("5.00 ～ 5.50"));
    sheet.setCell(2, 4, QStringLiteral("120.00SE"));
    sheet.setCell(2, 5, QStringLiteral("∠30.00"));
    sheet.setCell(2, 6, QStringLiteral("好行"));
    sheet.setCell(3, 2, QStringLiteral("6.00 ～ 6.50"));
    sheet.setCell(3, 4, 1e300);
    sheet.setCell(3, 5, QStringLiteral("∠30.00"));
    sheet.setCell(3, 6, QStringLiteral("坏行"));
    const QString file = m_fx->path(QStringLiteral("skipped.xlsx"));
    QVERIFY(WorkbookWriter::write(book, file));
    addPixelRows(200);

    DialogDriver driver;
    driver.file = file;
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_activeToolCurrRockExcel_triggered"));

    QList<QSharedPointer<RockDescInfo>> after;
    MainWindowTestAccess::database(*m_w)->getRockDescInfoList(after);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first()->rock_desc, QStringLiteral("好行"));
    QCOMPARE(after.first()->h_angle, 120.0);
    QCOMPARE(driver.messages.size(), 2); // the confirmation, then the count
    QVERIFY2(driver.messages.at(1).contains(QStringLiteral("已导入 1 条记录")), qPrintable(driver.messages.at(1)));
    QVERIFY2(driver.messages.at(1).contains(QStringLiteral("另有 1 行")), qPrintable(driver.messages.at(1)));
}

void TestInfoAndImportCommands::markImportReportsCountsBesideTheDataFile()
{
    // A geological list whose every row is good: the import still ends with its counts, and the file dialog
    // opened in the data file's folder.
    WorkbookModel book;
    WorkbookSheet &sheet = book.sheet(0);
    const QStringList titles{"孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象"};
    for (int c = 0; c < titles.size(); ++c)
        sheet.setCell(1, c + 1, titles.at(c));
    sheet.setCell(2, 2, QStringLiteral("5.00 ～ 5.50"));
    sheet.setCell(2, 4, QStringLiteral("120.00SE"));
    sheet.setCell(2, 5, QStringLiteral("∠30.00"));
    sheet.setCell(2, 6, QStringLiteral("好行"));
    sheet.setCell(3, 2, QStringLiteral("5.60 ～ 5.70"));
    sheet.setCell(3, 6, QStringLiteral("泥岩"));
    const QString file = m_fx->path(QStringLiteral("good.xlsx"));
    QVERIFY(WorkbookWriter::write(book, file));
    addPixelRows(200);

    DialogDriver driver;
    driver.file = file;
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_activeToolCurrRockExcel_triggered"));
    QCOMPARE(driver.dialogFolder, QFileInfo(m_fileB).absolutePath());

    QList<QSharedPointer<RockDescInfo>> after;
    MainWindowTestAccess::database(*m_w)->getRockDescInfoList(after);
    QCOMPARE(after.size(), 2);
    QCOMPARE(after.at(0)->desc_type, 2);
    QCOMPARE(after.at(1)->desc_type, 1);
    QCOMPARE(driver.messages.size(), 2); // the confirmation, then the counts
    const QString message = driver.messages.at(1);
    QVERIFY2(message.contains(QStringLiteral("已导入 2 条记录")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("2 条在已有标记中找不到对应")), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("另有")), qPrintable(message));
}

// Our own geological list of a hole with stored marks, two depths corrected by hand, imported through the menu
// into an inclined hole (70° towards 45°, 1 mm rows from 10 m, 400 pixels a row): the rows that still read as a
// stored mark take it back whole, the two others are measured on this hole as a pick would measure them (the
// trajectory's elevation at the bottom, and for the attitude the trace that its plane leaves in this hole).
void TestInfoAndImportCommands::menuRoundTripOnAHoleWithStoredMarks()
{
    const int w = 400;
    const double mouth = 100.0;
    const InclinedHole hole(45.0, 70.0, 91.0);
    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    FileHeader *h = MainWindowTestAccess::fileHeader(*m_w);
    const LYNXheader lynx = DataFileFixture::header(w + 6, 1000);
    h->lynxHeader.width = lynx.width;
    h->headerExt.nHoleDiameter = 91;
    h->headerExt.dMouthElevation = mouth;
    for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i)
        h->headerExt.fSegDepth[i] = h->headerExt.fSegDiameter[i] = -100.0f;
    QVERIFY(DataFileFixture::fillStraightHolePixelTable(*db, lynx, 6001, 2, 45.0, 70.0));
    db->openDataTable(DataBaseOperation::TablePixel, false);
    QList<QSharedPointer<TrackPointInfo>> stations;
    for (int k = 1; k <= 200; ++k) {
        auto station = QSharedPointer<TrackPointInfo>::create();
        station->fDepth = float(k * 0.1);
        station->fPitch = -70.0f;
        station->fAzimuth = 45.0f;
        stations << station;
    }
    MainWindowTestAccess::setTrackPoints(*m_w, stations);

    const auto rowOf = [](double depth) { return qRound((depth - 10.0) / 0.001); };
    const auto columnOf = [w](double angle) { return qRound(angle / 360.0 * (w - 1)); };
    const auto elevationOf = [&](double depth) { return mouth - hole.verticalDepth(depth); };
    // Marks as the tools leave them: attitudes picked on two planes, a gap width and a rectangle.
    const auto pick = [&](double direction, double dip, double depth) {
        const InclinedHole::Trace t = hole.traceOf(direction, dip, depth);
        RockDescInfo m;
        m.desc_type = 2;
        m.start_depth = t.topDepth;
        m.stop_depth = t.bottomDepth;
        m.start_pixel = rowOf(t.topDepth);
        m.stop_pixel = rowOf(t.bottomDepth);
        m.rock_len = t.bottomDepth - t.topDepth;
        m.abs_height = elevationOf(t.bottomDepth);
        m.h_angle = direction;
        m.p_angle = dip;
        m.rock_desc = QStringLiteral("倾向%1°, 倾角%2°").arg(direction, 0, 'f', 2).arg(dip, 0, 'f', 2);
        m.coord_pos = QStringLiteral("(%1, %2); (%3, %4); ")
                          .arg(columnOf(t.topAngle))
                          .arg(m.start_pixel)
                          .arg(columnOf(t.bottomAngle))
                          .arg(m.stop_pixel);
        return m;
    };
    const auto tool = [&](int type, double start, double stop, const QString &points, const QString &text) {
        RockDescInfo m;
        m.desc_type = type;
        m.start_depth = start;
        m.stop_depth = stop;
        m.start_pixel = rowOf(start);
        m.stop_pixel = rowOf(stop);
        m.rock_len = stop - start;
        m.abs_height = elevationOf(stop);
        m.rock_desc = text;
        m.coord_pos = points;
        return m;
    };
    for (const RockDescInfo &m :
         {tool(1, 11.2, 11.23, QStringLiteral("(100, 1200); (103, 1230); "), QStringLiteral("L = 30.1mm; 张开")),
          pick(120.0, 50.0, 12.0),
          tool(3, 13.5, 13.9, QStringLiteral("(20, 3500); (20, 3900); (60, 3900); (60, 3500)"),
               QStringLiteral("S = 12.34cm^2; 破碎带")),
          pick(342.0, 35.0, 14.5)})
        QVERIFY(db->insertRockDescInfoRow(m));
    QList<QSharedPointer<RockDescInfo>> stored;
    db->getRockDescInfoList(stored);
    QCOMPARE(stored.size(), 4);
    MainWindowTestAccess::setRockDescList(*m_w, stored);

    // The list of these marks, as the export writes it; then the gap's depths and the second attitude's are
    // corrected: the attitude now lies 30 cm deeper, the depths typed where its plane cuts the hole there.
    SystemConfig::setRockDepthDecimalLen(3);
    SystemConfig::setRockAngleDecimalLen(2);
    SystemConfig::setCZAngleDescFormat(0);
    SystemConfig::setRockDescListMode(0);
    const QString file = m_fx->path(QStringLiteral("ZK-7_岩性描述表.xlsx"));
    QVERIFY(exportGeologicalList(file, stored));
    const InclinedHole::Trace moved = hole.traceOf(342.0, 35.0, 14.8);
    {
        WorkbookModel book;
        QString error;
        QVERIFY2(WorkbookReader::read(file, &book, &error), qPrintable(error));
        QCOMPARE(book.sheet(0).cellText(2, 2), QStringLiteral("11.200 ～ 11.230"));
        book.sheet(0).setCell(2, 2, QStringLiteral("11.400 ～ 11.430"));
        book.sheet(0).setCell(5, 2, QString::asprintf("%.3f ～ %.3f", moved.topDepth, moved.bottomDepth));
        QVERIFY(WorkbookWriter::write(book, file));
    }

    DialogDriver driver;
    driver.file = file;
    QAction *command = m_w->findChild<QAction *>(QStringLiteral("activeToolCurrRockExcel"));
    QVERIFY(command);
    QCOMPARE(command->text(), QStringLiteral("导入当前版本岩性表"));
    command->setEnabled(true); // enabled when a file is opened through the file commands
    command->trigger();

    QList<QSharedPointer<RockDescInfo>> after;
    db->getRockDescInfoList(after);
    QCOMPARE(after.size(), 4);
    QCOMPARE(driver.messages.size(), 2); // the confirmation, then the counts
    QVERIFY2(driver.messages.at(1).contains(QStringLiteral("已导入 4 条记录")), qPrintable(driver.messages.at(1)));
    QVERIFY2(driver.messages.at(1).contains(QStringLiteral("2 条与已有标记一致")), qPrintable(driver.messages.at(1)));
    QVERIFY2(driver.messages.at(1).contains(QStringLiteral("2 条在已有标记中找不到对应")),
             qPrintable(driver.messages.at(1)));

    // The unchanged rows: the stored marks whole, their type and points included.
    for (int i : {1, 2}) {
        const RockDescInfo &a = *after.at(i);
        const RockDescInfo &b = *stored.at(i);
        QCOMPARE(a.desc_type, b.desc_type);
        QCOMPARE(a.coord_pos, b.coord_pos);
        QCOMPARE(a.start_depth, b.start_depth);
        QCOMPARE(a.stop_depth, b.stop_depth);
        QCOMPARE(a.start_pixel, b.start_pixel);
        QCOMPARE(a.stop_pixel, b.stop_pixel);
        QCOMPARE(a.abs_height, b.abs_height);
        QCOMPARE(a.rock_desc, b.rock_desc);
    }
    // The corrected gap: a width mark at its new depths, at the trajectory's elevation.
    const RockDescInfo &gap = *after.at(0);
    QCOMPARE(gap.desc_type, 1);
    QCOMPARE(gap.start_depth, 11.4);
    QCOMPARE(gap.stop_depth, 11.43);
    QVERIFY2(std::fabs(gap.abs_height - elevationOf(11.43)) < 1e-6, qPrintable(QString::number(gap.abs_height)));
    // The moved attitude: the trace of its plane 30 cm deeper, within a row and a pixel.
    const RockDescInfo &attitude = *after.at(3);
    QCOMPARE(attitude.desc_type, 2);
    QCOMPARE(attitude.h_angle, 342.0);
    QCOMPARE(attitude.p_angle, 35.0);
    QVERIFY2(std::fabs(attitude.start_depth - moved.topDepth) <= 0.001 &&
                 std::fabs(attitude.stop_depth - moved.bottomDepth) <= 0.001,
             qPrintable(QStringLiteral("%1 ~ %2").arg(attitude.start_depth).arg(attitude.stop_depth)));
    QVERIFY2(std::fabs(attitude.abs_height - elevationOf(attitude.stop_depth)) < 1e-6,
             qPrintable(QString::number(attitude.abs_height)));
    const QVector<QPoint> points = MiscUtils::parseCoordPos(attitude.coord_pos);
    QCOMPARE(points.size(), 2);
    const double lowest = w * moved.bottomAngle / 360.0;
    QVERIFY2(std::fabs(std::fmod(points.at(1).x() - lowest + 1.5 * w, double(w)) - w / 2.0) <= 1.0 &&
                 std::abs(points.at(1).y() - rowOf(moved.bottomDepth)) <= 1 &&
                 std::abs(points.at(0).y() - rowOf(moved.topDepth)) <= 1,
             qPrintable(QStringLiteral("%1, the plane lowest at column %2, rows %3 ~ %4")
                            .arg(attitude.coord_pos)
                            .arg(lowest)
                            .arg(rowOf(moved.topDepth))
                            .arg(rowOf(moved.bottomDepth))));
}

void TestInfoAndImportCommands::oldProjectImportAsksBeforeReplacing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("storedAfter");
    QTest::newRow("否 keeps the hole's descriptions") << QStringLiteral("否") << QStringList{QStringLiteral("保留")};
    QTest::newRow("是 replaces them") << QStringLiteral("是") << QStringList{QStringLiteral("旧工程 NE40° ∠60°")};
}

// The marks an old project gives replace the hole's own only when the user answers the question with "是".
void TestInfoAndImportCommands::oldProjectImportAsksBeforeReplacing()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, storedAfter);

    DataBaseOperation *db = MainWindowTestAccess::database(*m_w);
    FileHeader *h = MainWindowTestAccess::fileHeader(*m_w);
    MiscUtils::setQsiFileBeginDepth(h, 3000);
    const double holeStart = ImageWindowRules::headerStopDepth(*h) - ImageWindowRules::headerDepthLength(*h);
    const double holeStop = ImageWindowRules::headerStopDepth(*h);
    QVERIFY(holeStop > holeStart + 0.5);
    RockDescInfo own;
    own.start_depth = holeStart + 0.1;
    own.stop_depth = holeStart + 0.2;
    own.desc_type = 1;
    own.coord_pos = QStringLiteral("(10, 100); (20, 300); ");
    own.rock_desc = QStringLiteral("保留");
    QVERIFY(db->insertRockDescInfoRow(own));
    QList<QSharedPointer<RockDescInfo>> stored;
    db->getRockDescInfoList(stored);
    MainWindowTestAccess::setRockDescList(*m_w, stored);

    // One mark that fits the hole, one below its end.
    auto imported = [](double start, const QString &text) {
        auto m = QSharedPointer<RockDescInfo>::create();
        m->start_depth = start;
        m->stop_depth = start + 0.1;
        m->coord_pos = QStringLiteral("(10, 100); (20, 300); ");
        m->rock_desc = text;
        return m;
    };
    const QList<QSharedPointer<RockDescInfo>> marks{imported(holeStart + 0.3, QStringLiteral("旧工程 NE40° ∠60°")),
                                                    imported(holeStop + 5.0, QStringLiteral("孔外 NE10° ∠20°"))};
    ModalHelper modal;
    modal.expect(QStringLiteral("导入将替换此文件已有的 1 条岩性描述"), answer);
    if (answer == QStringLiteral("是"))
        modal.expect(QStringLiteral("导入 1 条记录，跳过 1 条不可用的记录"), QStringLiteral("OK"));
    MainWindowTestAccess::importOldProjectMarks(*m_w, marks);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));

    QList<QSharedPointer<RockDescInfo>> after;
    db->getRockDescInfoList(after);
    QStringList texts;
    for (const auto &m : after)
        texts << m->rock_desc;
    QCOMPARE(texts, storedAfter);
}

// 导入自定义裂隙数据 on the program's own joint list (导出至Excel) and on plain lists: it takes the fractures it can
// read and ends with a box naming the columns it read and the rows it left out, by row, column and reason (it once
// refused the program's own list with "已导入 0 条…详见日志", naming neither).
void TestInfoAndImportCommands::customFractureImportSaysWhatItRead_data()
{
    QTest::addColumn<QString>("sheet"); // the kind of workbook, made below
    QTest::addColumn<int>("imported");
    QTest::addColumn<QStringList>("said"); // parts of the box's text
    QTest::newRow("the program's own list")
        << "ours" << 2
        << QStringList{"已导入 2 条裂隙数据。", "按本程序岩性表的标题读取：倾向（D 列），倾角（E 列）。",
                       "第 4 行：没有倾向和倾角（不是产状标记），未导入。"};
    QTest::newRow("a plain list with rows left out")
        << "plain" << 1
        << QStringList{"已导入 1 条裂隙数据。", "读取的列：A 列为倾向（0～360°），B 列为倾角（0～90°）",
                       "第 3 行：倾向（A 列）不是可读的角度",
                       "第 4 行：倾角（B 列）超出范围（倾向 0～360°，倾角 0～90°）",
                       "第 5 行：倾角（B 列）的单元格格式为百分比，表中显示的不是单元格中的数值"};
    QTest::newRow("titles alone") << "empty" << 0
                                  << QStringList{"已导入 0 条裂隙数据。", "读取的列：A 列为倾向（0～360°）"};
}

void TestInfoAndImportCommands::customFractureImportSaysWhatItRead()
{
    QFETCH(QString, sheet);
    QFETCH(int, imported);
    QFETCH(QStringList, said);
    const QString file = m_fx->path(QStringLiteral("joints_%1.xlsx").arg(sheet));
    if (sheet == QLatin1String("ours")) {
        SystemConfig::setRockAngleDecimalLen(2);
        SystemConfig::setCZAngleDescFormat(0);
        SystemConfig::setRockDescListMode(0);
        QList<QSharedPointer<RockDescInfo>> marks;
        for (const QVector3D &m :
             {QVector3D(322.55f, 54.68f, 5.0f), QVector3D(135.0f, 45.0f, 5.5f), QVector3D(-100.0f, -100.0f, 6.0f)}) {
            auto mark = QSharedPointer<RockDescInfo>::create();
            mark->start_depth = m.z();
            mark->stop_depth = m.z() + 0.1;
            mark->h_angle = m.x();
            mark->p_angle = m.y();
            mark->rock_desc = QStringLiteral("裂隙");
            marks << mark;
        }
        QVERIFY(exportGeologicalList(file, marks));
    } else {
        WorkbookModel book;
        QVERIFY(book.renameSheet(0, QStringLiteral("裂隙")));
        WorkbookSheet &s = book.sheet(0);
        s.setCell(1, 1, QStringLiteral("倾向"));
        s.setCell(1, 2, QStringLiteral("倾角"));
        if (sheet == QLatin1String("plain")) {
            s.setCell(2, 1, 120.0);
            s.setCell(2, 2, 35.0);
            s.setCell(3, 1, QStringLiteral("东南"));
            s.setCell(3, 2, 35.0);
            s.setCell(4, 1, 120.0);
            s.setCell(4, 2, 95.0);
            // A dip of 35 typed into a column formatted as a percentage: the cell holds 0.35.
            WorkbookFormat percent;
            percent.numberFormatId = 9;
            s.setCell(5, 1, 120.0);
            s.setCell(5, 2, 0.35);
            s.setCellFormat(5, 2, percent);
        }
        QVERIFY(WorkbookWriter::write(book, file));
    }

    DialogDriver driver;
    driver.file = file;
    QVERIFY(QMetaObject::invokeMethod(m_w, "on_activeToolCustomRock_triggered"));
    QCOMPARE(MainWindowTestAccess::customRockDescList(*m_w).size(), imported);
    QCOMPARE(driver.messages.size(), 1);
    for (const QString &part : said)
        QVERIFY2(driver.messages.first().contains(part), qPrintable(driver.messages.first()));
    QVERIFY2(!driver.messages.first().contains(QStringLiteral("详见日志")), qPrintable(driver.messages.first()));
}

QTEST_MAIN(TestInfoAndImportCommands)
#include "tst_infoandimportcommands.moc"
