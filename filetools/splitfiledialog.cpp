/*
 * Gathers a source file and either depth ranges or a point interval, checks them, and asks for the
 * split by emitting startSplit. The signal carries no values: its receiver fetches them through
 * the getters, which read the fields as they stand at the call. Results come back through
 * onSplitProgressPrompt and onSplitInfoPrompt, and the end through onSplitEnded. m_jobs ties this
 * together: it is told of a start just before the signal and of the end in onSplitEnded, and in
 * between it makes new starts be dropped and a close be questioned.
 */
#include "filetools/splitfiledialog.h"

#include <cmath>

#include "app/dialogkeys.h"
#include "app/replacequestion.h"
#include "app/startfolder.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "datafiles/toolfilecheck.h"
#include "filetools/fileprocessassistant.h"
#include "filetools/toolprogressprotocol.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace
{

// The label takes the given column and the field the next one, so calls with columns 0 and 2 fill
// columns 0 to 3 and leave column 4 for the spacer. Both are children of the box, which is how
// applySplitMode() finds them.
QLineEdit *addDepthEdit(QGroupBox *box, QGridLayout *grid, int row, int column, const QString &label, const char *name)
{
    auto *text = new QLabel(label, box);
    auto *edit = new QLineEdit(box);
    edit->setObjectName(QLatin1String(name));
    grid->addWidget(text, row, column);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

} // namespace

SplitFileDialog::SplitFileDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SplitFileDialog"));
    setWindowTitle(tr("文件分割"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(MiscUtils::getScaledSize(580, false), MiscUtils::getScaledSize(520, false));
    auto *layout = new QVBoxLayout(this);

    gBoxFileInfo = new QGroupBox(tr("文件"), this);
    gBoxFileInfo->setObjectName(QStringLiteral("gBoxFileInfo"));
    auto *fileGrid = new QGridLayout(gBoxFileInfo);
    labelSrcFileName = new QLabel(tr("源文件名："), gBoxFileInfo);
    labelSrcFileName->setObjectName(QStringLiteral("labelSrcFileName"));
    lEditSrcFileName = new QLineEdit(gBoxFileInfo);
    lEditSrcFileName->setObjectName(QStringLiteral("lEditSrcFileName"));
    lEditSrcFileName->setReadOnly(true);
    btnSrcFileName = new QPushButton(tr("···"), gBoxFileInfo);
    btnSrcFileName->setObjectName(QStringLiteral("btnSrcFileName"));
    radioButtonDepth = new QRadioButton(tr("按深度分割"), gBoxFileInfo);
    radioButtonDepth->setObjectName(QStringLiteral("radioButtonDepth"));
    radioButtonPoint = new QRadioButton(tr("按测点分割"), gBoxFileInfo);
    radioButtonPoint->setObjectName(QStringLiteral("radioButtonPoint"));
    fileGrid->addWidget(labelSrcFileName, 0, 0);
    fileGrid->addWidget(lEditSrcFileName, 0, 1);
    fileGrid->addWidget(btnSrcFileName, 0, 2);
    fileGrid->addWidget(radioButtonDepth, 1, 0);
    fileGrid->addWidget(radioButtonPoint, 1, 2);
    layout->addWidget(gBoxFileInfo);

    gBoxDepth = new QGroupBox(tr("按深度分割"), this);
    gBoxDepth->setObjectName(QStringLiteral("gBoxDepth"));
    auto *depthGrid = new QGridLayout(gBoxDepth);
    lEditFileStartDepth1 = addDepthEdit(gBoxDepth, depthGrid, 0, 0, tr("文件1起始深度(m)："), "lEditFileStartDepth1");
    lEditFileStopDepth1 = addDepthEdit(gBoxDepth, depthGrid, 0, 2, tr("文件1结束深度(m)："), "lEditFileStopDepth1");
    lEditFileStartDepth2 = addDepthEdit(gBoxDepth, depthGrid, 1, 0, tr("文件2起始深度(m)："), "lEditFileStartDepth2");
    lEditFileStopDepth2 = addDepthEdit(gBoxDepth, depthGrid, 1, 2, tr("文件2结束深度(m)："), "lEditFileStopDepth2");
    depthGrid->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    layout->addWidget(gBoxDepth);

    gBoxPoint = new QGroupBox(tr("按测点分割"), this);
    gBoxPoint->setObjectName(QStringLiteral("gBoxPoint"));
    auto *pointRow = new QHBoxLayout(gBoxPoint);
    labelPointInterval = new QLabel(tr("测点间隔(cm)："), gBoxPoint);
    labelPointInterval->setObjectName(QStringLiteral("labelPointInterval"));
    lEditPointInterval = new QLineEdit(gBoxPoint);
    lEditPointInterval->setObjectName(QStringLiteral("lEditPointInterval"));
    pointRow->addWidget(labelPointInterval);
    pointRow->addWidget(lEditPointInterval);
    layout->addWidget(gBoxPoint);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    layout->addWidget(progressBar);
    textEditRemind = new QTextEdit(this);
    textEditRemind->setObjectName(QStringLiteral("textEditRemind"));
    textEditRemind->setReadOnly(true);
    textEditRemind->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);\nfont: 12pt;\n"));
    layout->addWidget(textEditRemind);
    buttonBoxExit = new QDialogButtonBox(this);
    buttonBoxExit->setObjectName(QStringLiteral("buttonBoxExit"));
    // The roles decide the wiring: a YesRole button makes the box emit accepted(), which starts
    // the split, and a NoRole button makes it emit rejected(), which closes the dialog.
    QPushButton *start = buttonBoxExit->addButton(tr("启动切割"), QDialogButtonBox::YesRole);
    buttonBoxExit->addButton(tr("退出"), QDialogButtonBox::NoRole);
    layout->addWidget(buttonBoxExit);

    // Its buttons pick files and start work: Return presses none of them, and a field keeps what was typed.
    DialogKeys::setReturnButton(this, nullptr);
    m_jobs.setStartButton(start, textEditRemind);
    // Connects the on_<objectName>_<signal> slots, so it must run after the children have their
    // object names. Renaming a widget or its slot alone breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
    connect(buttonBoxExit, SIGNAL(accepted()), this, SLOT(onStartupSplit()));
    connect(buttonBoxExit, SIGNAL(rejected()), this, SLOT(reject()));
    radioButtonDepth->setChecked(true);
    applySplitMode(false);
}

SplitFileDialog::~SplitFileDialog() = default;

// A show begins with an empty form in depth mode. m_jobs is left alone, so a split still running
// stays counted.
void SplitFileDialog::showEvent(QShowEvent *event)
{
    lEditSrcFileName->clear();
    radioButtonDepth->setChecked(true);
    for (QLineEdit *edit :
         {lEditFileStartDepth1, lEditFileStopDepth1, lEditFileStartDepth2, lEditFileStopDepth2, lEditPointInterval})
        edit->clear();
    textEditRemind->clear();
    progressBar->setValue(0);
    // setChecked emits nothing when the button is already checked, so the slot cannot be relied on
    // to set the enabled state here.
    applySplitMode(false);
    QDialog::showEvent(event);
}

void SplitFileDialog::closeEvent(QCloseEvent *event)
{
    // Running: done() asks, and the dialog stays with its words.
    if (!m_jobs.isRunning())
        closeWidget();
    // QDialog turns the close into reject(), which leads to done(). If done() keeps the dialog
    // visible, QDialog ignores the event and the window stays.
    QDialog::closeEvent(event);
}

void SplitFileDialog::done(int result)
{
    // A close meant for the dialog must not leave the split running unseen, its end said nowhere.
    if (m_jobs.allowClose(this, "SplitFileDialog", QT_TRANSLATE_NOOP("SplitFileDialog", "文件分割正在进行，是否停止？"),
                          QT_TRANSLATE_NOOP("SplitFileDialog", "正在停止文件分割……"), textEditRemind,
                          [this]() { emit stopSplit(); }))
        QDialog::done(result);
}

void SplitFileDialog::closeWidget()
{
    qDebug("closeWidget: 关闭控件!");
    textEditRemind->clear();
}

// Switches the children and not the group boxes themselves. A disabled field keeps its text, so
// the code that reads the fields has to go by the chosen radio button and not by which fields are
// filled.
void SplitFileDialog::applySplitMode(bool point)
{
    for (QWidget *w : gBoxDepth->findChildren<QWidget *>())
        w->setEnabled(!point);
    for (QWidget *w : gBoxPoint->findChildren<QWidget *>())
        w->setEnabled(point);
}

// Both toggled slots run on a change of choice and ignore the new state. This works because Qt
// unchecks the old button before the new one emits toggled: choosing points runs
// applySplitMode(false) first and applySplitMode(true) last, so the last call wins.
void SplitFileDialog::on_radioButtonDepth_toggled(bool)
{
    applySplitMode(false);
}

void SplitFileDialog::on_radioButtonPoint_toggled(bool)
{
    applySplitMode(true);
}

void SplitFileDialog::on_btnSrcFileName_clicked()
{
    const QString folder =
        StartFolder::resolve(&SystemConfig::getLastSplitFilePath, &SystemConfig::setLastSplitFilePath);
    // The arguments give the filter “成像数据文件 (*.qsi)”; only the words before the bracket are
    // translated.
    const QString filter = QStringLiteral("%1 (*%2)").arg(tr("成像数据文件"), QStringLiteral(".qsi"));
    const QString path = QFileDialog::getOpenFileName(this, tr("选择文件"), folder, filter);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Remembered before the checks, so the folder is kept even when the file in it is refused.
    SystemConfig::setLastSplitFilePath(QFileInfo(path).absolutePath());
    LYNXheader header = {};
    // Zero means the file is accepted. The header also goes into the refusal text, so zeroing it
    // beforehand keeps that text from using uninitialised fields.
    const int code = isFileCorrect(path, &header);
    if (code != 0) {
        ToolFileCheck::showRefusalBox(this, "SplitFileDialog",
                                      ToolFileCheck::pickRefusalText("SplitFileDialog", path, header, code));
        return;
    }
    // Rows out of order, a changed width or a wrong start, as the detailed check finds them: to be repaired first.
    const ToolFileCheck::Verdict verdict = ToolFileCheck::judgeSurvey(
        path, header, "SplitFileDialog", ToolFileCheck::SplitTool, "on_btnSrcFileName_clicked");
    if (!verdict.usable()) {
        ToolFileCheck::showRefusalBox(this, "SplitFileDialog",
                                      ToolFileCheck::repairRefusal("SplitFileDialog", verdict.damage));
        return;
    }
    // Reached only after both checks pass: a refused or cancelled pick leaves the earlier source
    // in the field.
    lEditSrcFileName->setText(path);
    textEditRemind->append(ToolFileCheck::getFileInfoText("SplitFileDialog", path, header, &verdict));
}

void SplitFileDialog::onStartupSplit()
{
    // One press, one job: a start that reaches the dialog while its job runs (a key held, a click queued) is
    // dropped.
    if (m_jobs.isRunning())
        return;
    const QString source = lEditSrcFileName->text();
    // The file was checked when it was picked, but it may have been moved or deleted since.
    if (source.isEmpty() || !QFileInfo::exists(source)) {
        QMessageBox::warning(this, tr("警告"), tr("未检测到输入文件！"), QMessageBox::Ok);
        return;
    }
    // The depth rules of the split assume depths growing with the counts.
    if (MiscUtils::isQsiFileBackward(source)) {
        QMessageBox::warning(this, tr("警告"), tr("源文件为回退模式，请先在文件修复中镜像文件后再分割！"),
                             QMessageBox::Ok);
        return;
    }
    if (radioButtonDepth->isChecked()) {
        // A range counts only with both ends filled. With 10 and an empty end for file 1, and 20
        // to 30 for file 2, the split goes ahead with file 2 alone. The loop below and
        // getDepthRanges() skip half-filled pairs by the same rule, so the three must change
        // together.
        const bool first = !lEditFileStartDepth1->text().isEmpty() && !lEditFileStopDepth1->text().isEmpty();
        const bool second = !lEditFileStartDepth2->text().isEmpty() && !lEditFileStopDepth2->text().isEmpty();
        if (!first && !second) {
            QMessageBox::warning(this, tr("警告"), tr("至少需要一组输出深度范围！"), QMessageBox::Ok);
            return;
        }
        // Ends typed the wrong way round would give a piece that holds nothing: asked again rather than guessed.
        const QPair<QLineEdit *, QLineEdit *> pairs[] = {{lEditFileStartDepth1, lEditFileStopDepth1},
                                                         {lEditFileStartDepth2, lEditFileStopDepth2}};
        for (int i = 0; i < 2; ++i) {
            if (pairs[i].first->text().isEmpty() || pairs[i].second->text().isEmpty())
                continue;
            // A depth nobody can read is named, never split as 0 m.
            float ends[2] = {0, 0};
            for (int k = 0; k < 2; ++k) {
                QLineEdit *field = k == 0 ? pairs[i].first : pairs[i].second;
                bool ok = false;
                ends[k] = field->text().trimmed().toFloat(&ok);
                // toFloat accepts words such as “nan” and “inf” with ok set, and a NaN would also
                // slip past the start > end test, so finiteness is checked separately.
                if (!ok || !std::isfinite(ends[k])) {
                    // The field's name and text go in through one two-string arg() call, which
                    // fills both markers in a single pass: a typed “%2” is shown as it is and not
                    // taken for a marker.
                    QMessageBox::warning(this, tr("警告"),
                                         tr("文件%1%2“%3”不是数字，请重新输入！")
                                             .arg(i + 1)
                                             .arg(k == 0 ? tr("起始深度(m)") : tr("结束深度(m)"), field->text()),
                                         QMessageBox::Ok);
                    field->setFocus();
                    return;
                }
            }
            const float start = ends[0], end = ends[1];
            // Only a reversed range is refused: 30 to 10 stops here, while equal ends such as 10
            // to 10 pass.
            if (start > end) {
                QMessageBox::warning(this, tr("警告"),
                                     tr("文件%1起始深度(m) %2 大于结束深度(m) %3，请重新输入！")
                                         .arg(i + 1)
                                         .arg(pairs[i].first->text(), pairs[i].second->text()),
                                     QMessageBox::Ok);
                return;
            }
        }
        // Depth mode has no interval, so 0 is passed. Both ranges have been checked by now, and a
        // bad second one stops the start even if the first is good.
        startIfAllowed(source, false, 0);
        return;
    }
    // The interval divides the file: only a whole, positive number of centimetres is usable.
    bool ok = false;
    // Empty text, a fraction such as 2.5 and a number too large for int all leave ok false, so
    // they are refused together with zero and negatives.
    const int interval = lEditPointInterval->text().trimmed().toInt(&ok);
    if (!ok || interval <= 0) {
        QMessageBox::warning(this, tr("警告"), tr("非法的测点数值！"), QMessageBox::Ok);
        return;
    }
    startIfAllowed(source, true, interval);
}

void SplitFileDialog::startIfAllowed(const QString &source, bool intervalMode, int intervalCm)
{
    // The new set takes the place of the files at the pieces' names (an earlier split's, or the user's own):
    // replaced only when the user says so.
    const QString folder = FileProcessAssistant::splitFolder(source, intervalMode, intervalCm);
    // baseName() stops at the first dot: a source called line.01.qsi gives “line”.
    const QStringList present = ReplaceQuestion::existing(
        FileProcessAssistant::splitMembers(folder, QFileInfo(source).baseName(), intervalMode));
    if (!ReplaceQuestion::confirm(this, windowTitle(), present)) {
        textEditRemind->append(tr("未分割：文件夹 %1 中的文件保持不变。").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // Counted before the signal: with a direct connection the receiver runs inside the emit, and
    // an end reported from there must find the job already counted. A refused replacement returns
    // earlier, so it leaves no job behind.
    m_jobs.started();
    emit startSplit();
}

// 0 stands for depth ranges and 1 for the point interval.
int SplitFileDialog::getSplitMode() const
{
    return radioButtonDepth->isChecked() ? 0 : 1;
}

QString SplitFileDialog::getSourceFile() const
{
    return lEditSrcFileName->text();
}

// Turns centimetres into metres: 25 gives 0.25, where dividing by the integer 100 would give 0.
// Unreadable text gives 0.0 with no error, so the check in onStartupSplit() has to come first.
double SplitFileDialog::getPointInterval() const
{
    bool ok = false;
    const int cm = lEditPointInterval->text().toInt(&ok);
    return (ok ? cm : 0) / 100.0;
}

// Appends without clearing, so the caller should pass an empty vector. Skipped pairs leave no gap:
// if only file 2 is filled, its range sits at index 0, and the index is therefore not the file
// number. Unreadable text would become 0 here; onStartupSplit() refuses it before the signal.
void SplitFileDialog::getDepthRanges(QVector<QPair<float, float>> &out) const
{
    const QPair<QLineEdit *, QLineEdit *> pairs[] = {{lEditFileStartDepth1, lEditFileStopDepth1},
                                                     {lEditFileStartDepth2, lEditFileStopDepth2}};
    for (const auto &pair : pairs) {
        if (pair.first->text().isEmpty() || pair.second->text().isEmpty())
            continue;
        out.append(qMakePair(pair.first->text().toFloat(), pair.second->text().toFloat()));
    }
}

int SplitFileDialog::isFileCorrect(const QString &path, LYNXheader *header)
{
    return ToolFileCheck::isSurveyFileCorrect(path, header);
}

QString SplitFileDialog::getFileInfoText(const QString &path, const LYNXheader &header)
{
    // The tool works from the rows on disk: their range, and a header that disagrees with them or a damaged last
    // row left out, said.
    return ToolFileCheck::getFileInfoText("SplitFileDialog", path, header);
}

void SplitFileDialog::onSplitProgressPrompt(int value)
{
    // A split the user stopped: its words say so, no failure box.
    if (value < 0 && m_jobs.isStopAsked())
        return;
    ToolProgressProtocol::showProgress(this, "SplitFileDialog", progressBar, value,
                                       QT_TRANSLATE_NOOP("SplitFileDialog", "文件分割操作失败！"));
}

// Balances the started() call in startIfAllowed(). Without it m_jobs would go on counting the
// split as running, so onStartupSplit() would drop later presses. Progress values do not end a
// job, whether they report success or failure.
void SplitFileDialog::onSplitEnded()
{
    m_jobs.ended();
}

void SplitFileDialog::onSplitInfoPrompt(QString text)
{
    ToolProgressProtocol::appendInfo(textEditRemind, text);
}
