// The page-image set of an export: its staging folder, the page canvases, and the pictures encoded and written
// on worker threads while the next page is drawn, the Word report's pictures made from them on the way.
#include "report/wordoperation.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <QThread>
#include <QtConcurrent>
#include <QtDebug>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <signal.h>
#include <unistd.h>

#include "datafiles/safefilewriter.h"
#include "datafiles/stagedfolder.h"
#include "report/docxwriter.h"
#include "report/picturejobs.h"

QString WordOperation::imageFolder(const QString &exportFile)
{
    return QFileInfo(exportFile).absolutePath() + QStringLiteral("/PNG");
}

QRegularExpression WordOperation::imageSetPattern(const QString &exportFile)
{
    // The images an export of this name writes ("<base>_<digit>…png"); the user's other files stay.
    return QRegularExpression(
        QStringLiteral("^%1_[0-9].*\\.png$").arg(QRegularExpression::escape(QFileInfo(exportFile).baseName())));
}

QRegularExpression WordOperation::imageSetPattern() const
{
    return imageSetPattern(m_strExportFileName);
}

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace
{
void sanitizerRelease([[maybe_unused]] void *order)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(order);
#endif
}
void sanitizerAcquire([[maybe_unused]] void *order)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(order);
#endif
}
} // namespace

// What a killed export of any name left beside the folder: its images go, whatever their base name, so that
// none of them joins another export's set.
static QRegularExpression leftoverPattern()
{
    return QRegularExpression(QStringLiteral("^.+_[0-9].*\\.png$"));
}

void WordOperation::setLastError(const QString &text)
{
    m_strLastError = text;
    if (!text.isEmpty())
        qWarning("%s", qUtf8Printable(text));
}

bool WordOperation::prepareImageDir()
{
    discardImageDir();
    m_strLastError.clear();
    const QString folder = imageFolder(m_strExportFileName);
    m_strImageDir = folder;
    m_strListImageFile.clear();
    // What an export killed half-way left beside the folder goes first.
    StagedFolder::removeLeftovers(folder, leftoverPattern(), "prepareImageDir");
    // A set that could not replace the earlier one is said before any page is drawn.
    QString why;
    if (!StagedFolder::canEmpty(folder, &why)) {
        setLastError(why);
        return false;
    }
    m_strImageStagingDir = StagedFolder::createStaging(folder, &why, leftoverPattern());
    if (m_strImageStagingDir.isEmpty()) {
        setLastError(tr("无法在文件夹 %1 中写入图片（%2）")
                         .arg(QDir::toNativeSeparators(QFileInfo(folder).absolutePath()), why));
        return false;
    }
    return true;
}

int WordOperation::pageImageQuality(bool wallPage)
{
    return wallPage ? 70 : -1;
}

// The locks between the drawing side and the workers are standard ones, which the thread sanitizer sees.
struct WordOperation::SetImageShared {
    std::mutex lock;
    QString failure;                  // the first image that could not be written
    std::atomic<bool> dropped{false}; // the set is given up: a running job stops at its next step
    // Where the document's pictures are made ready (empty: not made), the width they are shown at, and what
    // was made.
    QString preparedDir;
    double shownWidth = 0;
    DocxWriter::PreparedPictures prepared;
    // A page made into the document's picture takes up to two more full-page pictures for a moment (the 32-bit copy
    // of a 24-bit page, the picture scaled to its printed size): about 60 MB at 300 dpi. On eight cores every job at
    // that step at once took more than the pages themselves; a few at a time keep the workers busy all the same, as
    // the step is a third of a job.
    static constexpr int kMostMadeAtOnce = 3;
    std::mutex makingLock;
    std::condition_variable makingEnded;
    int making = 0;
    // Holds one of the places while it lives.
    struct Making {
        SetImageShared &shared;
        explicit Making(SetImageShared &s) : shared(s)
        {
            std::unique_lock<std::mutex> locker(shared.makingLock);
            shared.makingEnded.wait(locker, [this] { return shared.making < kMostMadeAtOnce; });
            ++shared.making;
        }
        ~Making()
        {
            {
                std::lock_guard<std::mutex> locker(shared.makingLock);
                --shared.making;
            }
            shared.makingEnded.notify_one();
        }
        Making(const Making &) = delete;
        Making &operator=(const Making &) = delete;
    };
};

QString WordOperation::reportFolderTemplate(const QString &tempFolder)
{
    // The owner's process id in the name tells a later report whether the folder's program still runs.
    return QDir(tempFolder).filePath(QStringLiteral("orbis-report-%1-XXXXXX").arg(qint64(::getpid())));
}

void WordOperation::removeKilledReportFolders(const QString &tempFolder)
{
    static const QRegularExpression pattern(QStringLiteral("^orbis-report-([0-9]{1,9})-[^/]+$"));
    const QDir dir(tempFolder);
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("orbis-report-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QRegularExpressionMatch match = pattern.match(entry.fileName());
        if (!match.hasMatch() || entry.ownerId() != uint(::getuid()))
            continue;
        const pid_t pid = pid_t(match.captured(1).toLongLong());
        // A running program's folder (another user's is not ours to touch anyway) stays; so does ours.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM)
            continue;
        if (QDir(entry.absoluteFilePath()).removeRecursively())
            qInfo("删除中断的 Word 报告留下的图片文件夹 ... %s", qUtf8Printable(entry.absoluteFilePath()));
        else
            qWarning("无法删除中断的 Word 报告留下的图片文件夹 ... %s", qUtf8Printable(entry.absoluteFilePath()));
    }
}

void WordOperation::prepareWordPictures()
{
    m_preparedPictures.clear();
    // Reports killed mid-way leave their pictures (tens of megabytes) behind; each report clears them.
    removeKilledReportFolders(QDir::tempPath());
    m_preparedDir.reset(new QTemporaryDir(reportFolderTemplate(QDir::tempPath())));
    if (!m_preparedDir->isValid())
        m_preparedDir.reset(); // the document reads the pages back instead
}

struct WordOperation::PageSpares {
    std::mutex lock;
    QVector<QImage> images; // held by nobody else
    int limit = 1;
    // Takes back a page a worker is done with, while there is room, white again for the next page.
    void giveBack(QImage &image)
    {
        bool room = false;
        {
            std::lock_guard<std::mutex> locker(lock);
            room = image.isDetached() && images.size() < limit;
        }
        if (room) {
            image.fill(Qt::white);
            std::lock_guard<std::mutex> locker(lock);
            if (images.size() < limit)
                images.append(std::move(image));
        }
        image = QImage();
    }
};

QImage WordOperation::pageCanvas(const QSize &size, QImage::Format format)
{
    QImage page;
    if (m_pageSpares) {
        std::lock_guard<std::mutex> locker(m_pageSpares->lock);
        for (int i = 0; i < m_pageSpares->images.size(); ++i) {
            if (m_pageSpares->images.at(i).size() == size && m_pageSpares->images.at(i).format() == format) {
                page = std::move(m_pageSpares->images[i]);
                m_pageSpares->images.removeAt(i);
                break;
            }
        }
        // Pages of another kind (the export moved on to the next kind of page) are of no more use.
        if (page.isNull())
            m_pageSpares->images.clear();
    }
    if (page.isNull()) {
        page = QImage(size, format);
        fillWhite(page);
        // Pages of this kind are kept for reuse again once the workers are done with them.
        if (m_pageSpares && m_setImageJobs) {
            std::lock_guard<std::mutex> locker(m_pageSpares->lock);
            m_pageSpares->limit = m_setImageJobs->window() + 1;
        }
    }
    return page;
}

void WordOperation::dropSparePages()
{
    if (!m_pageSpares)
        return;
    QVector<QImage> dropped;
    {
        std::lock_guard<std::mutex> locker(m_pageSpares->lock);
        m_pageSpares->limit = 0;
        dropped.swap(m_pageSpares->images);
    }
}

void WordOperation::fillWhite(QImage &image)
{
    // A fresh page is tens of megabytes the system maps in page by page as they are first written: filled in
    // bands on every core, those faults are taken side by side. White is every byte at 0xFF in the formats of
    // pages and cells; others are filled as usual.
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_RGB888 &&
        image.format() != QImage::Format_RGB16) {
        image.fill(Qt::white);
        return;
    }
    const size_t line = size_t(image.bytesPerLine());
    uchar *bits = image.bits();
    inRowBands(image.height(), [bits, line](int first, int end) {
        std::memset(bits + size_t(first) * line, 0xFF, size_t(end - first) * line);
    });
}

void WordOperation::inRowBands(int rows, const std::function<void(int first, int end)> &band)
{
    if (rows <= 0)
        return;
    const int count = qBound(1, QThread::idealThreadCount(), rows);
    QVector<QPair<int, int>> bands;
    for (int b = 0; b < count; ++b)
        bands.append({rows * b / count, rows * (b + 1) / count});
    // Qt hands the bands to its threads and joins them under locks of its own, which the thread sanitizer cannot see
    // (Debian's Qt is not instrumented): the hand-over and the join are told to it, so that a canvas filled again for
    // the next cell is not taken for a race with the bands that filled it last time.
    char order = 0;
    sanitizerRelease(&order);
    QtConcurrent::blockingMap(bands, [&band, &order](const QPair<int, int> &rowsOfBand) {
        sanitizerAcquire(&order);
        band(rowsOfBand.first, rowsOfBand.second);
        sanitizerRelease(&order);
    });
    sanitizerAcquire(&order);
}

bool WordOperation::saveSetImage(const QImage &image, const QString &name)
{
    // The caller may draw the next page on the same image: the worker gets pixels of its own.
    return queueSetImage(image.copy(), name, false);
}

bool WordOperation::queueSetImage(const QImage &image, const QString &name, bool wallPage)
{
    m_strListImageFile.append(name);
    if (m_strImageStagingDir.isEmpty())
        return false;
    if (!m_setImageJobs) {
        // Each picture goes to a file of its own: whichever ends first makes room for the next page.
        m_setImageJobs.reset(new PictureJobs(0, PictureJobs::AsTheyEnd));
        if (!m_pageSpares)
            m_pageSpares = std::make_shared<PageSpares>();
        // A page is made only when none is spare, so no more than the window and the one being drawn ever
        // exist: keeping every page that comes back holds no more memory at the peak, and spares the drawing
        // a fresh page (its allocation, page faults and fill) whenever the workers hand pages back in a burst.
        m_pageSpares->limit = m_setImageJobs->window() + 1;
        m_setImageShared = std::make_shared<SetImageShared>();
        if (m_preparedDir) {
            m_setImageShared->preparedDir = m_preparedDir->path();
            m_setImageShared->shownWidth = pictureTableWidth(m_nWordLeftMargin, m_nWordRightMargin);
        }
    }
    {
        std::lock_guard<std::mutex> locker(m_setImageShared->lock);
        if (!m_setImageShared->failure.isEmpty()) {
            setLastError(m_setImageShared->failure);
            return false;
        }
    }
    QImage pixels = image;
    const QString fileName = QFileInfo(name).fileName();
    const QString target = m_strImageStagingDir + QLatin1Char('/') + fileName;
    const std::shared_ptr<SetImageShared> shared = m_setImageShared;
    const std::shared_ptr<PageSpares> spares = m_pageSpares;
    const int quality = pageImageQuality(wallPage);
    m_setImageJobs->start([pixels, name, fileName, target, shared, spares, quality]() mutable {
        // The page goes back to the drawing side as soon as this ends, whichever way.
        struct Release {
            QImage &image;
            PageSpares &spares;
            ~Release() { spares.giveBack(image); }
        } release{pixels, *spares};
        QString why;
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            writer.setQuality(quality);
            if (!writer.write(pixels))
                why = tr("图片 %1 编码失败").arg(fileName);
        }
        if (shared->dropped.load())
            return;
        if (why.isEmpty()) {
            // Under its own name only when whole, so that not even the new set holds a cut picture.
            SafeFileWriter out(target);
            if (!out.open() || !out.write(bytes) || !out.commit())
                why = tr("无法写入图片 %1：%2（磁盘已满？）").arg(QDir::toNativeSeparators(name), out.errorString());
        }
        if (!why.isEmpty()) {
            std::lock_guard<std::mutex> locker(shared->lock);
            if (shared->failure.isEmpty())
                shared->failure = why;
            return;
        }
        const qint64 fileBytes = bytes.size();
        bytes = QByteArray(); // in its file
        if (shared->preparedDir.isEmpty() || shared->dropped.load())
            return;
        // The document's picture from the pixels at hand, as the document would make it from the file. The page goes
        // back as soon as the picture's own pixels are made: the 32-bit copy of a 24-bit page before it is scaled, so
        // that no job holds the page, its copy and the scaled picture at once.
        DocxWriter::PreparedPicture p;
        p.pixels = pixels.size();
        p.shown = WordEngineNew::shownSize(p.pixels, shared->shownWidth);
        QByteArray picture;
        {
            const SetImageShared::Making making(*shared);
            if (shared->dropped.load())
                return;
            QImage printed = pixels;
            const QImage::Format wide = pixels.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
            if (printed.format() != wide) {
                printed = printed.convertToFormat(wide);
                spares->giveBack(pixels);
            }
            printed = DocxWriter::printedImage(std::move(printed), p.shown);
            spares->giveBack(pixels);
            p.asIs = !DocxWriter::printedPicture(std::move(printed), fileBytes, p.shown, &picture, &p.extension);
        }
        if (!p.asIs) {
            p.file = shared->preparedDir + QLatin1Char('/') + QFileInfo(fileName).completeBaseName() +
                     QLatin1Char('.') + p.extension;
            p.size = picture.size();
            QFile file(p.file);
            // Not made (the document reads the page back) when the temporary folder cannot take it.
            if (!file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size() || !file.flush())
                return;
        }
        std::lock_guard<std::mutex> locker(shared->lock);
        shared->prepared.insert(QFileInfo(name).absoluteFilePath(), p);
    });
    return true;
}

bool WordOperation::finishSetImages()
{
    if (!m_setImageJobs)
        return true;
    m_setImageJobs->takeAll();
    m_setImageJobs.reset();
    const QString failed = m_setImageShared->failure;
    m_preparedPictures.insert(m_setImageShared->prepared);
    m_setImageShared.reset();
    if (!failed.isEmpty()) {
        setLastError(failed);
        return false;
    }
    return true;
}

bool WordOperation::commitImageDir()
{
    const QString staging = m_strImageStagingDir;
    const bool written = finishSetImages();
    m_strImageStagingDir.clear();
    if (staging.isEmpty())
        return false;
    if (!written) {
        StagedFolder::releaseStaging(staging);
        StagedFolder::removeLeftovers(m_strImageDir, leftoverPattern(), "commitImageDir");
        return false;
    }
    QString why;
    const bool placed = StagedFolder::putSetInPlace(
        staging, m_strImageDir, imageSetPattern(), [](const char *) {}, "commitImageDir", &why);
    StagedFolder::releaseStaging(staging);
    if (!placed) {
        StagedFolder::removeLeftovers(m_strImageDir, leftoverPattern(), "commitImageDir");
        setLastError(why);
        return false;
    }
    return true;
}

void WordOperation::discardImageDir()
{
    // The images still being written end first (those not begun are skipped): their folder is about to go.
    if (m_setImageJobs) {
        m_setImageShared->dropped.store(true);
        m_setImageJobs->skipWaiting();
        m_setImageJobs.reset();
        m_setImageShared.reset();
    }
    if (m_strImageStagingDir.isEmpty())
        return;
    const QString staging = m_strImageStagingDir;
    m_strImageStagingDir.clear();
    StagedFolder::releaseStaging(staging);
    StagedFolder::removeLeftovers(m_strImageDir, leftoverPattern(), "discardImageDir");
}
