#pragma once

#include <QSharedMemory>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Marks a running instance by holding a named 1-byte shared-memory segment. One instance per user: each user's
// segment has a key of its own (the key given and the user's id), since a user can neither attach to another
// user's segment nor remove one that a killed instance of theirs left behind. The byte says whether the instance
// holding it is closing: its window is gone and it only finishes what it still has to (a stitching run's frames),
// so that a start meanwhile can wait for it instead of being refused.
//
// On Unix the segment is found through a key file, which lies in the program's data root ("etc/"), beside the
// settings that two instances must not share, and never in the temporary folder: a start with another TMPDIR (a
// terminal or a session module may set one) must meet the instance that runs. A data root given by
// ORBIS_VIEWER_DATA_ROOT is a store of its own, and so has an instance of its own. A data root that cannot be
// written keys in a folder of this user's that every start finds in the same place (the session's runtime folder),
// under a name of that data root's own.
class SingleInstanceGuard
{
public:
    static QString defaultKey() { return QStringLiteral("QMR_KONG_BI_YING_XIANG_YI"); }

    // The guard of the program's data root.
    explicit SingleInstanceGuard(const QString &key = defaultKey());
    // A guard whose key files lie in folder (created when missing).
    SingleInstanceGuard(const QString &key, const QString &folder);
    ~SingleInstanceGuard();

    // Asked about every 50 ms, with the lock file, while a start waits for the lock that another program holds (a
    // program stopped while it held it, or one that holds it for long): the wait can be said, and stopped by
    // answering false. The wait ends by itself after 10 s, and the guard's later looks then do not wait again.
    using WaitNotice = std::function<bool(const QString &lockFile)>;
    void setWaitNotice(const WaitNotice &notice) { m_waitNotice = notice; }
    // Whether the notice stopped a wait: create() then failed, and the start should end without more words.
    bool waitCancelled() const { return m_waitCancelled; }

    // True when this process now holds the segment; false when another instance holds it, or when the guard
    // could not be set up at all (failure() then says why).
    bool create();
    // Why the last create() could not set the guard up (its key file could not be made, or what stands under its
    // name is no file); empty when it succeeded or met an instance that runs.
    QString failure() const { return m_failure; }
    bool isHeld() const;
    // Tells a start meanwhile that this instance is closing; nothing when the segment is not held.
    void markClosing();
    // After a refused create: whether the instance holding the segment has marked itself closing.
    bool heldByClosingInstance();
    // The system's name of the segment (on Unix, the key file it is found by): the first key's until create()
    // has moved on to another, then the one held.
    QString nativeKey() const;
    // The folder of the key files: the one given, else the data root's "etc/". When that folder cannot be made
    // or written, a folder named after it in runtimeFolder(); empty when there is none either.
    QString keyFolder() const;
    // This user's folder that lies in the same place for each of their starts, whatever TMPDIR says:
    // XDG_RUNTIME_DIR, else /run/user/<id>, else /tmp/orbis-viewer-<id>, each only when it is a folder of this
    // user's that they may write. Empty when there is none.
    static QString runtimeFolder();
    // The key file of each place tried (create() moves on to the next while another user's segment stands at one).
    QStringList nativeKeys() const;
    // The file this user's guards of the key lock while they look at, create, mark or release their segments.
    QString lockPath() const;
    void release();

private:
    // Keys tried in turn while another user's left-over segment stands at the one before.
    static constexpr int kPlaces = 8;
    QString keyAt(int place) const;

    QString m_key;
    QString m_folder; // empty: the data root's
    mutable QString m_keyFolder;
    mutable bool m_keyFolderChosen = false;
    QString m_nativeKey; // the key last tried, or held
    QString m_failure;
    WaitNotice m_waitNotice;
    bool m_lockStuck = false;
    bool m_waitCancelled = false;
    // The segment held. A segment object serves one create: after create() with a key file of ours, Qt's lock
    // stays in error on that object and every later attach of it fails.
    std::unique_ptr<QSharedMemory> m_memory;
};
