/*
 * Checks the texts of the video information form and the first and last picture index it works
 * out. Each test creates a fresh widget, hands it a filled record through onVideoInfoChanged() or
 * onFrameInfoChanged(), and reads the labels back by object name. getFrameIndex() then gives the
 * range: the last index comes from the recording's duration and frame rate, the first from the
 * record of picture 0. Both start at 0, and null records leave the form as it was.
 */
#include "video/showvideoinfowidget.h"

#include <QLabel>
#include <QtTest>

class TestShowVideoInfoWidget : public QObject
{
    Q_OBJECT
private slots:
    void formStartsEmpty();
    void videoInfoTexts_data();
    void videoInfoTexts();
    void frameInfoTexts_data();
    void frameInfoTexts();
    void nullRecordsChangeNothing();

private:
    // Finds a label by object name. A missing one yields a text with its name, so the comparison
    // fails and says which label is gone instead of crashing.
    static QString text(const ShowVideoInfoWidget &w, const char *name)
    {
        QLabel *l = w.findChild<QLabel *>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
};

void TestShowVideoInfoWidget::formStartsEmpty()
{
    ShowVideoInfoWidget w;
    QCOMPARE(w.objectName(), QStringLiteral("showVideoInfoWidget"));
    // Captions are looked up by names ending in "Name"; the label for the value has the same name
    // without that ending, as labelCodecName and labelCodec.
    const QList<QPair<const char *, QString>> captions = {
        {"labelInTypeName", "输入类型："},
        {"labelInFormatName", "封装格式："},
        {"labelInExtName", "扩展名："},
        {"labelBitrateName", "比特率："},
        {"labelDurationName", "时长："},
        {"labelOutFormatName", "输出格式："},
        {"labelCodecName", "编码方式："},
        {"labelFrameRateName", "帧率："},
        {"labelVideoSizeName", "画面大小："},
        {"labelVideoQueueSizeName", "视频队列大小："},
        {"labelFrameIndexName", "帧序号："},
        {"labelFrameTypeName", "帧类型："},
        {"labelFramePTSName", "PTS："},
        {"labelDispTimeName", "显示时间："},
        {"labelFrameReferNumName", "参考帧数量："},
        {"labelPacketIdxName", "码流顺序："},
        {"labelKeyFrameName", "是否关键帧："},
    };
    for (const auto &c : captions)
        QCOMPARE(text(w, c.first), c.second);
    for (const char *box : {"gBoxInputInfo", "gBoxOutputInfo", "gBoxFrameAna"})
        QVERIFY(w.findChild<QWidget *>(QLatin1String(box)));
    // The duration is the one value checked here that starts with a text; the others looked at are
    // empty until a record arrives.
    QCOMPARE(text(w, "labelDuration"), QStringLiteral("00:00:00"));
    QCOMPARE(text(w, "labelInType"), QString());
    QCOMPARE(text(w, "labelKeyFrame"), QString());
    QLabel *value = w.findChild<QLabel *>(QStringLiteral("labelCodec"));
    QCOMPARE(value->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // Start at -1 so that the zeros can only come from the widget.
    qint64 first = -1, last = -1;
    w.getFrameIndex(first, last);
    QCOMPARE(first, qint64(0));
    QCOMPARE(last, qint64(0));
}

void TestShowVideoInfoWidget::videoInfoTexts_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("bitRate");
    QTest::addColumn<float>("frameRate");
    QTest::addColumn<QString>("durationText");
    QTest::addColumn<QString>("bitRateText");
    QTest::addColumn<QString>("frameRateText");
    QTest::addColumn<qint64>("lastIndex");
    // Durations are in microseconds. 125 s at 25 fps are 3125 pictures, and counting from 0 the
    // last one is 3124. The bit rate is divided by 1000, not 1024.
    QTest::newRow("2 min 5 s") << qint64(125000000) << qint64(2048000) << 25.0f << "00:02:05"
                               << "2048.00kbps"
                               << "25.00fps" << qint64(3124);
    // 0.03 s hold less than one whole picture, yet the last index stays at 0 and does not become
    // -1. Numbers are padded to five characters, hence the leading space in " 0.50".
    QTest::newRow("less than a picture") << qint64(30000) << qint64(500) << 29.97f << "00:00:00"
                                         << " 0.50kbps"
                                         << "29.97fps" << qint64(0);
    // With a frame rate of 0 the index still has to be a usable 0.
    QTest::newRow("exactly one picture") << qint64(40000) << qint64(0) << 0.0f << "00:00:00"
                                         << " 0.00kbps"
                                         << " 0.00fps" << qint64(0);
    // Fractions are cut: 3723.5 s show as 01:02:03, and 3723.5 × 25 = 93087.5 counts as 93087
    // pictures, so the last is 93086.
    QTest::newRow("over an hour") << qint64(3723500000LL) << qint64(123456789) << 25.0f << "01:02:03"
                                  << "123456.79kbps"
                                  << "25.00fps" << qint64(93086);
    // The index uses the full duration, not the seconds shown: 10.6 × 25 = 265 pictures, last 264,
    // although the text says 10 s.
    QTest::newRow("10.6 s") << qint64(10600000) << qint64(1000) << 25.0f << "00:00:10"
                            << " 1.00kbps"
                            << "25.00fps" << qint64(264);
    // The last picture from the recording's own rate: 300 pictures in 10 s at 30 a second, not 250.
    QTest::newRow("30 fps, 10 s") << qint64(10000000) << qint64(1000) << 30.0f << "00:00:10"
                                  << " 1.00kbps"
                                  << "30.00fps" << qint64(299);
    // 10.01 s at 30000/1001 are 300 pictures, but a float holds the rate only approximately. The
    // small error must not cost a picture, so 299 is expected.
    QTest::newRow("30000/1001 fps, 300 pictures")
        << qint64(10010000) << qint64(1000) << float(30000.0 / 1001) << "00:00:10"
        << " 1.00kbps"
        << "29.97fps" << qint64(299);
}

void TestShowVideoInfoWidget::videoInfoTexts()
{
    QFETCH(qint64, duration);
    QFETCH(qint64, bitRate);
    QFETCH(float, frameRate);
    QFETCH(QString, durationText);
    QFETCH(QString, bitRateText);
    QFETCH(QString, frameRateText);
    QFETCH(qint64, lastIndex);
    ShowVideoInfoWidget w;
    QSharedPointer<VideoBaseInfo> info(new VideoBaseInfo);
    info->inputType = QStringLiteral("file");
    info->formatName = QStringLiteral("QuickTime / MOV");
    info->extensions = QStringLiteral("mov,mp4");
    info->bitRate = bitRate;
    info->duration = duration;
    info->pixelFormat = QStringLiteral("YUV420P");
    info->codecName = QStringLiteral("H.264 / AVC");
    info->frameRate = frameRate;
    info->width = 704;
    info->height = 576;
    w.onVideoInfoChanged(info);
    QCOMPARE(text(w, "labelInType"), QStringLiteral("file"));
    QCOMPARE(text(w, "labelInFormat"), QStringLiteral("QuickTime / MOV"));
    QCOMPARE(text(w, "labelInExt"), QStringLiteral("mov,mp4"));
    QCOMPARE(text(w, "labelBitrate"), bitRateText);
    QCOMPARE(text(w, "labelDuration"), durationText);
    QCOMPARE(text(w, "labelOutFormat"), QStringLiteral("YUV420P"));
    QCOMPARE(text(w, "labelCodec"), QStringLiteral("H.264 / AVC"));
    QCOMPARE(text(w, "labelFrameRate"), frameRateText);
    QCOMPARE(text(w, "labelVideoSize"), QStringLiteral("704 x 576"));
    qint64 first = -1, last = -1;
    w.getFrameIndex(first, last);
    QCOMPARE(last, lastIndex);
    // A record about the whole recording moves only the end of the range; the first index waits
    // for a picture.
    QCOMPARE(first, qint64(0));
}

void TestShowVideoInfoWidget::frameInfoTexts_data()
{
    QTest::addColumn<int>("frameIndex");
    QTest::addColumn<float>("pts");
    QTest::addColumn<float>("displayTime");
    QTest::addColumn<int>("queueSize");
    QTest::addColumn<bool>("key");
    QTest::addColumn<QString>("queueText");
    QTest::addColumn<QString>("ptsText");
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<qint64>("firstIndex");
    // The queue size is divided by 1024 and cut, so 1500 bytes show as 1KB and the 1023 of the
    // next row as 0KB. A first picture displayed at 4 s gives index 4 × 25 = 100.
    QTest::newRow("first picture at 51200") << 0 << 51200.0f << 4.0f << 1500 << true << "1KB"
                                            << "51200"
                                            << "4.000s" << qint64(100);
    // Only picture 0 sets the first index. Number 7 leaves it at 0, although 0.16 s × 25 would be
    // 4.
    QTest::newRow("later picture keeps first") << 7 << 2048.0f << 0.16f << 1023 << false << "0KB"
                                               << "2048"
                                               << "0.160s" << qint64(0);
    // 0.078 s × 25 = 1.95 is cut to 1, not rounded to 2.
    QTest::newRow("first picture between ticks") << 0 << 1000.0f << 0.078f << 2048 << true << "2KB"
                                                 << "1000"
                                                 << "0.078s" << qint64(1);
}

void TestShowVideoInfoWidget::frameInfoTexts()
{
    QFETCH(int, frameIndex);
    QFETCH(float, pts);
    QFETCH(float, displayTime);
    QFETCH(int, queueSize);
    QFETCH(bool, key);
    QFETCH(QString, queueText);
    QFETCH(QString, ptsText);
    QFETCH(QString, timeText);
    QFETCH(qint64, firstIndex);
    // No video record is given before the frame record, so the first index is worked out without a
    // known frame rate.
    ShowVideoInfoWidget w;
    QSharedPointer<VideoFrameInfo> info(new VideoFrameInfo);
    info->frameIndex = frameIndex;
    info->frameType = QStringLiteral("P帧");
    info->pts = pts;
    info->displayTime = displayTime;
    info->refFrames = 0;
    info->streamOrder = frameIndex;
    info->queueSize = queueSize;
    info->keyFrame = key;
    w.onFrameInfoChanged(info);
    QCOMPARE(text(w, "labelVideoQueueSize"), queueText);
    QCOMPARE(text(w, "labelFrameIndex"), QString::number(frameIndex));
    QCOMPARE(text(w, "labelFrameType"), QStringLiteral("P帧"));
    QCOMPARE(text(w, "labelFramePTS"), ptsText);
    QCOMPARE(text(w, "labelDispTime"), timeText);
    QCOMPARE(text(w, "labelFrameReferNum"), QStringLiteral("0"));
    QCOMPARE(text(w, "labelPacketIdx"), QString::number(frameIndex));
    QCOMPARE(text(w, "labelKeyFrame"), key ? QStringLiteral("是") : QStringLiteral("否"));
    qint64 first = -1, last = -1;
    w.getFrameIndex(first, last);
    QCOMPARE(first, firstIndex);
}

void TestShowVideoInfoWidget::nullRecordsChangeNothing()
{
    ShowVideoInfoWidget w;
    // The braces make null shared pointers. Both handlers have to return before reading the
    // record, and the labels keep their starting texts.
    w.onVideoInfoChanged({});
    w.onFrameInfoChanged({});
    QCOMPARE(text(w, "labelDuration"), QStringLiteral("00:00:00"));
    QCOMPARE(text(w, "labelFramePTS"), QString());
}

QTEST_MAIN(TestShowVideoInfoWidget)
#include "tst_showvideoinfowidget.moc"
