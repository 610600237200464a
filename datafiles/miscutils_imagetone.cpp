#include "datafiles/miscutils.h"

#include <QDebug>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QThreadPool>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "datafiles/imagerowinfo.h"

namespace
{

// Channel values on the 8-bit scale put back into their place in an RGB565
// word.
inline quint16 packRed(int x)
{
    return quint16((x * 256) & 0xF800);
}

inline quint16 packGreen(int x)
{
    return quint16((x * 8) & 0x07E0);
}

inline quint16 packBlue(int x)
{
    return quint16((x & 0xFF) / 8);
}

// Each channel of a pixel is mapped on its own, so one small table per channel
// holds the whole pass: a pixel becomes red[R5] | green[G6] | blue[B5].
// Building the tables costs 128 evaluations of the rule, far less than a row.
struct ToneTables {
    quint16 red[32];
    quint16 green[64];
    quint16 blue[32];

    template <typename Rule> void build(Rule rule)
    {
        for (int i = 0; i < 32; ++i) {
            red[i] = rule(i * 8, packRed, quint16(0xF800));
            blue[i] = rule(i * 8, packBlue, quint16(0x001F));
        }
        for (int i = 0; i < 64; ++i)
            green[i] = rule(i * 4, packGreen, quint16(0x07E0));
    }

    inline quint16 map(quint16 p) const { return red[p >> 11] | green[(p >> 5) & 0x3F] | blue[p & 0x1F]; }
};

ToneTables contrastTables(int v)
{
    ToneTables tables;
    if (v > 0) {
        const int lo = v;
        const int hi = 255 - v;
        const double m = (255.0 - 2.0 * v) / 255.0;
        tables.build([=](int c, quint16 (*pack)(int), quint16 full) -> quint16 {
            if (c <= lo)
                return 0;
            if (c >= hi)
                return full;
            return pack(static_cast<int>((c - lo) / m));
        });
    } else {
        const double m = 255.0 / (2.0 * v + 255.0);
        tables.build(
            [=](int c, quint16 (*pack)(int), quint16) -> quint16 { return pack(static_cast<int>(c / m) - v); });
    }
    return tables;
}

ToneTables brightnessTables(int v)
{
    ToneTables tables;
    tables.build([=](int c, quint16 (*pack)(int), quint16) -> quint16 { return pack(qBound(0, c + v, 255)); });
    return tables;
}

void mapRow(ImageRowInfo &row, const ToneTables &tables)
{
    const int count = row.nPixelCount;
    for (int i = 0; i < count; ++i)
        row.pPixels[i] = tables.map(row.pPixels[i]);
}

// Below this many pixels a pass stays on the calling thread: waking helpers costs more than they save
// (a display section of 100 rows is far below it).
constexpr qint64 kParallelPixels = 1 << 20;
constexpr int kChunkRows = 32;

// One pass shared with the helper threads; helpers that start late find nothing left and leave, so
// the pass lives as long as the last of them holds it.
struct TonePass {
    QList<QSharedPointer<ImageRowInfo>> rows;
    ToneTables tables;
    int chunks = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable finished;

    void work()
    {
        for (;;) {
            const int chunk = next.fetch_add(1);
            if (chunk >= chunks)
                return;
            const int end = qMin(rows.size(), (chunk + 1) * kChunkRows);
            for (int i = chunk * kChunkRows; i < end; ++i) {
                if (const QSharedPointer<ImageRowInfo> &row = rows.at(i))
                    mapRow(*row, tables);
            }
            if (done.fetch_add(1) + 1 == chunks) {
                std::lock_guard<std::mutex> lock(mutex);
                finished.notify_all();
            }
        }
    }
};

// The calling thread takes chunks of rows itself while pool threads help as they get a core: on a
// busy machine a helper that never runs delays nothing (a team of spinning threads that must all
// arrive would), so the pass is never slower than the serial loop. Every row is changed by exactly
// one thread.
void mapRowsInParallel(QList<QSharedPointer<ImageRowInfo>> &rows, const ToneTables &tables)
{
    qint64 pixels = 0;
    for (const QSharedPointer<ImageRowInfo> &row : qAsConst(rows))
        pixels += row ? row->nPixelCount : 0;
    QThreadPool *pool = QThreadPool::globalInstance();
    const int chunks = int((qint64(rows.size()) + kChunkRows - 1) / kChunkRows);
    const int helpers = qMin(chunks, qMin(pool->maxThreadCount(), QThread::idealThreadCount())) - 1;
    if (pixels < kParallelPixels || helpers <= 0) {
        for (const QSharedPointer<ImageRowInfo> &row : qAsConst(rows)) {
            if (row)
                mapRow(*row, tables);
        }
        return;
    }
    auto pass = std::make_shared<TonePass>();
    pass->rows = rows;
    pass->tables = tables;
    pass->chunks = chunks;
    for (int i = 0; i < helpers; ++i)
        pool->start([pass] { pass->work(); });
    pass->work();
    std::unique_lock<std::mutex> lock(pass->mutex);
    pass->finished.wait(lock, [&] { return pass->done.load() == pass->chunks; });
}

int roundHalfUp(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

} // namespace

void MiscUtils::adjustContrast(QList<QSharedPointer<ImageRowInfo>> &rows, int value)
{
    if (value == 0 || rows.isEmpty())
        return;
    mapRowsInParallel(rows, contrastTables(value));
}

void MiscUtils::adjustBrightness(QList<QSharedPointer<ImageRowInfo>> &rows, int value)
{
    if (value == 0 || rows.isEmpty())
        return;
    mapRowsInParallel(rows, brightnessTables(value));
}

void MiscUtils::adjustRowContrast(ImageRowInfo &row, int value)
{
    if (value != 0)
        mapRow(row, contrastTables(value));
}

void MiscUtils::adjustRowBrightness(ImageRowInfo &row, int value)
{
    if (value != 0)
        mapRow(row, brightnessTables(value));
}

QPair<int, int> MiscUtils::toneRowShare(int rowCount, int threadCount, int thread)
{
    if (rowCount <= 0 || threadCount <= 0 || thread < 0 || thread >= threadCount)
        return qMakePair(0, 0);
    const int q = rowCount / threadCount;
    const int r = rowCount % threadCount;
    if (thread < r)
        return qMakePair(thread * (q + 1), q + 1);
    return qMakePair(thread * q + r, q);
}

int MiscUtils::azimuthShift(int width, double angle)
{
    if (width <= 0 || !std::isfinite(angle))
        return 0;
    // Reduced in floating point first, so that a large angle cannot overflow the
    // conversion to int.
    double k = std::fmod(std::floor(angle * width / 360.0), double(width));
    if (k < 0)
        k += width;
    return static_cast<int>(k);
}

void MiscUtils::rotateImageByAzimuth(QImage &image, double angle)
{
    const int w = image.width();
    if (image.depth() != 16 || w <= 0 || !std::isfinite(angle))
        return;
    const int shift = azimuthShift(w, angle);
    if (shift == 0)
        return;
    for (int y = 0; y < image.height(); ++y) {
        quint16 *line = reinterpret_cast<quint16 *>(image.scanLine(y));
        std::rotate(line, line + shift, line + w);
    }
}

QImage MiscUtils::getHalfImage(const QImage &image)
{
    if (image.depth() != 16)
        return QImage();
    return image.copy(0, 0, image.width() / 2, image.height());
}

void MiscUtils::rotateImageByAzimuth(QImage *image, double angle)
{
    if (image)
        rotateImageByAzimuth(*image, angle);
}

QImage MiscUtils::getHalfImage(const QImage *image)
{
    return image ? getHalfImage(*image) : QImage();
}

QImage MiscUtils::getHalfCylinderImage(const QImage &image, double azimuth)
{
    const int w = image.width();
    const int h = image.height();
    QImage result(w / 2, h, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    if (w <= 1 || h <= 0)
        return result;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    int start = roundHalfUp((azimuth - 90.0) / 360.0 * w);
    while (start < 0)
        start += w;
    start %= w;
    const int half = w / 2;
    for (int y = 0; y < h; ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        QRgb *to = reinterpret_cast<QRgb *>(result.scanLine(y));
        const int first = qMin(half, w - start);
        std::memcpy(to, from + start, size_t(first) * sizeof(QRgb));
        if (first < half)
            std::memcpy(to + first, from, size_t(half - first) * sizeof(QRgb));
    }
    return result;
}

bool MiscUtils::saveHalfCylinderViewImage(const QImage &image, QSize size, double azimuth, const QString &fileName)
{
    if (image.isNull())
        return false;
    const double W = size.width();
    const double H = size.height();
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::white);

    const QRectF body(0.2 * W, 0.2 * W, 0.6 * W, H - 0.4 * W);
    const double ellipseHeight = 0.12 * W;
    const QRectF topEllipse(body.left(), body.top() - ellipseHeight / 2, body.width(), ellipseHeight);
    const QRectF bottomEllipse(body.left(), body.bottom() - ellipseHeight, body.width(), ellipseHeight);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(body, getHalfCylinderImage(image, azimuth));

    // Below the bottom ellipse's lower half the body is cut away, so the cylinder
    // shows a round foot.
    QPainterPath foot;
    foot.addRect(
        QRectF(body.left(), bottomEllipse.center().y(), body.width(), body.bottom() - bottomEllipse.center().y()));
    QPainterPath bottomOutline;
    bottomOutline.addEllipse(bottomEllipse);
    painter.fillPath(foot.subtracted(bottomOutline), Qt::white);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(topEllipse);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(topEllipse);

    QFont font = painter.font();
    font.setPointSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(topEllipse.adjusted(0, -5, 0, -5), Qt::AlignTop | Qt::AlignHCenter, QStringLiteral("N"));
    painter.drawText(topEllipse.adjusted(0, 0, 0, 5), Qt::AlignBottom | Qt::AlignHCenter, QStringLiteral("S"));
    painter.drawText(topEllipse.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("W"));
    painter.drawText(topEllipse.adjusted(0, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("E"));
    painter.end();

    return picture.save(fileName);
}

void MiscUtils::preprocessLegendBitmaps(const QString &folder)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QStringList{QStringLiteral("*.bmp")}, QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    if (names.isEmpty())
        qDebug() << "未找到相关转换文件！";
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        QImage image;
        if (!image.load(path)) {
            qDebug("加载图像文件失败 ... %s", qUtf8Printable(path));
            continue;
        }
        uchar *bits = image.bits();
        const qsizetype count = image.sizeInBytes();
        for (qsizetype i = 0; i < count; ++i) {
            if (bits[i] != 255)
                bits[i] = 0;
        }
        // The filter matches ".bmp" in any case; the new name keeps the original
        // beside it.
        image.save(dir.filePath(name.left(name.size() - 4) + QStringLiteral("_new.bmp")));
    }
    qDebug() << "预处理地质图例完成!\r\n";
}

uchar MiscUtils::stretchToneByte(uchar c, int lo, int hi, double s)
{
    if (lo < c && c < hi)
        return static_cast<uchar>(static_cast<int>((c - lo) / s));
    return c > lo ? 255 : 0;
}

uchar MiscUtils::shiftToneByte(uchar c, double s, int offset)
{
    return static_cast<uchar>(static_cast<int>(c / s) - offset);
}

void MiscUtils::testParallelRuntime()
{
    const int cpuCount = omp_get_num_procs();
    qDebug("cpu_count ... %d", cpuCount);
#pragma omp parallel num_threads(cpuCount)
    {
        qDebug("hello from thread %d of %d", omp_get_thread_num(), omp_get_num_threads());
    }
}

void MiscUtils::runParallelToneBenchmark()
{
    const qint64 byteCount = 120000000;
    const qint64 pixelCount = 10000000;
    qint32 *data = new (std::nothrow) qint32[byteCount / sizeof(qint32)];
    if (!data)
        return;
    std::memset(data, 0x55, size_t(byteCount));
    const int contrast = 100;
    const int brightness = 100;
#pragma omp parallel for default(none) shared(data) firstprivate(pixelCount, contrast, brightness)
    for (qint64 i = 0; i < pixelCount; ++i) {
        for (int ch = 0; ch < 3; ++ch) {
            qint32 &c = data[i * 3 + ch];
            c = qBound(0, static_cast<int>(contrast * 0.01 * c - 150 + brightness), 255);
        }
    }
    delete[] data;
}

namespace
{
#if defined(__GLIBC__)
constexpr int kTrimThreshold = 64 * 1024 * 1024;
#endif
} // namespace

void MiscUtils::reuseLargePictureMemory()
{
#if defined(__GLIBC__)
    // The C library maps each block above its threshold on its own and unmaps it when freed; the threshold
    // follows freed blocks only up to 32 MB, below one 300 dpi page (35 MB). Blocks up to 128 MB come from the
    // heap, and up to 64 MB may lie free at its top for the next pictures (what the library keeps once it has
    // raised its threshold by itself). One heap for every thread: the heaps of other threads are never cut
    // back at their top, so the pictures the report's workers made would stay with the process after the
    // report; from the one heap, the trim at the end of a long job gives them back.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

void MiscUtils::keepFreedPictureMemory(bool keep)
{
#if defined(__GLIBC__)
    // Enough for the pictures eight workers hold at once and the pages waiting for them.
    constexpr int kKeptWhileWorking = 256 * 1024 * 1024;
    static std::mutex lock;
    static int keepers = 0;
    std::lock_guard<std::mutex> guard(lock);
    keepers = qMax(0, keepers + (keep ? 1 : -1));
    mallopt(M_TRIM_THRESHOLD, keepers > 0 ? kKeptWhileWorking : kTrimThreshold);
#else
    Q_UNUSED(keep);
#endif
}
