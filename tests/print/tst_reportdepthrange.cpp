// The report's depth range against the depths the hole's rows span: inside it goes out as it is, beyond the rows it
// is cut to them, without a row or without a length it is refused; the sections it is cut into; what each says.
#include <QtTest>

#include <cmath>
#include <limits>

#include "print/reportdepthrange.h"

class TestReportDepthRange : public QObject
{
    Q_OBJECT
private slots:
    void fit_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::addColumn<int>("fit");
        QTest::addColumn<double>("cutStart");
        QTest::addColumn<double>("cutStop");
        const int in = ReportDepthRange::Inside, cut = ReportDepthRange::Cut, none = ReportDepthRange::Empty;
        // A survey kept at its recorded depths: rows at 12.35 .. 14.35 m under a header starting at 0.
        QTest::newRow("the rows' own range") << 12.35 << 14.35 << 12.35 << 14.35 << in << 12.35 << 14.35;
        QTest::newRow("within the rows") << 13.0 << 14.0 << 12.35 << 14.35 << in << 13.0 << 14.0;
        QTest::newRow("the header's range") << 0.0 << 14.35 << 12.35 << 14.35 << cut << 12.35 << 14.35;
        QTest::newRow("above the rows") << 0.0 << 5.0 << 12.35 << 14.35 << none << 0.0 << 5.0;
        QTest::newRow("ending at the first row") << 0.0 << 12.35 << 12.35 << 14.35 << none << 0.0 << 12.35;
        QTest::newRow("below the rows") << 15.0 << 20.0 << 12.35 << 14.35 << none << 15.0 << 20.0;
        QTest::newRow("beyond both ends") << 10.0 << 20.0 << 12.35 << 14.35 << cut << 12.35 << 14.35;
        QTest::newRow("beyond the last row") << 13.0 << 20.0 << 12.35 << 14.35 << cut << 13.0 << 14.35;
        // Rows 20 .. 40 m under a header starting at 5 m.
        QTest::newRow("5 .. 40 of 20 .. 40") << 5.0 << 40.0 << 20.0 << 40.0 << cut << 20.0 << 40.0;
        // The rounding of one depth is no reach beyond the rows: a plain survey's range in single precision.
        QTest::newRow("float rounding of the start")
            << double(float(12.35)) - 0.0004 << 14.35 << 12.35 << 14.35 << in << double(float(12.35)) - 0.0004 << 14.35;
        QTest::newRow("float rounding of the end") << 10.0 << 12.0004 << 10.0 << 12.0 << in << 10.0 << 12.0004;
        // A range typed to the centimetre over rows that end a row short of it.
        QTest::newRow("typed to the centimetre") << 10.0 << 12.0 << 10.0 << 11.998 << in << 10.0 << 12.0;
        QTest::newRow("a centimetre beyond") << 10.0 << 12.01 << 10.0 << 11.998 << cut << 10.0 << 11.998;
        QTest::newRow("a few centimetres above") << 12.3 << 14.0 << 12.35 << 14.35 << cut << 12.35 << 14.0;
        // No length: no page could hold a row of it, whatever the rows.
        const int noLength = ReportDepthRange::NoLength;
        QTest::newRow("start and stop both 0.70 m") << 0.70 << 0.70 << 0.70 << 0.70 << noLength << 0.70 << 0.70;
        QTest::newRow("zero length within the rows") << 13.0 << 13.0 << 12.35 << 14.35 << noLength << 13.0 << 13.0;
        QTest::newRow("under half a millimetre") << 13.0 << 13.0004 << 12.35 << 14.35 << noLength << 13.0 << 13.0004;
        QTest::newRow("unset") << -100.0 << -100.0 << 12.35 << 14.35 << noLength << -100.0 << -100.0;
        QTest::newRow("reversed") << 14.0 << 13.0 << 12.35 << 14.35 << noLength << 14.0 << 13.0;
        // Nothing to weigh: what the outputs say themselves.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 13.0 << 12.35 << 14.35 << in
                                      << std::numeric_limits<double>::quiet_NaN() << 13.0;
        QTest::newRow("one millimetre of the rows") << 13.0 << 13.001 << 12.35 << 14.35 << in << 13.0 << 13.001;
    }
    void fit()
    {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(double, first);
        QFETCH(double, last);
        QFETCH(int, fit);
        QFETCH(double, cutStart);
        QFETCH(double, cutStop);
        double s = 0, e = 0;
        QCOMPARE(int(ReportDepthRange::fit(start, stop, first, last, &s, &e)), fit);
        if (std::isnan(cutStart))
            QVERIFY(std::isnan(s));
        else
            QCOMPARE(s, cutStart);
        QCOMPARE(e, cutStop);
    }

    void length_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<int>("fit");
        const int in = ReportDepthRange::Inside, none = ReportDepthRange::NoLength;
        QTest::newRow("both 0.70 m") << 0.70 << 0.70 << none;
        QTest::newRow("float against double") << double(float(0.70)) << 0.70 << none;
        QTest::newRow("reversed") << 0.80 << 0.70 << none;
        QTest::newRow("one millimetre") << 0.70 << 0.701 << in;
        QTest::newRow("a survey's range") << 10.0 << 11.001 << in;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.70 << in;
    }
    void length()
    {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(int, fit);
        QCOMPARE(int(ReportDepthRange::length(start, stop)), fit);
    }

    // The sections the outputs cut a range into, as they count them, and where the last one starts.
    void sections_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("sectionLength");
        QTest::addColumn<int>("sections");
        QTest::addColumn<double>("lastStart");
        QTest::newRow("1002 rows of 1 mm in 1 m sections") << 10.0 << 11.001 << 1.0 << 2 << 11.0;
        QTest::newRow("whole sections") << 10.0 << 12.0 << 1.0 << 2 << 11.0;
        QTest::newRow("cut to 12.35 .. 13.00 in a 2 m section") << 12.35 << 13.0 << 2.0 << 1 << 12.35;
        QTest::newRow("kept at 80.08 m") << 80.08 << 82.08 << 2.0 << 1 << 80.08;
        QTest::newRow("half a millimetre over is none") << 10.0 << 11.0004 << 1.0 << 1 << 10.0;
        QTest::newRow("no length") << 0.7 << 0.7 << 1.0 << 0 << 0.7;
        QTest::newRow("reversed") << 12.0 << 11.0 << 1.0 << 0 << 12.0;
        QTest::newRow("no section length") << 10.0 << 12.0 << 0.0 << 0 << 10.0;
        QTest::newRow("not a number") << 10.0 << std::numeric_limits<double>::quiet_NaN() << 1.0 << 0 << 10.0;
    }
    void sections()
    {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(double, sectionLength);
        QFETCH(int, sections);
        QFETCH(double, lastStart);
        double at = -1.0;
        QCOMPARE(ReportDepthRange::sections(start, stop, sectionLength, &at), sections);
        QVERIFY2(std::fabs(at - lastStart) < 1e-9, qPrintable(QString::number(at, 'f', 6)));
    }

    void texts()
    {
        QCOMPARE(ReportDepthRange::emptyText(0.0, 5.0, 12.35, 14.35),
                 QStringLiteral("打印深度范围 0.00 ~ 5.00 m 内没有图像数据，本文件的图像深度为 12.35 ~ 14.35 m。\n"
                                "请在“打印设置”中修改起始深度和结束深度。"));
        QCOMPARE(ReportDepthRange::cutText(5.0, 40.0, 20.0, 40.0, 20.0, 40.0),
                 QStringLiteral("打印深度范围 5.00 ~ 40.00 m 超出本文件的图像深度 20.00 ~ 40.00 m，只输出有图像数据的 "
                                "20.00 ~ 40.00 m。"));
        QCOMPARE(ReportDepthRange::noLengthText(0.70, 0.70),
                 QStringLiteral("打印深度范围 0.70 ~ 0.70 m 的长度为零，没有可输出的图像。\n"
                                "请在“打印设置”中修改起始深度和结束深度。"));
        QCOMPARE(ReportDepthRange::noLengthText(14.0, 13.0),
                 QStringLiteral("打印深度范围 14.00 ~ 13.00 m 的结束深度小于起始深度，没有可输出的图像。\n"
                                "请在“打印设置”中修改起始深度和结束深度。"));
        // A millimetre is stated where the centimetre would hide it.
        QCOMPARE(ReportDepthRange::shortLastSectionText(10.0, 11.001, 11.0, 2),
                 QStringLiteral("打印深度范围 10.00 ~ 11.001 m 的最后一段 11.00 ~ 11.001 m 只有 2 行图像数据，"
                                "不足以成图，不输出；只输出 10.00 ~ 11.00 m。"));
        QCOMPARE(
            ReportDepthRange::sectionsWithoutRowsText(28.0, 41.0, 30.0, 38.0, 4),
            QStringLiteral("打印深度范围 28.00 ~ 41.00 m 中，30.00 ~ 38.00 m 有 4 段没有足够的图像数据（每段至少需要 "
                           "3 行，图像深度在此间断），无法成图。\n请在“打印设置”中修改起始深度和结束深度，分别输出间断"
                           "前后的深度。"));
        QCOMPARE(ReportDepthRange::tooFewRowsText(12.35, 12.36, 1),
                 QStringLiteral("打印深度范围 12.35 ~ 12.36 m 内只有 1 行图像数据，不足以成图。\n"
                                "请在“打印设置”中修改起始深度和结束深度。"));
    }
};

QTEST_GUILESS_MAIN(TestReportDepthRange)
#include "tst_reportdepthrange.moc"
