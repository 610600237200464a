#pragma once

#include <QPair>
#include <QString>

#include "datafiles/lynxheader.h"
#include "datafiles/surveyrowrule.h"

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

    // Every row's count of a survey, sorted by the one rule for a survey's rows (SurveyRowRule), forward and upward
    // surveys alike: the rows taken, the damaged rows, and where a second stretch begins. Of an upward survey a
    // negative count among the rows taken is kept besides (the check's code 10).
    //
    // The split and the conversion take the rows from firstTakenRow(), takenRows() of them, when they are one
    // stretch (inOneStretch(): damaged rows only at the head or the tail); the merge takes no damaged survey
    // (judgeSurvey). Their counts run from takenFirstCount() to takenLastCount(); rowsDepthRange and rowsDepths
    // give their depths.
    struct SurveyRows : HeaderRows {
        qint64 redundantBytes = 0; // data bytes after the last whole row
        qint32 firstCount = 0;
        SurveyRowRule::Result rule;
        qint64 negativeRow = -1; // an upward survey's first negative count among the rows taken, or -1
        qint32 negativeCount = 0;
        bool inOneStretch() const
        {
            return !rule.undecided && rule.stopRow < 0 && rule.beside.isEmpty() &&
                   !rule.hasDamage(SurveyRowRule::Inside);
        }
        qint64 firstTakenRow() const { return rule.firstTakenRow < 0 ? 0 : rule.firstTakenRow; }
        qint64 takenRows() const { return rule.firstTakenRow < 0 ? 0 : rule.lastTakenRow - rule.firstTakenRow + 1; }
        qint32 takenFirstCount() const { return rule.firstTakenRow < 0 ? firstCount : rule.firstTakenCount; }
        qint32 takenLastCount() const { return rule.firstTakenRow < 0 ? lastCount : rule.lastTakenCount; }
        // Where the rows the repair keeps end (the last row's count when every row is sound).
        qint32 soundLastCount() const { return takenLastCount(); }
    };
    static SurveyRows readSurveyRows(const QString &path, const LYNXheader &header, const char *caller);

    // What a tool makes of a survey that passed isFileCorrect, judged as the detailed check judges it: a damage
    // it cannot take (named as the repair dialog names it, with what was found), or a word on what it leaves
    // out. The merge takes no damaged survey. The split and the conversion leave out damaged rows at the head or the
    // tail (and the part of a row the file ends in), refuse damaged rows inside (which the repair leaves out), and
    // work from the rows on disk where the header disagrees with them; the
    // split, which cuts by depth, takes no survey whose start depth is wrong (negative), the conversion, which
    // carries the start as it stands, does.
    enum Tool { SplitTool, ConversionTool, MergeTool };
    struct Verdict {
        SurveyRows rows;
        QString damage; // e.g. "图像行数据损坏（第 1501 行（脉冲数 9200000））"; empty: usable
        QString note; // e.g. "图像行数据损坏（第 3001 行（脉冲数 2147483647）），已略去这些行"; empty: every row taken
        // The rows taken when usable: rows.firstTakenRow(), rows.takenRows() of them.
        bool usable() const { return damage.isEmpty(); }
    };
    static Verdict judgeSurvey(const QString &path, const LYNXheader &header, const char *context, Tool tool,
                               const char *caller);
    // "<damage>，请先用“文件修复”修复！", in the caller's context; a damage the repair cannot mend (rows the rule
    // cannot sort, undecidedText) is said as it stands.
    static QString repairRefusal(const char *context, const QString &damage);
    // The damage of rows the rule cannot sort, naming them; and the words of rows it took as damaged.
    static QString undecidedText(const char *context, const SurveyRowRule::Result &rule);
    static QString damagedRowsText(const char *context, const SurveyRowRule::Result &rule);
    // The stretches the repair writes apart: "图像行分为互不衔接的 2 段（第 1 ~ 1500 行；第 1501 ~ 3001 行（深度
    // …））".
    static QString besideText(const char *context, const SurveyRowRule::Result &rule);
    // The damage of a second stretch the survey stops at (the detailed check's codes 11 and 12).
    static QString stopText(const char *context, const SurveyRowRule::Result &rule);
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
