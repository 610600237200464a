#pragma once

#include <QString>

#include <mutex>

class QDomDocument;

// The file operations of the settings store. The mutex is the settings lock: callers hold it around a
// whole load, save or creation (a save's reload, change and write are one unit), so the operations
// themselves do not lock.
class ConfigXmlFile
{
public:
    std::mutex &mutex() { return m_mutex; }

    // Creates fileName with an xml declaration and an empty root element unless it exists already.
    // The document receives the same content.
    bool createXml(QDomDocument &doc, const QString &fileName, const QString &rootName);
    // Replaces the document by the parsed file; when the file cannot be opened the document is kept.
    bool loadXml(QDomDocument &doc, const QString &fileName);
    // Writes the document, indented by 4, through a temporary file that replaces fileName only once
    // it is complete, so that a failed write leaves the old file whole; why, when given, gets the reason.
    bool saveXml(const QDomDocument &doc, const QString &fileName, QString *why = nullptr);

    // Reads the whole file as a stream first: false (with the reason) when it is not well-formed XML or
    // nests deeper than kMaxDepth. Qt's DOM parser and writer recurse once per level, so a hostile file
    // nesting thousands of elements would overflow the stack in loadXml or saveXml.
    static bool scanXml(const QString &fileName, QString *reason = nullptr);
    static constexpr int kMaxDepth = 64;

    // Test seam: when not negative, saveXml writes only this many bytes and then fails, as a full disk
    // or a crash part-way would. Negative (the default) writes normally.
    static void setWriteFailureAfter(qint64 bytes);

private:
    std::mutex m_mutex;
};
