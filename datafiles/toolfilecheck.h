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
    enum Code { FileOk = 0, HeaderUnreadable = 1, NotImageFile = 2, BadRowData = 3, BadDepthScale = 4 };

    // The widest row any probe writes is 3206 words (the stitched files hold 774 or 1286); the tools were
    // designed for rows of at most 4000 words (8000 bytes). A wider header is broken, never a survey.
    static constexpr int kMaxWidthWords = 4000;

    // 0 usable; 1 the 512-byte header cannot be read; 2 the version text lacks "qsi" (any case);
    // 3 the row width holds no pixels or is wider than kMaxWidthWords, the data holds no whole row, or it
    // is not whole rows; 4 the pulse step is not above 0 (or the header's depths are beyond any hole).
    // The header is filled with the bytes that could be read, zero past them.
    static int isFileCorrect(const QString &path, LYNXheader *header);

    // The workers' own guard (the file may change after the dialog checked it): a width with pixels and
    // at most kMaxWidthWords. Logs the refusal naming caller.
    static bool hasToolWidth(const LYNXheader &header, const char *caller);

    // The summary lines of a file that passed, each ending in "\n".
    static QString getFileInfoText(const char *context, const QString &path, const LYNXheader &header);

    // The refusal text for a code other than 0 ("文件头大小不对！", "版本号不对！", "文件数据格式不对！",
    // "文件头深度参数不对！").
    static QString refusalText(const char *context, int code);
    // The modal "提示" box with that text and one "确定" button.
    static void showRefusalBox(QWidget *parent, const char *context, int code);
};
