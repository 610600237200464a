// The main window's reports and printing: print set-up, preview and print, the image, Word and Excel
// exports, and the data the reports take from the open file.
#include "mainwindow/mainwindow.h"

#include <QAction>

#include <cmath>
#include <tuple>

#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "datafiles/headerfieldaccess.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"

// ---------------------------------------------------------------------------------------------------------------
// Printing, reports and exports

namespace
{

// The report service draws from the whole gamma log only while an output starts or runs: the print and the
// preview are done when their entry point returns, and an export has taken its own copy by then. Afterwards it
// gets the window the views show back, so that a long log is not held twice until the next output.
void handBackViewGrData(PrinterOperation *printer, bool exists, const QList<QSharedPointer<GrDataInfo>> &window)
{
    if (!exists || !printer)
        return;
    printer->clearGrData();
    printer->setGrData(window);
}

auto fields(const RockDescInfo &m)
{
    return std::tie(m.id, m.desc_type, m.start_depth, m.stop_depth, m.start_pixel, m.stop_pixel, m.rock_len,
                    m.rock_width, m.abs_height, m.h_angle, m.p_angle, m.rock_desc, m.coord_pos);
}

auto fields(const GrRockDescInfo &m)
{
    return std::tie(m.id, m.desc_type, m.mark_type, m.start_depth, m.stop_depth, m.start_idx, m.stop_idx, m.coord_pos,
                    m.rock_desc);
}

template <typename T> bool sameRecords(const QList<QSharedPointer<T>> &a, const QList<QSharedPointer<T>> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!a.at(i) || !b.at(i) ? a.at(i) != b.at(i) : fields(*a.at(i)) != fields(*b.at(i)))
            return false;
    }
    return true;
}

} // namespace

void MainWindow::onOutputMarksRead(const QList<QSharedPointer<RockDescInfo>> &marks,
                                   const QList<QSharedPointer<GrRockDescInfo>> &grMarks)
{
    // Another program on the project may have stored, changed or deleted marks since this window read them: the
    // views show the marks as the output took them from the project. Only a list that changed is shown again, so
    // that a program alone on its project keeps its views and selections.
    if (!m_blFileOpened || !pShowDataWidget)
        return;
    if (!sameRecords(marks, m_rockDescList)) {
        m_rockDescList = marks;
        pShowDataWidget->setRockDescInfoList(m_rockDescList);
    }
    if (!sameRecords(grMarks, m_grRockDescList)) {
        m_grRockDescList = grMarks;
        pShowDataWidget->setGrRockDescList(m_grRockDescList);
    }
}

void MainWindow::on_actionFilePrintSetup_triggered()
{
    prepareReportGrData();
    if (pPrinterOperation)
        pPrinterOperation->showPrinterSetupDialog();
    handBackViewGrData(pPrinterOperation, m_blGrDataExist, m_grDataList);
}

void MainWindow::on_actionFilePrintPreview_triggered()
{
    prepareReportGrData();
    if (pPrinterOperation)
        pPrinterOperation->onPrintPreviewCilcked();
    handBackViewGrData(pPrinterOperation, m_blGrDataExist, m_grDataList);
}

void MainWindow::on_actionFilePrint_triggered()
{
    // The same pages as the preview shows, the gamma page with the whole log.
    prepareReportGrData();
    if (pPrinterOperation)
        pPrinterOperation->onPrintCilcked();
    handBackViewGrData(pPrinterOperation, m_blGrDataExist, m_grDataList);
}

void MainWindow::on_actionFileExportToImage_triggered()
{
    prepareReportGrData();
    switch (m_dataFaceType) {
    case 1:
    case 4:
    case 5:
    case 7:
        if (pPrinterOperation)
            pPrinterOperation->onOutputImageCilcked();
        break;
    case 2:
        if (pShowDataWidget)
            pShowDataWidget->trackExportToImage(m_strDataFilePath);
        break;
    default:
        break;
    }
    handBackViewGrData(pPrinterOperation, m_blGrDataExist, m_grDataList);
}

void MainWindow::on_actionFileExportToWord_triggered()
{
    prepareReportGrData();
    if (pPrinterOperation)
        pPrinterOperation->onOutputWordCilcked();
    handBackViewGrData(pPrinterOperation, m_blGrDataExist, m_grDataList);
}

void MainWindow::on_actionFileExportToExcel_triggered()
{
    if (pPrinterOperation)
        pPrinterOperation->exportTrackDataToExcel();
}

void MainWindow::onExportRockDescToExcel()
{
    if (pPrinterOperation)
        pPrinterOperation->exportRockDescToExcel();
}

void MainWindow::onExportPolarRoseImage()
{
    if (!pPrinterOperation)
        return;
    pPrinterOperation->setCustomRockDescList(m_customRockDescList);
    pPrinterOperation->exportGapImage();
}

void MainWindow::onCustomRockExportOk()
{
    // The views and the report service get the open file's own marks back.
    if (pShowDataWidget)
        pShowDataWidget->setRockDescInfoList(m_rockDescList);
    if (pPrinterOperation)
        pPrinterOperation->setRockDescList(m_rockDescList);
}

void MainWindow::onImageExport3DCylinder()
{
    // The cylinder image export needs nothing from the window.
}

void MainWindow::onFileHeaderParamsChanged()
{
    m_pFileHeader->blChanged = 1;
    actionFileSave->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Report data: helpers

float MainWindow::getHoleDiameterAtDepth(const QMap<float, float> &diameters, float depth) const
{
    for (auto it = diameters.constEnd(); it != diameters.constBegin();) {
        --it;
        if (it.key() <= depth)
            return it.value();
    }
    return m_pFileHeader->headerExt.nHoleDiameter / 1000.0f;
}

void MainWindow::collectAttitudeData(QVector<QVector2D> &dips, QStringList &descriptions,
                                     QVector<QVector2D> &depths) const
{
    dips.clear();
    descriptions.clear();
    depths.clear();
    for (const QSharedPointer<RockDescInfo> &mark : m_rockDescList) {
        if (mark->desc_type != 2)
            continue;
        descriptions.append(mark->rock_desc);
        depths.append(QVector2D(float(mark->start_depth), float(mark->stop_depth)));
        dips.append(MiscUtils::parseOccurrenceText(mark->rock_desc));
    }
}

void MainWindow::collectGapData(QVector<QVector2D> &angles, QStringList &descriptions, QVector<QVector2D> &depths)
{
    angles.clear();
    descriptions.clear();
    depths.clear();
    const FileHeaderExt &ext = m_pFileHeader->headerExt;
    QMap<float, float> diameters;
    for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i) {
        if (ext.fSegDepth[i] > -100.0f && ext.fSegDiameter[i] > 0.0f)
            diameters.insert(ext.fSegDepth[i], ext.fSegDiameter[i]);
    }
    const int imageWidth = m_pFileHeader->lynxHeader.width - 6;
    for (const QSharedPointer<RockDescInfo> &mark : qAsConst(m_rockDescList)) {
        if (mark->desc_type != 1)
            continue;
        // A gap width is measured between two points; a mark without them gives no angle and is left out,
        // so that the three containers stay parallel.
        const QVector<QPoint> points = MiscUtils::parseCoordPos(mark->coord_pos);
        if (points.size() < 2 || imageWidth <= 0)
            continue;
        descriptions.append(mark->rock_desc);
        depths.append(QVector2D(float(mark->start_depth), float(mark->stop_depth)));
        QVector<float> rowDepths;
        QVector<QVector3D> rowAngles;
        if (pDataBaseOperation)
            pDataBaseOperation->getDepthAngleValue(mark->start_pixel, mark->stop_pixel, rowDepths, rowAngles);
        const double diameter = getHoleDiameterAtDepth(diameters, float(mark->start_depth));
        const double dx = std::abs(points.at(0).x() - points.at(1).x());
        const double angle =
            std::atan((mark->stop_depth - mark->start_depth) / (dx * diameter * M_PI / imageWidth)) * 57.29577951308232;
        const float heading = rowAngles.isEmpty() ? -100.0f : rowAngles.first().z();
        angles.append(QVector2D(heading, float(angle)));
    }
}

void MainWindow::prepareReportGrData()
{
    if (!m_blGrDataExist || !pPrinterOperation || !pDataBaseOperation)
        return;
    pPrinterOperation->clearGrData();
    int startMm = 0, stopMm = 0;
    pDataBaseOperation->getGrDataDepthRange(startMm, stopMm);
    // Every sample of the file, not only the gamma page's window; a failed read hands over an empty list.
    QList<QSharedPointer<GrDataInfo>> samples;
    pDataBaseOperation->getGrDataInfoList(samples, startMm / 1000.0, stopMm / 1000.0);
    if (HeaderFieldAccess::ext<quint8>(*m_pFileHeader, HeaderFieldAccess::GrSmooth))
        MiscUtils::smoothGrData(samples, 5);
    pPrinterOperation->setGrData(samples);
}
