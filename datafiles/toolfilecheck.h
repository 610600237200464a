#pragma once

#include <QPair>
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
    // The detailed check's bounds between the counts of two rows that follow one another: a jump of more than
    // kMaxCountJump counts, or a drop of more than kMaxCountDrop, is out of order.
    static constexpr qint64 kMaxCountJump = 24999;
    static constexpr qint64 kMaxCountDrop = 1999;
    // Whether a step between the counts of two rows that follow one another is out of order by those bounds.
    static bool countsBreak(qint64 step) { return step > kMaxCountJump || step < -kMaxCountDrop; }
    // A first row lies more than kMaxCountDrop counts, and more than this many times the step between the
    // second and the third row, from the second row: it stands alone on the far side of a step no recording
    // makes between its first two rows.
    static constexpr qint64 kFirstRowStepFactor = 50;

    // Whether the first of a forward survey's rows (of rows in all, counts c0, c1 and, with three rows or more,
    // c2) is the damaged one: it breaks from the second row (beyond the bounds above, or by the far step said
    // there) while the second and the third agree with each other. Of two rows the first is the damaged one when
    // it lies at no depth a hole has and the second does. Never for a backward survey, whose counts the check does
    // not compare.
    static bool firstRowBreaks(const LYNXheader &header, qint64 rows, qint32 c0, qint32 c1, qint32 c2);

    // 0 usable; 1 the 512-byte header cannot be read; 2 the version text lacks "qsi" (any case);
    // 3 the row width holds no pixels or is wider than kMaxWidthWords, the data holds no whole row, or it
    // is not whole rows; 4 the pulse step is not above 0 (or the header's depths are beyond any hole).
    // The header is filled with the bytes that could be read, zero past them.
    static int isFileCorrect(const QString &path, LYNXheader *header);
    // The same for the tools that judge a survey by its rows (split, merge, conversion): the header's total pulses
    // is not part of code 4, since a card that writes a broken last row writes the same broken count there, and
    // the rows tell the travel (judgeSurvey).
    static int isSurveyFileCorrect(const QString &path, LYNXheader *header);
    // A pulse step above 0 and at most MiscUtils::kMaxPulseStepMm, a start depth within MiscUtils::kMaxHoleDepthM:
    // what turning counts into depths needs. Logs the refusal naming caller.
    static bool hasUsableStartAndStep(const LYNXheader &header, const char *caller);

    // The workers' own guard (the file may change after the dialog checked it): a width with pixels and
    // at most kMaxWidthWords. Logs the refusal naming caller.
    static bool hasToolWidth(const LYNXheader &header, const char *caller);

    // The header's row count and total pulses against the rows the file holds: what a survey whose header was
    // left behind by its stitching (a few rows and total 0 over thousands of rows) is told by.
    struct HeaderRows {
        bool read = false;      // the whole rows could be read (or the file holds none)
        qint32 headerRows = 0;  // the header's row count
        qint32 headerTotal = 0; // the header's total pulses
        qint64 fileRows = 0;    // whole rows after the header
        qint32 lastCount = 0;   // the encoder count of the last whole row (0 without rows)
        bool agrees() const { return read && headerRows == fileRows && headerTotal == lastCount; }
    };
    // "文件头记 30 行、总脉冲数 0，文件中有 3000 行、最后一行脉冲数 5998", in the caller's context.
    static QString headerRowsText(const char *context, const HeaderRows &rows);

    // Every row's count of a survey, each against the one before it as the detailed check of the repair tool
    // compares them (a jump of more than 24,999 counts or a drop of 2,000 or more is out of order), but from the
    // second row on: the first count is where the survey began counting, far from 0 in a survey kept at its
    // true depth. A first row that breaks from the rows after it while they agree (firstRowBreaks) is the damaged
    // one: the comparison starts at the second row. A backward survey's counts are not compared; of it only a
    // negative count in its last ten rows is kept (the check's code 10).
    //
    // The rows a tool takes are those from firstTakenRow(), takenRows() of them: a damaged first row and a
    // damaged last row are left out (the merge takes neither: judgeSurvey). Their counts run from
    // takenFirstCount() to takenLastCount(); rowsDepthRange and rowsDepths give their depths.
    struct SurveyRows : HeaderRows {
        qint64 redundantBytes = 0; // data bytes after the last whole row
        qint32 firstCount = 0;
        qint32 secondCount = 0;       // the count of the second row (0 with fewer rows)
        bool firstRowDamaged = false; // the first row breaks from the rows after it (firstRowBreaks)
        qint64 badRow = -1;           // the first row out of order (from 0) after the first row taken, or -1
        qint32 badCount = 0;          // its count
        qint32 countBefore = 0;       // the count of the row before it
        bool badJump = false;         // a jump of more than 24,999 (else a drop of 2,000 or more)
        qint64 negativeRow = -1;      // a backward survey's first negative count among its last ten rows, or -1
        qint32 negativeCount = 0;
        // Only the last row is out of order: a last row written with a broken count, which the split and the
        // conversion leave out.
        bool lastRowDamaged() const { return badRow > firstTakenRow() && badRow == fileRows - 1; }
        qint64 firstTakenRow() const { return firstRowDamaged ? 1 : 0; }
        qint64 takenRows() const { return fileRows - firstTakenRow() - (lastRowDamaged() ? 1 : 0); }
        qint32 takenFirstCount() const { return firstRowDamaged ? secondCount : firstCount; }
        qint32 takenLastCount() const { return lastRowDamaged() ? countBefore : lastCount; }
        // The count of the last row before the first row out of order: where a survey that the repair cuts at that
        // row ends (the last row's count when no row is out of order).
        qint32 soundLastCount() const { return badRow >= 0 ? countBefore : lastCount; }
    };
    static SurveyRows readSurveyRows(const QString &path, const LYNXheader &header, const char *caller);

    // What a tool makes of a survey that passed isFileCorrect, judged as the detailed check judges it: a damage
    // it cannot take (named as the repair dialog names it, with what was found), or a word on what it leaves
    // out. The merge takes no damaged survey. The split and the conversion leave out a damaged first or last row
    // (or the part of a row the file ends in) and work from the rows on disk where the header disagrees with them; the
    // split, which cuts by depth, takes no survey whose start depth is wrong (negative), the conversion, which
    // carries the start as it stands, does.
    enum Tool { SplitTool, ConversionTool, MergeTool };
    struct Verdict {
        SurveyRows rows;
        QString damage; // e.g. "文件尾出现错误数据（第 12 行的脉冲数 90000，前一行 100）"; empty: usable
        QString note; // e.g. "最后一行数据损坏（…），已略去该行"; empty: every whole row is taken
        // The rows taken when usable: rows.firstTakenRow(), rows.takenRows() of them.
        bool usable() const { return damage.isEmpty(); }
    };
    static Verdict judgeSurvey(const QString &path, const LYNXheader &header, const char *context, Tool tool,
                               const char *caller);
    // "<damage>，请先用“文件修复”修复！", in the caller's context.
    static QString repairRefusal(const char *context, const QString &damage);
    // The damage the width field tells of: a width no probe writes over data that is whole rows of 774 or 1286
    // words (the check's codes 3 and 4). Empty when there is none.
    static QString widthDamage(const char *context, const LYNXheader &header, qint64 dataBytes);

    // The depths (cm, nearest) of the first and the last row a tool takes; (-1, -1) when the rows cannot be
    // read or lie at no depth a hole has. A file without a whole row gives the header's range (or (-1, -1) when
    // its total pulses give no depth a hole has).
    static QPair<int, int> rowsDepthRange(const LYNXheader &header, const SurveyRows &rows, const char *caller);
    // The same depths exactly (cm, as the counts give them), for placing surveys against one another. The header
    // is taken to have a usable depth scale.
    static QPair<double, double> rowsDepths(const LYNXheader &header, const SurveyRows &rows);

    // The summary lines of a file that passed, each ending in "\n". The depth range is that of the rows the tool
    // takes; a last line says a damaged last row left out, or a header that disagrees with the rows the tool
    // works from. Without a verdict the file is judged here as the split judges it.
    static QString getFileInfoText(const char *context, const QString &path, const LYNXheader &header,
                                   const Verdict *verdict = nullptr);

    // The refusal text for a code other than 0 ("文件头大小不对！", "版本号不对！", "文件数据格式不对！",
    // "文件头深度参数不对！").
    static QString refusalText(const char *context, int code);
    // The pickers' refusal of the file at path: refusalText, and for data that is not whole rows what the
    // detailed check names (the width changed, or the file ending inside a row) with the repair tool.
    static QString pickRefusalText(const char *context, const QString &path, const LYNXheader &header, int code);
    // The modal "提示" box with that text and one "确定" button.
    static void showRefusalBox(QWidget *parent, const char *context, int code);
    static void showRefusalBox(QWidget *parent, const char *context, const QString &text);
};
