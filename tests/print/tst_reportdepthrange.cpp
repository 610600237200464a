// The report's depth range against the depths the hole's rows span: inside it goes out as it is, beyond the rows it
// is cut to them, without a row it is refused; what each says.
#include <QtTest>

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
        // Nothing to weigh: what the outputs say themselves.
        QTest::newRow("unset") << -100.0 << -100.0 << 12.35 << 14.35 << in << -100.0 << -100.0;
        QTest::newRow("reversed") << 14.0 << 13.0 << 12.35 << 14.35 << in << 14.0 << 13.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 13.0 << 12.35 << 14.35 << in
                                      << std::numeric_limits<double>::quiet_NaN() << 13.0;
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

    void texts()
    {
        QCOMPARE(ReportDepthRange::emptyText(0.0, 5.0, 12.35, 14.35),
                 QStringLiteral("打印深度范围 0.00 ~ 5.00 m 内没有图像数据，本文件的图像深度为 12.35 ~ 14.35 m。\n"
                                "请在“打印设置”中修改起始深度和结束深度。"));
        QCOMPARE(ReportDepthRange::cutText(5.0, 40.0, 20.0, 40.0, 20.0, 40.0),
                 QStringLiteral("打印深度范围 5.00 ~ 40.00 m 超出本文件的图像深度 20.00 ~ 40.00 m，只输出有图像数据的 "
                                "20.00 ~ 40.00 m。"));
    }
};

QTEST_GUILESS_MAIN(TestReportDepthRange)
#include "tst_reportdepthrange.moc"
