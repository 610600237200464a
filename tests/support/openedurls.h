#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's handler of files and folders (QDesktopServices::setUrlHandler("file", &urls,
// "open")): what the program asked to open is recorded, nothing is started.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};
