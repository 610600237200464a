#pragma once

#include <QSaveFile>
#include <QString>

// Writes a file derived from others so that the target is never left half-written: everything goes to
// a temporary file in the target's folder, which replaces the target in one step on commit(). Until
// then (and after any failure, or when the writer is dropped uncommitted) the target stays as it was
// and no temporary file remains. A target that is a link is written through to the file it names.
class SafeFileWriter
{
public:
    explicit SafeFileWriter(const QString &target);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    // Opens the temporary file for writing; false (logged) when the folder cannot take it.
    bool open();
    bool isOpen() const { return m_file.isOpen(); }
    // Each false once anything failed; every later call then fails too.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    bool seek(qint64 offset);
    qint64 pos() const { return m_file.pos(); }
    // Replaces the target with what was written; false (target unchanged) on any failure so far.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();

    bool hasFailed() const { return m_failed; }
    QString target() const { return m_target; }
    // Why the first failure happened, as the system said it then (closing the file afterwards would leave only
    // "Unknown error").
    QString errorString() const { return m_failure.isEmpty() ? m_file.errorString() : m_failure; }
    // The system's error number of the first failure (ENOSPC for a full disk); 0 when none or not known.
    int systemError() const { return m_systemError; }

    // Whether two paths name the same existing file, also through links (canonical paths). A path that
    // does not exist names no existing file.
    static bool isSameFile(const QString &a, const QString &b);
    // Whether output names one of the inputs; logs the refusal with the caller's name.
    static bool namesAnInput(const QString &output, const QStringList &inputs, const char *caller);

private:
    QString m_target;
    QSaveFile m_file;
    bool m_failed = false;
    QString m_failure;
    int m_systemError = 0;
    // Keeps the cause of the first failure (error: errno right after the failing call).
    void noteFailure(int error);
};
