// Page image export: every report page, then the analysis pages, as 300 dpi PNG files in the "PNG" folder
// beside the chosen output, in the order the Word report places them.
#include "report/wordoperation.h"

#include <QFileInfo>
#include <QPainter>
#include <QtDebug>

#include <cmath>
#include <utility>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "report/gridsettingskeeper.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;

} // namespace

QString WordOperation::exportBaseName() const
{
    return QFileInfo(m_strExportFileName).baseName();
}

QString WordOperation::pageImageFileName(double startDepth, const QString &dir, const QString &base, int index)
{
    return QStringLiteral("%1/%2_%3_%4.png").arg(dir, base).arg(index).arg(depthText(startDepth));
}

QString WordOperation::rockDescImageFileName(const QString &dir, const QString &base, int index)
{
    return QStringLiteral("%1/%2_%3_%4.png").arg(dir, base).arg(index).arg(QStringLiteral("rock_desc"));
}

QString WordOperation::grTempImageFileName(const QString &dir, const QString &base, int index)
{
    return QStringLiteral("%1/%2_%3_%4.png").arg(dir, base).arg(index).arg(QStringLiteral("gr_temp_desc"));
}

QString WordOperation::fisherImageFileName(const QString &dir, const QString &base, int index)
{
    return QStringLiteral("%1/%2_%3_%4.png").arg(dir, base).arg(index).arg(QStringLiteral("fisher"));
}

int WordOperation::pageProgress(int page, double step, int ceiling)
{
    // 0 and 1 mean failure and success to the front end: a value sent in the middle of a run is at least 2.
    return qMax(2, qMin(ceiling, int(page * step + 0.5)));
}

void WordOperation::drawTitleBand(QPainter *painter)
{
    if (!SystemConfig::getBlRecTitle())
        return;
    const QRect &v = m_rectPageValid;
    painter->save();
    QPen pen = painter->pen();
    pen.setColor(Qt::black);
    pen.setWidthF(m_fPixelPrePound);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(QPoint(v.left(), v.top() - m_titleH), QPoint(v.right(), v.bottom() + m_footerH)));
    painter->setFont(m_titleFont);
    painter->drawLine(v.topLeft(), v.topRight());
    painter->drawText(QRect(v.left(), v.top() - m_titleH, v.width(), m_titleH), Qt::AlignCenter,
                      SystemConfig::getRecTitleText());
    painter->restore();
}

void WordOperation::setAnalysisPageArea()
{
    const int m = qRound(m_fPixelPreMM * 5);
    for (int &margin : m_pageMargins)
        margin = m;
    m_rectPageValid = QRect(QPoint(m, m), QPoint(m_resolutionH - m - 1, m_resolutionV - m - 1));
}

bool WordOperation::exportToImage(bool forWord)
{
    GridSettingsKeeper keeper;
    // Whatever way the export ends before its images are put in place, the earlier set stays.
    const ImageSetGuard setGuard{this};
    // The pages and pictures the workers free are reused for the next ones; the task's end gives them back.
    struct FreedMemoryKept {
        FreedMemoryKept() { MiscUtils::keepFreedPictureMemory(true); }
        ~FreedMemoryKept() { MiscUtils::keepFreedPictureMemory(false); }
        FreedMemoryKept(const FreedMemoryKept &) = delete;
        FreedMemoryKept &operator=(const FreedMemoryKept &) = delete;
    } const freedMemoryKept;
    if (!prepareImageDir()) {
        emit progressPrompt(0);
        return false;
    }
    // The Word report's pictures are made from the pages while they are at hand, not read back from the files.
    if (forWord)
        prepareWordPictures();
    else
        m_preparedDir.reset();
    initPageMetrics(300);
    const QString dir = m_strImageDir;
    const QString base = exportBaseName();
    const int mode = SystemConfig::getRecImageOutputMode();
    const double secLen = SystemConfig::getRecSectionLen();
    const int diameter = m_pFileHeader ? m_pFileHeader->headerExt.nHoleDiameter : 0;
    if (diameter <= 0 || int(secLen * 1000) < 1) {
        qWarning("exportToImage: 孔径或分段长度无效，无法排版 ... %d, %f", diameter, secLen);
        emit progressPrompt(0);
        return false;
    }

    int W = m_resolutionH, H = m_resolutionV;
    if (mode == 1) {
        // One section per image at its true aspect.
        W = qRound(H * float(diameter * kPi) / float(1000 * secLen)) + m_depthCoorW;
        H = H + m_rockPositionH;
    }
    QImage page(W, H, QImage::Format_RGB32);
    QPainter painter(&page);
    calcExportLayout(&painter);
    painter.end();
    if (!m_blLayoutValid) {
        qWarning("exportToImage: 没有有效的排版");
        emit progressPrompt(0);
        return false;
    }
    int rows = mode == 1 ? 1 : SystemConfig::getRecImageRows();
    int cols = mode == 1 ? 1 : SystemConfig::getRecImageCols();
    rows = qMax(1, rows);
    cols = qMax(1, cols);

    const double start = SystemConfig::getRecStartDepth();
    const double stop = SystemConfig::getRecStopDepth();
    const int range = qMax(0, int((stop - start) * 1000 + 0.5)); // a stop above the start: no section
    const int S = int(secLen * 1000 + 0.5);
    const int n = S > 0 ? (range + S - 1) / S : 0;
    const double length = S / 1000.0;
    const int perPage = rows * cols;
    const int pages = mode == 1 ? n : n / perPage;
    const int remainder = mode == 1 ? 0 : n % perPage;

    qDebug("\r\n");
    const QRect v = m_rectPageValid;
    const QRect c0 = vecCellRect.value(0);
    const QRect i0 = vecPlanarImageRect.value(0);
    qDebug("exportToImage: m_rectPageValid ... [%d, %d, %d, %d]", v.left(), v.top(), v.width(), v.height());
    qDebug("exportToImage: vecCellRect ... [%d, %d, %d, %d]", c0.left(), c0.top(), c0.width(), c0.height());
    qDebug("exportToImage: vecPlanarImageRect ... [%d, %d, %d, %d]", i0.left(), i0.top(), i0.width(), i0.height());
    qDebug("\r\n");

    const bool cylinders = SystemConfig::getBlRecCylinder3D();
    const int P = forWord ? (cylinders ? 45 : 65) : (cylinders ? 70 : 90);
    const int pageCount = pages + (remainder > 0 ? 1 : 0);
    const double step = pageCount > 0 ? double(P) / pageCount : 0;
    int fileIndex = 1;
    double depth = start;

    // One page: cells in reading order, then the title band, then the file.
    // Each page on a canvas of its own (reused once its worker is done with it), handed to the worker as it is.
    auto writePage = [&](int cells, int pageNumber) -> bool {
        page = pageCanvas(QSize(W, H), QImage::Format_RGB32);
        painter.begin(&page);
        struct PainterEnd {
            QPainter &p;
            ~PainterEnd()
            {
                if (p.isActive())
                    p.end();
            }
        } painterEnd{painter};
        drawTitleBand(&painter);
        const double pageStart = depth;
        for (int i = 0; i < cells; ++i) {
            if (stopWhenCancelled())
                return false;
            const int r = i / cols, c = i % cols;
            // The last section ends at the range's end, as the printed one does: a range cut to the rows ends where
            // the box said, not at the end of a whole section.
            const double cellLength = depth + length > stop ? stop - depth : length;
            if (!buildCellImage(r, c, float(depth), float(cellLength))) {
                qDebug("构建图片失败!");
                if (lastError().isEmpty())
                    setLastError(sectionFailureText(depth, depth + cellLength));
                emit progressPrompt(0);
                return false;
            }
            painter.drawImage(getCellRect(r, c), *m_cellImage);
            depth += cellLength;
        }
        painter.end();
        const QString name = pageImageFileName(pageStart, dir, base, fileIndex);
        QImage out = page;
        if (mode == 1) {
            int left = 0, top = 0;
            if (SystemConfig::getBlRecDepth()) {
                // The blank part of the depth column goes; the page's labels, in the font they are drawn in, stay
                // whole.
                const int m = depthLabelsWidth(pageStart, depth);
                left = m < m_depthCoorW ? m_depthCoorW - m : 0;
            } else {
                left = m_depthCoorW - 1;
                top = m_rockPositionH - 1;
            }
            out = page.copy(QRect(QPoint(left, top), QPoint(page.width() - 1, page.height() - 1)));
        }
        page = QImage(); // the worker's now
        if (!queueSetImage(out, name, true)) {
            qDebug("生成图片失败!");
            emit progressPrompt(0);
            return false;
        }
        ++fileIndex;
        releaseFreedMemoryEvery(fileIndex);
        if (pageNumber > 0)
            emit progressPrompt(pageProgress(pageNumber, step, P));
        return true;
    };

    for (int k = 1; k <= pages; ++k) {
        if (!writePage(perPage, k))
            return false;
    }
    if (remainder > 0) {
        qDebug("构建剩余图片!");
        if (!writePage(remainder, 0))
            return false;
        emit progressPrompt(qMax(2, P));
    }
    // The row and column settings return to the user's values (the keeper also covers the early returns).
    // The analysis pages are drawn on pages of their own: the section pages kept for reuse are of no more use.
    dropSparePages();

    // Analysis pages on the A4 page with 5 mm margins.
    initPageMetrics(300);
    // Before the painter opens on the image: the image goes before the painter when this returns.
    if (stopWhenCancelled())
        return false;
    QImage analysis(m_resolutionH, m_resolutionV, QImage::Format_RGB888);
    setAnalysisPageArea();
    painter.begin(&analysis);
    if (SystemConfig::getBlRecRockGapInfo()) {
        drawRockDescPage(&painter);
        const QString name = rockDescImageFileName(dir, base, fileIndex);
        if (!saveSetImage(analysis, name)) {
            qDebug("生成裂隙分析图片失败 ... %s", qUtf8Printable(name));
            painter.end();
            emit progressPrompt(0);
            return false;
        }
        ++fileIndex;
    }
    qDebug("m_grTempDataList.size() ... %d", int(m_grTempDataList.size()));
    if (!m_grTempDataList.isEmpty()) {
        drawGrTempDescPage(&painter);
        const QString name = grTempImageFileName(dir, base, fileIndex);
        painter.end();
        // Nothing is drawn on it after this page: the worker takes it as it is.
        if (!queueSetImage(std::exchange(analysis, QImage()), name, false)) {
            qDebug("生成测井分析图片失败 ... %s", qUtf8Printable(name));
            emit progressPrompt(0);
            return false;
        }
        ++fileIndex;
    }
    if (painter.isActive())
        painter.end();
    analysis = QImage(); // not held while the pages after it are drawn
    // The joint-density page is drawn before the cylinder pages, so that its picture is made while they are
    // drawn; it keeps its place at the end of the set.
    QString fisherName;
    if (SystemConfig::getBlRecFisher()) {
        initPageMetrics(300);
        setAnalysisPageArea();
        QImage fisher(m_resolutionH, m_resolutionV, QImage::Format_RGB888);
        fisher.fill(Qt::white);
        QPainter fp(&fisher);
        drawFisherPage(&fp);
        fp.end();
        fisherName = fisherImageFileName(dir, base, fileIndex);
        if (!queueSetImage(fisher, fisherName, false)) {
            qDebug("生成节点等密图失败 ... %s", qUtf8Printable(fisherName));
            emit progressPrompt(0);
            return false;
        }
    }
    if (cylinders && !exportCylinderImages(P, P + 20))
        return false;
    if (!fisherName.isEmpty()) {
        m_strListImageFile.removeOne(fisherName);
        m_strListImageFile.append(fisherName);
    }
    // The whole new set replaces the earlier one in one step; not while the user is asked whether to stop.
    waitWhileReplaceHeld();
    if (stopWhenCancelled())
        return false;
    if (!commitImageDir()) {
        emit progressPrompt(0);
        return false;
    }
    if (forWord) {
        // The set is in place; the report's document is the next thing a question can hold.
        replaceDone();
        emit progressPrompt(70);
    } else {
        emit progressPrompt(100);
        emit progressPrompt(1);
    }
    return true;
}

bool WordOperation::stopWhenCancelled()
{
    if (!isCancelRequested())
        return false;
    setLastError(tr("已取消，原有文件保持不变"));
    emit progressPrompt(0);
    return true;
}

void WordOperation::createImageDoWorker()
{
    exportToImage(false);
    endOfTask();
}

void WordOperation::createGapImageDoWorker()
{
    createGapImage();
    endOfTask();
}

bool WordOperation::createGapImage()
{
    const ImageSetGuard setGuard{this};
    if (!prepareImageDir()) {
        emit progressPrompt(0);
        return false;
    }
    emit progressPrompt(20);
    initPageMetrics(300);
    setAnalysisPageArea();
    QImage image(m_resolutionH, m_resolutionV, QImage::Format_RGB888);
    image.fill(Qt::white);
    bool drawn = false;
    {
        QPainter painter(&image);
        drawn = drawRockDescPage(&painter);
    }
    const QString name = rockDescImageFileName(m_strImageDir, exportBaseName(), 0);
    const bool saved = drawn && saveSetImage(image, name);
    m_strListImageFile.clear(); // this image is not one of an export's list
    if (!saved || !commitImageDir()) {
        qDebug("生成裂隙分析图片失败!");
        emit progressPrompt(0);
        return false;
    }
    emit progressPrompt(100);
    emit progressPrompt(1);
    return true;
}
