/*
 * Checks a widget that holds eight pages in a QStackedWidget, shows one by face number, cuts
 * incoming depth rows into sections and repeats page signals to the outside. A test builds its own
 * stack, then either calls it and reads back its state, or finds a page inside it, raises a signal
 * there and watches the stack with a QSignalSpy. Slots ending in _data fill a table, and Qt Test
 * runs the slot without that suffix once for each row. The test class keeps no state, so the cases
 * do not depend on their order.
 */
#include <QtTest>

#include <QStackedWidget>

#include "fracturestats/showpolargapwidget.h"
#include "imageview/showimageplanarwidget.h"
#include "mainwindow/showdatamanagewidget.h"
#include "rockdesc/showgrcurvewidget.h"
#include "support/connectwarningguard.h"
#include "support/displayrows.h"
#include "support/logcapture.h"
#include "video/showvideoplaybackwidget.h"

using Ranges = QVector<QPoint>;
// Qt Test keeps column values by metatype, which addColumn<Ranges> and QFETCH rely on. In each
// point x is the first row of a section and y its last, and neighbouring sections share the row
// between them.
Q_DECLARE_METATYPE(Ranges)

class TestShowDataManageWidget : public QObject
{
    Q_OBJECT
private slots:
    void buildsWithoutConnectWarnings()
    {
        // The guard has to exist before the stack, because the connections are made while the
        // stack is being built and a failed one shows up just as a run-time warning.
        ConnectWarningGuard guard;
        ShowDataManageWidget stack;
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join('\n')));
    }

    void pagesInFaceOrder()
    {
        ShowDataManageWidget stack;
        auto *pages = stack.findChild<QStackedWidget *>();
        QVERIFY(pages);
        // The page index is also the face number, so inserting or reordering a page changes what
        // setFace() shows. The class of page 0, the one shown at start, is left open here.
        QCOMPARE(pages->count(), 8);
        QCOMPARE(pages->minimumWidth(), 100);
        QCOMPARE(pages->widget(1)->metaObject()->className(), "ShowImagePlanarWidget");
        QCOMPARE(pages->widget(2)->metaObject()->className(), "ShowTrackWidget");
        QCOMPARE(pages->widget(3)->metaObject()->className(), "ShowVideoWidget");
        QCOMPARE(pages->widget(4)->metaObject()->className(), "ShowDensityGapWidget");
        QCOMPARE(pages->widget(5)->metaObject()->className(), "ShowPolarGapWidget");
        QCOMPARE(pages->widget(6)->metaObject()->className(), "ShowGapAnalysisWidget");
        QCOMPARE(pages->widget(7)->metaObject()->className(), "ShowGrCurveWidget");
        QCOMPARE(stack.getFace(), 0);
    }

    void setFace_data()
    {
        QTest::addColumn<int>("face");
        QTest::addColumn<int>("shown");
        QTest::newRow("below range") << -1 << 0;
        QTest::newRow("far below") << -1000 << 0;
        QTest::newRow("image") << 1 << 1;
        QTest::newRow("gamma") << 7 << 7;
        QTest::newRow("above range") << 12 << 7;
    }
    void setFace()
    {
        QFETCH(int, face);
        QFETCH(int, shown);
        ShowDataManageWidget stack;
        stack.setFace(3); // start from a face none of the rows asks for
        LogCapture log;
        stack.setFace(face);
        QCOMPARE(stack.getFace(), shown);
        // Out-of-range faces are clamped, not refused, and the log line names the result: a
        // request for 12 writes 7, one for -1000 writes 0.
        QCOMPARE(log.count(QString("参数界面类型为 faceIndex ... %1").arg(shown)), 1);
    }

    void sameFaceLogsNothing()
    {
        ShowDataManageWidget stack;
        // 12 is clamped to 7, so the later requests for 7 and 9 both mean the face already shown.
        // The comparison with the current face has to follow the clamping, or 9 would be logged as
        // a change.
        stack.setFace(12);
        LogCapture log;
        stack.setFace(7);
        stack.setFace(9);
        QCOMPARE(stack.getFace(), 7);
        QVERIFY(!log.messages().join('\n').contains("参数界面类型为"));
    }

    // The step is that of the record last given to setFileHeader.
    void sectionsFollowTheRecordStep_data()
    {
        QTest::addColumn<float>("step");
        QTest::addColumn<Ranges>("rows");
        // A section ends at the first row at least one step deeper than its start, and the next
        // one starts on that same row. From 10.00, row 1 (0.02) is too near and row 2 (0.06)
        // closes {0, 2}; from 10.06, row 4 (0.06) closes {2, 4}; the end of the data closes the
        // rest as {4, 5}.
        QTest::newRow("5 cm") << 0.05f << Ranges{{0, 2}, {2, 4}, {4, 5}};
        QTest::newRow("10 cm") << 0.10f << Ranges{{0, 4}, {4, 5}};
        // The whole span is 0.13, so no row reaches the step and the end of the data closes the
        // one section.
        QTest::newRow("larger than the window") << 1.0f << Ranges{{0, 5}};
        // A distance of 0 already reaches a step of 0, so row 0 closes a section on itself and
        // each later row closes another: six rows give six sections.
        QTest::newRow("zero step") << 0.0f << Ranges{{0, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
    }
    void sectionsFollowTheRecordStep()
    {
        QFETCH(float, step);
        QFETCH(Ranges, rows);
        ShowDataManageWidget stack;
        // This record is there to be replaced: a step of 0.5 kept by mistake would give the single
        // section {0, 5} for these rows.
        stack.setFileHeader(DisplayRows::makeHeader(0.5f));
        stack.setFileHeader(DisplayRows::makeHeader(step));
        stack.setData(DisplayRows::makeRows({10.00f, 10.02f, 10.06f, 10.08f, 10.12f, 10.13f}));
        QCOMPARE(stack.sections().rowRanges(), rows);
        QCOMPARE(stack.sections().images().size(), rows.size());
        QCOMPARE(stack.sections().depthRanges().size(), rows.size());
        // Whatever the step, the sections together span the data from its first depth to its last;
        // x holds where a section starts and y where it ends.
        QCOMPARE(stack.sections().depthRanges().first().x(), 10.00f);
        QCOMPARE(stack.sections().depthRanges().last().y(), 10.13f);
    }

    void emptyRowsAndClearEmptyTheSections()
    {
        ShowDataManageWidget stack;
        stack.setFileHeader(DisplayRows::makeHeader(0.05f));
        stack.setData(DisplayRows::makeRows({1.0f, 1.1f, 1.2f}));
        // Rows 1 and 2 each lie 0.1 past the row before, so they close {0, 1} and {1, 2}, and no
        // leftover section follows.
        QCOMPARE(stack.sections().rowRanges().size(), 2);
        stack.setData({});
        QVERIFY(stack.sections().rowRanges().isEmpty());
        QVERIFY(stack.sections().images().isEmpty());

        // Filled again so that clearImageData() has something to empty; straight after setData({})
        // the checks would pass without it doing anything.
        stack.setData(DisplayRows::makeRows({1.0f, 1.1f, 1.2f}));
        stack.clearImageData();
        QVERIFY(stack.sections().rows().isEmpty());
        QVERIFY(stack.sections().images().isEmpty());
        QVERIFY(stack.sections().depthRanges().isEmpty());
        QVERIFY(stack.sections().rowRanges().isEmpty());
    }

    void recordGoesToTheImagePage()
    {
        ShowDataManageWidget stack;
        auto header = DisplayRows::makeHeader(0.05f);
        stack.setFileHeader(header);
        QCOMPARE(stack.getShareData(), header);
        QCOMPARE(stack.findChild<ShowImagePlanarWidget *>()->getShareData(), header);
    }

    // Page signals come back up under the same name.
    void relaysSignalsWithoutArguments_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("signal");
        const char *image[] = {"menuInfoProjectTriggered",  "menuInfoRockDescTriggered", "menuInfoDiameterTriggered",
                               "menuViewRockInfoTriggered", "menuViewVZoomAddTriggered", "menuViewVZoomSubTriggered",
                               "menuViewSectionTriggered",  "menuViewJumpTriggered",     "imageRealTimeInfoCleared"};
        for (const char *name : image)
            QTest::newRow(name) << "ShowImagePlanarWidget" << name;
        const char *gamma[] = {"grMapPolygonCancel", "grWaveScaleChanged", "grWaveSmooth", "grMenuViewSectionTriggered",
                               "grExportToTxt"};
        for (const char *name : gamma)
            QTest::newRow(name) << "ShowGrCurveWidget" << name;
        QTest::newRow("exportPolarRoseImage") << "ShowPolarGapWidget"
                                              << "exportPolarRoseImage";
    }
    void relaysSignalsWithoutArguments()
    {
        QFETCH(QString, page);
        QFETCH(QString, signal);
        ShowDataManageWidget stack;
        QWidget *source = nullptr;
        for (QWidget *w : stack.findChildren<QWidget *>())
            if (page == w->metaObject()->className())
                source = w;
        QVERIFY(source);
        // SIGNAL() puts the digit 2 before the signature, and a spy built from text expects it:
        // grWaveSmooth becomes "2grWaveSmooth()".
        const QByteArray signature = "2" + signal.toLatin1() + "()";
        QSignalSpy spy(&stack, signature.constData());
        QVERIFY(spy.isValid());
        // A signal is an invokable meta-method, so it can be raised by name; the call returns
        // false if the page has no such signal.
        QVERIFY(QMetaObject::invokeMethod(source, signal.toLatin1().constData()));
        QCOMPARE(spy.count(), 1);
    }

    void relaysArgumentsUnchanged()
    {
        ShowDataManageWidget stack;
        auto *image = stack.findChild<ShowImagePlanarWidget *>();
        auto *gamma = stack.findChild<ShowGrCurveWidget *>();

        QSignalSpy depthDiff(&stack, SIGNAL(startDepthDiffChanged(float)));
        emit image->startDepthDiffChanged(-0.25f);
        QCOMPARE(depthDiff.count(), 1);
        QCOMPARE(depthDiff.first().first().toFloat(), -0.25f);

        QSignalSpy range(&stack, SIGNAL(sectionDepthRangeChanged(double, double)));
        // The first value is larger than the second, so a relay that sorted or swapped the two
        // would be noticed.
        emit image->sectionDepthRangeChanged(16.0, 10.0);
        QCOMPARE(range.first().at(0).toDouble(), 16.0);
        QCOMPARE(range.first().at(1).toDouble(), 10.0);

        QSignalSpy realTime(&stack, SIGNAL(imageRealTimeInfoChanged(QVector2D, float, float, int, ushort)));
        emit image->imageRealTimeInfoChanged(QVector2D(1.5f, 2.5f), 12.34f, 271.5f, 4321, ushort(0xF800));
        QCOMPARE(realTime.count(), 1);
        QCOMPARE(realTime.first().at(0).value<QVector2D>(), QVector2D(1.5f, 2.5f));
        QCOMPARE(realTime.first().at(1).toFloat(), 12.34f);
        QCOMPARE(realTime.first().at(2).toFloat(), 271.5f);
        QCOMPARE(realTime.first().at(3).toInt(), 4321);
        QCOMPARE(realTime.first().at(4).value<ushort>(), ushort(0xF800));

        QSignalSpy selected(&stack, SIGNAL(rockDescSelectedChanged(int)));
        QSignalSpy edit(&stack, SIGNAL(rockDescEditTrigged(int)));
        QSignalSpy del(&stack, SIGNAL(delRockDescFromIdx(int)));
        // The three signals carry different numbers, so a relay wired to the wrong one shows up as
        // a wrong value.
        emit image->rockDescSelectedChanged(3);
        emit image->rockDescEditTrigged(4);
        emit image->delRockDescFromIdx(-1);
        QCOMPARE(selected.first().first().toInt(), 3);
        QCOMPARE(edit.first().first().toInt(), 4);
        QCOMPARE(del.first().first().toInt(), -1);

        QSignalSpy grImg(&stack, SIGNAL(grImgStartDepthChanged(float)));
        QSignalSpy grDiff(&stack, SIGNAL(grStartDepthDiffChanged(float)));
        QSignalSpy grSel(&stack, SIGNAL(grRockDescSelectedChanged(int)));
        QSignalSpy grDel(&stack, SIGNAL(grDelRockDescFromIdx(int)));
        emit gamma->grImgStartDepthChanged(33.5f);
        emit gamma->grStartDepthDiffChanged(0.75f);
        emit gamma->grRockDescSelectedChanged(2);
        emit gamma->grDelRockDescFromIdx(-1);
        QCOMPARE(grImg.first().first().toFloat(), 33.5f);
        QCOMPARE(grDiff.first().first().toFloat(), 0.75f);
        QCOMPARE(grSel.first().first().toInt(), 2);
        QCOMPARE(grDel.first().first().toInt(), -1);
    }

    void relaysMarksWithTheirRecords()
    {
        ShowDataManageWidget stack;
        auto *image = stack.findChild<ShowImagePlanarWidget *>();
        auto *gamma = stack.findChild<ShowGrCurveWidget *>();

        RockDescInfo info;
        info.desc_type = 2;
        info.start_depth = 12.5;
        info.h_angle = 215.0;
        info.rock_desc = QStringLiteral("裂隙");
        QSignalSpy finished(&stack, SIGNAL(mapPolygonFinished(QString, RockDescInfo)));
        LogCapture log;
        emit image->mapPolygonFinished(QStringLiteral("summary"), info);
        QCOMPARE(finished.count(), 1);
        QVERIFY(log.contains(QStringLiteral("测绘结果处理并上传!")));
        QCOMPARE(finished.first().at(0).toString(), QStringLiteral("summary"));
        const auto relayed = finished.first().at(1).value<RockDescInfo>();
        QCOMPARE(relayed.desc_type, 2);
        QCOMPARE(relayed.start_depth, 12.5);
        QCOMPARE(relayed.h_angle, 215.0);
        QCOMPARE(relayed.rock_desc, QStringLiteral("裂隙"));

        GrRockDescInfo grInfo;
        grInfo.id = 9;
        grInfo.stop_depth = 44.0;
        QSignalSpy grFinished(&stack, SIGNAL(grMapPolygonFinished(GrRockDescInfo)));
        emit gamma->grMapPolygonFinished(grInfo);
        QCOMPARE(grFinished.count(), 1);
        QCOMPARE(grFinished.first().first().value<GrRockDescInfo>().id, 9);
        QCOMPARE(grFinished.first().first().value<GrRockDescInfo>().stop_depth, 44.0);
    }

    // The gamma page's jump request is not relayed, and no page raises the four tool signals.
    void unconnectedSignalsStaySilent()
    {
        ShowDataManageWidget stack;
        auto *gamma = stack.findChild<ShowGrCurveWidget *>();
        // The image page's jump request is relayed under this name, so a gamma request joined to
        // it by mistake would be counted here.
        QSignalSpy jump(&stack, SIGNAL(menuViewJumpTriggered()));
        emit gamma->grMenuViewJumpTriggered();
        QCOMPARE(jump.count(), 0);
    }

    // The clip window is a window of its own (a tool window of the stack's window once a clip shows it); the clip
    // menu entry closes it when it is open, and so does closePlaybackWidget. Without a recording no clip is found
    // and nothing opens.
    void clipWindowOpensOnlyWithAClipAndCloses()
    {
        ShowDataManageWidget stack;
        // The window exists as soon as the stack is built but is not among its children, so it has
        // to be looked for among the application's top-level widgets, which include hidden ones.
        QVERIFY(!stack.findChild<ShowVideoPlaybackWidget *>());
        ShowVideoPlaybackWidget *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<ShowVideoPlaybackWidget *>(w))
                window = found;
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("视频滚动播放"));
        QVERIFY(!window->isVisible());

        auto *image = stack.findChild<ShowImagePlanarWidget *>();
        auto *gamma = stack.findChild<ShowGrCurveWidget *>();
        emit image->menuDispVideoTriggered(QPoint(100, 100), 12.0f);
        QVERIFY(!window->isVisible());

        // Opened by hand because no clip can open it here; the same menu entry then takes the
        // closing path.
        window->show();
        emit gamma->grMenuDispVideoTriggered(QPoint(100, 100), 12.0f);
        QVERIFY(!window->isVisible());

        window->show();
        stack.closePlaybackWidget();
        QVERIFY(!window->isVisible());
        stack.closePlaybackWidget(); // nothing shown: nothing to do
        QVERIFY(!window->isVisible());
    }
};

// Creates the application object and runs the slots. The .moc include below is needed because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestShowDataManageWidget)
#include "tst_showdatamanagewidget.moc"
