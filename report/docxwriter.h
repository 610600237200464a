#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QPair>
#include <QSizeF>
#include <QStringList>
#include <QVector>

#include <functional>

struct DocxDocument;

// Writes a DocxDocument as an Office Open XML word-processing package: the XML parts deflated, the pictures
// stored as they are. The package is written under a temporary name in the target folder and renamed over
// the target only when complete, so a failed save leaves an existing file as it was.
class DocxWriter
{
public:
    // Told how far a write has come: done of total steps (each picture of the body is one, closing the
    // package the last).
    using Progress = std::function<void(int done, int total)>;

    // A picture made ready for the package while its page was drawn, so that the page need not be read back:
    // the file holding its bytes as stored (extension: their format), or asIs when the page image itself is
    // stored. Made for a page of `pixels` shown at `shown` points; used where the document shows it at a size
    // that prints to the same pixels, and otherwise made again from the page image.
    struct PreparedPicture {
        QString file;
        qint64 size = 0; // of the file: one cut short (a full disk) is not used
        QString extension;
        bool asIs = false;
        QSize pixels;
        QSizeF shown;
    };
    // By the absolute path of the page image.
    using PreparedPictures = QHash<QString, PreparedPicture>;

    // False when the package could not be written whole; error says why. cancelled, when given, is asked
    // before each picture: true drops the package (the target stays as it was). progress, when given, is told
    // after each picture and once the package is complete. mayReplace, when given, is asked once the package is
    // complete, before it replaces the target: false drops it as a cancel does.
    static bool write(const DocxDocument &document, const QString &fileName, QString *error = nullptr,
                      const std::function<bool()> &cancelled = nullptr, const Progress &progress = nullptr,
                      const PreparedPictures &prepared = PreparedPictures(),
                      const std::function<bool()> &mayReplace = nullptr);

    // The bytes a picture of fileBytes bytes goes into the package as when it is shown at shownPoints, and their
    // extension; false when the file goes in as it is (already the smaller).
    static bool printedPicture(QImage image, qint64 fileBytes, const QSizeF &shownPoints, QByteArray *bytes,
                               QString *extension);
    // The pixels printedPicture encodes: the picture in 32 bits at 300 dpi of its shown size (never more pixels than
    // it has). Handed the only reference, the picture's own pixels go once they are scaled; printedPicture of the
    // result makes the same bytes as of the picture.
    static QImage printedImage(QImage image, const QSizeF &shownPoints);

    // The main part alone, for checking and for the benchmark.
    static QByteArray documentXml(const DocxDocument &document, QStringList *pictures = nullptr);

    // The encoder settings of the pictures stored re-encoded (QImageWriter::setQuality), for the benchmark.
    static int jpegQuality();
    static int pngQuality();

    // Tests: called with the running count of bytes before every write to the package; returning false
    // makes that write fail as a full disk would.
    static void setWriteHook(std::function<bool(qint64)> hook);

private:
    // The pixels a picture of `pixels` is stored at when shown at shownPoints: 300 dpi of that, never more than
    // it has.
    static QSize printedPixels(const QSize &pixels, const QSizeF &shownPoints);
    // printedPicture of the picture in the file at path.
    static bool printedPictureOfFile(const QString &path, const QSizeF &shownPoints, QByteArray *bytes,
                                     QString *extension);
    // The main part and every picture of it with its shown size (points).
    static QByteArray bodyXml(const DocxDocument &document, QVector<QPair<QString, QSizeF>> *pictures);
};
