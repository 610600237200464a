/*
 * Checks the hub widget that joins the file table, the page stack and the information pane. Calls
 * go down from the hub to these children: face number, file list, header and rows. Signals come up
 * from a child at some depth and are repeated by the hub, while picks, section ranges and the
 * cursor readout stay inside, so the tests raise a signal at its source and watch the hub. The
 * export of the trajectory picture is run against modal dialogs whose answers are queued
 * beforehand, and against files in a temporary folder.
 */
#include <QtTest>

#include <memory>

#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QStackedWidget>

#include "database/showdatabasewidget.h"
#include "fracturestats/showpolargapwidget.h"
#include "imageview/imageplanarinfowidget.h"
#include "imageview/showimageplanarwidget.h"
#include "mainwindow/showdatamanagewidget.h"
#include "mainwindow/showdatawidget.h"
#include "mainwindow/showinfomanagewidget.h"
#include "rockdesc/rockczinfowidget.h"
#include "rockdesc/showgrcurvewidget.h"
#include "support/filesizelimit.h"
#include "support/connectwarningguard.h"
#include "support/displayrows.h"
#include "support/modalhelper.h"

// Holds no state: a test that needs a hub builds it as a local object, so the row, face and header
// of one case cannot leak into the next.
class TestShowDataWidget : public QObject
{
    Q_OBJECT

    template <typename T> static T *child(QObject *parent)
    {
        // findChild() searches the whole tree below the parent, so a page nested in the stack is
        // found from the hub as well. A missing child ends the run through qFatal(), because
        // QVERIFY returns without a value and cannot be used in a function that returns a pointer;
        // callers may rely on a non-null result.
        T *found = parent->findChild<T *>();
        if (!found)
            qFatal("missing child %s", T::staticMetaObject.className());
        return found;
    }

private slots:
    // Every connection of the hub is made by signature text: a misspelt signal or slot only warns
    // at run time, so building the hub must produce no such warning.
    void buildsWithoutConnectWarnings()
    {
        ConnectWarningGuard guard;
        {
            // The hub lives in an inner block so that warnings from building, showing and
            // destroying it are all in before the guard is read.
            ShowDataWidget hub;
            hub.resize(1200, 800);
            hub.show();
            QVERIFY(QTest::qWaitForWindowExposed(&hub));
        }
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join('\n')));
    }

    void layout()
    {
        ShowDataWidget hub;
        auto *table = child<ShowDataBaseWidget>(&hub);
        auto *stack = child<ShowDataManageWidget>(&hub);
        auto *pane = child<ShowInfoManageWidget>(&hub);
        QCOMPARE(table->minimumHeight(), 100);
        QCOMPARE(stack->minimumHeight(), 100);
        QCOMPARE(pane->minimumWidth(), 100);
        // The file table sits above the stack in one splitter; that column and the pane share the other.
        auto *column = qobject_cast<QSplitter *>(table->parentWidget());
        // A splitter becomes the parent of a widget added to it, so the parent tells which
        // splitter holds the table.
        QVERIFY(column);
        QCOMPARE(column->orientation(), Qt::Vertical);
        QCOMPARE(column->indexOf(table), 0);
        QCOMPARE(column->indexOf(stack), 1);
        auto *row = qobject_cast<QSplitter *>(pane->parentWidget());
        QVERIFY(row);
        QCOMPARE(row->orientation(), Qt::Horizontal);
        QCOMPARE(row->indexOf(column), 0);
        QCOMPARE(row->indexOf(pane), 1);
    }

    void faceTypeSetsVisibility_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("tableShown");
        QTest::addColumn<bool>("paneShown");
        QTest::addColumn<int>("face");
        // Faces 0 and 1 show table and pane, 2 to 6 hide both, and 7 shows the table alone.
        // Numbers outside 0 to 7 get the face and the visibility of the nearest end: -3 acts as 0
        // and 9 as 7.
        QTest::newRow("-3") << -3 << true << true << 0;
        QTest::newRow("none") << 0 << true << true << 0;
        QTest::newRow("image") << 1 << true << true << 1;
        QTest::newRow("trajectory") << 2 << false << false << 2;
        QTest::newRow("video") << 3 << false << false << 3;
        QTest::newRow("density") << 4 << false << false << 4;
        QTest::newRow("distribution") << 5 << false << false << 5;
        QTest::newRow("analysis") << 6 << false << false << 6;
        QTest::newRow("gamma") << 7 << true << false << 7;
        QTest::newRow("9") << 9 << true << false << 7;
    }
    void faceTypeSetsVisibility()
    {
        QFETCH(int, type);
        QFETCH(bool, tableShown);
        QFETCH(bool, paneShown);
        QFETCH(int, face);
        ShowDataWidget hub;
        hub.setDataFaceType(5); // start from hidden children, so both directions are checked
        hub.setDataFaceType(short(type));
        // isHidden() tells the explicit show or hide state. The hub itself is not shown here, so
        // isVisible() would be false for both children in every row.
        QCOMPARE(!child<ShowDataBaseWidget>(&hub)->isHidden(), tableShown);
        QCOMPARE(!child<ShowInfoManageWidget>(&hub)->isHidden(), paneShown);
        // The hub's number and the index of the stacked widget inside the stack must agree after
        // the clamping.
        QCOMPARE(int(hub.getDataFaceType()), face);
        QCOMPARE(child<QStackedWidget>(&hub)->currentIndex(), face);
    }

    // Any cell of a row opens that row's file.
    void doubleClickSelectsTheRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("first cell") << 0 << 0;
        QTest::newRow("last column") << 2 << 6;
        QTest::newRow("middle") << 1 << 3;
    }
    void doubleClickSelectsTheRow()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        ShowDataWidget hub;
        auto *table = child<ShowDataBaseWidget>(&hub);
        // The lists are parallel: entry i of each belongs to row i.
        hub.setFileList({"ZK1", "ZK2", "ZK3"}, {91, 91, 110}, {120.5, 98.25, 301},
                        {"/d/ZK1.qsi", "/d/ZK2.qsi", "/d/ZK3.qsi"}, {12.5, 10, 40}, {1280, 1280, 1280},
                        {1700000000, 1700000100, 1700000200});
        QCOMPARE(table->rowCount(), 3);
        hub.resize(1000, 700);
        hub.show();
        // The cell rectangle read below depends on the layout, so the window must be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&hub));

        QSignalSpy selected(&hub, SIGNAL(selectedFile(int)));
        const QRect cell = table->visualItemRect(table->item(row, column));
        // An item view takes a double click as one on a cell when that cell was pressed just
        // before, so a plain click comes first. Both go to the viewport, whose coordinates the
        // rectangle uses.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // One signal for click and double click together: the click alone must not open the file,
        // or the count would be 2.
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().toInt(), row);
        QCOMPARE(hub.getCurrentRow(), row);
    }

    // Children's signals reach the main window under the container's own name.
    void relaysSignalsWithoutArguments_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("signal");
        const char *image[] = {"menuInfoProjectTriggered",  "menuInfoRockDescTriggered", "menuInfoDiameterTriggered",
                               "menuViewRockInfoTriggered", "menuViewVZoomAddTriggered", "menuViewVZoomSubTriggered",
                               "menuViewSectionTriggered",  "menuViewJumpTriggered"};
        for (const char *name : image)
            QTest::newRow(name) << "ShowImagePlanarWidget" << name;
        const char *gamma[] = {"grMapPolygonCancel", "grWaveScaleChanged", "grWaveSmooth", "grMenuViewSectionTriggered",
                               "grExportToTxt"};
        for (const char *name : gamma)
            QTest::newRow(name) << "ShowGrCurveWidget" << name;
        QTest::newRow("exportPolarRoseImage") << "ShowPolarGapWidget"
                                              << "exportPolarRoseImage";
        QTest::newRow("exportRockDescToExcel") << "RockCZInfoWidget"
                                               << "exportRockDescToExcel";
        QTest::newRow("imageColorBoostChanged") << "ImagePlanarInfoWidget"
                                                << "imageColorBoostChanged";
        const char *table[] = {"menuFileAddTriggered", "menuFileDelTriggered", "menuFileDirOpenTriggered"};
        for (const char *name : table)
            QTest::newRow(name) << "ShowDataBaseWidget" << name;
    }
    void relaysSignalsWithoutArguments()
    {
        QFETCH(QString, source);
        QFETCH(QString, signal);
        ShowDataWidget hub;
        QObject *sender = nullptr;
        // The search covers the whole tree, as pages sit below the stack and not directly below
        // the hub. Which way the signal takes upwards is not checked, just that it leaves the hub
        // once.
        for (QObject *o : hub.findChildren<QObject *>())
            if (source == o->metaObject()->className())
                sender = o;
        QVERIFY(sender);
        const QByteArray signature = "2" + signal.toLatin1() + "()";
        QSignalSpy spy(&hub, signature.constData());
        QVERIFY(spy.isValid());
        QVERIFY(QMetaObject::invokeMethod(sender, signal.toLatin1().constData()));
        QCOMPARE(spy.count(), 1);
    }

    void relaysArgumentsUnchanged_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("relayed");
        QTest::addColumn<int>("value");
        QTest::newRow("rockDescEditTrigged") << "ShowImagePlanarWidget"
                                             << "rockDescEditTrigged"
                                             << "rockDescEditTrigged" << 4;
        QTest::newRow("delRockDescFromIdx") << "ShowImagePlanarWidget"
                                            << "delRockDescFromIdx"
                                            << "delRockDescFromIdx" << 7;
        QTest::newRow("grRockDescSelectedChanged") << "ShowGrCurveWidget"
                                                   << "grRockDescSelectedChanged"
                                                   << "grRockDescSelectedChanged" << 2;
        // The -1 is passed on like the other numbers; the hub does not filter or replace it.
        QTest::newRow("grDelRockDescFromIdx") << "ShowGrCurveWidget"
                                              << "grDelRockDescFromIdx"
                                              << "grDelRockDescFromIdx" << -1;
        QTest::newRow("delRockDescToDatabase") << "RockCZInfoWidget"
                                               << "delRockDescToDatabase"
                                               << "delRockDescToDatabase" << -1;
        QTest::newRow("rockDescJump") << "RockCZInfoWidget"
                                      << "rockDescJump"
                                      << "rockDescJump" << 5;
    }
    void relaysArgumentsUnchanged()
    {
        QFETCH(QString, source);
        QFETCH(QString, signal);
        QFETCH(QString, relayed);
        QFETCH(int, value);
        ShowDataWidget hub;
        QObject *sender = nullptr;
        for (QObject *o : hub.findChildren<QObject *>())
            if (source == o->metaObject()->className())
                sender = o;
        QVERIFY(sender);
        const QByteArray signature = "2" + relayed.toLatin1() + "(int)";
        QSignalSpy spy(&hub, signature.constData());
        QVERIFY(spy.isValid());
        // Q_ARG carries the type name, which has to match the int in the signal's signature for
        // the call to find it.
        QVERIFY(QMetaObject::invokeMethod(sender, signal.toLatin1().constData(), Q_ARG(int, value)));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), value);
    }

    void relaysFloatsAndRecords()
    {
        ShowDataWidget hub;
        auto *image = child<ShowImagePlanarWidget>(&hub);
        auto *gamma = child<ShowGrCurveWidget>(&hub);
        auto *rockPanel = child<RockCZInfoWidget>(&hub);

        QSignalSpy depthDiff(&hub, SIGNAL(startDepthDiffChanged(float)));
        QSignalSpy grImg(&hub, SIGNAL(grImgStartDepthChanged(float)));
        QSignalSpy grDiff(&hub, SIGNAL(grStartDepthDiffChanged(float)));
        emit image->startDepthDiffChanged(0.05f);
        emit gamma->grImgStartDepthChanged(120.5f);
        emit gamma->grStartDepthDiffChanged(-1.5f);
        QCOMPARE(depthDiff.first().first().toFloat(), 0.05f);
        QCOMPARE(grImg.first().first().toFloat(), 120.5f);
        QCOMPARE(grDiff.first().first().toFloat(), -1.5f);

        RockDescInfo info;
        info.id = 17;
        info.desc_type = 2;
        info.rock_width = 0.004;
        info.rock_desc = QStringLiteral("张开裂隙");
        QSignalSpy added(&hub, SIGNAL(addRockDescToDatabase(RockDescInfo)));
        emit rockPanel->addRockDescToDatabase(info);
        QCOMPARE(added.count(), 1);
        const auto stored = added.first().first().value<RockDescInfo>();
        QCOMPARE(stored.id, 17);
        QCOMPARE(stored.rock_width, 0.004);
        QCOMPARE(stored.rock_desc, QStringLiteral("张开裂隙"));

        GrRockDescInfo grInfo;
        grInfo.desc_type = 12;
        QSignalSpy grFinished(&hub, SIGNAL(grMapPolygonFinished(GrRockDescInfo)));
        emit gamma->grMapPolygonFinished(grInfo);
        QCOMPARE(grFinished.first().first().value<GrRockDescInfo>().desc_type, 12);
    }

    // A finished measurement reaches the main window even with a null summary.
    void finishedMeasurementReachesTheMainWindow_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::newRow("summary") << QStringLiteral("倾向 215° 倾角 40°");
        QTest::newRow("null") << QString();
    }
    void finishedMeasurementReachesTheMainWindow()
    {
        QFETCH(QString, summary);
        ShowDataWidget hub;
        auto *image = child<ShowImagePlanarWidget>(&hub);
        RockDescInfo info;
        info.desc_type = 4;
        QSignalSpy finished(&hub, SIGNAL(mapPolygonFinished(QString, RockDescInfo)));
        emit image->mapPolygonFinished(summary, info);
        QCOMPARE(finished.count(), 1);
        // QString compares null and empty as equal, so the next check alone would not notice a
        // null summary that had become an empty one.
        QCOMPARE(finished.first().at(0).toString().isNull(), summary.isNull());
        QCOMPARE(finished.first().at(0).toString(), summary);
        QCOMPARE(finished.first().at(1).value<RockDescInfo>().desc_type, 4);
    }

    // Selections, section ranges and the cursor readout stay inside the container.
    void pickAndReadoutAreNotRelayed()
    {
        ShowDataWidget hub;
        auto *image = child<ShowImagePlanarWidget>(&hub);
        auto *rockPanel = child<RockCZInfoWidget>(&hub);
        // Three of the hub's signals with an int argument are watched, since a pick connected by
        // mistake could carry its number into one of them.
        QSignalSpy anySignal(&hub, SIGNAL(selectedFile(int)));
        QSignalSpy jump(&hub, SIGNAL(rockDescJump(int)));
        QSignalSpy edit(&hub, SIGNAL(rockDescEditTrigged(int)));
        emit image->rockDescSelectedChanged(1);
        emit rockPanel->rockDescSelectedChanged(2);
        emit image->sectionDepthRangeChanged(1.0, 2.0);
        emit image->imageRealTimeInfoChanged(QVector2D(1, 1), 1.0f, 2.0f, 3, 4);
        QCOMPARE(anySignal.count() + jump.count() + edit.count(), 0);
    }

    // Edits of the project information go into the current row of the file table.
    void currentRowEdits()
    {
        ShowDataWidget hub;
        auto *table = child<ShowDataBaseWidget>(&hub);
        hub.setFileList({"ZK1", "ZK2"}, {91, 91}, {120.5, 98.25}, {"/d/ZK1.qsi", "/d/ZK2.qsi"}, {12.5, 10},
                        {1280, 1280}, {1700000000, 1700000100});
        // Filling the list selects no row: without a current cell the result is -1.
        QCOMPARE(hub.getCurrentRow(), -1);
        // The setters below take no row number and act on the table's current row, so it has to be
        // chosen first.
        table->setCurrentCell(1, 0);
        QCOMPARE(hub.getCurrentRow(), 1);
        hub.setCurrentHoleName(QStringLiteral("ZK2-新"));
        hub.setCurrentHoleDiameter(76);
        hub.setCurrentHoleDepth(99.456);
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("ZK2-新"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("76.00")); // as the list shows it
        // Numbers are shown with two decimals, rounded: 99.456 becomes 99.46.
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("99.46"));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("ZK1"));
    }

    // The export proposes the data file's base name (up to its first dot) with ".png" in its folder, and a name
    // typed without a suffix becomes a PNG. A cancelled dialog ends silently; a trajectory page without a picture
    // (no GL here) says so and leaves a file of the name as it was.
    void trackExportToImage_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << false;
        QTest::newRow("no picture to save") << true;
    }
    void trackExportToImage()
    {
        QFETCH(bool, accept);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // With a native dialog the visible window would belong to the platform, and keys sent to a
        // Qt widget would not reach it.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        ShowDataWidget hub;
        // The accepted case depends on there being no picture. A null pointer and a null image
        // both count as none.
        const QSharedPointer<QImage> picture = child<ShowDataManageWidget>(&hub)->getTrackReportImage();
        QVERIFY(!picture || picture->isNull());

        QString proposed, suffix;
        const QString target = dir.filePath("trajectory.jpg");
        const QByteArray mine("a picture of mine");
        {
            QFile out(target);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(mine) == mine.size());
        }
        // The dialog, its question about the file there and the end, answered through the window system.
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        // The answers are queued before the export starts, since its dialogs block:
        // trackExportToImage() returns after the last of them is closed.
        modal.expectKey(QStringLiteral("导出至图片"), accept ? Qt::Key_Return : Qt::Key_Escape, [&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            // The proposal has to be read before selectFile() replaces it with the existing file.
            // value(0) gives an empty string if nothing is proposed, where plain indexing would
            // fail.
            proposed = dialog->selectedFiles().value(0);
            suffix = dialog->defaultSuffix();
            dialog->selectFile(target);
        });
        // Cancelling ends after the first dialog. Accepting an existing file brings the overwrite
        // question, answered with yes, and then the failure message for lack of a picture.
        if (accept) {
            modal.expect(QStringLiteral("already exists"), QStringLiteral("&Yes"));
            modal.expect(QStringLiteral("生成文件 %1 失败！\n轨迹页面没有可保存的图像。").arg(target),
                         QStringLiteral("OK"));
        }
        // The second dot shows which base name is used: up to the first dot it is ZK3, up to the
        // last it would be ZK3.b.
        hub.trackExportToImage(dir.filePath("ZK3.b.qsi"));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("ZK3.png"));
        QCOMPARE(QFileInfo(proposed).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QCOMPARE(suffix, QStringLiteral("png"));
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Agreeing to overwrite must not be enough to lose the old file: it still holds its bytes
        // when there was no picture to write.
        QCOMPARE(kept.readAll(), mine);
    }

    // The trajectory picture is written in the format its suffix names, whole: a suffix no writer knows, or a
    // disk that fills half-way, leaves an earlier file of the name byte for byte and no other file, and says why.
    void saveImageWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format"); // empty: refused
        QTest::addColumn<qint64>("diskRoom");   // bytes a file may grow to; 0: no limit
        QTest::newRow("png") << "t.png" << QByteArray("png") << qint64(0);
        // Upper case is accepted, and the reader names the format jpeg for the suffix jpg.
        QTest::newRow("jpg") << "t.JPG" << QByteArray("jpeg") << qint64(0);
        QTest::newRow("xpm") << "t.xpm" << QByteArray("xpm") << qint64(0);
        // A suffix that merely begins with a known one is refused and not cut down to png.
        QTest::newRow("unknown suffix") << "t.pngx" << QByteArray() << qint64(0);
        // The default suffix png belongs to the file dialog; saveImageWhole() itself adds none and
        // refuses the name.
        QTest::newRow("no suffix") << "t" << QByteArray() << qint64(0);
        // The picture has 600 x 400 x 3 = 720000 bytes of pixels, so as noise it does not fit in
        // 4096 bytes even as PNG, and writing stops part way.
        QTest::newRow("disk full half-way") << "t.png" << QByteArray() << qint64(4096);
    }
    void saveImageWhole()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(qint64, diskRoom);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(name);
        const QByteArray mine("an earlier picture of mine");
        {
            QFile out(target);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(mine) == mine.size());
        }
        // Noise, so that no encoder makes it small.
        QImage image(600, 400, QImage::Format_RGB888);
        // The pattern is computed, so it is the same in each run: at x = 2, y = 3 the channels are
        // (74 + 33) % 256 = 107, 6 and 1.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
        QString why;
        bool saved = false;
        {
            // The limit is bound to this block, so that it covers the save and not the reading
            // back and checking of the files.
            std::unique_ptr<FileSizeLimit> limit;
            if (diskRoom > 0) {
                limit = std::make_unique<FileSizeLimit>(diskRoom);
                // Without a working limit the picture would be saved and the case would test
                // something else.
                QVERIFY(limit->isActive());
            }
            saved = ShowDataWidget::saveImageWhole(image, target, &why);
        }
        QCOMPARE(saved, !format.isEmpty());
        // Hidden files are listed too, so a temporary file left behind by a failed or finished
        // save would be found beside the target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        if (saved) {
            QVERIFY(why.isEmpty());
            QImageReader reader(target);
            QCOMPARE(reader.format(), format);
            QCOMPARE(reader.size(), image.size());
            // What follows concerns refused saves: a reason is given and the earlier bytes are
            // untouched.
            return;
        }
        QVERIFY(!why.isEmpty());
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), mine);
    }

    void rowsAreCutWithTheFileRecord()
    {
        ShowDataWidget hub;
        // The header comes first, since its step of 0.05 decides how the rows are cut when they
        // arrive.
        hub.setFileHeader(DisplayRows::makeHeader(0.05f));
        hub.setImageData(DisplayRows::makeRows({10.00f, 10.02f, 10.06f, 10.08f, 10.12f, 10.13f}));
        auto *stack = child<ShowDataManageWidget>(&hub);
        // The extra parentheses keep the commas of the list from being taken as separate macro
        // arguments. The hub must give the same sections as a stack that is called directly with
        // this step.
        QCOMPARE(stack->sections().rowRanges(), (QVector<QPoint>{{0, 2}, {2, 4}, {4, 5}}));
        hub.clearImageData();
        QVERIFY(stack->sections().rowRanges().isEmpty());
    }
};

QTEST_MAIN(TestShowDataWidget)
#include "tst_showdatawidget.moc"
