#pragma once

#include <QtGlobal>

// Lowers the number of files the process may hold open (its soft limit) to the files open now plus spare while it
// lives, so that a test can watch a writer that opens a file for each output meet the limit an ordinary user has.
// The limit is restored afterwards. One at a time.
class OpenFileLimit
{
public:
    explicit OpenFileLimit(int spare);
    ~OpenFileLimit();
    OpenFileLimit(const OpenFileLimit &) = delete;
    OpenFileLimit &operator=(const OpenFileLimit &) = delete;

    bool isActive() const { return m_active; }
    // The files open when the limit was set.
    int openNow() const { return m_open; }

private:
    bool m_active = false;
    int m_open = 0;
    unsigned long long m_previousSoft = 0;
};
