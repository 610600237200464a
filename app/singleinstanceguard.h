#pragma once

#include <QSharedMemory>
#include <QString>

// Marks a running instance by holding a named 1-byte shared-memory segment. One instance per user: each user's
// segment has a key of its own (the key given and the user's id), since a user can neither attach to another
// user's segment nor remove one that a killed instance of theirs left behind. The byte says whether the instance
// holding it is closing: its window is gone and it only finishes what it still has to (a stitching run's frames),
// so that a start meanwhile can wait for it instead of being refused.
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
    // Tells a start meanwhile that this instance is closing; nothing when the segment is not held.
    void markClosing();
    // After a refused create: whether the instance holding the segment has marked itself closing.
    bool heldByClosingInstance();
    // The system's name of the segment (on Unix, the key file it is found by): the first key's until create()
    // has moved on to another.
    QString nativeKey() const { return m_memory.nativeKey(); }
    void release();

private:
    // Keys tried in turn while another user's left-over segment stands at the one before.
    static constexpr int kPlaces = 8;
    QString keyAt(int place) const;

    QString m_key;
    QSharedMemory m_memory;
};
