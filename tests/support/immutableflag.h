#pragma once

#include <QString>

// Makes a file or folder immutable while it lives (the file system's immutable attribute, as chattr +i sets it):
// it can be neither written, renamed nor removed, nor a folder's entries added or removed, even by root, for
// whom permission bits stop nothing. Setting it takes root (CAP_LINUX_IMMUTABLE) and a file system that keeps
// the attribute; isActive() tells whether it took, and whyNot() why not, for a test to skip with. The attribute
// is cleared again at the end, also when the file was moved meanwhile, so that the test's temporary folder can go.
class ImmutableFlag
{
public:
    explicit ImmutableFlag(const QString &path);
    ~ImmutableFlag();
    ImmutableFlag(const ImmutableFlag &) = delete;
    ImmutableFlag &operator=(const ImmutableFlag &) = delete;

    bool isActive() const { return m_active; }
    QString whyNot() const { return m_whyNot; }

private:
    int m_fd = -1;
    QString m_whyNot;
    bool m_active = false;
};
