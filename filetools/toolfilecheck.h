#pragma once

#include <QString>

#include "datafiles/lynxheader.h"

class QWidget;

// The quick header check, its refusal box and the header summary shared by the tool dialogs that pick
// image data files (merge, split, conversion, trajectory export). The texts are translated in the
// context of the calling dialog's class.
class ToolFileCheck
{
public:
    enum Code { FileOk = 0, HeaderUnreadable = 1, NotImageFile = 2, BadRowData = 3 };

    // 0 usable; 1 the 512-byte header cannot be read; 2 the version text lacks "qsi" (any case);
    // 3 the row width holds no pixels, or the data is at least one row and not whole rows. The header
    // is filled with the bytes that could be read, zero past them.
    static int isFileCorrect(const QString &path, LYNXheader *header);

    // The summary lines of a file that passed, each ending in "\n".
    static QString getFileInfoText(const char *context, const QString &path, const LYNXheader &header);

    // The refusal text for a code other than 0 ("文件头大小不对！", "版本号不对！", "文件数据格式不对！").
    static QString refusalText(const char *context, int code);
    // The modal "提示" box with that text and one "确定" button.
    static void showRefusalBox(QWidget *parent, const char *context, int code);
};
