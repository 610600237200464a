#include "app/configxmlfile.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QXmlStreamReader>

#include <atomic>

#include "app/apppaths.h"
#include "datafiles/safefilewriter.h"

namespace
{
std::atomic<qint64> g_writeFailureAfter{-1};

// The system's cause in the user's words where it said one (a full disk), else the writer's text.
QString failureReason(const SafeFileWriter &file)
{
    return file.systemError() != 0 ? AppPaths::systemReason(file.systemError()) : file.errorString();
}
} // namespace

bool ConfigXmlFile::createXml(QDomDocument &doc, const QString &fileName, const QString &rootName)
{
    qDebug("createXml: strFileName, strRootNodeName ... %s, %s\r\n", qUtf8Printable(fileName),
           qUtf8Printable(rootName));
    if (QFile::exists(fileName))
        return true;

    doc.clear();
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"utf-8\""));
    doc.appendChild(doc.createElement(rootName));
    return saveXml(doc, fileName);
}

bool ConfigXmlFile::loadXml(QDomDocument &doc, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const bool ok = doc.setContent(&file, true);
    // The parser hands the declaration back with single quotes ("version='1.0' encoding='utf-8'"); keep
    // writing it the way it was created. Only that exact form is rewritten: replacing every quote of
    // another declaration could turn it into one that no longer parses.
    QDomProcessingInstruction declaration = doc.firstChild().toProcessingInstruction();
    if (!declaration.isNull() && declaration.target() == QLatin1String("xml")) {
        static const QRegularExpression quoted(QStringLiteral("^version='([^'\"]*)'( encoding='([^'\"]*)')?$"));
        const QRegularExpressionMatch m = quoted.match(declaration.data());
        if (m.hasMatch()) {
            QString data = QStringLiteral("version=\"%1\"").arg(m.captured(1));
            if (!m.captured(2).isEmpty())
                data += QStringLiteral(" encoding=\"%1\"").arg(m.captured(3));
            declaration.setData(data);
        }
    }
    return ok;
}

bool ConfigXmlFile::saveXml(const QDomDocument &doc, const QString &fileName, QString *why)
{
    QByteArray bytes;
    {
        QTextStream stream(&bytes);
        doc.save(stream, 4, QDomNode::EncodingFromDocument);
        stream.flush();
    }
    // Through the safe writer, which writes unbuffered: a buffered save on a full disk loses its bytes at the
    // flush and still replaces the file, so that the settings would be emptied.
    SafeFileWriter file(fileName);
    if (!file.open()) {
        qWarning("saveXml: cannot write ... %s, %s", qUtf8Printable(fileName), qUtf8Printable(file.errorString()));
        if (why)
            *why = failureReason(file);
        return false;
    }
    const qint64 failAfter = g_writeFailureAfter.load();
    if (failAfter >= 0 && failAfter < bytes.size()) {
        file.write(bytes.constData(), failAfter);
        file.cancel();
    } else {
        file.write(bytes);
    }
    if (!file.commit()) {
        QString reason = failureReason(file);
        if (reason.isEmpty())
            reason = QStringLiteral("写入未完成");
        qWarning("saveXml: write failed, old file kept ... %s, %s", qUtf8Printable(fileName), qUtf8Printable(reason));
        if (why)
            *why = reason;
        return false;
    }
    return true;
}

bool ConfigXmlFile::scanXml(const QString &fileName, QString *reason)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxDepth) {
            if (reason)
                *reason = QStringLiteral("elements nested deeper than %1 levels").arg(kMaxDepth);
            return false;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    if (xml.hasError()) {
        if (reason)
            *reason = xml.errorString();
        return false;
    }
    return true;
}

void ConfigXmlFile::setWriteFailureAfter(qint64 bytes)
{
    g_writeFailureAfter.store(bytes);
}
