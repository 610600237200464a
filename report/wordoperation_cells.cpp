// Depth-section cells: reading a section's rows, cutting them into depth pieces and drawing the cell with
// its depth scale, azimuth ruler, depth bar and caption band.
#include "report/wordoperation.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QtDebug>

#include <cmath>
#include <cstring>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/fileoperation.h"
#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Tick spacing in centimetres: 10 cm up to 2.09 m sections, 20 cm up to 4.09 m, and so on.
int tickStepCm(double sectionLen)
{
    return 10 * ((int(sectionLen * 100) - 10) / 200 + 1);
}

} // namespace

struct WordOperation::CanvasSpare {
    QMutex lock;
    QImage image;
};

QSharedPointer<QImage> WordOperation::cellCanvas(const QSize &size)
{
    if (!m_canvasSpare)
        m_canvasSpare = std::make_shared<CanvasSpare>();
    m_cellImage.reset(); // the last cell comes back to the spare unless someone else still holds it
    QImage canvas;
    {
        QMutexLocker locker(&m_canvasSpare->lock);
        canvas = std::move(m_canvasSpare->image);
        m_canvasSpare->image = QImage();
    }
    if (canvas.size() != size || canvas.format() != QImage::Format_RGB16)
        canvas = QImage(size, QImage::Format_RGB16);
    const std::weak_ptr<CanvasSpare> spare = m_canvasSpare;
    return QSharedPointer<QImage>(new QImage(std::move(canvas)), [spare](QImage *image) {
        // Only pixels no copy shares are kept, so that a copy of an old cell never changes under its holder.
        if (const std::shared_ptr<CanvasSpare> keep = spare.lock()) {
            if (image->isDetached()) {
                QMutexLocker locker(&keep->lock);
                keep->image = std::move(*image);
            }
        }
        delete image;
    });
}

QImage WordOperation::composePieces()
{
    int composedH = 0;
    for (const QRect &rect : qAsConst(m_pieceRects))
        composedH += qMax(0, rect.height());
    if (m_pieceImages.isEmpty() || composedH < 1)
        return QImage();
    const int composedW = m_pieceImages.first()->width();
    if (m_composedBuffer.width() != composedW || m_composedBuffer.height() < composedH ||
        m_composedBuffer.format() != QImage::Format_RGB16)
        m_composedBuffer = QImage(composedW, composedH + composedH / 8, QImage::Format_RGB16);
    if (m_composedBuffer.isNull())
        return QImage();
    // A view of the rows in use; the buffer keeps its spare rows for a longer section.
    QImage composed(m_composedBuffer.bits(), composedW, composedH, m_composedBuffer.bytesPerLine(),
                    QImage::Format_RGB16);
    // Row k of a piece of n + 1 rows fills the band from trunc(k × h / n) to the next row's band, where
    // imagePointToCell puts a mark on that row; the piece's last row is the next piece's first.
    int y = 0;
    for (int i = 0; i < m_pieceImages.size() && i < m_pieceRects.size() && y < composedH; ++i) {
        const int h = m_pieceRects.at(i).height();
        if (h < 1)
            continue;
        const QImage &piece = *m_pieceImages.at(i);
        const int bytes = qMin(int(piece.bytesPerLine()), int(composed.bytesPerLine()));
        const qint64 n = qMax(1, piece.height() - 1);
        for (qint64 k = 0; k < n && y < composedH; ++k) {
            const int end = qMin(int((k + 1) * h / n), h);
            const uchar *source = piece.constScanLine(int(qMin<qint64>(k, piece.height() - 1)));
            for (int r = int(k * h / n); r < end && y < composedH; ++r, ++y)
                std::memcpy(composed.scanLine(y), source, size_t(bytes));
        }
    }
    return composed;
}

bool WordOperation::readHoleFrom(const QString &projectFile, const QString &holeFile)
{
    closeOwnDataBase();
    m_pDataBaseOperation = nullptr;
    if (projectFile.isEmpty() || holeFile.isEmpty())
        return true;
    static QAtomicInt serial;
    auto db = std::make_unique<DataBaseOperation>(
        QStringLiteral("%1_report_%2").arg(DataBaseOperation::connectionName()).arg(serial.fetchAndAddOrdered(1)));
    // A project that went away meanwhile must not come back as a new empty file.
    if (!QFileInfo(projectFile).isFile() || !db->openDataBase(projectFile)) {
        qWarning("readHoleFrom: 无法打开工程数据库 ... %s", qUtf8Printable(projectFile));
        return false;
    }
    db->setCurrentHoleFile(holeFile);
    m_ownDataBase = std::move(db);
    m_pDataBaseOperation = m_ownDataBase.get();
    return true;
}

void WordOperation::closeOwnDataBase()
{
    if (!m_ownDataBase)
        return;
    if (m_pDataBaseOperation == m_ownDataBase.get())
        m_pDataBaseOperation = nullptr;
    m_ownDataBase.reset();
}

QString WordOperation::holeGoneText()
{
    if (!m_pDataBaseOperation)
        return QString();
    const QString path = m_pDataBaseOperation->getCurrentHoleFile();
    const DataBaseOperation::HoleFilePresence presence = m_pDataBaseOperation->holeFilePresence(path);
    if (presence != DataBaseOperation::HoleFileRemoved && presence != DataBaseOperation::HoleFileTablesMissing)
        return QString();
    QString hole = holeNumberText().trimmed();
    if (hole.isEmpty())
        hole = QFileInfo(path).completeBaseName();
    qWarning("holeGoneText: 钻孔已不在工程中 ... %s, %d", qUtf8Printable(path), int(presence));
    const QString text = presence == DataBaseOperation::HoleFileRemoved
                             ? tr("钻孔 %1 已被其他程序从工程中移除，读不到它的数据。\n%2")
                             : tr("工程中已没有钻孔 %1 的图像深度表（可能已被其他程序删除），读不到它的数据。\n%2");
    return text.arg(hole, QDir::toNativeSeparators(path));
}

bool WordOperation::readImageLines(float startDepth, float length)
{
    if (!m_pDataBaseOperation) {
        setLastError(tr("无法打开工程数据库，读不到图像深度"));
        return false;
    }
    m_imageLines.clear();
    m_strCellFailure.clear();
    int first = 0, last = 0;
    QVector<float> depths;
    QVector<QVector3D> angles;
    // The row range and its depths in one read of the project.
    const bool read =
        m_pDataBaseOperation->getPixelWindow(startDepth, double(startDepth) + length, first, last, depths, angles);
    m_nStartPixel = first;
    m_nStopPixel = last;
    if (!read) {
        // A hole another program removed meanwhile, else a project locked by another writer for longer than a read
        // waits, or a damaged one.
        const QString gone = holeGoneText();
        setLastError(!gone.isEmpty()
                         ? gone
                         : tr("无法从工程数据库读取 %1 m 处的图像深度（数据库正被占用或已损坏），请稍后再试")
                               .arg(MiscUtils::depthText(double(startDepth))));
        return false;
    }
    if (first == 0 && last == 0) {
        qDebug("数据为空！");
        m_strCellFailure = tr("该段内没有图像数据");
        return false;
    }
    if (last - first < 2) {
        // The range's last row is not read, so fewer than three rows leave no depth piece to draw.
        qWarning("readImageLines: 行数不足 ... %d, %d", first, last);
        m_strCellFailure = tr("该段内只有 %1 行图像数据，不足以成图").arg(last - first + 1);
        return false;
    }
    if (depths.size() < last - first) {
        qWarning("readImageLines: 深度个数少于行数 ... %d, %d", int(depths.size()), last - first);
        return false;
    }
    for (float depth : depths) {
        if (!std::isfinite(depth)) {
            qWarning("readImageLines: 深度无效");
            return false;
        }
    }

    double turn = 0;
    if (m_pFileHeader)
        turn = m_pFileHeader->headerExt.dStartAzimuth + m_pFileHeader->headerExt.dMagneticDeclination;
    if (!std::isfinite(turn))
        turn = 0;

    FileOperation file;
    FileHeader record = {};
    if (!file.openFile(m_strDataFileName, FileOperation::ModeRead, FileOperation::KindImage, &record)) {
        qDebug("文件打开失败!");
        // A survey moved or renamed under the open window is said as gone, not as a file that would not open.
        m_strCellFailure = QFileInfo(m_strDataFileName).isFile()
                               ? tr("无法打开数据文件 %1").arg(QDir::toNativeSeparators(m_strDataFileName))
                               : tr("数据文件 %1 已不在原位置（可能已被其他程序移动、改名或删除）")
                                     .arg(QDir::toNativeSeparators(m_strDataFileName));
        return false;
    }
    if (record.lynxHeader.width < ImageRowTail::kWords + 1) {
        qWarning("readImageLines: 行宽无效 ... %d", record.lynxHeader.width);
        file.closeFile();
        return false;
    }
    // The angles of the rows are not drawn on report pages; only the depths are handed over.
    QVector<QVector3D> noAngles;
    QList<QSharedPointer<ImageRowInfo>> rows;
    const bool ok = file.readImageRows(rows, first, last - 1, turn, depths, noAngles);
    file.closeFile();
    if (!ok || rows.size() != last - first) {
        qWarning("readImageLines: 文件中的行少于数据库记录 ... %d, %d", int(rows.size()), last - first);
        m_strCellFailure = tr("数据文件中的图像行少于工程中记录的行（文件可能被截短或替换）");
        return false;
    }
    m_imageLines = rows;
    return true;
}

void WordOperation::buildDepthPieces(int x1, int y1, int x2, int y2)
{
    m_pieceImages.clear();
    m_pieceRects.clear();
    m_pieceScales.clear();
    m_pieceDepthRanges.clear();
    vecIndex.clear();
    m_fPieceStartDepth = m_fPieceStopDepth = 0;

    const int n = m_imageLines.size();
    const float step = m_pFileHeader ? m_pFileHeader->lynxHeader.section_step : 0.0f;
    if (!(step > 0.0f) || !std::isfinite(step)) {
        qWarning("buildDepthPieces: 显示深度步长无效 ... %f", double(step));
        return;
    }
    if (n < 2)
        return;

    // Cut the rows wherever the depth has advanced by a display step.
    float base = m_imageLines.at(0)->fDepth;
    int g = 0;
    for (int i = 0; i < n; ++i) {
        const float d = m_imageLines.at(i)->fDepth;
        if (d - base >= step) {
            vecIndex.append(QPoint(m_nStartPixel + g, m_nStartPixel + i));
            m_pieceDepthRanges.append(qMakePair(base, d));
            g = i;
            base = d;
        }
    }
    const float lastDepth = m_imageLines.at(n - 1)->fDepth;
    if (lastDepth > base) {
        vecIndex.append(QPoint(m_nStartPixel + g, m_nStartPixel + n - 1));
        m_pieceDepthRanges.append(qMakePair(base, lastDepth));
    }
    if (vecIndex.isEmpty())
        return;

    const int pixels = m_imageLines.at(0)->nPixelCount;
    for (const QPoint &range : qAsConst(vecIndex)) {
        const int height = range.y() - range.x() + 1;
        auto image = QSharedPointer<QImage>::create(pixels, height, QImage::Format_RGB16);
        for (int r = 0; r < height; ++r) {
            const ImageRowInfo &row = *m_imageLines.at(range.x() - m_nStartPixel + r);
            uchar *line = image->scanLine(r);
            const int count = qMin<int>(pixels, row.nPixelCount);
            std::memcpy(line, row.pPixels, size_t(count) * 2);
            if (count < pixels)
                std::memset(line + count * 2, 0, size_t(pixels - count) * 2);
        }
        m_pieceImages.append(image);
    }
    m_fPieceStartDepth = m_pieceDepthRanges.first().first;
    m_fPieceStopDepth = m_pieceDepthRanges.last().second;

    const int w = x2 - x1 + 1;
    const int h = y2 - y1 + 1;
    const float sx = float(w) / m_pieceImages.first()->width();
    const float span = float(SystemConfig::getRecSectionLen());
    // Each piece ends where its last depth lies below the section's first one, rounded once: rounding every
    // piece's own height would add the errors up down the cell, away from the depth scale and the image.
    const double first = m_pieceDepthRanges.first().first;
    auto rowOf = [&](float depth) { return y1 + int(std::floor((double(depth) - first) * h / span + 0.5)); };
    int top = y1;
    for (int i = 0; i < vecIndex.size(); ++i) {
        const int bottom = qMax(top, rowOf(m_pieceDepthRanges.at(i).second));
        const int hi = bottom - top;
        m_pieceRects.append(QRect(QPoint(x1, top), QPoint(x1 + w - 1, top + hi - 1)));
        top = bottom;
        m_pieceScales.append(qMakePair(sx, float(hi) / m_pieceImages.at(i)->height()));
    }

    if (vecIndex.first().x() != m_nStartPixel) {
        qDebug("起始像素深度获取不一致 m_nStartPixel, vecIndex.first().x() ... %d, %d", m_nStartPixel,
               vecIndex.first().x());
        m_nStartPixel = vecIndex.first().x();
    }
    if (vecIndex.last().y() != m_nStopPixel) {
        qDebug("结束像素深度获取不一致 m_nStopPixel, vecIndex.last().y() ... %d, %d", m_nStopPixel,
               vecIndex.last().y());
        m_nStopPixel = vecIndex.last().y();
    }
}

QPoint WordOperation::imagePointToCell(int column, int row) const
{
    const int p = pieceIndexOfRow(row);
    if (p < 0 || p >= m_pieceRects.size() || m_imageLines.isEmpty())
        return QPoint(-1, -1);
    const QRect &rect = m_pieceRects.at(p);
    const int first = vecIndex.at(p).x();
    const int last = vecIndex.at(p).y();
    const int pixels = m_imageLines.first()->nPixelCount;
    if (pixels <= 0 || last <= first)
        return QPoint(-1, -1);
    const int x = rect.left() + int(qint64(column) * rect.width() / pixels);
    const int y = rect.top() + int(qint64(rect.height()) * (row - first) / (last - first));
    return QPoint(x, y);
}

QPointF WordOperation::imagePointToCellF(double column, double row) const
{
    const int p = pieceIndexOfRow(int(std::floor(row)));
    if (p < 0 || p >= m_pieceRects.size() || m_imageLines.isEmpty())
        return QPointF(-1, -1);
    const QRect &rect = m_pieceRects.at(p);
    const int first = vecIndex.at(p).x();
    const int last = vecIndex.at(p).y();
    const int pixels = m_imageLines.first()->nPixelCount;
    if (pixels <= 0 || last <= first)
        return QPointF(-1, -1);
    return QPointF(rect.left() + column * rect.width() / pixels,
                   rect.top() + rect.height() * (row - first) / (last - first));
}

QPoint WordOperation::depthToCell(double depth, double azimuth) const
{
    const int p = pieceIndexOfDepth(float(depth));
    if (p < 0 || p >= m_pieceRects.size() || vecIndex.isEmpty())
        return QPoint(-1, -1);
    const int first = vecIndex.at(p).x();
    const int last = vecIndex.at(p).y();
    const int base = vecIndex.first().x(); // row of m_imageLines' first entry
    for (int r = first; r <= last; ++r) {
        const int i = r - base;
        if (i < 0 || i >= m_imageLines.size())
            break;
        if (m_imageLines.at(i)->fDepth >= float(depth)) {
            const QRect &rect = m_pieceRects.at(p);
            const int k = r - first;
            const int y = rect.top() + int(qint64(k) * rect.height() / qMax(1, last - first));
            const int x = rect.left() + int(rect.width() * azimuth / 360.0);
            return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

QString WordOperation::sectionFailureText(double from, double to) const
{
    const QString section = tr("无法生成 %1 ~ %2 m 段的图像").arg(MiscUtils::depthText(from), MiscUtils::depthText(to));
    return m_strCellFailure.isEmpty() ? section : section + QStringLiteral("：") + m_strCellFailure;
}

bool WordOperation::buildCellImage(int row, int col, float startDepth, float length)
{
    m_strCellFailure.clear();
    const QRect cell = getCellRect(row, col);
    if (cell.width() < 1 || cell.height() < 1) {
        qDebug("单元格大小错误，返回!");
        return false;
    }
    if (!readImageLines(startDepth, length)) {
        qDebug("文件中读取数据错误，返回!");
        return false;
    }
    MiscUtils::adjustContrast(m_imageLines, SystemConfig::getImageContrast());
    const QRect image = getImageRect(row, col);
    buildDepthPieces(image.left(), image.top(), image.right(), image.bottom());
    if (m_pieceImages.isEmpty()) {
        qDebug("文件中读取数据错误，返回!");
        const float step = m_pFileHeader ? m_pFileHeader->lynxHeader.section_step : 0.0f;
        // Rows that do not advance in depth (one count for all, as a stuck encoder writes), or no display step.
        m_strCellFailure = step > 0.0f && std::isfinite(step) ? tr("该段的图像行深度不递增，无法成图")
                                                              : tr("数据文件头中的显示深度步长无效");
        return false;
    }

    m_cellImage = cellCanvas(cell.size());
    // White under the columns and the image, filled on every core: the drawing of the next page waits for it.
    fillWhite(*m_cellImage);
    QPainter painter(m_cellImage.data());
    const QImage composed = composePieces();

    drawCellColumns(&painter, row, col);
    if (!composed.isNull())
        drawPieceImage(&painter, composed, row, col);

    if (SystemConfig::getRecImageOutputMode() == 0)
        drawRockDesInfo(&painter, row, col, SystemConfig::getBlRecRockMark(), SystemConfig::getBlRecRockInfo());
    else
        drawRockDesInfo(&painter, row, col, false, false);
    if (SystemConfig::getBlRecVarRadium())
        drawVarApertureMarks(&painter, row, col);
    return true;
}

void WordOperation::drawPieceImage(QPainter *painter, const QImage &image, int row, int col)
{
    const QRect rect = getImageRect(row, col);
    if (rect.width() < 1 || rect.height() < 1)
        return;
    // The composed rows already stand at the heights of the piece rectangles, where the marks are placed:
    // drawn unscaled in height, the image and its marks share one geometry.
    const QRectF target(rect.left(), rect.top(), rect.width(), image.height());
    const QRectF source(0, 0, image.width(), image.height());
    qDebug("target, source ... [%f, %f, %f, %f], [%f, %f, %f, %f]", target.x(), target.y(), target.width(),
           target.height(), source.x(), source.y(), source.width(), source.height());
    qDebug("w_diff, h_diff ... %f, %f", target.width() - source.width(), target.height() - source.height());
    painter->save();
    painter->drawImage(target, image, source);
    painter->restore();
}

void WordOperation::drawCellColumns(QPainter *painter, int row, int col)
{
    painter->save();
    const int mode = SystemConfig::getRecImageOutputMode();
    const bool modeOne = mode == 1;
    const bool elevation = !modeOne && SystemConfig::getBlRecElevation();
    const bool scaler = !modeOne && SystemConfig::getBlRecScaler();
    const bool rockInfo = !modeOne && SystemConfig::getBlRecRockInfo();
    const bool elevationVal = SystemConfig::getBlRecElevationVal();
    if (modeOne)
        m_blCellFrame = false;

    const double secLen = SystemConfig::getRecSectionLen();
    const double top = m_fPieceStartDepth;
    const double bottom = m_fPieceStopDepth;
    const double span = bottom - top;
    const QRect image = getImageRect(row, col);
    const int x0 = image.left();
    const int y0 = image.top();
    const int imageW = image.width();
    const int imageH = image.height();
    const int posH = m_rockPositionH;
    const int scalerH = scaler ? m_imageHeaderH : 0;
    const int elevW1 = elevation ? m_rockElevation : 0;
    const int elevW2 = elevation ? m_elevation : 0;
    const int bigTick = int(std::ceil(m_dpi * 20 / 300.0));
    const int smallTick = int(std::ceil(m_dpi * 10 / 300.0));
    const int step = tickStepCm(secLen);
    qDebug("fCoordinateLength, nOffsetRate, nOffset, bigTickLen, smallTickLen ... %f, %d, %d, %d, %d\r\n", secLen * 100,
           step / 10, 1, bigTick, smallTick);

    painter->setFont(m_scalerTextFont);
    const QFontMetrics fm(m_scalerTextFont);
    const int th = fm.height();
    const int ps = m_scalerTextFont.pixelSize();

    if (m_blCellFrame) {
        painter->setPen(QPen(Qt::black, m_fPixelPrePound));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(painter->window());
    }
    painter->setPen(QPen(Qt::black, 1));

    const int labelX = elevW1 + elevW2;
    const int labelW = x0 - elevW1 - elevW2;
    const int tickEnd = modeOne ? x0 - bigTick - 15 : x0 - bigTick;
    QVector<double> ticks;
    // Depth label texts, with the elevation in front when asked for.
    auto label = [&](double d, int decimals, bool withUnit, bool trailingLine) {
        const QString unit = withUnit ? QStringLiteral("m") : QString();
        if (elevationVal)
            return QStringLiteral("%1%3\n(%2%3)")
                .arg(MiscUtils::depthText(elevationAt(d), decimals), MiscUtils::depthText(d, decimals), unit);
        return MiscUtils::depthText(d, decimals) + unit + (trailingLine ? QStringLiteral("\n") : QString());
    };
    // A label wider than its column (an elevation of five digits below zero, a depth beside the azimuth ruler's
    // first letter) is drawn smaller to fit, never cut at the column's edge, where its minus sign would be lost.
    auto fitText = [&](const QRectF &r, int flags, const QString &text) {
        double widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, double(fm.horizontalAdvance(line)));
        if (widest > r.width() && r.width() > 0 && m_scalerTextFont.pixelSize() > 0) {
            QFont smaller = m_scalerTextFont;
            smaller.setPixelSize(std::max(6, int(m_scalerTextFont.pixelSize() * r.width() / widest)));
            painter->setFont(smaller);
            painter->drawText(r, flags, text);
            painter->setFont(m_scalerTextFont);
        } else {
            painter->drawText(r, flags, text);
        }
    };
    // One decimal states a section's edge only where the edge lies on a tenth of a metre; elsewhere (the first row of
    // a survey kept at its recorded 12.35 m) one decimal would put it 5 cm away, beside a tick of that depth.
    auto edgeDecimals = [](double d, int decimals) { return std::llround(d * 100.0) % 10 != 0 ? 2 : decimals; };
    const int lines = elevationVal ? 2 : 1;
    const int h1 = lines * th; // label height in mode 1

    if (SystemConfig::getBlRecDepth() && span > 0) {
        const double L = span * imageH / secLen;
        painter->drawLine(QPointF(x0, y0), QPointF(tickEnd, y0));
        ticks.append(y0);
        const int firstTick = int(top * 100 + 1);
        const int lastTick = int(bottom * 100);
        auto tickY = [&](int c) { return (c - top * 100) * L / (bottom * 100 - top * 100) + y0; };
        // A section that begins a little above a tick (a survey whose rows begin at 80.08 m): the tick's label
        // stands where the top's would, beside the top edge, and would be read as the top's depth. The top is
        // labelled with its own depth there, and that tick goes without a label.
        int firstLabelled = firstTick;
        bool topTakesFirstLabel = false;
        for (int c = firstTick; c <= lastTick; ++c) {
            if (c % step != 0)
                continue;
            // Only where the label after it (the next tick's or the end's) leaves the top's room.
            const double next = c + step <= lastTick ? tickY(c + step) : y0 + L;
            if (qRound(tickY(c) - y0) <= ps + 4 && qRound(next - y0) > ps + 4) {
                topTakesFirstLabel = true;
                firstLabelled = c + 1;
            }
            break;
        }
        // The rows a label's ink takes, from the top of its first line (the elevation over the depth: two lines), so
        // that two labels never share one. In the general mode a tick's first line stands above the tick and the
        // top's above the top edge; in the unrolled image alone a label stands above its tick and the top's below
        // the edge.
        const QRect glyphs =
            fm.tightBoundingRect(elevationVal ? QStringLiteral("(-0123456789.m)") : QStringLiteral("-0123456789.m"));
        auto inkTop = [&](double firstLine) { return firstLine + fm.ascent() + glyphs.top(); };
        auto inkBottom = [&](double firstLine) { return firstLine + (lines - 1) * th + fm.ascent() + glyphs.bottom(); };
        auto tickFirstLine = [&](double y) { return modeOne ? (y < y0 + ps + 5 ? y0 + 7 : y - h1) : y - th - 2.5; };
        const double topFirstLine = modeOne ? y0 + 7 : y0 - th;
        int firstTickC = -1, lastTickC = -1;
        for (int c = firstTick; c <= lastTick; ++c) {
            if (c % step != 0)
                continue;
            if (firstTickC < 0)
                firstTickC = c;
            lastTickC = c;
        }
        auto drawnTickY = [&](int c) {
            const double y = tickY(c);
            return modeOne && y >= y0 + imageH ? y0 + imageH - 2 : y;
        };
        // Top label, unless the end of a short section is too close to it.
        const double firstGap = (firstTickC >= 0 ? drawnTickY(firstTickC) : y0 + L) - y0;
        const bool topLabelled = topTakesFirstLabel || qRound(firstGap) > ps + 4;
        auto meetsTop = [&](double y) {
            return topLabelled && inkTop(tickFirstLine(y)) <= inkBottom(topFirstLine) + 1;
        };

        // End label: two decimals at the end of the report range. In the general mode the depth's line stands below
        // the end tick; at the cell's foot the label rises as far as its lines need to stay inside the cell.
        const double yEnd = y0 + L;
        const int decimals =
            edgeDecimals(bottom, int(bottom * 100) == int(SystemConfig::getRecStopDepth() * 100) ? 2 : 1);
        const QString endText = label(bottom, decimals, modeOne, !modeOne);
        const double endFirstLine =
            modeOne ? yEnd - h1 : qMin(yEnd - th, double(painter->window().height() - lines * th));
        const QRectF endRect =
            modeOne ? QRectF(labelX, yEnd - h1 - 5, labelW, h1 + 5) : QRectF(labelX, endFirstLine, labelW, 2 * th + 5);
        const int endAlign = modeOne ? (Qt::AlignRight | Qt::AlignBottom) : (Qt::AlignRight | Qt::AlignTop);
        // The last tick's label gives way to the end's when they would collide: the end of the section matters
        // more. The top's label, or none, stands above the top tick and stays.
        const bool lastGivesWay = lastTickC >= 0 && lastTickC >= firstLabelled && !meetsTop(drawnTickY(lastTickC)) &&
                                  (qRound(yEnd - drawnTickY(lastTickC)) <= ps + 4 ||
                                   inkTop(endFirstLine) <= inkBottom(tickFirstLine(drawnTickY(lastTickC))) + 1);

        for (int c = firstTick; c <= lastTick; ++c) {
            if (c % step != 0)
                continue;
            const double y = drawnTickY(c);
            painter->drawLine(QPointF(x0, y), QPointF(tickEnd, y));
            ticks.append(y);
            // A label that would run into the top's gives way to it.
            if (c < firstLabelled || meetsTop(y) || (c == lastTickC && lastGivesWay))
                continue;
            const double d = c * 0.01;
            if (!modeOne) {
                const QRectF r(labelX, y - th - 5, labelW, 2 * th + 5);
                fitText(r, Qt::AlignRight | Qt::AlignVCenter, label(d, 1, false, true));
            } else {
                QRectF r(labelX, y - h1 - 5, labelW, h1 + 5);
                if (y < y0 + ps + 5)
                    r = QRectF(labelX, y0 + 2, labelW, h1 + 5);
                fitText(r, Qt::AlignRight | Qt::AlignBottom, label(d, 1, true, false));
            }
        }
        if (topLabelled) {
            qDebug("显示第一个刻度 ... %s", qUtf8Printable(label(top, edgeDecimals(top, 1), true, false)));
            // It stands at the height of the azimuth ruler's letters: it ends left of the "N" over the image's edge,
            // so that neither runs into the other ("80.08mN").
            const double clear = rulerLetterRoom();
            if (!modeOne)
                fitText(QRectF(labelX, 0, labelW - clear, y0 + th), Qt::AlignRight | Qt::AlignBottom,
                        label(top, edgeDecimals(top, 1), true, true));
            else
                fitText(QRectF(labelX, y0 + 2, labelW, h1 + 5), Qt::AlignRight | Qt::AlignBottom,
                        label(top, edgeDecimals(top, 1), true, false));
        }
        painter->drawLine(QPointF(x0, yEnd), QPointF(tickEnd, yEnd));
        const bool endTooClose = qRound(yEnd - ticks.last()) <= ps + 4 || lastGivesWay;
        ticks.append(yEnd);
        fitText(endRect, endAlign, endText);
        if (endTooClose)
            qDebug("最后一个刻度太近，不显示!");
        else
            qDebug("显示最后一个刻度 ... %s", qUtf8Printable(endText));

        // Azimuth ruler over the image's top edge.
        const QStringList letters = azimuthRulerLetters();
        for (int i = 0; i <= 20; ++i) {
            const double x = x0 + double(i) * imageW / 20;
            if (i % 5 == 0) {
                painter->drawLine(QPointF(x, y0), QPointF(x, y0 - bigTick));
                const QString &letter = letters.at(i / 5);
                // As wide as the label ("低边" is wider than a letter of the compass), so that none is cut; over the
                // image's edges a wider label reaches out no further than an "N" does.
                const double w = QFontMetricsF(painter->font()).horizontalAdvance(letter) + 4;
                const double reach = rulerLetterRoom() - 2;
                double left = x - w / 2;
                if (i == 0)
                    left = qMax(left, x - reach);
                else if (i == 20)
                    left = modeOne ? x - w : qMin(left, x + reach - w);
                painter->drawText(QRectF(left, y0 - posH, w, posH - bigTick),
                                  (modeOne && i == 20 ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter, letter);
            } else {
                painter->drawLine(QPointF(x, y0), QPointF(x, y0 - smallTick));
            }
        }
    }

    // Depth bar: alternate red and white between the ticks.
    if (elevation && ticks.size() >= 2) {
        painter->setPen(QPen(Qt::black, m_fPixelPrePound));
        for (int i = 0; i + 1 < ticks.size(); ++i) {
            const double yA = ticks.at(i);
            const double yB = ticks.at(i + 1);
            painter->setBrush(i % 2 == 0 ? Qt::red : Qt::white);
            painter->drawRect(QRect(elevW1, int(yA), elevW2, int(yB - yA)));
        }
    }

    painter->setFont(m_smallFont);
    if (scaler) {
        const QFontMetrics sfm(m_smallFont);
        const int bandTop = y0 - posH - scalerH;
        const int bandBottom = y0 - posH;
        painter->setPen(QPen(Qt::black, m_fPixelPrePound));
        painter->setBrush(Qt::white);
        painter->drawLine(QPointF(0, bandBottom), QPointF(painter->window().width(), bandBottom));
        double x = x0 - elevW1 - elevW2 - m_depthCoorW;
        qDebug("画分割线 start_x, elevation_w, rockDepth_w, depthcoor_w ... %f, %d, %d, %d", x, elevW1 + elevW2,
               m_rockElevation, m_depthCoorW);
        auto caption = [&](double left, double width, const QString &full, const QString &brief, bool separator) {
            const QString text = width > sfm.boundingRect(full).width() + 4 ? full : brief;
            painter->drawText(QRectF(left, bandTop, width, scalerH), Qt::AlignCenter, text);
            if (separator)
                painter->drawLine(QPointF(left + width, bandTop), QPointF(left + width, bandBottom));
        };
        if (elevation) {
            caption(x, elevW1 + elevW2, tr("高程(m)"), tr("▼H(m)"), true);
            x += elevW1 + elevW2;
        }
        caption(x, m_depthCoorW, tr("深度(m)"), tr("H(m)"), true);
        x += m_depthCoorW;
        const int diameter = m_pFileHeader ? m_pFileHeader->headerExt.nHoleDiameter : 0;
        const int scale = imageW > 0 ? qRound(diameter * kPi * m_fPixelPreMM / imageW) : 0;
        caption(x, imageW, tr("岩芯图") + QStringLiteral("(1 : %1)").arg(scale), QStringLiteral("1 : %1").arg(scale),
                true);
        if (rockInfo) {
            const double left = image.right() + 1 - m_pageMarginR - 5;
            caption(left, m_rockDescSpace + m_rockDescWidth + m_pageMarginR, tr("岩性描述"), tr("岩性"), false);
        }
        qDebug("画分割线 x0, y0, w0, h0 ... %f, %f, %d, %d\r\n", double(x0), double(y0), imageW, imageH);
    }
    painter->restore();
}

void WordOperation::printImagePage(QPainter *painter, double startDepth, double stopDepth, int pageIndex, int rows,
                                   int cols)
{
    painter->fillRect(painter->window(), Qt::white);
    if (!m_blLayoutValid) {
        qWarning("printImagePage: 没有有效的排版");
        return;
    }
    if (SystemConfig::getBlRecTitle()) {
        const QRect &v = m_rectPageValid;
        painter->save();
        painter->setPen(QPen(Qt::black, m_fPixelPrePound));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(QPoint(v.left(), v.top() - m_titleH), v.bottomRight()));
        painter->drawLine(v.topLeft(), v.topRight());
        painter->setFont(m_titleFont);
        painter->drawText(QRect(v.left(), v.top() - m_titleH, v.width(), m_titleH), Qt::AlignCenter,
                          SystemConfig::getRecTitleText());
        painter->restore();
    }
    const double secLen = SystemConfig::getRecSectionLen();
    rows = qMax(1, rows);
    cols = qMax(1, cols);
    double d = startDepth + secLen * pageIndex * rows * cols;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            if (!(d < stopDepth)) {
                qDebug("超过允许的停止深度，退出！");
                return;
            }
            const double length = d + secLen > stopDepth ? stopDepth - d : secLen;
            if (!buildCellImage(i, j, float(d), float(length))) {
                qDebug("构建预览页面失败 %d, %d!", i, j);
                return;
            }
            painter->drawImage(getCellRect(i, j), *m_cellImage);
            d += length;
        }
    }
}
