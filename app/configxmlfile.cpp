#include "app/configxmlfile.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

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
    // The parser hands the declaration back with single quotes; keep writing it the way it was created.
    QDomProcessingInstruction declaration = doc.firstChild().toProcessingInstruction();
    if (!declaration.isNull() && declaration.target() == QLatin1String("xml"))
        declaration.setData(declaration.data().replace(QLatin1Char('\''), QLatin1Char('"')));
    return ok;
}

bool ConfigXmlFile::saveXml(const QDomDocument &doc, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("saveXml: cannot write ... %s, %s", qUtf8Printable(fileName), qUtf8Printable(file.errorString()));
        return false;
    }
    QTextStream stream(&file);
    doc.save(stream, 4, QDomNode::EncodingFromDocument);
    stream.flush();
    if (stream.status() != QTextStream::Ok)
        file.cancelWriting();
    if (!file.commit()) {
        qWarning("saveXml: write failed, old file kept ... %s, %s", qUtf8Printable(fileName),
                 qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}
