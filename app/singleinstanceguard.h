#pragma once

#include <QSharedMemory>
#include <QString>

// Marks a running instance by holding a named 1-byte shared-memory segment.
class SingleInstanceGuard
{
public:
    static QString defaultKey() { return QStringLiteral("QMR_KONG_BI_YING_XIANG_YI"); }

    explicit SingleInstanceGuard(const QString &key = defaultKey());
    ~SingleInstanceGuard();

    // True when this process now holds the segment; false when another instance holds it (or it
    // cannot be created at all).
    bool create();
    bool isHeld() const;
    void release();

private:
    void removeLeftSegment();

    QSharedMemory m_memory;
};
