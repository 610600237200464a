// The test-bench engine: parameters, unwrapping, the task loop, the output file and the debug images.
#include "stitching/algorithmbetahelper.h"

#include "stitching/imagesplit.h"
#include "stitching/striptools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr double kPi = 3.14159265358979323846;
// The two counters are shared by all instances in the process and go on counting from one task to
// the next, so the debug images of a second task do not reuse the numbers of the first.
std::atomic<int> s_debugImageCounter{0};
std::atomic<int> s_originImageCounter{0};

// Drops the fraction towards zero, so -1.7 gives -1, while roundHalfUp goes through floor and
// turns 2.5 into 3 and -2.5 into -2. The two are not interchangeable for negative values.
inline int trunc0(double v)
{
    return static_cast<int>(v);
}
inline int roundHalfUp(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

// Widens a 5-6-5 pixel to 8-bit channels by shifting alone. The low bits stay zero, so 0xFFFF
// becomes 248, 252, 248, and packing it again in unwrapPixel gives back the same word.
inline void unpack(quint16 p, int &r, int &g, int &b)
{
    r = (p >> 11) << 3;
    g = ((p >> 5) & 63) << 2;
    b = (p & 31) << 3;
}

} // namespace

AlgorithmBetaHelper::AlgorithmBetaHelper(QObject *parent) : QObject(parent)
{
    // Qt must know this type by name to pass it through a queued connection, as happens when
    // produceSplitImage crosses from the task's thread to a receiver in another one.
    qRegisterMetaType<QSharedPointer<QImage>>("QSharedPointer<QImage>");
}

AlgorithmBetaHelper::~AlgorithmBetaHelper()
{
    closeFile();
}

// Clears the valid flag together with the geometry, so initMap and the task refuse to run until
// calcSplitParams has succeeded again.
void AlgorithmBetaHelper::resetParams()
{
    m_nCenterX = 448, m_nCenterY = 256, m_nMaxR = 250, m_nMinR = 230;
    m_nDirection = 1, m_fPulseStep = 0.434, m_nDiameter = 100, m_nDisplayHeight = 0, m_nStartDepth = 0;
    m_bParamsValid = false;
}

int AlgorithmBetaHelper::nextDebugImageNumber()
{
    return s_debugImageCounter.load();
}

// Stores each argument before checking it, so after a refusal the members already hold the
// rejected values. Only m_bParamsValid tells whether they may be used; the derived values are
// recomputed on success alone.
bool AlgorithmBetaHelper::calcSplitParams(int centerX, int centerY, int maxR, int minR, int focus, int angleOffset,
                                          int direction, int width, int height, double pulseStep, int diameter,
                                          int compassMode, int displayHeight)
{
    m_nCenterX = centerX, m_nCenterY = centerY, m_nMaxR = maxR, m_nMinR = minR, m_nFocus = focus;
    m_nAngleOffset = angleOffset, m_nDirection = direction, m_nWidth = width, m_nHeight = height;
    m_fPulseStep = pulseStep, m_nDiameter = diameter, m_nCompassMode = compassMode, m_nDisplayHeight = displayHeight;
    m_nW = (width == 384 && height == 288) ? 774 : 1286;

    // Refuse what would read outside the source, divide by zero, make the fit singular, or run the
    // 1000-column matching window (at column 140, offsets up to +-65) past a 768-pixel row.
    QString reason;
    // The circle must end two pixels before the right and bottom edges because the bilinear step
    // also reads the neighbour to the right and below. The diameter must be at least 2 because it
    // is halved as an integer below, and 1 would give a zero divisor.
    if (width <= 0 || height <= 0)
        reason = QStringLiteral("源图尺寸无效 %1 x %2").arg(width).arg(height);
    else if (minR < 1 || minR >= maxR)
        reason = QStringLiteral("内外半径无效 %1, %2").arg(maxR).arg(minR);
    else if (centerX - maxR < 0 || centerY - maxR < 0 || centerX + maxR > width - 2 || centerY + maxR > height - 2)
        reason = QStringLiteral("圆环超出源图范围");
    else if (diameter < 2)
        reason = QStringLiteral("孔径无效 %1 mm").arg(diameter);
    else if (!(pulseStep > 0) || !std::isfinite(pulseStep))
        reason = QStringLiteral("脉冲步长无效 %1").arg(pulseStep);
    else if (focus <= 0)
        reason = QStringLiteral("焦距无效 %1").arg(focus);
    else if (m_nW < 1186)
        reason = QStringLiteral("行宽 %1 容不下匹配窗口").arg(m_nW);
    m_bParamsValid = reason.isEmpty();
    if (!m_bParamsValid) {
        qWarning("calcSplitParams: 参数无法拼接 ... %s", qUtf8Printable(reason));
        return false;
    }
    m_nH = maxR - minR;
    m_nA1 = roundHalfUp(maxR * kPi / 180.0);
    m_nA20 = roundHalfUp(maxR * 0.3490658503988659);
    // Image rows per unit of travel at the bore wall. With radii 250 and 230, focus 420 and
    // diameter 100 it is 57500 / (420 * 50) = 2.738. The halving is an integer division, so
    // diameters 100 and 101 give the same result.
    m_meanpixel = double(maxR) * minR / (double(focus) * (diameter / 2));
    m_mean = 1.0 / (pulseStep * m_meanpixel);
    // Encoder counts that move the picture by half a strip height. With the values above and a
    // pulse step of 0.434 it is 20 / 2.377 = 8.4, cut to 8. The task skips images closer together
    // than this.
    m_stepPace = trunc0((maxR - minR) / (pulseStep * 2 * m_meanpixel));
    std::memset(&m_header, 0, sizeof m_header);
    m_header.width = m_nW;
    qDebug("中心坐标: x, y ... %d, %d", centerX, centerY);
    qDebug("maxR, minR, focus, w, h, pulse_cnt, diameter ... %d, %d, %d, %d, %d, %f, %d", maxR, minR, focus, width,
           height, pulseStep, diameter);
    qDebug("m_mean, m_meanpixel, m_stepPace ... %f, %f, %d", m_mean, m_meanpixel, m_stepPace);
    return true;
}

// Only lowers the stop flag; the work itself is done by imageSplitBetterTask. The flag starts
// raised, so a task run without this call handles its first readable image and then ends.
void AlgorithmBetaHelper::startSplit()
{
    bIsStop.store(false);
    qDebug("启动拼接线程!");
}

void AlgorithmBetaHelper::stopSplit()
{
    bIsStop.store(true);
    qDebug("停止拼接线程!");
}

// Polls every 2 ms and blocks the calling thread meanwhile. m_bRunning rises only once
// imageSplitBetterTask has begun, so a task that is still queued counts as not running.
bool AlgorithmBetaHelper::waitForTaskEnd(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (m_bRunning.load()) {
        if (t.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Finds the transform from strip cells to a trapezoid that stands for the flattened ring: its long
// side is the outer circumference, its short side the inner one, centred below. For radii 250 and
// 230 the sides are 1571 and 1445, so the short side runs from 63 to 1508.
bool AlgorithmBetaHelper::caculateMap(int n)
{
    if (n != 4)
        return false;
    const int H = m_nH, R = m_nW - 6;
    const int L = trunc0(2 * kPi * m_nMaxR + 0.5), S = trunc0(2 * kPi * m_nMinR + 0.5);
    // The trapezoid of this bench has no "+1" on its fourth point, unlike the live engine's.
    const double sx[4] = {0, double(L), double(trunc0((L - S) / 2.0)), double(trunc0((L + S) / 2.0))};
    const double sy[4] = {0, 0, double(H), double(H)};
    double dx[4], dy[4];
    // For direction 1 the outer circle lands on row 0 of the strip. For other values both axes are
    // reversed, which puts the inner circle on row 0 and mirrors the columns, and
    // calcRotationPixels flips its sign to match.
    if (m_nDirection == 1) {
        const double x[4] = {0, double(R), 0, double(R)}, y[4] = {0, 0, double(H), double(H)};
        std::copy(x, x + 4, dx), std::copy(y, y + 4, dy);
    } else {
        const double x[4] = {double(R), 0, double(R), 0}, y[4] = {double(H), double(H), 0, 0};
        std::copy(x, x + 4, dx), std::copy(y, y + 4, dy);
    }
    float inv[9];
    if (!ImageSplit::calcHomography(sx, sy, dx, dy, 4, inv))
        return false;
    for (int k = 0; k < 9; ++k)
        m_map[k] = inv[k];
    return true;
}

// Must succeed before the spread functions can do anything. It resets the drift state, sizes the
// buffers for the current parameters and fills the header afresh, so a new task inherits nothing
// from the last one.
bool AlgorithmBetaHelper::initMap()
{
    m_nAcc = 0;
    m_nLastB = 0;
    if (!m_bParamsValid || !caculateMap(4))
        return false;
    // A strip row is m_nW words: C image pixels followed by six trailer words. With 1286 words
    // that leaves 1280 pixels. The grey and integral buffers hold no trailer, so their row length
    // is C and not W.
    const int C = m_nW - 6, H = m_nH, W = m_nW;
    const size_t cells = size_t(C) * H;
    // -1 marks a cell without a source pixel; unwrapPixel skips such cells.
    m_index.assign(cells, -1);
    m_weights.assign(cells * 4, 0.0);
    m_strip.assign(size_t(W) * H, 0);
    m_copy.assign(size_t(W) * (H + 1), 0);
    m_curGray.assign(cells, 0);
    m_prevGray.assign(cells, 0);
    m_curIntegral.assign(cells, 0);
    m_prevIntegral.assign(cells, 0);

    LYNXheader &b = m_header;
    std::memset(&b, 0, sizeof b);
    std::strncpy(b.version, "qsi Ver20.06", sizeof b.version);
    b.header_size = 512;
    // Header plus one strip, the content after the first image: for 1286 x 20 this is 512 + 51440
    // = 51952 bytes.
    b.file_length = 512 + W * H * 2;
    b.declination = qint16(m_nAngleOffset);
    b.pulse_step = qint16(trunc0(m_fPulseStep * 1000));
    b.centre_x = qint16(m_nCenterX);
    b.centre_y = qint16(m_nCenterY);
    b.outer_radius = qint16(m_nMaxR);
    b.inner_radius = qint16(m_nMinR);
    b.bore_diameter = qint16(m_nDiameter);
    // The 16-bit depth field is limited to its range and the rest goes into begin_depth_add, so
    // the sum of both is the full depth: 40000 is stored as 32767 and 7233.
    const int clamped = std::max(-32768, std::min(32767, m_nStartDepth));
    b.begin_depth = qint16(clamped);
    b.begin_depth_add = m_nStartDepth - clamped;
    b.width = W;
    b.rows = H;
    b.word_96 = 10;
    b.word_98 = 16;
    b.data_size = W * H * 2;
    b.red_mask = 0xf800;
    b.green_mask = 0x7e0;
    b.blue_mask = 0x1f;
    b.compass_type = 1;
    b.compass_mode = m_nCompassMode;
    b.move_dir = m_nDirection;
    b.pulse_step_add = trunc0(m_fPulseStep * 100000);
    return true;
}

// Emptying m_strip is also what makes spreadImage0 and spreadImage1 return at once until initMap
// runs again.
void AlgorithmBetaHelper::releaseMaps()
{
    m_index.clear();
    m_weights.clear();
    m_strip.clear();
    m_copy.clear();
    m_curGray.clear();
    m_prevGray.clear();
    m_curIntegral.clear();
    m_prevIntegral.clear();
}

// Turns the attitude into a column shift, with a full turn equal to the image columns of a row.
// The result may be negative or exceed a row, as unwrapPixel wraps it. In compass mode 1 with
// offset 0, roll -90 counts as 270, so the angle is -270 and the shift -960 of 1280, which wraps
// to column 320.
int AlgorithmBetaHelper::calcRotationPixels(double roll, double heading) const
{
    double angle;
    if (m_nCompassMode == 1)
        angle = m_nAngleOffset - (roll < 0 ? roll + 360 : roll);
    else if (roll > 90 && roll < 270)
        angle = m_nAngleOffset - heading;
    else
        angle = heading + m_nAngleOffset;
    int shift = trunc0(angle * (m_nW - 6) / 360);
    if (m_nDirection != 1)
        shift = -shift;
    return shift;
}

// Fills one strip cell. With buildTables it first works out where the cell lies in the ring image
// and stores the index and weights; without it the stored ones are reused, so a building pass must
// come first. The tables are keyed by the unrotated column u, which keeps them valid for any
// shift.
void AlgorithmBetaHelper::unwrapPixel(int i, int u, int shift, const quint16 *ring, bool buildTables)
{
    const int C = m_nW - 6, H = m_nH, w = m_nWidth, h = m_nHeight;
    const size_t cell = size_t(i) * C + u;
    if (buildTables) {
        const int k = trunc0((roundHalfUp(2 * kPi * m_nMaxR) - roundHalfUp(2 * kPi * m_nMinR)) / 2.0);
        const double X = m_map[0] * u + m_map[1] * i + m_map[2];
        const double Y = m_map[3] * u + m_map[4] * i + m_map[5];
        const double Z = m_map[6] * u + m_map[7] * i + m_map[8];
        // D is the distance inward from the outer circle. The left edge of the trapezoid slants by
        // k over the full height, so D * k / H is taken off to start each arc at zero. With k =
        // 63, H = 20 and D = 10 that is 31.5, and the radius is 240.
        const double D = Y / Z;
        const double r = m_nMaxR - D;
        const double xp = X / Z - D * k / H;
        // Arc length divided by radius gives the angle. The clamp keeps a slightly negative arc
        // from rounding at the left edge.
        const double theta = std::max(xp, 0.0) / r;
        const double xs = m_nCenterX + r * std::cos(theta), ys = m_nCenterY + r * std::sin(theta);
        // Written as a negated condition so that a NaN coordinate is rejected as well; the cell
        // then keeps its -1.
        if (!(xs >= 0 && xs < w && ys >= 0 && ys < h))
            return;
        const double fx = xs - std::floor(xs), fy = ys - std::floor(ys);
        m_index[cell] = int(std::floor(ys)) * w + int(std::floor(xs));
        double *wt = &m_weights[cell * 4];
        // Order matters: right, left, upper, lower. The blend below pairs wt[0] with the
        // right-hand pixels and wt[3] with the lower row.
        wt[0] = fx, wt[1] = 1 - fx, wt[2] = 1 - fy, wt[3] = fy;
    }
    const int s = m_index[cell];
    if (s < 0)
        return;
    const double *wt = &m_weights[cell * 4];
    int ch[4][3];
    unpack(ring[s], ch[0][0], ch[0][1], ch[0][2]);
    unpack(ring[s + 1], ch[1][0], ch[1][1], ch[1][2]);
    unpack(ring[s + w], ch[2][0], ch[2][1], ch[2][2]);
    unpack(ring[s + w + 1], ch[3][0], ch[3][1], ch[3][2]);
    int out[3];
    for (int q = 0; q < 3; ++q)
        out[q] = std::min(
            255, trunc0(wt[2] * (wt[0] * ch[1][q] + wt[1] * ch[0][q]) + wt[3] * (wt[0] * ch[3][q] + wt[1] * ch[2][q])));
    // The second modulo brings a negative remainder back into range. Column 1270 shifted by 20 in
    // a row of 1280 becomes 10, so the picture wraps around instead of spilling into the trailer
    // words.
    const int c = ((u + shift) % C + C) % C;
    m_strip[size_t(i) * m_nW + c] = quint16(((out[0] & 0xf8) << 8) | ((out[1] << 3) & 0x7e0) | (out[2] >> 3));
    m_curGray[size_t(i) * C + c] = uchar(trunc0(0.30 * out[0] + 0.59 * out[1] + 0.11 * out[2]));
}

// Writes the same six words behind each row, so a row carries its own count and attitude. The
// count is split low word first: 70000 becomes 4464 and 1. Angles are kept in signed tenths of a
// degree, so 12.34 becomes 123. It also records the count from which emitSplitImage derives the
// depth.
void AlgorithmBetaHelper::putTrailers(int count, double pitch, double roll, double heading)
{
    for (int i = 0; i < m_nH; ++i) {
        quint16 *t = &m_strip[size_t(i) * m_nW + (m_nW - 6)];
        t[0] = quint16(quint32(count) & 0xffff);
        t[1] = quint16(quint32(count) >> 16);
        t[2] = quint16(qint16(trunc0(pitch * 10)));
        t[3] = quint16(qint16(trunc0(roll * 10)));
        t[4] = quint16(qint16(trunc0(heading * 10)));
        t[5] = 0;
    }
    m_nLastCount = count;
}

// For the first image of a task: builds the lookup tables while unwrapping. It leaves the previous
// grey image alone, as there is nothing to match against yet.
void AlgorithmBetaHelper::spreadImage0(int count, double pitch, double roll, double heading, const quint16 *ring)
{
    if (m_strip.empty())
        return;
    const int s = calcRotationPixels(roll, heading);
    qDebug("spreadImage0: 开始展开 h, p, r, h, npixel ... %d, %f, %f, %f, %d\r\n", count, pitch, roll, heading, s);
    for (int u = 0; u < m_nW - 6; ++u)
        for (int i = 0; i < m_nH; ++i)
            unwrapPixel(i, u, s, ring, true);
    StripTools::buildIntegral(m_curGray.data(), m_nW - 6, m_nH, m_curIntegral);
    putTrailers(count, pitch, roll, heading);
}

void AlgorithmBetaHelper::spreadImage1(int count, double pitch, double roll, double heading, const quint16 *ring)
{
    if (m_strip.empty())
        return;
    // The last strip's grey image and integral must be saved before unwrapping overwrites them;
    // they are the reference for matching the new strip.
    m_prevGray = m_curGray;
    m_prevIntegral = m_curIntegral;
    std::fill(m_curGray.begin(), m_curGray.end(), 0);
    const int s = calcRotationPixels(roll, heading);
    qDebug("spreadImage1: 开始展开 h, p, r, h, npixel ... %d, %f, %f, %f, %d\r\n", count, pitch, roll, heading, s);
    for (int i = 0; i < m_nH; ++i)
        for (int u = 0; u < m_nW - 6; ++u)
            unwrapPixel(i, u, s, ring, false);
    StripTools::buildIntegral(m_curGray.data(), m_nW - 6, m_nH, m_curIntegral);
    putTrailers(count, pitch, roll, heading);
}

bool AlgorithmBetaHelper::openQsiFile()
{
    // QFile must be closed before it gets another name. The open below truncates, so an existing
    // file at that path loses its content.
    if (m_qsiFile.isOpen()) {
        m_qsiFile.flush();
        m_qsiFile.close();
    }
    m_qsiFile.setFileName(m_qsiFilePath);
    if (m_qsiFilePath.isEmpty() || !m_qsiFile.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        qWarning("创建 qsi 文件失败 ... %s", qUtf8Printable(m_qsiFilePath));
        return false;
    }
    // Writing the header first leaves the position at byte 512, where the task then appends the
    // first strip with offset -1.
    if (!m_qsiFile.seek(0) || m_qsiFile.write(reinterpret_cast<const char *>(&m_header), 512) != 512) {
        qWarning("Write LYNXheader error!");
        return false;
    }
    return true;
}

// An offset of -1 means the current position; other negative offsets are refused. A short read
// counts as failure, though the buffer may then be partly filled.
bool AlgorithmBetaHelper::readQsiFile(void *buffer, qint64 bytes, qint64 offset)
{
    if (!m_qsiFile.isOpen()) {
        qWarning("写文件失败，文件未打开!");
        return false;
    }
    if (offset != -1 && (offset < 0 || !m_qsiFile.seek(offset)))
        return false;
    return m_qsiFile.read(static_cast<char *>(buffer), bytes) == bytes;
}

bool AlgorithmBetaHelper::writeQsiFile(const void *buffer, qint64 bytes, qint64 offset)
{
    if (!m_qsiFile.isOpen()) {
        qWarning("写文件失败，文件未打开!");
        return false;
    }
    // A failed seek never writes at whatever position was left.
    if (offset != -1 && (offset < 0 || !m_qsiFile.seek(offset)))
        return false;
    return m_qsiFile.write(static_cast<const char *>(buffer), bytes) == bytes;
}

void AlgorithmBetaHelper::writeHeaderBack()
{
    if (!m_qsiFile.isOpen())
        return;
    // Goes back to offset 0 and overwrites the header written at opening, so it has to run before
    // closeFile.
    if (!writeQsiFile(&m_header, 512, 0))
        qWarning("Write LYNXheader error!");
    m_qsiFile.flush();
}

void AlgorithmBetaHelper::closeFile()
{
    if (m_qsiFile.isOpen()) {
        m_qsiFile.flush();
        m_qsiFile.close();
    }
}

void AlgorithmBetaHelper::emitSplitImage(const quint16 *rows, int startRow, int count, bool back, bool fusion)
{
    if (count < 1) {
        qDebug("拼接高度小于0，直接返回!");
        return;
    }
    // The block is cut to the display height, so a height of 0, the default, means that no signal
    // is sent at all.
    count = std::min(count, m_nDisplayHeight);
    if (count < 1)
        return;
    const int C = m_nW - 6;
    // Each block gets an image of its own, so a receiver may keep it while the next strip
    // overwrites m_strip. Only C pixels per row are copied, which leaves the trailer out.
    QSharedPointer<QImage> image(new QImage(C, count, QImage::Format_RGB16));
    for (int r = 0; r < count; ++r)
        std::memcpy(image->scanLine(r), rows + size_t(r) * m_nW, size_t(C) * 2);
    emit produceSplitImage(image, m_attitude, m_nLastCount * m_fPulseStep / 1000.0, startRow, back, fusion,
                           m_currentPath);
}

// Zero for rowWidth or count means the current strip's size. rowWidth is the stride in words
// including the six trailer words, which are left out of the picture. A number is used up even if
// saving fails.
void AlgorithmBetaHelper::saveSplitImage(const quint16 *rows, int rowWidth, int count)
{
    if (rowWidth <= 0)
        rowWidth = m_nW;
    if (count <= 0)
        count = m_nH;
    const QString folder = QFileInfo(m_qsiFilePath).absolutePath() + QStringLiteral("/images/");
    QDir().mkpath(folder);
    const QString file = folder + QFileInfo(m_qsiFilePath).baseName() + QStringLiteral("-") +
                         QString::number(s_debugImageCounter.fetch_add(1)) + QStringLiteral(".jpg");
    QImage image(rowWidth - 6, count, QImage::Format_RGB16);
    for (int r = 0; r < count; ++r)
        std::memcpy(image.scanLine(r), rows + size_t(r) * rowWidth, size_t(rowWidth - 6) * 2);
    if (image.save(file, "JPG"))
        qDebug("保存文件 %s 成功!", qUtf8Printable(file));
    else
        qWarning("保存文件 %s 失败!", qUtf8Printable(file));
}

// Unlike saveSplitImage it takes rows without a trailer, so width is both the stride and the
// picture width. It numbers its files with a separate counter.
bool AlgorithmBetaHelper::saveOriginImage(const quint16 *ring, int width, int height)
{
    if (width <= 0)
        width = m_nWidth;
    if (height <= 0)
        height = m_nHeight;
    const QString folder = QFileInfo(m_qsiFilePath).absolutePath() + QStringLiteral("/images/");
    QDir().mkpath(folder);
    const QString file = folder + QFileInfo(m_qsiFilePath).baseName() + QStringLiteral("-origin-") +
                         QString::number(s_originImageCounter.fetch_add(1)) + QStringLiteral(".jpg");
    QImage image(width, height, QImage::Format_RGB16);
    for (int r = 0; r < height; ++r)
        std::memcpy(image.scanLine(r), ring + size_t(r) * width, size_t(width) * 2);
    const bool ok = image.save(file, "JPG");
    if (ok)
        qDebug("保存文件 %s 成功!", qUtf8Printable(file));
    else
        qWarning("保存文件 %s 失败!", qUtf8Printable(file));
    return ok;
}

bool AlgorithmBetaHelper::loadRing(const QString &path, std::vector<quint16> &ring)
{
    QImage image(path);
    // The size must match exactly, because both the ring buffer and the lookup tables are laid out
    // for m_nWidth x m_nHeight.
    if (image.isNull() || image.width() != m_nWidth || image.height() != m_nHeight) {
        qWarning("图片 %s 无法读取或尺寸不符，跳过!", qUtf8Printable(path));
        return false;
    }
    image = image.convertToFormat(QImage::Format_RGB16);
    // QImage rows may be padded: copy row by row.
    for (int r = 0; r < m_nHeight; ++r)
        std::memcpy(&ring[size_t(r) * m_nWidth], image.constScanLine(r), size_t(m_nWidth) * 2);
    return true;
}

// Stitches the queued images in order. The first readable one opens the output file; each later
// one is unwrapped, matched and written once the encoder has moved far enough. It ends when the
// list is empty or stopSplit is called.
void AlgorithmBetaHelper::imageSplitBetterTask()
{
    m_bRunning.store(true);
    // Runs on each way out, early returns included. The running flag falls before taskEnded is
    // emitted, so a receiver does not find this task still marked as running.
    struct EndGuard {
        AlgorithmBetaHelper *e;
        ~EndGuard()
        {
            e->m_bRunning.store(false);
            emit e->taskEnded();
        }
    } guard{this};
    qDebug("imageSplitBetterTask: 进入拼接测试线程!");
    if (!m_bParamsValid) {
        qWarning("imageSplitBetterTask: 参数无效，拼接线程退出!");
        return;
    }
    // One row and one word to spare: the bilinear neighbourhood of the last source pixels.
    std::vector<quint16> ring(size_t(m_nWidth) * (m_nHeight + 1) + 1, 0);
    if (!initMap()) {
        qWarning("imageSplitBetterTask: 展开表建立失败，拼接线程退出!");
        return;
    }
    qDebug("可拼接的原始文件个数为 ... %d", int(m_imageFiles.size()));
    // Takes one entry from each list even if the image then fails to load, so paths, counts and
    // angles stay aligned. Lists that run out give count 0 and a zero attitude.
    auto takeNext = [&](int &count, QVector3D &attitude) {
        m_currentPath = m_imageFiles.takeFirst();
        count = m_encoders.isEmpty() ? 0 : m_encoders.takeFirst();
        attitude = m_angles.isEmpty() ? QVector3D() : m_angles.takeFirst();
        return loadRing(m_currentPath, ring);
    };
    bool started = false;
    int cPrev = 0;
    while (!m_imageFiles.isEmpty() && !started) {
        int c0;
        QVector3D a;
        if (!takeNext(c0, a))
            continue;
        m_attitude = a;
        spreadImage0(c0, a.x(), a.y(), a.z(), ring.data());
        saveSplitImage(m_strip.data());
        const int rows = m_header.rows;
        qDebug("第一幅展开图 ... %d, %d", rows - m_nH, m_nH);
        emitSplitImage(m_strip.data(), rows - m_nH, m_nH, false, false);
        openQsiFile();
        writeQsiFile(m_strip.data(), qint64(m_nW) * m_nH * 2, -1);
        m_qsiFile.flush();
        cPrev = c0;
        started = true;
    }
    if (!started) {
        qDebug("没有任何原始图片，拼接线程退出!\r\n");
    } else {
        qDebug("线程启动成功 bIsStop ... %d", int(bIsStop.load()));
        while (!bIsStop.load()) {
            if (m_imageFiles.isEmpty()) {
                qDebug("图片已经处理完了，无法进行拼接操作!");
                break;
            }
            int c;
            QVector3D a;
            if (takeNext(c, a)) {
                m_attitude = a;
                // Images too close to the last used one are dropped and cPrev stays put, so the
                // distance adds up. With a pace of 8 and counts 100, 105, 109, the second is
                // skipped and the third is used with a difference of 9. A falling count is skipped
                // too.
                if (c - cPrev >= m_stepPace) {
                    // Expected advance in rows, the starting point for the match: 9 counts * 0.434
                    // * 2.738 = 10.69, cut to 10.
                    const int e = trunc0((c - cPrev) * m_fPulseStep * m_meanpixel);
                    spreadImage1(c, a.x(), a.y(), a.z(), ring.data());
                    qDebug("图片 %s 展开完毕!", qUtf8Printable(m_currentPath));
                    saveSplitImage(m_strip.data());
                    writeSplitRows(matchSplitImage(e));
                    emitSplitImage(m_strip.data(), m_header.rows - m_nH, m_nH, false, false);
                    cPrev = c;
                }
            }
            QThread::msleep(5);
        }
    }
    releaseMaps();
    // The header on disk follows the rows written, and the file is closed, at the end of every task.
    writeHeaderBack();
    closeFile();
    qDebug("imageSplitBetterTask: 退出拼接测试线程!");
}
