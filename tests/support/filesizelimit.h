#pragma once

#include <QtGlobal>

// Makes every write past the given file size fail (EFBIG) while it lives, even for root, so that a
// test can watch a writer meet a full disk half-way. SIGXFSZ is ignored meanwhile; both the limit
// and the signal's handling are restored afterwards. One at a time.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    bool m_active = false;
    unsigned long long m_previousSoft = 0;
    void (*m_previousHandler)(int) = nullptr;
};
