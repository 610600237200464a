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

    // The header's row count and total pulses against the rows the file holds: what a survey whose header was
    // left behind by its stitching (a few rows and total 0 over thousands of rows) is told by.
    struct HeaderRows {
        bool read = false;      // the last whole row could be read (or the file holds none)
        qint32 headerRows = 0;  // the header's row count
        qint32 headerTotal = 0; // the header's total pulses
        qint64 fileRows = 0;    // whole rows after the header
        qint32 lastCount = 0;   // the encoder count of the last whole row (0 without rows)
        bool agrees() const { return read && headerRows == fileRows && headerTotal == lastCount; }
    };
    // Reads the last whole row's count of the file whose header is given; logs a disagreement naming caller.
    static HeaderRows readHeaderRows(const QString &path, const LYNXheader &header, const char *caller);
    // "文件头记 30 行、总脉冲数 0，文件中有 3000 行、最后一行脉冲数 5998", in the caller's context.
    static QString headerRowsText(const char *context, const HeaderRows &rows);
    // The refusal of a tool that cannot trust the depths of such a file: the disagreement and the repair tool.
    static QString headerRowsRefusal(const char *context, const HeaderRows &rows);

    // The summary lines of a file that passed, each ending in "\n". With rows given and disagreeing with the
    // header, the depth range is that of the rows and a last line says the tool works from them.
    static QString getFileInfoText(const char *context, const QString &path, const LYNXheader &header,
                                   const HeaderRows *rows = nullptr);

    // The refusal text for a code other than 0 ("文件头大小不对！", "版本号不对！", "文件数据格式不对！",
    // "文件头深度参数不对！").
    static QString refusalText(const char *context, int code);
    // The modal "提示" box with that text and one "确定" button.
    static void showRefusalBox(QWidget *parent, const char *context, int code);
    static void showRefusalBox(QWidget *parent, const char *context, const QString &text);
};
