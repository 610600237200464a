#include "datafiles/depthfilelayout.h"

#include "datafiles/depthframeinfo.h"

#include <QDebug>
#include <QIODevice>
#include <QtEndian>

#include <cmath>
#include <vector>

namespace
{

// How well records of recordBytes bytes read as depth records: the share of checks that hold. Each
// record's angles are finite degrees; from one record to the next the frame index and the time do not
// go back and move by a plausible step, and the encoder moves by less than a kilometre of travel.
double depthRecordScore(const std::vector<char> &bytes, int recordBytes)
{
    const qint64 count = qint64(bytes.size()) / recordBytes;
    qint64 checks = 0, good = 0;
    for (qint64 k = 0; k < count; ++k) {
        const char *r = bytes.data() + k * recordBytes;
        for (int offset = 8; offset <= 16; offset += 4) {
            const float angle = qFromLittleEndian<float>(r + offset);
            ++checks;
            good += std::isfinite(angle) && std::fabs(angle) <= 720.0f;
        }
        if (k == 0)
            continue;
        const char *p = r - recordBytes;
        const qint64 dIndex = qint64(qFromLittleEndian<qint32>(r)) - qFromLittleEndian<qint32>(p);
        const qint64 dEncoder = qint64(qFromLittleEndian<qint32>(r + 4)) - qFromLittleEndian<qint32>(p + 4);
        const qint64 dTime = qFromLittleEndian<qint64>(r + 20) - qFromLittleEndian<qint64>(p + 20);
        checks += 3;
        good += dIndex >= 0 && dIndex <= 1000;
        good += dEncoder >= -10000000 && dEncoder <= 10000000;
        good += dTime >= 0 && dTime <= 3600 * 1000;
    }
    return checks > 0 ? double(good) / double(checks) : 0.0;
}

} // namespace

bool DepthFileLayout::inspect(QIODevice &device, qint64 size)
{
    *this = DepthFileLayout();
    if (size < kHeaderBytes || !device.seek(0) ||
        device.read(reinterpret_cast<char *>(&m_header), kHeaderBytes) != kHeaderBytes) {
        qWarning("DepthFileLayout: 读取文件头失败!");
        return false;
    }
    m_saveType = m_header.versionText().contains(QLatin1String("Save"));
    const qint64 data = size - kHeaderBytes;
    m_recordBytes = m_saveType ? DepthFrameInfo::kSaveRecordSize : DepthFrameInfo::kRecordSize;
    if (m_saveType && data > 0) {
        const bool fitsCurrent = data % DepthFrameInfo::kSaveRecordSize == 0;
        const bool fitsOld = data % kOldRecordSize == 0;
        if (fitsOld && !fitsCurrent) {
            m_recordBytes = kOldRecordSize;
        } else if (fitsOld == fitsCurrent) {
            // The first records are enough; both layouts are read from the same bytes. Anything unclear
            // counts as current.
            std::vector<char> sample(static_cast<size_t>(qMin<qint64>(data, 360 * 200)));
            if (device.read(sample.data(), qint64(sample.size())) != qint64(sample.size())) {
                qWarning("DepthFileLayout: 读取记录失败");
                return false;
            }
            const double current = depthRecordScore(sample, DepthFrameInfo::kSaveRecordSize);
            const double old = depthRecordScore(sample, kOldRecordSize);
            if (old >= 0.9 && old > current)
                m_recordBytes = kOldRecordSize;
            qDebug("DepthFileLayout: 按记录判断为%s (36 字节记录 %.3f, 40 字节记录 %.3f)",
                   m_recordBytes == kOldRecordSize ? "旧版本" : "新版本", current, old);
            if (!device.seek(kHeaderBytes))
                return false;
        }
    }
    m_wholeRecords = data / m_recordBytes;
    m_spareBytes = data % m_recordBytes;
    return true;
}
