// The engine object: construction, the GUI-thread set-up and the frame ring.
#include "stitching/imagesplit.h"

#include "datafiles/miscutils.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <new>

ImageSplit::ImageSplit(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<QSharedPointer<QImage>>("QSharedPointer<QImage>");
    init();
}

ImageSplit::~ImageSplit()
{
    if (m_qsiFile.isOpen())
        m_qsiFile.close();
}

void ImageSplit::init()
{
    m_nDisplayHeight = 0;
    m_nStartDepth = 0;
    m_nMaxR = 250;
    m_nMinR = 230;
    m_nDiameter = 100;
    m_fPulseStep = 0.434;
    m_dDepth = m_dInclination = m_dRoll = m_dAzimuth = 0.0;
    m_nCenterX = 448;
    m_nCenterY = 256;
    m_nMoveDirection = 1;
    m_bWideFrame = false;
    m_bSplitEnabled.store(false);
    m_nShiftAcc = 0;
    m_nLastShift = 0;
    allocateRing(kMinSlotPlaneBytes);
    qDebug("ImageSplit: 内存为 ... %.2fMB",
           double(kRingSlots) * double(kSlotHeadBytes + m_nSlotPlaneBytes) / (1024.0 * 1024.0));
    resetFrameRing();
}

void ImageSplit::allocateRing(qint64 planeBytes)
{
    QMutexLocker lock(&m_ringMutex);
    if (planeBytes == m_nSlotPlaneBytes && !m_workSlot.empty())
        return;
    const size_t slot = size_t(kSlotHeadBytes + planeBytes);
    m_ringSlots.assign(kRingSlots, std::vector<uchar>(slot, 0));
    m_workSlot.assign(slot, 0);
    m_nSlotPlaneBytes = planeBytes;
    readIndex = writeIndex = 0;
    m_nRingSize = kRingSlots;
}

bool ImageSplit::setFileHeaderInfo(QSharedPointer<FileHeader> header)
{
    if (!header) {
        qWarning("setFileHeaderInfo: 文件头为空");
        return false;
    }
    if (m_bRunning.load()) {
        qWarning("setFileHeaderInfo: 拼接线程运行中，不能修改参数");
        return false;
    }
    const LYNXheader &h = header->lynxHeader;
    const int width = h.width, height = h.rows;
    const bool narrow = width == 384 && height == 288;
    const int fx = narrow ? 268 : 420;
    const double pulse = MiscUtils::getQsiFilePulseStep(header.data());
    const bool ok = calcSplitParams(h.centre_x, h.centre_y, h.outer_radius, h.inner_radius, fx, h.declination,
                                    h.move_dir, width, height, pulse, h.bore_diameter, h.compass_mode);
    m_nStartDepth = MiscUtils::getQsiFileBeginDepth(header.data());
    if (ok) {
        // Slots hold one frame of this run's size (planar 4:2:0), never less than the usual size.
        const qint64 planes = qint64(width) * height + 2 * qint64(width / 2) * (height / 2);
        const qint64 slot = std::max<qint64>(kMinSlotPlaneBytes, planes);
        if (slot != m_nSlotPlaneBytes) {
            allocateRing(slot);
            qDebug("ImageSplit: 内存为 ... %.2fMB",
                   double(kRingSlots) * double(kSlotHeadBytes + m_nSlotPlaneBytes) / (1024.0 * 1024.0));
        }
    }

    // Block A: the record's header with this run's row width and the sizes of one strip, so that a file
    // that never gets more than its first strip still describes itself correctly.
    m_fileHeader = h;
    // The record's header comes from the depth file and carries its version text; the stitched file is
    // an image data file and says so, as block B does (the depth file itself is never written).
    std::memset(m_fileHeader.version, 0, sizeof m_fileHeader.version);
    std::strncpy(m_fileHeader.version, kImageFileVersion, sizeof m_fileHeader.version - 1);
    m_fileHeader.header_size = 512;
    m_fileHeader.width = m_nRowWidth;
    m_fileHeader.rows = ok ? m_nStripRows : 0;
    m_fileHeader.data_size = m_fileHeader.width * m_fileHeader.rows * 2;
    m_fileHeader.file_length = 512 + m_fileHeader.data_size;
    qDebug("setFileHeaderInfo: 设置初始深度为 ... %d cm", m_nStartDepth);
    return ok;
}

bool ImageSplit::setQsiFilePath(const QString &path)
{
    if (m_bRunning.load()) {
        qWarning("setQsiFilePath: 拼接线程运行中，不能修改文件路径");
        return false;
    }
    m_qsiFilePath = path;
    qDebug("qsi文件路径为 ... %s", qUtf8Printable(path));
    return true;
}

void ImageSplit::setDisplayHeight(int rows)
{
    m_nDisplayHeight = rows;
    qDebug("设置拼接控件高度 ... %d", rows);
}

void ImageSplit::startSplit()
{
    bIsStop.store(false);
    qDebug("启动拼接线程!");
}

void ImageSplit::stopSplit()
{
    m_nFramesAtStop.store(queuedFrames());
    bIsStop.store(true);
    qDebug("停止拼接线程!");
}

void ImageSplit::setSplitEnabled(bool enabled)
{
    m_bSplitEnabled.store(enabled);
    qDebug("使能/不使能拼接 ... %d", int(enabled));
}

int ImageSplit::getStartDepth() const
{
    return MiscUtils::getHeaderBeginDepth(&m_splitHeader);
}

bool ImageSplit::waitForLoopEnd(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_bRunning.load()) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}
