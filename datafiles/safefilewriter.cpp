#include "datafiles/safefilewriter.h"

#include <QDebug>
#include <QFileInfo>

#include <cerrno>

namespace
{

// QSaveFile replaces a link by a plain file; writing through to what the link names keeps the link.
QString resolvedTarget(const QString &target)
{
    const QFileInfo info(target);
    if (info.isSymLink()) {
        const QString linked = info.symLinkTarget();
        if (!linked.isEmpty())
            return linked;
    }
    return target;
}

} // namespace

SafeFileWriter::SafeFileWriter(const QString &target) : m_target(target), m_file(resolvedTarget(target))
{
    m_file.setDirectWriteFallback(false);
}

SafeFileWriter::~SafeFileWriter()
{
    // An uncommitted QSaveFile removes its temporary file.
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool SafeFileWriter::open()
{
    // Unbuffered: a buffered QSaveFile can lose the tail of a short write (disk full) at flush and
    // still commit; written straight through, every short write is seen here.
    errno = 0;
    if (m_target.isEmpty() || !m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        noteFailure(errno);
        qWarning("SafeFileWriter: 无法创建文件 ... %s, %s", qUtf8Printable(m_target),
                 qUtf8Printable(m_file.errorString()));
        m_failed = true;
        return false;
    }
    return true;
}

bool SafeFileWriter::write(const char *data, qint64 size)
{
    if (m_failed || !m_file.isOpen())
        return false;
    errno = 0;
    if (size > 0 && m_file.write(data, size) != size) {
        noteFailure(errno);
        qWarning("SafeFileWriter: 写文件失败 ... %s, %s", qUtf8Printable(m_target),
                 qUtf8Printable(m_file.errorString()));
        m_failed = true;
        m_file.cancelWriting();
        return false;
    }
    return true;
}

bool SafeFileWriter::seek(qint64 offset)
{
    if (m_failed || !m_file.isOpen())
        return false;
    errno = 0;
    if (!m_file.seek(offset)) {
        noteFailure(errno);
        m_failed = true;
        m_file.cancelWriting();
        return false;
    }
    return true;
}

bool SafeFileWriter::commit()
{
    if (m_failed || !m_file.isOpen()) {
        cancel();
        return false;
    }
    errno = 0;
    if (!m_file.commit()) {
        noteFailure(errno);
        qWarning("SafeFileWriter: 保存文件失败 ... %s, %s", qUtf8Printable(m_target),
                 qUtf8Printable(m_file.errorString()));
        m_failed = true;
        return false;
    }
    return true;
}

void SafeFileWriter::noteFailure(int error)
{
    if (m_failed)
        return;
    m_systemError = error;
    m_failure = m_file.errorString();
}

void SafeFileWriter::cancel()
{
    m_failed = true;
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // closes the device; a cancelled write removes its temporary file
    }
}

bool SafeFileWriter::isSameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

bool SafeFileWriter::namesAnInput(const QString &output, const QStringList &inputs, const char *caller)
{
    for (const QString &input : inputs) {
        if (isSameFile(output, input)) {
            qWarning("%s: 目的文件与源文件相同，拒绝处理 ... %s", caller, qUtf8Printable(output));
            return true;
        }
    }
    return false;
}
