// A long display window in the main window: read reduced behind a progress box whose cancel button leaves the
// earlier window, its length and its rows as they were.
#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/progressdialog.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/displaysections.h"
#include "datafiles/fileoperation.h"
#include "imageview/showimageplanarwidget.h"
#include "imageview/imageplanarhelperwidget.h"
#include "mainwindow/datafileloader.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatamanagewidget.h"
#include "mainwindow/showdatawidget.h"
#include "support/datafilefixture.h"
#include "support/mainwindowtestaccess.h"
#include "support/probefilewriter.h"

namespace
{

constexpr int kWidth = 774;     // as the probe writes rows: several chunks for a 20 m window
constexpr int kEncoderStep = 2; // 1 mm a row
constexpr int kRows = 20001;    // 20 m
constexpr int kStartCm = 1000;  // 10 m

} // namespace

class TestLongWindow : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_qsi;
    LYNXheader m_header = {};

    // The window with the file as opening leaves it: the project, the record and the 1 m window at the top.
    void openFile(MainWindow &w)
    {
        DataBaseOperation *db = MainWindowTestAccess::database(w);
        QVERIFY(db->openDataBase(m_dir.filePath(QStringLiteral("project%1.db").arg(qrand()))));
        db->setCurrentHoleFile(m_qsi);
        QVERIFY(DataFileFixture::fillPixelTable(*db, m_header, kRows, kEncoderStep));
        db->openDataTable(DataBaseOperation::TablePixel, false);
        FileHeader *record = MainWindowTestAccess::fileHeader(w);
        record->lynxHeader = m_header;
        MainWindowTestAccess::setDataFilePath(w, m_qsi);
        MainWindowTestAccess::setDepths(w, 10.0f, 10.0f);
        w.updateDataFaceType(1);
        QVERIFY(MainWindowTestAccess::showWindowOfLength(w, 1.0f, 0.05f));
        QCOMPARE(MainWindowTestAccess::imageRows(w).size(), 1001);
    }

    // Clicks "取消" in the read's progress box as soon as it shows; clicked tells whether it did.
    static void cancelWhenAsked(MainWindow &w, QTimer &clicker, bool &clicked)
    {
        MainWindowTestAccess::setLongReadDialogDelay(w, 0);
        clicker.setInterval(0);
        QObject::connect(&clicker, &QTimer::timeout, &w, [&w, &clicked, &clicker]() {
            auto *box = w.findChild<ProgressDialog *>(QStringLiteral("windowReadProgress"));
            if (!box || !box->isVisible())
                return;
            auto *cancel = box->findChild<QAbstractButton *>(QStringLiteral("btnCancel"));
            if (!cancel || !cancel->isVisible())
                return;
            cancel->click();
            clicked = true;
            clicker.stop();
        });
        clicker.start();
    }

    static int shownRows(MainWindow &w)
    {
        auto *stack = MainWindowTestAccess::viewContainer(w)->findChild<ShowDataManageWidget *>();
        return stack ? stack->sections().rows().size() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath("root").toUtf8());
        SystemConfig::init(m_dir.filePath(QStringLiteral("param_config.xml")));
        qApp->setQuitOnLastWindowClosed(false);
        m_header = DataFileFixture::header(kWidth, kStartCm);
        m_qsi = m_dir.filePath("ZK1.qsi");
        QVERIFY(DataFileFixture::writeQsi(m_qsi, m_header, kRows, kEncoderStep));
    }

    // The whole file as one window: reduced, every file row accounted for, the last depth reached.
    void longWindowIsShownReduced()
    {
        MainWindow w;
        openFile(w);
        QVERIFY(MainWindowTestAccess::showWindowOfLength(w, 20.0f, 1.0f));
        const QList<QSharedPointer<ImageRowInfo>> rows = MainWindowTestAccess::imageRows(w);
        QVERIFY(rows.size() <= DataFileLoader::kMaxWindowRows);
        qint64 fileRows = 0;
        for (const auto &row : rows)
            fileRows += row->nRowCount;
        QCOMPARE(fileRows, qint64(kRows));
        QCOMPARE(MainWindowTestAccess::backupRowCount(w), rows.size());
        QCOMPARE(shownRows(w), rows.size());
        QCOMPARE(MainWindowTestAccess::fileHeader(w)->lynxHeader.section_length, 20.0f);
        QVERIFY(qAbs(rows.last()->fDepth - float(DataFileFixture::rowDepth(m_header, kRows - 1, kEncoderStep))) <
                1e-3f);
    }

    // The unrolled view draws a window reduced as it was read as it draws the same window as read: a black row
    // thinner than a line keeps the contrast it has there, and the even wall around it stays even.
    void reducedWindowLooksAsRead()
    {
        constexpr int kNarrow = 70; // 64 pixels
        constexpr int kBand = 12345;
        constexpr quint16 kWall = 0x8410;
        const LYNXheader header = DataFileFixture::header(kNarrow, kStartCm);
        const QString path = m_dir.filePath("band.qsi");
        {
            QVector<QsiRow> rows;
            for (int n = 0; n < kRows; ++n) {
                QsiRow row = ProbeFileWriter::row(kNarrow, n * kEncoderStep);
                row.pixels.fill(n == kBand ? quint16(0) : kWall);
                rows.append(row);
            }
            QVERIFY(ProbeFileWriter::writeQsi(path, header, rows));
        }
        DataBaseOperation db;
        QVERIFY(db.openDataBase(m_dir.filePath("band.db")));
        db.setCurrentHoleFile(path);
        QVERIFY(DataFileFixture::fillPixelTable(db, header, kRows, kEncoderStep));
        FileHeader record = {};
        record.lynxHeader = header;
        record.lynxHeader.section_length = 20.0f;
        record.lynxHeader.section_step = 1.0f;
        FileOperation file;
        DataFileLoader::ImageWindow window;
        QCOMPARE(DataFileLoader::readImageWindow(&db, file, path, record, 10.0f, window), DataFileLoader::Loaded);
        QVERIFY(window.rows.size() < kRows / 2);
        QList<QSharedPointer<ImageRowInfo>> asRead;
        QVector<float> depths;
        QVector<QVector3D> angles;
        db.getDepthAngleValue(0, kRows - 1, depths, angles);
        QVERIFY(file.readImageRows(asRead, 0, kRows - 1, 0.0, depths, angles));

        const auto compose = [&record](const QList<QSharedPointer<ImageRowInfo>> &rows) {
            DisplaySections sections;
            sections.build(rows, record.lynxHeader.section_step);
            ImagePlanarHelperWidget view;
            view.setAttribute(Qt::WA_DontShowOnScreen);
            view.resize(700, 800);
            view.show();
            view.setShareData(QSharedPointer<FileHeader>::create(record));
            view.setPixelRange(0, kRows - 1);
            view.setSectionData(sections.rows(), sections.images(), sections.depthRanges(), sections.rowRanges());
            return view.getComposeImage() ? *view.getComposeImage() : QImage();
        };
        const QImage reduced = compose(window.rows);
        const QImage direct = compose(asRead);
        QCOMPARE(reduced.size(), direct.size());
        const auto darkest = [](const QImage &image, int *line) {
            int value = 64;
            for (int y = 0; y < image.height(); ++y) {
                const int green = (reinterpret_cast<const quint16 *>(image.constScanLine(y))[7] >> 5) & 0x3F;
                if (green < value)
                    value = green, *line = y;
            }
            return value;
        };
        int reducedLine = -1, directLine = -1;
        const int reducedValue = darkest(reduced, &reducedLine);
        const int directValue = darkest(direct, &directLine);
        const int wall = (kWall >> 5) & 0x3F;
        QVERIFY2(directValue < wall * 3 / 4, qPrintable(QString::number(directValue)));
        QVERIFY2(std::abs(reducedValue - directValue) <= 2,
                 qPrintable(QStringLiteral("reduced %1, as read %2").arg(reducedValue).arg(directValue)));
        QVERIFY(std::abs(reducedLine - directLine) <= 1);
        for (int y = 0; y < reduced.height(); ++y) {
            if (std::abs(y - reducedLine) <= 1)
                continue;
            for (int x = 0; x < reduced.width(); x += 7)
                QCOMPARE(reinterpret_cast<const quint16 *>(reduced.constScanLine(y))[x], kWall);
        }
        db.releaseTableModels();
    }

    // Cancel in the progress box: the 1 m window stays, with its length, start, rows and view.
    void cancelKeepsTheEarlierWindow()
    {
        MainWindow w;
        openFile(w);
        // A page down first, so that the window shown is not the one at the file's start.
        FileHeader *record = MainWindowTestAccess::fileHeader(w);
        record->lynxHeader.rows = kRows;
        record->lynxHeader.total_pulses = (kRows - 1) * kEncoderStep;
        QVERIFY(MainWindowTestAccess::showWindowOfLength(w, 1.0f, 0.05f));
        auto *page = MainWindowTestAccess::viewContainer(w)->findChild<ShowImagePlanarWidget *>();
        QVERIFY(page);
        auto *bar = page->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar"));
        QVERIFY(bar && bar->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(page, "onMenuViewPageDnTriggered"));
        QCOMPARE(bar->value(), 20);
        QVERIFY(qAbs(MainWindowTestAccess::imageStartDepth(w) - 11.0f) < 1e-4f);

        const QList<QSharedPointer<ImageRowInfo>> before = MainWindowTestAccess::imageRows(w);
        bool clicked = false;
        QTimer clicker;
        cancelWhenAsked(w, clicker, clicked);
        QVERIFY(!MainWindowTestAccess::showWindowOfLength(w, 20.0f, 1.0f));
        clicker.stop();
        QVERIFY(clicked);
        QCOMPARE(MainWindowTestAccess::fileHeader(w)->lynxHeader.section_length, 1.0f);
        QCOMPARE(MainWindowTestAccess::fileHeader(w)->lynxHeader.section_step, 0.05f);
        QVERIFY(qAbs(MainWindowTestAccess::imageStartDepth(w) - 11.0f) < 1e-4f);
        QCOMPARE(bar->value(), 20);
        const QList<QSharedPointer<ImageRowInfo>> after = MainWindowTestAccess::imageRows(w);
        QCOMPARE(after.size(), before.size());
        QVERIFY(after.first() == before.first());
        QCOMPARE(MainWindowTestAccess::backupRowCount(w), before.size());
        QCOMPARE(shownRows(w), before.size());
        // The progress box is gone with the read.
        QVERIFY(!w.findChild<ProgressDialog *>(QStringLiteral("windowReadProgress")));
    }

    // A page down in a long window, cancelled: the window stays where it was, and so does the scroll bar.
    void cancelledScrollStays()
    {
        MainWindow w;
        openFile(w);
        FileHeader *record = MainWindowTestAccess::fileHeader(w);
        record->lynxHeader.rows = kRows;
        record->lynxHeader.total_pulses = (kRows - 1) * kEncoderStep;
        QVERIFY(MainWindowTestAccess::showWindowOfLength(w, 5.0f, 0.25f));
        const QList<QSharedPointer<ImageRowInfo>> before = MainWindowTestAccess::imageRows(w);
        QVERIFY(before.size() < 5001);
        auto *page = MainWindowTestAccess::viewContainer(w)->findChild<ShowImagePlanarWidget *>();
        QVERIFY(page);
        auto *bar = page->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar"));
        QVERIFY(bar && bar->isEnabled());
        QCOMPARE(bar->value(), 0);

        bool clicked = false;
        QTimer clicker;
        cancelWhenAsked(w, clicker, clicked);
        QVERIFY(QMetaObject::invokeMethod(page, "onMenuViewPageDnTriggered"));
        clicker.stop();
        QVERIFY(clicked);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(MainWindowTestAccess::imageStartDepth(w), 10.0f);
        QVERIFY(MainWindowTestAccess::imageRows(w).first() == before.first());

        // Not cancelled, the same page down moves the window by a page, and the bar with it.
        MainWindowTestAccess::setLongReadDialogDelay(w, 60 * 60 * 1000);
        QVERIFY(QMetaObject::invokeMethod(page, "onMenuViewPageDnTriggered"));
        QCOMPARE(bar->value(), bar->pageStep());
        QVERIFY(qAbs(MainWindowTestAccess::imageStartDepth(w) - 15.0f) < 1e-3f);
        QVERIFY(qAbs(MainWindowTestAccess::imageRows(w).first()->fDepth - 15.0f) < 2e-3f);
    }
};

QTEST_MAIN(TestLongWindow)
#include "tst_longwindow.moc"
