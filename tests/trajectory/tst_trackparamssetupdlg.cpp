// The trajectory parameter dialog: its form, what the row shows from the record, and what an accepted
// run writes back.
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <cstring>

#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "trajectory/companionfile.h"
#include "datafiles/trackpointinfo.h"
#include "trajectory/trackcalculator.h"
#include "trajectory/trackdatainfohelpertable.h"
#include "trajectory/trackparamssetupdlg.h"

using Dlg = TrackParamsSetupDlg;

namespace
{

// Builds the record that the value tests share. Each part is picked so that a mix-up shows: the
// collar is split into a field and an offset, the amendments have opposite signs, and the sums
// (100.25, 199.5, 31) are exact in binary.
QSharedPointer<FileHeader> sampleRecord()
{
    auto h = QSharedPointer<FileHeader>::create();
    // Clears every byte first, so a text that nothing fills later reads as empty. shownTexts
    // counts on this when it copies texts in without a terminator, and readOnlyCellsIgnored when
    // it expects a hole depth of seven zero bytes.
    std::memset(h.data(), 0, sizeof(FileHeader));
    // Has to follow the memset, which would wipe what it sets. The design inclination of 90 that
    // the tests expect is not set below, so it comes from here.
    CompanionFile::initTrackFileHeader(h.data());
    LYNXheader::setFieldText(h->lynxHeader.bore_number, 40, QStringLiteral("ZK-7"));
    LYNXheader::setFieldText(h->trackHeader.szWorkingFace, 64, QStringLiteral("一号工作面"));
    LYNXheader::setFieldText(h->trackHeader.szDrillSite, 64, QStringLiteral("三号钻场"));
    h->lynxHeader.declination = -6;
    // The depth is held in hundredths: 1234 here is the "12.34" that shownValues expects in column
    // 15.
    MiscUtils::setHeaderBeginDepth(&h->lynxHeader, 1234);
    h->trackHeader.dCollarEast = 100.0;
    h->dCollarEastOffset = 0.25;
    h->trackHeader.dCollarNorth = 200.0;
    h->dCollarNorthOffset = -0.5;
    h->trackHeader.dCollarElevation = 30.0;
    h->dCollarElevationOffset = 1.0;
    h->trackHeader.dHeadingAmend = 1.5;
    h->trackHeader.dPitchAmend = -0.5;
    return h;
}

// Finds the table by its object name, so renaming the widget makes this return null. form() checks
// the pointer; the other tests use it directly.
QTableWidget *table(Dlg &dlg)
{
    return dlg.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

// Reads the single row's text. It needs an earlier updateWidgetFromData on the same dialog, since
// that call makes the row and its items.
QString cell(Dlg &dlg, int column)
{
    return table(dlg)->item(0, column)->text();
}

} // namespace

class TestTrackParamsSetupDlg : public QObject
{
    Q_OBJECT
private slots:
    void form()
    {
        Dlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("轨迹参数设置"));
        QCOMPARE(dlg.size(), QSize(900, 600));
        // Qt can give a dialog the "?" title-bar button by default, so the flag has to be absent
        // rather than merely not asked for.
        QVERIFY(!(dlg.windowFlags() & Qt::WindowContextHelpButtonHint));
        QTableWidget *t = table(dlg);
        QVERIFY(t);
        QCOMPARE(t->columnCount(), 19);
        // Compared as the whole set of triggers, so an extra one, such as editing on a key press,
        // fails as well.
        QCOMPARE(t->editTriggers(), QAbstractItemView::EditTriggers(QAbstractItemView::DoubleClicked));
        QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(t->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(t->verticalHeader()->defaultSectionSize(), 25);
        QCOMPARE(t->horizontalHeaderItem(0)->text(), QStringLiteral("文件名"));
        // Together with the first and last headers this pins the column order at three places; a
        // column inserted or dropped between them shifts at least one.
        QCOMPARE(t->horizontalHeaderItem(11)->text(), QStringLiteral("孔口高层坐标(m)"));
        QCOMPARE(t->horizontalHeaderItem(18)->text(), QStringLiteral("倾斜角补偿(°)"));
        auto *box = dlg.findChild<QDialogButtonBox *>();
        QVERIFY(box);
        QStringList labels;
        for (QAbstractButton *b : box->buttons())
            labels << b->text();
        QVERIFY(labels.contains(QStringLiteral("确定")) && labels.contains(QStringLiteral("取消")));
    }

    // The design's inclination counts below the horizontal, the station table's pitch above it: the dialog and
    // the table's headers say each sense, and the calculator takes them so (90 of the design and -90 of a
    // station are both straight down).
    void inclinationSenses()
    {
        Dlg dlg;
        auto *label = dlg.findChild<QLabel *>(QStringLiteral("labelInclinationSense"));
        QVERIFY(label);
        QVERIFY2(label->text().contains("水平面以下") && label->text().contains("90° 为竖直向下") &&
                     label->text().contains("俯仰角则以水平面以上为正"),
                 qPrintable(label->text()));
        // The tooltip must equal the label word for word, so a change to one text needs the same
        // change in the other.
        QCOMPARE(table(dlg)->horizontalHeaderItem(Dlg::ColDesignInclination)->toolTip(), label->text());
        TrackDataInfoHelperTable stations;
        const QString pitch = stations.horizontalHeaderItem(TrackDataInfoHelperTable::ColPitch)->toolTip();
        QVERIFY2(pitch.contains("水平面以上") && pitch.contains("-90° 为竖直向下") && pitch.contains("90° 为竖直向上"),
                 qPrintable(pitch));
        QVERIFY(!stations.horizontalHeaderItem(TrackDataInfoHelperTable::ColVertical)->toolTip().isEmpty());

        TrackDesign design;
        design.inclination = 90.0;
        // The z axis points up, so 90 below the horizontal gives z = -1 and -90 gives z = +1. The
        // tolerance takes up the rounding of the trigonometry.
        QVERIFY(qAbs(design.direction().z + 1.0) < 1e-12);
        design.inclination = -90.0;
        QVERIFY(qAbs(design.direction().z - 1.0) < 1e-12);
        // The design's inclination stays at -90 from above in both turns, so only the station's
        // own pitch can make the results differ.
        for (const float sign : {-1.0f, 1.0f}) {
            auto station = QSharedPointer<TrackPointInfo>::create();
            station->fDepth = 10.0f;
            station->fPitch = sign * 90.0f;
            design.collar = TrackPoint3D(0, 0, 100.0);
            QVERIFY(TrackCalculator::computeMeasured({station}, design, nullptr));
            // The vertical is an elevation that includes the collar: 10 m along the hole from 100
            // gives 90 for a pitch of -90 and 110 for +90. The tolerance leaves room for float
            // rounding.
            QVERIFY2(qAbs(station->fVertical - (100.0f + sign * 10.0f)) < 1e-4,
                     qPrintable(QString::number(station->fVertical)));
        }
    }

    void shownValues()
    {
        Dlg dlg;
        QSharedPointer<FileHeader> h = sampleRecord();
        // The file name differs from the hole number "ZK-7", so columns 0 and 2 cannot be swapped
        // unnoticed.
        dlg.setDataFilePath(QStringLiteral("/data/矿区/ZK-7 复测.qsi"));
        dlg.updateWidgetFromData(&h);
        QCOMPARE(table(dlg)->rowCount(), 1);
        // The file's name, not its hole number, under "文件名".
        const QStringList expected = {"ZK-7 复测.qsi", "一号工作面", "ZK-7",   "三号钻场", "防治水", "90.00", "0.00",
                                      "0.00",          "0",          "100.25", "199.50",   "31.00",  "1.00",  "1.00",
                                      "1.00",          "12.34",      "-6.0",   "1.5",      "-0.5"};
        for (int c = 0; c < 19; ++c)
            QCOMPARE(cell(dlg, c), expected[c]);
        // The loop below checks both ways: these eight columns refuse editing and the other eleven
        // allow it.
        const QList<int> readOnly = {0, 1, 2, 3, 4, 7, 8, 15};
        for (int c = 0; c < 19; ++c)
            QCOMPARE(bool(table(dlg)->item(0, c)->flags() & Qt::ItemIsEditable), !readOnly.contains(c));
    }

    // Purpose 0 has a text of its own, while 1 and 7 share the other one. The hole depth is
    // reformatted to two decimals ("12" gives "12.00"), the diameter is shown as stored, and empty
    // texts show as "0.00" and "0".
    void shownTexts_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<QByteArray>("holeDepth");
        QTest::addColumn<QByteArray>("diameter");
        QTest::addColumn<QStringList>("shown"); // columns 4, 7, 8
        QTest::newRow("purpose 0, empty texts")
            << 0 << QByteArray() << QByteArray() << QStringList{"防治水", "0.00", "0"};
        QTest::newRow("purpose 1") << 1 << QByteArray("123.45") << QByteArray("96")
                                   << QStringList{"瓦斯抽采", "123.45", "96"};
        QTest::newRow("purpose 7") << 7 << QByteArray("12") << QByteArray("100")
                                   << QStringList{"瓦斯抽采", "12.00", "100"};
    }

    void shownTexts()
    {
        QFETCH(int, purpose);
        QFETCH(QByteArray, holeDepth);
        QFETCH(QByteArray, diameter);
        QFETCH(QStringList, shown);
        QSharedPointer<FileHeader> h = sampleRecord();
        h->trackHeader.nHolePurpose = purpose;
        // Copies the characters without a terminator; the zeroed record supplies it. The longest
        // text, "123.45", takes six bytes and so leaves the seventh as zero.
        std::memcpy(h->trackHeader.szHoleDepth, holeDepth.constData(), size_t(holeDepth.size()));
        std::memcpy(h->trackHeader.szDiameter, diameter.constData(), size_t(diameter.size()));
        Dlg dlg;
        dlg.updateWidgetFromData(&h);
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE((QStringList{cell(dlg, 4), cell(dlg, 7), cell(dlg, 8)}), shown);
    }

    // Accepting without an edit folds the collar offsets into the collar fields and still reports a change.
    void acceptWithoutEdits()
    {
        QSharedPointer<FileHeader> h = sampleRecord();
        // A copy by value, so that the accept below, which writes through h, leaves it as it was.
        const FileHeader before = *h;
        Dlg dlg;
        dlg.updateWidgetFromData(&h);
        const int mask = dlg.updateDataFromWidget(&h);
        // The mask holds one bit per column. With the collar in columns 9 to 11 this is 512 + 1024
        // + 2048 = 3584, and no other column may report a change.
        QCOMPARE(mask, (1 << Dlg::ColCollarEast) | (1 << Dlg::ColCollarNorth) | (1 << Dlg::ColCollarElevation));
        QCOMPARE(h->trackHeader.dCollarEast, 100.25);
        QCOMPARE(h->trackHeader.dCollarNorth, 199.5);
        QCOMPARE(h->trackHeader.dCollarElevation, 31.0);
        // The offsets must be cleared along with the fold, because the cell shows field plus
        // offset: a leftover 0.25 would turn 100.25 into 100.50 at the next run.
        QCOMPARE(h->dCollarEastOffset, 0.0);
        QCOMPARE(h->dCollarNorthOffset, 0.0);
        QCOMPARE(h->dCollarElevationOffset, 0.0);
        QCOMPARE(h->trackHeader.dHeadingAmend, before.trackHeader.dHeadingAmend);
        QCOMPARE(h->lynxHeader.declination, before.lynxHeader.declination);
        // The shown values are the same at the next run.
        dlg.updateWidgetFromData(&h);
        QCOMPARE(cell(dlg, Dlg::ColCollarEast), QStringLiteral("100.25"));
    }

    // Each row types one cell and gives whether that column's bit is set and what the record then
    // holds, as a double even for the integer declination.
    void writeBack_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("written");
        QTest::addColumn<double>("stored");

        // 90.004 would show as 90.00, yet it counts as a change: the typed number is compared, not
        // its two-decimal form. The next row is the reverse, where "90" differs from the shown
        // "90.00" as text but not as a number.
        QTest::newRow("inclination 90.004 is a change") << int(Dlg::ColDesignInclination) << "90.004" << true << 90.004;
        QTest::newRow("inclination 90 is not") << int(Dlg::ColDesignInclination) << "90" << false << 90.0;
        QTest::newRow("azimuth typed with three decimals") << int(Dlg::ColDesignAzimuth) << "12.345" << true << 12.345;
        QTest::newRow("text that is no number stores 0") << int(Dlg::ColAllowedUpDown) << "abc" << true << 0.0;
        // Number parsers commonly accept "nan" and "inf", so a successful parse is not enough;
        // values that are not finite must end as 0 like plain text does.
        QTest::newRow("nan stores 0") << int(Dlg::ColDesignInclination) << "nan" << true << 0.0;
        QTest::newRow("inf stores 0") << int(Dlg::ColAllowedFinal) << "inf" << true << 0.0;
        QTest::newRow("-inf in the collar stores 0") << int(Dlg::ColCollarEast) << "-inf" << true << 0.0;
        QTest::newRow("left-right 2.5") << int(Dlg::ColAllowedLeftRight) << "2.5" << true << 2.5;
        QTest::newRow("heading amendment") << int(Dlg::ColHeadingAmend) << "-3.25" << true << -3.25;
        QTest::newRow("pitch amendment unchanged") << int(Dlg::ColPitchAmend) << "-0.5" << false << -0.5;
        // These three rows fix the rounding to whole degrees, with halves going up: floor(x + 0.5)
        // gives 5 for 4.5, -4 for -4.5 and -5 for -4.6. Rounding halves away from zero would give
        // -5 for -4.5.
        QTest::newRow("declination 4.5 stores 5") << int(Dlg::ColDeclination) << "4.5" << true << 5.0;
        QTest::newRow("declination -4.5 stores -4") << int(Dlg::ColDeclination) << "-4.5" << true << -4.0;
        QTest::newRow("declination -4.6 stores -5") << int(Dlg::ColDeclination) << "-4.6" << true << -5.0;
        QTest::newRow("declination unchanged") << int(Dlg::ColDeclination) << "-6" << false << -6.0;
        QTest::newRow("declination nan stores 0") << int(Dlg::ColDeclination) << "nan" << true << 0.0;
        // The value is held at 32767, the top of a signed 16-bit integer, instead of wrapping
        // round.
        QTest::newRow("declination far out of range") << int(Dlg::ColDeclination) << "1e9" << true << 32767.0;
    }

    void writeBack()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, written);
        QFETCH(double, stored);

        QSharedPointer<FileHeader> h = sampleRecord();
        Dlg dlg;
        dlg.updateWidgetFromData(&h);
        // Setting the item's text stands in for typing; no editor opens, and updateDataFromWidget
        // reads the cell afterwards.
        table(dlg)->item(0, column)->setText(typed);
        const int mask = dlg.updateDataFromWidget(&h);
        // Looks at this column's bit alone, because the collar bits are set on every accept.
        QCOMPARE(bool(mask & (1 << column)), written);
        const TrackFileHeader &t = h->trackHeader;
        double value = 0.0;
        switch (column) {
        case Dlg::ColDesignInclination:
            value = t.dDesignInclination;
            break;
        case Dlg::ColDesignAzimuth:
            value = t.dDesignAzimuth;
            break;
        case Dlg::ColCollarEast:
            value = t.dCollarEast;
            break;
        case Dlg::ColAllowedUpDown:
            value = t.dAllowedUpDown;
            break;
        case Dlg::ColAllowedLeftRight:
            value = t.dAllowedLeftRight;
            break;
        case Dlg::ColAllowedFinal:
            value = t.dAllowedFinal;
            break;
        case Dlg::ColDeclination:
            value = h->lynxHeader.declination;
            break;
        case Dlg::ColHeadingAmend:
            value = t.dHeadingAmend;
            break;
        case Dlg::ColPitchAmend:
            value = t.dPitchAmend;
            break;
        default:
            // Ends the test here, so a new data row whose column has no case fails instead of
            // comparing the initial 0.0, which several rows expect as their result.
            QFAIL("column not covered");
        }
        QCOMPARE(value, stored);
        // The collar is written on every accept, so the mask is never 0.
        QVERIFY(mask != 0);
    }

    // A value typed with three decimals shows rounded at the next run and is stored rounded when that
    // run is accepted.
    void threeDecimalsRoundTrip()
    {
        QSharedPointer<FileHeader> h = sampleRecord();
        Dlg dlg;
        dlg.updateWidgetFromData(&h);
        table(dlg)->item(0, Dlg::ColAllowedUpDown)->setText("12.345");
        dlg.updateDataFromWidget(&h);
        QCOMPARE(h->trackHeader.dAllowedUpDown, 12.345);
        // Refreshes the cell from the record. Without it the cell would still hold "12.345" and
        // the second accept would store that again.
        dlg.updateWidgetFromData(&h);
        QCOMPARE(cell(dlg, Dlg::ColAllowedUpDown), QStringLiteral("12.35"));
        // Nothing was typed since the refresh, but the cell's 12.35 replaces the stored 12.345, so
        // the lost decimal does not come back.
        dlg.updateDataFromWidget(&h);
        QCOMPARE(h->trackHeader.dAllowedUpDown, 12.35);
    }

    // Read-only cells are never written back, whatever they hold.
    void readOnlyCellsIgnored()
    {
        QSharedPointer<FileHeader> h = sampleRecord();
        const FileHeader before = *h;
        Dlg dlg;
        dlg.updateWidgetFromData(&h);
        // setText passes the read-only flag, which only stops editing in the view. "77" is valid
        // both as text and as a number, so a column written by mistake would not be hidden by a
        // failed parse.
        for (int c : {0, 1, 2, 3, 4, 7, 8, 15})
            table(dlg)->item(0, c)->setText("77");
        dlg.updateDataFromWidget(&h);
        // Compares the whole 40-byte field, so bytes changed behind the terminator count too.
        QCOMPARE(QByteArray(h->lynxHeader.bore_number, 40), QByteArray(before.lynxHeader.bore_number, 40));
        QCOMPARE(h->trackHeader.nHolePurpose, 0);
        QCOMPARE(MiscUtils::getQsiFileBeginDepth(h.data()), 1234);
        QCOMPARE(QByteArray(h->trackHeader.szHoleDepth, 7), QByteArray(7, '\0'));
    }
};

// The dialog is a widget and needs the application object that this macro creates before the tests
// run.
QTEST_MAIN(TestTrackParamsSetupDlg)
#include "tst_trackparamssetupdlg.moc"
