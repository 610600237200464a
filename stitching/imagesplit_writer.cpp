// The stitched image data file: creation, merging each matched strip, moving the logical end back to the
// row of a counter, and closing.
#include "stitching/imagesplit.h"

#include "stitching/striptools.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// Rows of a long black filler are written this many at a time.
constexpr int kFillerChunkRows = 256;

inline qint32 rowCounter(const quint16 *row, int W)
{
    const quint16 *t = row + (W - 6);
    return qint32(quint32(t[0]) | (quint32(t[1]) << 16));
}

inline void setRowCounter(quint16 *row, int W, qint32 counter)
{
    quint16 *t = row + (W - 6);
    t[0] = quint16(quint32(counter) & 0xffff);
    t[1] = quint16(quint32(counter) >> 16);
}

} // namespace

bool ImageSplit::openQsiFile(const LYNXheader &header, const quint16 *strip)
{
    if (m_qsiFile.isOpen()) {
        m_qsiFile.flush();
        m_qsiFile.close();
    }
    m_qsiFile.setFileName(m_qsiFilePath);
    if (m_qsiFilePath.isEmpty() || !m_qsiFile.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        const QString msg = QStringLiteral("Open file ") + m_qsiFilePath + QStringLiteral(" error!");
        qWarning("strMsg ... %s", qUtf8Printable(msg));
        m_bWriteFailed.store(true);
        return false;
    }
    bool ok = m_qsiFile.seek(0);
    qDebug("写入数据个数 ... %d", 512);
    if (!ok || m_qsiFile.write(reinterpret_cast<const char *>(&header), 512) != 512) {
        qWarning("Write LYNXheader error!");
        m_bWriteFailed.store(true);
        return false;
    }
    const qint64 bytes = qint64(header.width) * header.rows * 2;
    qDebug("写入数据个数 ... %d", int(bytes));
    if (bytes < 0 || !strip || m_qsiFile.write(reinterpret_cast<const char *>(strip), bytes) != bytes) {
        qWarning("Write LYNXdata error!");
        m_bWriteFailed.store(true);
        return false;
    }
    m_nTailRow = -1;
    if (header.width == m_nWidth && header.rows >= 1) {
        m_bOnlyFirstStrip = true;
        m_nFirstStripCounter = rowCounter(strip, m_nWidth);
    }
    return flushFile();
}

bool ImageSplit::flushFile()
{
    if (m_qsiFile.flush())
        return true;
    qWarning("flushFile: 写入失败 ... %s", qUtf8Printable(m_qsiFile.errorString()));
    m_bWriteFailed.store(true);
    return false;
}

bool ImageSplit::writeFileHeader()
{
    if (!m_qsiFile.isOpen())
        return false;
    // While the file holds nothing but its first strip, the last count is that strip's. Otherwise it is the
    // count of the row now last: a pull-back moves the logical end back onto older rows without writing a
    // strip, and the count of the deepest strip would give the survey an end its rows never reach.
    if (m_bOnlyFirstStrip) {
        m_fileHeader.total_pulses = m_nFirstStripCounter;
    } else if (m_fileHeader.rows > 0 && m_nWidth > 6) {
        std::vector<quint16> last(size_t(m_nWidth), 0);
        if (readRows(m_fileHeader.rows - 1, 1, last.data()))
            m_fileHeader.total_pulses = rowCounter(last.data(), m_nWidth);
    }
    if (!m_qsiFile.seek(0) || m_qsiFile.write(reinterpret_cast<const char *>(&m_fileHeader), 512) != 512) {
        qWarning("writeFileHeader: 写文件头失败 ... %s", qUtf8Printable(m_qsiFile.errorString()));
        m_bWriteFailed.store(true);
        return false;
    }
    return flushFile();
}

bool ImageSplit::writeFirstStrip()
{
    if (!m_qsiFile.isOpen() || m_pStrip.empty())
        return false;
    m_bOnlyFirstStrip = true;
    m_nFirstStripCounter = stripRowCounter(rowCounter(m_pStrip.data(), m_nWidth), m_nStripRows - 1);
    if (!writeFileHeader())
        return false;
    return writeOwnCountedStrip(0, m_pStrip.data()) && flushFile();
}

qint32 ImageSplit::stripRowCounter(qint32 counter, int row) const
{
    // Strip rows are even steps of the wall (the unwrapping's rows are even steps of the distance from the
    // lens), m_mean pulses each.
    return qint32(qint64(counter) + qint64(std::floor(row * m_mean + 0.5)));
}

bool ImageSplit::writeOwnCountedStrip(qint64 firstRow, const quint16 *strip)
{
    const int H = m_nStripRows, W = m_nWidth;
    std::vector<quint16> rows(strip, strip + size_t(H) * W);
    const qint32 counter = rowCounter(strip, W);
    for (int k = 0; k < H; ++k)
        setRowCounter(&rows[size_t(k) * W], W, stripRowCounter(counter, k));
    m_nTailRow = firstRow;
    m_nTailCounter = counter;
    if (firstRow == 0)
        m_nFirstRowCounter.store(counter);
    return writeRowsAt(firstRow, rows.data(), H);
}

bool ImageSplit::writeRowCounter(qint64 row, qint32 counter)
{
    if (!m_qsiFile.isOpen() || row < 0)
        return false;
    const qint64 at = rowOffset(row) + qint64(m_nWidth - 6) * 2;
    const qint32 le = qToLittleEndian(counter);
    if (!m_qsiFile.seek(at) || m_qsiFile.write(reinterpret_cast<const char *>(&le), 4) != 4) {
        qWarning("writeRowCounter: 写入失败 ... %lld, %s", row, qUtf8Printable(m_qsiFile.errorString()));
        m_bWriteFailed.store(true);
        return false;
    }
    return true;
}

bool ImageSplit::settleLastStrip(qint64 keepEnd)
{
    if (m_nTailRow < 0)
        return true;
    const qint64 first = m_nTailRow;
    const qint64 end = std::min(keepEnd, first + m_nStripRows);
    m_nTailRow = -1;
    bool ok = true;
    for (qint64 r = first; r < end; ++r)
        ok = writeRowCounter(r, m_nTailCounter) && ok;
    return ok;
}

int ImageSplit::trailingRun(qint64 rows, qint32 &counter)
{
    // A strip is H rows at most: so is a run of one count.
    const int n = int(std::min<qint64>(rows, m_nStripRows));
    if (n < 1)
        return 0;
    std::vector<quint16> last(size_t(n) * m_nWidth, 0);
    if (!readRows(rows - n, n, last.data()))
        return 0;
    counter = rowCounter(&last[size_t(n - 1) * m_nWidth], m_nWidth);
    int run = 1;
    while (run < n && rowCounter(&last[size_t(n - 1 - run) * m_nWidth], m_nWidth) == counter)
        ++run;
    return run;
}

double ImageSplit::surveyWallEnd(qint64 rows)
{
    if (m_nTailRow >= 0 && m_nTailRow < rows && rows - m_nTailRow <= m_nStripRows)
        return m_nTailCounter + double(rows - m_nTailRow) * m_mean;
    // The last rows carry one count (a strip cut back by a pull-back): they are that strip's first rows.
    qint32 c = 0;
    const int run = trailingRun(rows, c);
    return run > 0 ? c + run * m_mean : 0.0;
}

bool ImageSplit::spreadSurveyEnd()
{
    const qint64 rows = m_fileHeader.rows;
    if (!m_qsiFile.isOpen() || rows <= 0 || m_nTailRow >= 0)
        return true;
    qint32 c = 0;
    const int run = trailingRun(rows, c);
    if (run < 1)
        return false;
    bool ok = true;
    for (int k = 1; k < run; ++k)
        ok = writeRowCounter(rows - run + k, stripRowCounter(c, k)) && ok;
    m_nTailRow = rows - run;
    m_nTailCounter = c;
    return flushFile() && ok;
}

qint64 ImageSplit::rowOffset(qint64 row) const
{
    const qint64 start = m_fileHeader.header_size > 0 ? m_fileHeader.header_size : 512;
    return start + row * qint64(m_nWidth) * 2;
}

bool ImageSplit::readRows(qint64 firstRow, int count, quint16 *out)
{
    if (!m_qsiFile.isOpen() || firstRow < 0 || count <= 0)
        return false;
    // A failed seek reads nothing; rows past the end leave the buffer as it was.
    if (!m_qsiFile.seek(rowOffset(firstRow)))
        return false;
    const qint64 bytes = qint64(count) * m_nWidth * 2;
    const qint64 got = m_qsiFile.read(reinterpret_cast<char *>(out), bytes);
    return got == bytes;
}

bool ImageSplit::writeRowsAt(qint64 firstRow, const quint16 *rows, qint64 count)
{
    if (!m_qsiFile.isOpen() || firstRow < 0 || count < 0)
        return false;
    // Never write at whatever position a failed seek left behind.
    if (!m_qsiFile.seek(rowOffset(firstRow))) {
        qWarning("writeRowsAt: 定位失败 ... %lld", firstRow);
        m_bWriteFailed.store(true);
        return false;
    }
    const qint64 bytes = count * m_nWidth * 2;
    if (m_qsiFile.write(reinterpret_cast<const char *>(rows), bytes) != bytes) {
        qWarning("writeRowsAt: 写入失败 ... %s", qUtf8Printable(m_qsiFile.errorString()));
        m_bWriteFailed.store(true);
        return false;
    }
    return true;
}

qint32 ImageSplit::gapRowCounter(double wallEnd, qint32 stripCounter, int gapRows, int k) const
{
    // The g filler rows stand for exactly the wall between the rows before them and the strip: row k lies k
    // g-ths of the way. Counting them back from the strip at the strip's scale instead would move the end of
    // the rows before whenever g is not that wall's own number of rows.
    const double c = wallEnd + (double(stripCounter) - wallEnd) * k / std::max(1, gapRows);
    return qint32(std::min<double>(stripCounter, std::floor(c + 0.5)));
}

bool ImageSplit::writeGapRows(qint64 firstRow, qint64 count, double wallEnd, const quint16 *strip)
{
    const int W = m_nWidth;
    const qint32 stripCounter = rowCounter(strip, W);
    std::vector<quint16> chunk(size_t(kFillerChunkRows) * W, 0);
    for (qint64 done = 0; done < count;) {
        const qint64 n = std::min<qint64>(kFillerChunkRows, count - done);
        for (qint64 r = 0; r < n; ++r) {
            quint16 *t = &chunk[size_t(r) * W + (W - 6)];
            // The strip's angles, a counter of the row's own place.
            std::memcpy(t, strip + (W - 6), 12);
            const quint32 c = quint32(gapRowCounter(wallEnd, stripCounter, int(count), int(done + r)));
            t[0] = quint16(c & 0xffff);
            t[1] = quint16(c >> 16);
        }
        if (!writeRowsAt(firstRow + done, chunk.data(), n))
            return false;
        done += n;
    }
    return true;
}

void ImageSplit::grayFromRows(const quint16 *rows, int count, uchar *gray) const
{
    const int C = m_nWidth - 6;
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < C; ++c)
            gray[size_t(r) * C + c] = uchar(grayOf565(rows[size_t(r) * m_nWidth + c]));
}

int ImageSplit::pickSeamStep(const int *costs, int row, int count, int &cost)
{
    return StripTools::pickSeamStep(costs, row, count, cost);
}

void ImageSplit::seamMerge(const quint16 *fileRows, int count, quint16 *block, int blockFirstRow)
{
    StripTools::seamMerge(fileRows, count, m_nWidth, m_curGray.data(), m_nWidth - 6, block, blockFirstRow);
}

bool ImageSplit::writeSplitRows(int t)
{
    const int H = m_nStripRows, W = m_nWidth;
    if (t < 1) {
        // The matcher may give 0 or less on the return path: nothing is merged.
        qWarning("writeSplitRows: 行数无效, 不写入 ... %d", t);
        return false;
    }
    if (m_pStrip.empty())
        return false;
    const qint64 rows = m_fileHeader.rows;
    const int ov = H - t;
    bool ok = true;
    // What the page is shown once the rows and the header are on disk.
    std::vector<quint16> shown;
    qint64 shownRow = 0;
    int shownCount = 0;
    bool fusion = false;
    // The strip written last carries the counts of its own places; the rows of the strip before it that stay
    // take that strip's one count again, which the add spreads up to this strip's.
    if (ov == 0) {
        qDebug("这又是一种特殊情况了!\r\n\r\n\r\n");
        ok = settleLastStrip(rows);
        ok = writeOwnCountedStrip(rows, m_pStrip.data()) && ok;
        shown.assign(m_pStrip.begin(), m_pStrip.end());
        shownRow = rows, shownCount = H;
    } else if (ov > 0) {
        const qint64 pos = rows - ov;
        std::vector<quint16> merged(m_pStrip);
        std::vector<quint16> fileRows(size_t(ov) * W, 0);
        readRows(pos, ov, fileRows.data());
        seamMerge(fileRows.data(), ov, merged.data(), 0);
        ok = settleLastStrip(pos);
        ok = writeOwnCountedStrip(pos, merged.data()) && ok;
        shown.swap(merged);
        shownRow = pos, shownCount = H;
    } else {
        // A jump past the strip: the wall between the file's last row and the strip was never seen. It is
        // filled with black rows, never with copies of other wall, and their counters run on from the file's
        // last row to the strip's, so that no depth ever goes back.
        const int g = t - H;
        const quint16 *strip = m_pStrip.data();
        const qint32 stripCounter = rowCounter(strip, W);
        double wallEnd = stripCounter;
        if (rows > 0) {
            std::vector<quint16> last(size_t(W), 0);
            if (readRows(rows - 1, 1, last.data())) {
                // Wall the probe cannot have passed between two frames (the last strip's and this one): nothing
                // is written for it.
                const qint32 lastCounter = rowCounter(last.data(), W);
                const qint32 lastFrame = m_nTailRow >= 0 ? m_nTailCounter : lastCounter;
                const double travelMm = (double(stripCounter) - lastFrame) * m_fPulseStep;
                if (travelMm > kMaxFrameTravelMm && !m_bResumingAhead) {
                    noteImpossibleJump(travelMm);
                    return false;
                }
                // The rows before keep the depths their pictures give: the filler begins where their wall ends.
                wallEnd = std::max<double>(lastCounter, std::min<double>(stripCounter, surveyWallEnd(rows)));
            }
        }
        ok = settleLastStrip(rows);
        ok = writeGapRows(rows, g, wallEnd, strip) && writeOwnCountedStrip(rows + g, strip) && ok;
        // What the black rows stand for, by the counts they carry: the end says what the file holds.
        const double mm = (double(stripCounter) - gapRowCounter(wallEnd, stripCounter, g, 0)) * m_fPulseStep;
        if (m_bResumingAhead) {
            // Wall played while stitching was paused: filmed, but not stitched.
            ++m_nPausedStretches;
            m_nPausedRows += g;
            m_dPausedMm += mm;
            qWarning("writeSplitRows: 拼接暂停期间的 %d 行 (%.1f 毫米) 井壁未拼接, 以黑色行填充", g, mm);
        } else {
            ++m_nGapCount;
            m_nGapRows += g;
            m_dGapMm += mm;
            qWarning("writeSplitRows: %d 行 (%.1f 毫米) 井壁未拍到, 以黑色行填充", g, mm);
        }
        const int viewRows = std::max(1, std::min(t, m_nDisplayHeight));
        std::vector<quint16> view(size_t(viewRows) * W, 0);
        for (int r = g; r < viewRows; ++r)
            std::memcpy(&view[size_t(r) * W], strip + size_t(r - g) * W, size_t(W) * 2);
        shown.swap(view);
        shownRow = rows, shownCount = t, fusion = true;
    }
    const qint64 newRows = rows + t;
    m_fileHeader.rows = qint32(newRows);
    m_fileHeader.data_size = qint32(newRows * W * 2);
    m_fileHeader.file_length = qint32(rowOffset(newRows));
    m_fileHeader.total_pulses = m_splitHeader.total_pulses;
    m_bOnlyFirstStrip = false;
    // Rows first, then the header that counts them, with every strip: a run killed at any moment leaves
    // a header at most one strip behind the rows it describes, never the 100 mm it used to. Both are
    // handed to the system at once, so what the page shows is on disk too.
    ok = flushFile() && ok;
    ok = writeFileHeader() && ok;
    emitSplitImage(shown.data(), int(shownRow), shownCount, false, fusion);
    return ok;
}

void ImageSplit::setLogicalRows(qint64 rows)
{
    m_fileHeader.rows = qint32(rows);
    m_fileHeader.data_size = qint32(rows * m_nWidth * 2);
    m_fileHeader.file_length = qint32(rowOffset(rows));
}

int ImageSplit::findRowByDepth(int counter, int &flag, int savedRows)
{
    const int H = m_nStripRows, W = m_nWidth;
    // The walk reads the rows' counts as strips wrote them.
    settleLastStrip(std::numeric_limits<qint64>::max());
    const qint64 S = savedRows;
    qDebug("根据深度获取对应的图像位置 shendu, cur_pixels ... %d, %d", counter, savedRows);
    const qint64 orig = m_fileHeader.rows;
    qint64 rows = orig;
    int y = 0;
    if (rows - H <= 0) {
        flag = 0;
        return 0;
    }
    quint16 *buf = m_pRowBuffer.data();
    bool located = false;
    flag = 0;
    for (;;) {
        readRows(rows - H, H + 1, buf);
        const qint32 first = rowCounter(buf, W);
        const qint32 last = rowCounter(buf + size_t(H) * W, W);
        if (counter < first) {
            qDebug("向上继续寻找\r\n");
            rows -= H;
            y -= H;
            if (rows >= 0) {
                setLogicalRows(rows);
                continue;
            }
            rows = orig;
            y = 0;
            flag = 1;
            break;
        }
        if (last == 0 || last >= counter) {
            located = true;
            qDebug("deep, shendu, ypos ... %d, %d, %d", last, counter, y);
            break;
        }
        qDebug("向下继续寻找");
        rows += H;
        y += H;
        if (rows <= S) {
            setLogicalRows(rows);
            continue;
        }
        rows = S;
        y = int(S - orig);
        flag = 2;
        break;
    }
    if (located) {
        int k = H;
        if (rowCounter(buf, W) == 0) {
            flag = 1;
        } else {
            double e = 0;
            qint32 prev = 0;
            for (int r = 0; r < H; ++r) {
                const qint32 c = rowCounter(buf + size_t(r) * W, W);
                if (c == 0) {
                    flag = 1;
                    break;
                }
                if (r == 0 || c != prev)
                    e = c;
                prev = c;
                e += m_mean;
                if (e > counter) {
                    k = r;
                    break;
                }
            }
        }
        if (flag != 1) {
            int d = k - H / 2;
            if (d % 2 != 0)
                d += 1;
            if (rows + d <= S) {
                y += d;
                rows += d;
                flag = 0;
            } else {
                flag = 4;
                y = int(H / 2 - (S - (rows + d)));
                rows = S;
            }
        }
        qDebug("2ypos = %d", y);
    }
    setLogicalRows(rows);
    // Reload the previous strip from the last H rows before the new logical end: the next strip is
    // matched against them and merged onto them, so they must be the very rows it overwrites.
    readRows(rows - H, H, buf);
    grayFromRows(buf, H, m_prevGray.data());
    // The matcher takes its window means from the integral table: keep it in step with the gray rows.
    buildIntegralImage(m_prevGray, m_prevIntegral);
    return y;
}

void ImageSplit::closeQsiFile()
{
    m_srcIndex.clear();
    m_nearIndex.clear();
    m_weights.clear();
    m_neededPixels.clear();
    m_pStrip.clear();
    m_pRowBuffer.clear();
    m_curGray.clear();
    m_prevGray.clear();
    m_curIntegral.clear();
    m_prevIntegral.clear();
    m_rowColorSum.clear();
    m_grayRowSum.clear();
    m_prevGrayRowSum.clear();
    m_rowGain.clear();
    m_bMapValid = false;
    if (m_qsiFile.isOpen()) {
        flushFile();
        m_qsiFile.close();
    }
}
