#pragma once

#include <QMap>
#include <QSharedPointer>
#include <QString>

#include <functional>

class QDialog;
struct FileHeader;

// The program's dialogs for the tests of their keys, each made and filled as the program prepares it, with what
// of it matters once the keys have been pressed.
namespace KeyedDialogs
{

struct Kind {
    std::function<QDialog *()> make;
    // What of the dialog matters afterwards, as text (a record's ring, the segments "确定" would store, a field).
    std::function<QString(QDialog *)> state;
    // What the user has done once it shows, before the keys (a file picked); empty for most.
    std::function<void(QDialog *)> whenShown;
};

// By the dialog's window title, shortened where it is long ("拼接参数设置", "孔径设置", "文件修复", …).
const QMap<QString, Kind> &kinds();

// An open survey's record (hole "ZK-1", 100 mm) without hole-diameter segments.
QSharedPointer<FileHeader> diameterRecord();

// "centre X,Y radii Ro,Ri hole H" of the stitching set-up's record.
QString ringOf(const FileHeader &header);

} // namespace KeyedDialogs
