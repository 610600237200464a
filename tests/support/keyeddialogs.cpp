/*
 * Builds a lookup table of dialogs, each with a function that makes and fills it, one that reports
 * its state as text and, where needed, one that acts once it shows. Dialogs that edit a file
 * record get it through the shared record(), and some state functions read that record instead of
 * the widgets. Making another such dialog replaces the record, so a dialog's state has to be read
 * before the next one is made. The sample records, marks and the survey file are built here too,
 * so that each dialog starts from known values.
 */
#include "support/keyeddialogs.h"

#include "app/imagelistdialog.h"
#include "app/progressdialog.h"
#include "app/showaboutdialog.h"
#include "app/showreminddialog.h"
#include "app/systemconfig.h"
#include "datafiles/fileheader.h"
#include "datafiles/grrockdescinfo.h"
#include "datafiles/headerfieldaccess.h"
#include "datafiles/holediametersegments.h"
#include "datafiles/miscutils.h"
#include "datafiles/rockdescinfo.h"
#include "filetools/convertfiledialog.h"
#include "filetools/grexportdatadlg.h"
#include "filetools/mergefiledialog.h"
#include "filetools/repairfiledialog.h"
#include "filetools/splitfiledialog.h"
#include "mainwindow/dbinfoeditdlg.h"
#include "mainwindow/holediametersetupdlg.h"
#include "mainwindow/imagefileinfowidget.h"
#include "mainwindow/sectionsetupdlg.h"
#include "mainwindow/seekdepthsetupdlg.h"
#include "print/printersetupdialog.h"
#include "print/printpreviewwindow.h"
#include "rockdesc/grrockdescselectdlg.h"
#include "rockdesc/rockanglerepairdlg.h"
#include "rockdesc/rockdesceditdlg.h"
#include "rockdesc/rockdescpreeditdlg.h"
#include "rockdesc/rockdescsetupdlg.h"
#include "stitching/splitsetupdlg.h"
#include "support/datafilefixture.h"
#include "trajectory/trackexportdatadlg.h"
#include "trajectory/trackparamssetupdlg.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstring>

namespace
{

// A sound survey of 2 m from 10 m, for the dialogs that take one.
QString survey()
{
    // Static, so the folder and the file in it last until the program ends and later calls get the
    // same path. The first call writes 201 rows at 20 encoder counts of 0.5 mm, 10 mm apart: 200
    // steps from 10 m end at 12 m.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZK-1.qsi"));
    if (!QFileInfo::exists(path))
        DataFileFixture::writeQsi(path, DataFileFixture::header(70, 1000), 201, 20);
    return path;
}

// The record the dialog made last edits.
QSharedPointer<FileHeader> &record()
{
    // Returned by reference, so that a make function can put a new record in and also pass the
    // address of the pointer itself to dialogs that take one. That address stays valid, but what
    // it points to changes with the next assignment.
    static QSharedPointer<FileHeader> r;
    return r;
}

QString fieldText(QDialog *dialog, const char *name)
{
    // Searches the dialog's children at any depth. A missing field gives "(no lEditHoleName)", for
    // example, which can't be mistaken for a field that is there but empty.
    auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(name));
    return edit ? edit->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}

// The record the stitching set-up edits, as the video page fills it from a recording's depth file: a frame of
// 384 x 384 pixels, the ring around (192, 192) from radius 100 to 150, so that every stepper can move.
QSharedPointer<FileHeader> stitchingRecord()
{
    QSharedPointer<FileHeader> h(new FileHeader);
    // Every number not set below must be 0 and every text empty. Clearing by bytes works only
    // while FileHeader holds plain data: a member such as a QString would be destroyed by it.
    std::memset(h.data(), 0, sizeof(FileHeader));
    LYNXheader &l = h->lynxHeader;
    l.width = 384;
    l.rows = 384;
    l.centre_x = 192;
    l.centre_y = 192;
    // With the centre at 192, the outer radius leaves 192 - 150 = 42 pixels to the left and top
    // edges, and the inner one is 50 pixels inside it.
    l.outer_radius = 150;
    l.inner_radius = 100;
    l.bore_diameter = 100;
    l.move_dir = 1;
    l.compass_mode = 1;
    MiscUtils::setQsiFilePulseStep(h.data(), 43400); // 0.434 mm
    LYNXheader::setFieldText(l.bore_number, int(sizeof l.bore_number), QStringLiteral("ZK-1"));
    return h;
}

// The record above reads "centre 192,192 radii 150,100 hole ZK-1". The hole's name goes in last,
// so a name holding a place marker such as %1 isn't filled in by a later argument.
QString ringOfRecord(const FileHeader &h)
{
    const LYNXheader &l = h.lynxHeader;
    return QStringLiteral("centre %1,%2 radii %3,%4 hole %5")
        .arg(l.centre_x)
        .arg(l.centre_y)
        .arg(l.outer_radius)
        .arg(l.inner_radius)
        .arg(l.boreNumberText());
}

// An open survey's record without hole-diameter segments.
QSharedPointer<FileHeader> emptyDiameterRecord()
{
    QSharedPointer<FileHeader> h(new FileHeader);
    std::memset(h.data(), 0, sizeof(FileHeader));
    h->nFileType = 5;
    // After the clearing each slot would hold 0 for both values, so -100 is written to every one
    // of them to stand for no segment.
    for (int i = 0; i < HoleDiameterSegments::kMaxSegments; ++i)
        HeaderFieldAccess::setSegment(*h, i, -100.0f, -100.0f);
    LYNXheader::setFieldText(h->lynxHeader.bore_number, int(sizeof h->lynxHeader.bore_number), QStringLiteral("ZK-1"));
    h->lynxHeader.bore_diameter = 100;
    return h;
}

// Three marks of the image, as the rock dialogs list them: an attitude, a gap and another attitude.
QList<QSharedPointer<RockDescInfo>> imageMarks()
{
    // New marks on each call, so what one dialog changes in them doesn't reach the next dialog.
    QList<QSharedPointer<RockDescInfo>> marks;
    const int types[] = {2, 1, 2};
    for (int i = 0; i < 3; ++i) {
        QSharedPointer<RockDescInfo> m(new RockDescInfo);
        m->id = 10 + i;
        m->desc_type = types[i];
        m->rock_desc = QStringLiteral("裂隙%1").arg(i + 1);
        // The marks start at 10.2, 10.7 and 11.2 m and are 0.1 m long, so they neither touch nor
        // overlap.
        m->start_depth = 10.2 + 0.5 * i;
        m->stop_depth = m->start_depth + 0.1;
        // Rows count from 10 m at 100 to the metre, one per 10 mm as in the survey file; the cast
        // drops any fraction.
        m->start_pixel = int((m->start_depth - 10.0) * 100);
        m->stop_pixel = int((m->stop_depth - 10.0) * 100);
        m->p_angle = 30.0;
        // Only the attitudes (type 2) have a direction. The gap gets -100, the value for none.
        m->h_angle = types[i] == 2 ? 135.0 : -100.0;
        m->coord_pos = QStringLiteral("(1, 2); (30, 40); (60, 2)");
        marks << m;
    }
    return marks;
}

// Three marks of the gamma log.
QList<QSharedPointer<GrRockDescInfo>> gammaMarks()
{
    QList<QSharedPointer<GrRockDescInfo>> marks;
    for (int i = 0; i < 3; ++i) {
        QSharedPointer<GrRockDescInfo> m(new GrRockDescInfo);
        m->id = 100 + i;
        m->desc_type = i + 1;
        m->mark_type = 1;
        m->start_depth = 11.0 + i;
        m->stop_depth = m->start_depth + 0.5;
        // Indexes count tenths of a metre from depth 0, not from the start of a file: the first
        // mark, 11.0 to 11.5 m, has 110 to 115.
        m->start_idx = int(m->start_depth * 10);
        m->stop_idx = int(m->stop_depth * 10);
        m->coord_pos = QStringLiteral("(1, 2); (1, 3); (5, 3); (5, 2)");
        m->rock_desc = QStringLiteral("砂岩%1").arg(i + 1);
        marks << m;
    }
    return marks;
}

} // namespace

namespace KeyedDialogs
{

namespace
{

// Only stores functions: no dialog exists until a caller runs make, which hands over a new one
// each time. The state functions cast the dialog to its class unchecked, so each must be given
// only a dialog from its own entry.
QMap<QString, Kind> makeKinds()
{
    QMap<QString, Kind> made;
    // For dialogs whose state isn't looked at: the text is empty before and after the keys, so
    // comparing it tells nothing.
    const auto none = [](QDialog *) { return QString(); };
    made["拼接参数设置"] = {[] {
                                // The dialog and the state function share this record. The state
                                // therefore shows what has reached the record, not what merely
                                // stands in the dialog's fields.
                                record() = stitchingRecord();
                                auto *d = new SplitSetupDlg;
                                d->setFileHeaderInfo(record());
                                return d;
                            },
                            [](QDialog *) { return ringOfRecord(*record()); }};
    made["孔径设置"] = {[] {
                            record() = emptyDiameterRecord();
                            auto *d = new HoleDiameterSetupDlg;
                            d->setFileHeader(record());
                            return d;
                        },
                        [](QDialog *d) {
                            // What "确定" would store.
                            FileHeader copy = *record();
                            // The dialog writes into a copy, so asking for the state stores
                            // nothing in the shared record and can be repeated. The typed texts
                            // are reported beside the segment count, which tells a value still in
                            // its field from one that became a segment.
                            QSharedPointer<FileHeader> written(new FileHeader(copy));
                            static_cast<HoleDiameterSetupDlg *>(d)->updateFileHeader(&written);
                            return QStringLiteral("segments %1, typed %2|%3")
                                .arg(HoleDiameterSegments::validSegments(*written).size())
                                .arg(fieldText(d, "lEditStartDepth"), fieldText(d, "lEditHoleDiameter"));
                        }};
    made["文件路径修正"] = {[] {
                                auto *d = new DbInfoEditDlg;
                                d->setOriginalPath(QStringLiteral("D:/old/ZK-9.qsi"));
                                return d;
                            },
                            [](QDialog *d) { return static_cast<DbInfoEditDlg *>(d)->getModifiedPath(); }};
    made["设置显示段长"] = {
        [] {
            auto *d = new SectionSetupDlg;
            d->setParams(10.0f, 12.0f, 2.0f);
            // The state is written by QString::number without trailing zeros: a length of 2.0
            // reads "2".
            return d;
        },
        [](QDialog *d) { return QString::number(static_cast<SectionSetupDlg *>(d)->getSectionLen()); }};
    made["深度定位"] = {
        [] {
            auto *d = new SeekDepthSetupDlg;
            d->setParams(10.0f, 12.0f, 10.0f);
            return d;
        },
        [](QDialog *d) { return QString::number(static_cast<SeekDepthSetupDlg *>(d)->getSeekDepth()); }};
    made["工程信息"] = {[] {
                            record() = emptyDiameterRecord();
                            auto *d = new ImageFileInfoWidget;
                            // The dialog gets the address of the shared pointer, not a copy of it,
                            // so it would see the record of whichever dialog is made next.
                            d->setFileHeader(&record());
                            return d;
                        },
                        [](QDialog *d) { return fieldText(d, "lEditHoleName"); }};
    made["图片选择列表"] = {
        [] {
            auto *d = new ImageListDialog;
            d->setImageList({"砂岩", "泥岩"}, {":/none-1.png", ":/none-2.png"});
            // Indexes start at 0, so this selects the second of the two entries.
            d->setSelectedIndex(1);
            return d;
        },
        [](QDialog *d) { return QString::number(static_cast<ImageListDialog *>(d)->getSelectedNumber()); }};
    made["关于"] = {[] { return new ShowAboutDialog; }, none};
    made["提醒"] = {[] {
                        auto *d = new ShowRemindDialog;
                        d->setText(QStringLiteral("正在处理"));
                        return d;
                    },
                    none};
    made["进度"] = {[] {
                        auto *d = new ProgressDialog;
                        d->setCancelVisible(true);
                        // The count is kept as a property of the dialog itself, so each new dialog
                        // starts at 0 and no counter outlives it.
                        d->setProperty("cancels", 0);
                        // The dialog is also the context of the connection, which ends with it, so
                        // the captured pointer is never used after the dialog is gone.
                        QObject::connect(d, &ProgressDialog::cancelClicked, d,
                                         [d] { d->setProperty("cancels", d->property("cancels").toInt() + 1); });
                        return d;
                    },
                    [](QDialog *d) { return QStringLiteral("cancels %1").arg(d->property("cancels").toInt()); }};
    made["轨迹参数设置"] = {[] {
                                record() = emptyDiameterRecord();
                                auto *d = new TrackParamsSetupDlg;
                                d->setDataFilePath(QStringLiteral("D:/data/ZK-1.qsi"));
                                d->updateWidgetFromData(&record());
                                return d;
                            },
                            none};
    // The spacing is open to typing once a survey is picked.
    made["导出轨迹数据"] = {[] {
                                // The only entry with a third function: make sets just a path
                                // text, and the survey is picked after the dialog shows, from the
                                // file survey() has written.
                                auto *d = new TrackExportDataDlg;
                                d->setSrcFilePath(QStringLiteral("D:/data/ZK-1.qsi"));
                                return d;
                            },
                            [](QDialog *d) { return fieldText(d, "lEditMeasurePtGap"); },
                            [](QDialog *d) { static_cast<TrackExportDataDlg *>(d)->chooseSourceFiles({survey()}); }};
    made["文件转换"] = {[] { return new ConvertFileDialog; }, none};
    made["文件分割"] = {[] { return new SplitFileDialog; },
                        [](QDialog *d) { return fieldText(d, "lEditFileStartDepth1"); }};
    made["文件合并"] = {[] { return new MergeFileDialog; }, none};
    made["文件修复"] = {[] { return new RepairFileDialog; }, [](QDialog *d) { return fieldText(d, "lEditHoleName"); }};
    made["导出测井数据"] = {[] { return new GrExportDataDlg; },
                            [](QDialog *d) { return fieldText(d, "lEditMeasurePtGap"); }};
    made["打印设置"] = {[] {
                            // The title is a program setting, not part of the dialog. It is set
                            // before the dialog is made so that the state starts from a known
                            // text, and it stays set after the dialog is gone.
                            SystemConfig::setRecTitleText(QStringLiteral("检测报告"));
                            return new PrinterSetupDialog;
                        },
                        [](QDialog *) { return SystemConfig::getRecTitleText(); }};
    // Two pages whose drawing function paints nothing, as only the window's handling of keys
    // matters here.
    made["打印预览"] = {[] { return new PrintPreviewWindow(2, QSize(210, 297), 25, [](QPainter *, int) {}); }, none};
    // The decimals are settings: what stands once the dialog closed, read back by the caller after "确定" as
    // the program reads it.
    made["岩性描述设置"] = {[] {
                                // Set before the dialog is made, so the state reads "decimals 3 2
                                // 3" unless an accepted dialog changes it.
                                SystemConfig::setRockDepthDecimalLen(3);
                                SystemConfig::setRockAngleDecimalLen(2);
                                SystemConfig::setRockAreaDecimalLen(3);
                                record() = emptyDiameterRecord();
                                auto *d = new RockDescSetupDlg;
                                d->setData(&record());
                                return d;
                            },
                            [](QDialog *d) {
                                // Taken over only after acceptance. While the dialog is open or
                                // after a cancel the result is not Accepted, and asking for the
                                // state leaves the settings alone.
                                if (d->result() == QDialog::Accepted)
                                    static_cast<RockDescSetupDlg *>(d)->getData(&record());
                                return QStringLiteral("decimals %1 %2 %3")
                                    .arg(SystemConfig::getRockDepthDecimalLen())
                                    .arg(SystemConfig::getRockAngleDecimalLen())
                                    .arg(SystemConfig::getRockAreaDecimalLen());
                            }};
    made["岩性描述预编辑"] = {[] {
                                  auto *d = new RockDescPreEditDlg;
                                  d->setData(QStringLiteral("灰岩"), {QStringLiteral("裂隙发育")});
                                  return d;
                              },
                              [](QDialog *d) { return static_cast<RockDescPreEditDlg *>(d)->getDescText(); }};
    made["伽马标记编辑"] = {[] {
                                auto *d = new GrRockDescSelectDlg;
                                // The list goes in before the index, which refers to an entry of
                                // it.
                                d->setRockDescList(gammaMarks());
                                d->setCurrentIndex(0);
                                return d;
                            },
                            none};
    made["岩性描述编辑"] = {[] {
                                auto *d = new RockDescEditDlg;
                                d->setRockDescList(imageMarks());
                                d->setCurrentIndex(0);
                                return d;
                            },
                            none};
    made["产状校核"] = {[] {
                            auto *d = new RockAngleRepairDlg;
                            d->setImageWidth(1280);
                            d->setHoleDiameter(0.1);
                            // The list includes the gap, so the dialog also meets a mark without a
                            // direction.
                            d->setRockDescList(imageMarks());
                            return d;
                        },
                        none};
    return made;
}
} // namespace

// Built on the first call and kept until the program ends, so references into it stay valid.
// Iterating follows the sorted titles, not the order of the entries above.
const QMap<QString, Kind> &kinds()
{
    static const QMap<QString, Kind> all = makeKinds();
    return all;
}

// A new record on each call, separate from the one the dialogs share, so a test may change it
// freely.
QSharedPointer<FileHeader> diameterRecord()
{
    return emptyDiameterRecord();
}

// Gives the same text as the state of the stitching set-up, so a test can compare the two
// directly.
QString ringOf(const FileHeader &header)
{
    return ringOfRecord(header);
}

} // namespace KeyedDialogs
