// The pictures of a package: at what size and in which format each page goes in.
#include "report/docxwriter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSizeF>

#include <cstdlib>

#include <zlib.h>

namespace
{

// Pictures go into the package at the resolution they are printed at: 300 dpi of their shown size (never
// more pixels than the file has), so that a report's size follows its printed area. Each goes in as JPEG or
// as PNG, whichever its content makes the smaller: a photographed wall is usually far smaller as JPEG, a drawn
// page (flat colour, lines, text) as PNG, which also keeps its lines sharp.
constexpr double kPrintDpi = 300;
constexpr int kJpegQuality = 90;
constexpr int kPngQuality = -1; // zlib's default level

// Share of pixels equal to their left neighbour, over every fourth row.
double flatShare(const QImage &image)
{
    qint64 same = 0, all = 0;
    const int width = image.width();
    for (int y = 0; y < image.height(); y += 4) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 1; x < width; ++x)
            same += line[x] == line[x - 1] ? 1 : 0;
        all += qMax(0, width - 1);
    }
    return all > 0 ? double(same) / double(all) : 1.0;
}

QByteArray encoded(const QImage &image, bool jpeg)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, jpeg ? "jpeg" : "png");
    writer.setQuality(jpeg ? kJpegQuality : kPngQuality);
    // The JPEG writer takes the red, green and blue of 32-bit rows as they are: no 24-bit copy of the picture.
    const bool asIs = !jpeg || image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_RGB888;
    if (!writer.write(asIs ? image : image.convertToFormat(QImage::Format_RGB888)))
        return QByteArray();
    return bytes;
}

// Whether the rows of image, stored as PNG stores them (RGB bytes, each row behind the Paeth filter, deflated
// at the level kPngQuality gives, with the strategy PNG writers use), would take more than limit bytes.
// Deflating stops as soon as they do, so that a wall picture, many times larger as PNG than as JPEG, costs a
// fraction of its encoding; only the rows deflated are turned into RGB bytes. Within a tenth of the PNG
// writer's own size, which tries every filter on every row.
bool pngLargerThan(const QImage &image, qint64 limit)
{
    static_assert(kPngQuality < 0, "the level below follows the PNG writer's default");
    const QImage source = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    z_stream z = {};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK)
        return false;
    const int width = source.width();
    const int n = 3 * width;
    QByteArray rows(2 * n, '\0'); // this row and the one above, as RGB bytes (the first row's "above" is zero)
    QByteArray filtered(n + 1, '\0');
    unsigned char out[16384];
    qint64 total = 0;
    for (int y = 0; y < source.height() && total <= limit; ++y) {
        auto *row = reinterpret_cast<uchar *>(rows.data()) + (y % 2) * n;
        const uchar *up = reinterpret_cast<const uchar *>(rows.constData()) + ((y + 1) % 2) * n;
        const QRgb *pixels = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uchar(qRed(pixels[x]));
            row[3 * x + 1] = uchar(qGreen(pixels[x]));
            row[3 * x + 2] = uchar(qBlue(pixels[x]));
        }
        auto *f = reinterpret_cast<uchar *>(filtered.data());
        f[0] = 4; // Paeth
        for (int i = 0; i < n; ++i) {
            const int a = i >= 3 ? row[i - 3] : 0;
            const int b = up[i];
            const int c = i >= 3 ? up[i - 3] : 0;
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            f[i + 1] = uchar(row[i] - ((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c)));
        }
        z.next_in = f;
        z.avail_in = uInt(n + 1);
        const int flush = y + 1 == source.height() ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            if (deflate(&z, flush) == Z_STREAM_ERROR) {
                deflateEnd(&z);
                return false;
            }
            total += qint64(sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return total > limit;
}

// Whether JPEG suits the picture: a drawn page (almost all flat) never; otherwise a band of rows through its
// middle, where the wall images lie, is tried both ways.
bool jpegIsSmaller(const QImage &image)
{
    if (image.hasAlphaChannel() || flatShare(image) > 0.97)
        return false;
    const int rows = qMin(image.height(), 384);
    // The band is read where it lies in the picture, not copied.
    const QImage band(image.constScanLine((image.height() - rows) / 2), image.width(), rows, image.bytesPerLine(),
                      image.format());
    const QByteArray jpeg = encoded(band, true);
    return !jpeg.isEmpty() && pngLargerThan(band, jpeg.size());
}

} // namespace

// The pixels a picture of `pixels` is stored at when shown at shownPoints: 300 dpi of that, never more than it has.
QSize DocxWriter::printedPixels(const QSize &pixels, const QSizeF &shownPoints)
{
    const QSize printed(qRound(shownPoints.width() / 72.0 * kPrintDpi),
                        qRound(shownPoints.height() / 72.0 * kPrintDpi));
    if (printed.width() > 0 && printed.height() > 0 &&
        (printed.width() < pixels.width() || printed.height() < pixels.height()))
        return printed.boundedTo(pixels);
    return pixels;
}

// The picture's bytes as printed and their extension; false when the file goes in as it is (not a picture
// this program reads, or already the smaller).
bool DocxWriter::printedPictureOfFile(const QString &path, const QSizeF &shownPoints, QByteArray *bytes,
                                      QString *extension)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    return DocxWriter::printedPicture(image, QFileInfo(path).size(), shownPoints, bytes, extension);
}

int DocxWriter::jpegQuality()
{
    return kJpegQuality;
}

int DocxWriter::pngQuality()
{
    return kPngQuality;
}

QImage DocxWriter::printedImage(QImage image, const QSizeF &shownPoints)
{
    if (image.isNull())
        return image;
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QSize printed = printedPixels(image.size(), shownPoints);
    if (printed != image.size())
        image = image.scaled(printed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool DocxWriter::printedPicture(QImage image, qint64 fileBytes, const QSizeF &shownPoints, QByteArray *bytes,
                                QString *extension)
{
    if (image.isNull())
        return false;
    image = printedImage(std::move(image), shownPoints);
    const bool jpeg = jpegIsSmaller(image);
    *bytes = encoded(image, jpeg);
    // A file that is already smaller (a picture with few colours, stored compactly) goes in as it is.
    if (bytes->isEmpty() || bytes->size() >= fileBytes)
        return false;
    *extension = jpeg ? QStringLiteral("jpeg") : QStringLiteral("png");
    return true;
}
