#include "filetools/repairfiledialog.h"

#include "app/dialogkeys.h"
#include "app/replacequestion.h"
#include "app/startfolder.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "datafiles/toolfilecheck.h"
#include "filetools/miscutils_filetools.h"
#include "filetools/qsifilerepair.h"
#include "app/dropinputduringwork.h"
#include "video/miscutils_video.h"
#include "video/videopagerules.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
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
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

QLineEdit *lineEdit(QWidget *parent, const char *name, bool readOnly = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    return edit;
}

QPushButton *button(QWidget *parent, const QString &text, const char *name, bool enabled = true)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setEnabled(enabled);
    return b;
}

// One of the three file groups: two rows of label, path and "···", and a start button spanning both.
QGroupBox *fileGroup(QWidget *parent, const QString &title, const char *name, const QString &label1, QLineEdit *edit1,
                     QPushButton *pick1, const QString &label2, QLineEdit *edit2, QPushButton *pick2,
                     QPushButton *start)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    auto *grid = new QGridLayout(box);
    for (QWidget *w : {static_cast<QWidget *>(edit1), static_cast<QWidget *>(pick1), static_cast<QWidget *>(edit2),
                       static_cast<QWidget *>(pick2), static_cast<QWidget *>(start)})
        w->setParent(box);
    grid->addWidget(new QLabel(label1, box), 0, 0);
    grid->addWidget(edit1, 0, 1);
    grid->addWidget(pick1, 0, 2);
    grid->addWidget(new QLabel(label2, box), 1, 0);
    grid->addWidget(edit2, 1, 1);
    grid->addWidget(pick2, 1, 2);
    grid->addWidget(start, 0, 3, 2, 1);
    return box;
}

bool samePulseStep(double a, double b)
{
    return qFuzzyCompare(a + 1.0, b + 1.0);
}

constexpr int kMaxDepthCm = int(MiscUtils::kMaxHoleDepthM * 100.0);

// A depth in cm as typed: a whole number within the depth a hole can have.
bool usableDepthCm(const QString &text, int *cm)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < -kMaxDepthCm || value > kMaxDepthCm)
        return false;
    *cm = value;
    return true;
}

// A pulse step in mm as typed: above 0 in the header's units of 1/100,000 mm and at most the step a usable header
// has.
bool usablePulseStep(const QString &text, double *mm)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::round(value * 100000.0) < 1.0 || value > MiscUtils::kMaxPulseStepMm)
        return false;
    *mm = value;
    return true;
}

// A header's step and start as the bounds a usable one keeps: "脉冲间距 0.00000 mm，初始深度 1000 cm".
QString scaleText(const LYNXheader &h)
{
    return QCoreApplication::translate("RepairFileDialog",
                                       "脉冲间距 %1 mm，初始深度 %2 cm；脉冲间距必须大于0且不大于 %3 mm，"
                                       "初始深度不超过 %4 米")
        .arg(MiscUtils::getHeaderPulseStep(&h), 0, 'f', 5)
        .arg(MiscUtils::getHeaderBeginDepth(&h))
        .arg(MiscUtils::kMaxPulseStepMm, 0, 'f', 0)
        .arg(MiscUtils::kMaxHoleDepthM, 0, 'f', 0);
}

} // namespace

RepairFileDialog::RepairFileDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RepairFileDialog"));
    setWindowTitle(tr("文件修复"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(MiscUtils::getScaledSize(700, false), MiscUtils::getScaledSize(680, false));
    auto *layout = new QVBoxLayout(this);

    auto *sourceRow = new QHBoxLayout;
    auto *labelSrcFile = new QLabel(tr("源文件："), this);
    labelSrcFile->setObjectName(QStringLiteral("labelSrcFile"));
    lEditSrcFile = lineEdit(this, "lEditSrcFile", true);
    btnSeekSrcFile = button(this, tr("···"), "btnSeekSrcFile");
    btnRepair = button(this, tr("启动修复"), "btnRepair", false);
    btnMirror = button(this, tr("启动镜像"), "btnMirror", false);
    sourceRow->addWidget(labelSrcFile);
    sourceRow->addWidget(lEditSrcFile);
    sourceRow->addWidget(btnSeekSrcFile);
    sourceRow->addWidget(btnRepair);
    sourceRow->addWidget(btnMirror);
    layout->addLayout(sourceRow);

    gBoxFileHeader = new QGroupBox(tr("文件信息更改"), this);
    gBoxFileHeader->setObjectName(QStringLiteral("gBoxFileHeader"));
    auto *grid = new QGridLayout(gBoxFileHeader);
    lEditHoleName = lineEdit(gBoxFileHeader, "lEditHoleName");
    lEditDiameter = lineEdit(gBoxFileHeader, "lEditDiameter");
    lEditPulseCount = lineEdit(gBoxFileHeader, "lEditPulseCount");
    lEditStartDeep = lineEdit(gBoxFileHeader, "lEditStartDeep");
    lEditStopDeep = lineEdit(gBoxFileHeader, "lEditStopDeep");
    // No validator eats a key: what is typed stays in view, and 启动文件更改 refuses a value no header can hold,
    // naming its bounds.
    cBoxMoveDirect = new QComboBox(gBoxFileHeader);
    cBoxMoveDirect->setObjectName(QStringLiteral("cBoxMoveDirect"));
    cBoxMoveDirect->addItems({tr("前进"), tr("后退")});
    cBoxInstallMode = new QComboBox(gBoxFileHeader);
    cBoxInstallMode->setObjectName(QStringLiteral("cBoxInstallMode"));
    cBoxInstallMode->addItems({tr("水平模式"), tr("垂直模式")});
    btnFileHeader = button(gBoxFileHeader, tr("启动文件更改"), "btnFileHeader");
    grid->addWidget(new QLabel(tr("钻孔编号："), gBoxFileHeader), 0, 0);
    grid->addWidget(lEditHoleName, 0, 1);
    grid->addWidget(new QLabel(tr("钻孔直径(mm)："), gBoxFileHeader), 0, 2);
    grid->addWidget(lEditDiameter, 0, 3);
    grid->addWidget(new QLabel(tr("脉冲间距(mm)："), gBoxFileHeader), 1, 0);
    grid->addWidget(lEditPulseCount, 1, 1);
    grid->addWidget(new QLabel(tr("初始深度(cm)："), gBoxFileHeader), 1, 2);
    grid->addWidget(lEditStartDeep, 1, 3);
    grid->addWidget(new QLabel(tr("结束深度(cm)："), gBoxFileHeader), 2, 0);
    grid->addWidget(lEditStopDeep, 2, 1);
    grid->addWidget(new QLabel(tr("运动方向："), gBoxFileHeader), 2, 2);
    grid->addWidget(cBoxMoveDirect, 2, 3);
    grid->addWidget(new QLabel(tr("罗盘安装状态："), gBoxFileHeader), 3, 0);
    grid->addWidget(cBoxInstallMode, 3, 1);
    grid->addWidget(btnFileHeader, 3, 2, 1, 2);
    layout->addWidget(gBoxFileHeader);

    // Present but without a function: every control disabled.
    gBoxVideo = fileGroup(this, tr("视频格式转换"), "gBoxVideo", tr("H264文件："), lineEdit(this, "lEditVideoSrc"),
                          button(this, tr("···"), "btnVideoSrc"), tr("MP4文件："), lineEdit(this, "lEditVideoDst"),
                          button(this, tr("···"), "btnVideoDst"), button(this, tr("启动转换"), "btnStartVideoFormat"));
    for (QWidget *w : gBoxVideo->findChildren<QWidget *>())
        w->setEnabled(false);
    layout->addWidget(gBoxVideo);

    lEditMp4VideoSrc = lineEdit(this, "lEditMp4VideoSrc", true);
    btnMp4VideoSrc = button(this, tr("···"), "btnMp4VideoSrc");
    lEditMp4VideoDst = lineEdit(this, "lEditMp4VideoDst", true);
    btnMp4VideoDst = button(this, tr("···"), "btnMp4VideoDst", false);
    btnStartMp4VideoRepair = button(this, tr("启动修复"), "btnStartMp4VideoRepair", false);
    gBoxVideoRepair =
        fileGroup(this, tr("MP4文件修复"), "gBoxVideoRepair", tr("MP4源文件："), lEditMp4VideoSrc, btnMp4VideoSrc,
                  tr("修复后MP4文件："), lEditMp4VideoDst, btnMp4VideoDst, btnStartMp4VideoRepair);
    layout->addWidget(gBoxVideoRepair);

    lEditQsvSrc = lineEdit(this, "lEditQsvSrc", true);
    btnQsvSrc = button(this, tr("···"), "btnQsvSrc");
    lEditQsvDst = lineEdit(this, "lEditQsvDst", true);
    btnQsvDst = button(this, tr("···"), "btnQsvDst", false);
    btnStartQsvRepair = button(this, tr("启动修复"), "btnStartQsvRepair", false);
    gBoxQsvRepair = fileGroup(this, tr("QSV文件修复"), "gBoxQsvRepair", tr("QSV源文件："), lEditQsvSrc, btnQsvSrc,
                              tr("修复后QSV文件："), lEditQsvDst, btnQsvDst, btnStartQsvRepair);
    layout->addWidget(gBoxQsvRepair);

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
    buttonBoxExit->addButton(tr("退出"), QDialogButtonBox::NoRole);
    layout->addWidget(buttonBoxExit);

    // Its buttons pick files and start work: Return presses none of them, and a field keeps what was typed.
    DialogKeys::setReturnButton(this, nullptr);
    QMetaObject::connectSlotsByName(this);
    connect(buttonBoxExit, SIGNAL(rejected()), this, SLOT(reject()));
}

RepairFileDialog::~RepairFileDialog() = default;

void RepairFileDialog::showEvent(QShowEvent *event)
{
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->clear();
    cBoxMoveDirect->setCurrentIndex(-1);
    cBoxInstallMode->setCurrentIndex(-1);
    textEditRemind->clear();
    progressBar->setValue(0);
    btnRepair->setEnabled(false);
    btnStartMp4VideoRepair->setEnabled(false);
    m_nProblemCode = 0;
    std::memset(&m_fileHeader, 0, sizeof m_fileHeader);
    QDialog::showEvent(event);
}

int RepairFileDialog::isFileCorrect(const QString &path, LYNXheader *header)
{
    const QsiFileRepair::Check check = QsiFileRepair::check(path, header);
    m_rowRule = check.rule;
    m_restart = check.restart;
    if (check.code == 0 || check.code >= 5) {
        m_nRowCount = check.rowCount;
        m_nRedundantBytes = check.redundantBytes;
    }
    return check.code;
}

bool RepairFileDialog::repairQsiFile(const QString &source, const QString &destination, int code,
                                     const QStringList &mayReplace)
{
    m_strLastError.clear();
    m_leftOut.clear();
    const bool ok = QsiFileRepair::repair(source, destination, code, &m_strLastError, &m_leftOut, mayReplace);
    if (!ok && m_strLastError == tr("读取源文件失败！"))
        QMessageBox::warning(this, tr("警告"), m_strLastError, QMessageBox::Ok);
    return ok;
}

bool RepairFileDialog::mirrorQsiFile(const QString &source, const QString &destination, bool invert)
{
    m_strLastError.clear();
    const bool ok = QsiFileRepair::mirror(source, destination, invert, &m_strLastError);
    if (!ok && m_strLastError == tr("读取源文件失败！"))
        QMessageBox::warning(this, tr("警告"), m_strLastError, QMessageBox::Ok);
    return ok;
}

QString RepairFileDialog::problemText(int code)
{
    return QsiFileRepair::problemText(code);
}

int RepairFileDialog::stopDepth(int start, double pulseStep, qint32 total, qint32 moveDir)
{
    // Rounded to the nearest centimetre as every other tool shows it: truncating put 0.434 mm x 944,700
    // counts (40,999.98 cm) a centimetre short of the 410.00 m the split and conversion say.
    int end = start;
    return MiscUtils::endDepthCm(start, pulseStep, total, moveDir, &end) ? end : start;
}

void RepairFileDialog::on_btnSeekSrcFile_clicked()
{
    const QString folder =
        StartFolder::resolve(&SystemConfig::getLastRepairFilePath, &SystemConfig::setLastRepairFilePath);
    const QString filter = QStringLiteral("%1 (*%2)").arg(tr("成像数据文件"), QStringLiteral(".qsi"));
    const QString path = QFileDialog::getOpenFileName(this, tr("选择文件"), folder, filter);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    SystemConfig::setLastRepairFilePath(QFileInfo(path).absolutePath());
    chooseFile(path);
}

void RepairFileDialog::clearHeaderEditors()
{
    for (QLineEdit *edit : gBoxFileHeader->findChildren<QLineEdit *>())
        edit->clear();
    cBoxMoveDirect->setCurrentIndex(-1);
    cBoxInstallMode->setCurrentIndex(-1);
    m_fPulseStep = 0.0f;
    m_startDepth = 0;
    m_stopDepth = 0;
    m_stopCounts = 0;
}

void RepairFileDialog::chooseFile(const QString &path)
{
    std::memset(&m_fileHeader, 0, sizeof m_fileHeader);
    m_nProblemCode = 0;
    btnRepair->setEnabled(false);
    // The verdict shown is the chosen file's alone: an earlier file's would stand above it as if it were this one's.
    textEditRemind->clear();
    progressBar->setValue(0);
    m_fileSize = QFileInfo(path).size();
    int code = isFileCorrect(path, &m_fileHeader);
    if (code < 0 || code > 18)
        code = 0;
    m_nProblemCode = code;
    QsiFileRepair::Check found;
    found.code = code;
    found.restart = m_restart;
    textEditRemind->append(QsiFileRepair::problemText(found));
    if (code == 6)
        textEditRemind->append(tr("冗余字节数: ") + QString::number(m_nRedundantBytes));
    if (code == 18)
        textEditRemind->append(scaleText(m_fileHeader));
    // The places the repair leaves out and the stretches it writes apart, each by its rows and kind, or the rows the
    // rule cannot sort.
    if (code == 16)
        textEditRemind->append(ToolFileCheck::undecidedText("RepairFileDialog", m_rowRule));
    else if (code == 11 || code == 12 || code == 14 || code == 15 || code == 17) {
        for (const SurveyRowRule::Span &s : qAsConst(m_rowRule.damaged))
            textEditRemind->append(tr("%1，修复时略去这些行").arg(m_rowRule.placeText("RepairFileDialog", s)));
        if (m_rowRule.damagedPlaces > m_rowRule.damaged.size())
            textEditRemind->append(tr("另有 %1 处数据损坏的图像行未逐一列出，修复时一并略去（共 %2 行）")
                                       .arg(m_rowRule.damagedPlaces - m_rowRule.damaged.size())
                                       .arg(m_rowRule.damagedRows));
        if (m_rowRule.stopRow >= 0)
            textEditRemind->append(tr("%1，修复时略去与已保留各行深度重复的 %2 行")
                                       .arg(ToolFileCheck::stopText("RepairFileDialog", m_rowRule))
                                       .arg(m_rowRule.stopRows));
        for (int b = 0; b < m_rowRule.beside.size(); ++b)
            textEditRemind->append(tr("%1与第 %2 ~ %3 行不衔接，修复时另存为一个文件")
                                       .arg(m_rowRule.besideText("RepairFileDialog", m_rowRule.beside.at(b)))
                                       .arg(m_rowRule.firstTakenRow + 1)
                                       .arg(m_rowRule.lastTakenRow + 1));
    }
    if (code == 1 || code == 2 || code == 5) {
        // A rejected choice forgets the earlier file, so nothing can be applied to it with this header.
        m_nProblemCode = 0;
        std::memset(&m_fileHeader, 0, sizeof m_fileHeader);
        lEditSrcFile->clear();
        clearHeaderEditors();
        return;
    }
    // Rows the rule cannot sort (code 16) are neither repaired nor mirrored: the verdict stays, the buttons do not
    // take it.
    if (code == 0)
        btnMirror->setEnabled(true);
    else if (QsiFileRepair::isRepairable(code))
        btnRepair->setEnabled(true);
    lEditSrcFile->setText(path);
    showFileHeader();
}

void RepairFileDialog::showFileHeader()
{
    lEditHoleName->setText(m_fileHeader.boreNumberText());
    lEditDiameter->setText(QString::number(m_fileHeader.bore_diameter));
    m_fPulseStep = float(MiscUtils::getHeaderPulseStep(&m_fileHeader));
    lEditPulseCount->setText(QString::number(double(m_fPulseStep), 'f', 5));
    m_startDepth = MiscUtils::getHeaderBeginDepth(&m_fileHeader);
    lEditStartDeep->setText(QString::number(m_startDepth));
    // The stop depth is where the rows the repair keeps end, as the check sorted them: a header's total that a card
    // damaged, or one left behind by the stitching, tells another end. Where the check did not come to the rows (a
    // file cut inside a row) or could not sort them, the header's total is all there is.
    m_stopCounts = m_fileHeader.total_pulses;
    m_firstCounts = 0;
    const SurveyRowRule::Result &rule = m_rowRule;
    if (rule.takenRows > 0 && !rule.undecided) {
        m_firstCounts = rule.firstTakenCount;
        m_stopCounts = rule.lastTakenCount;
        if (m_stopCounts != m_fileHeader.total_pulses)
            textEditRemind->append(tr("文件头的总脉冲数 %1 与图像行不符，结束深度按修复后保留的最后一行（第 %2 "
                                      "行，脉冲数 %3）显示")
                                       .arg(m_fileHeader.total_pulses)
                                       .arg(rule.lastTakenRow + 1)
                                       .arg(m_stopCounts));
    }
    // The header's own step, not its single-precision copy.
    m_stopDepth =
        stopDepth(m_startDepth, MiscUtils::getHeaderPulseStep(&m_fileHeader), m_stopCounts, m_fileHeader.move_dir);
    lEditStopDeep->setText(QString::number(m_stopDepth));
    const int dir = m_fileHeader.move_dir, mode = m_fileHeader.compass_mode;
    cBoxMoveDirect->setCurrentIndex(dir >= 1 && dir <= 2 ? dir - 1 : -1);
    cBoxInstallMode->setCurrentIndex(mode >= 1 && mode <= 2 ? mode - 1 : -1);
}

void RepairFileDialog::on_lEditPulseCount_editingFinished()
{
    // A value no header can hold stays as typed, the other editors as they were: 启动文件更改 refuses it, naming the
    // bounds.
    double value = 0.0;
    if (!usablePulseStep(lEditPulseCount->text(), &value) || samePulseStep(value, double(m_fPulseStep)))
        return;
    qDebug("脉冲间距改变 fPulseOld, fPulseNew ... %f, %f", double(m_fPulseStep), value);
    // A step a card left at 0 or below scales nothing: the start stays, and the step mends the header.
    if (m_fPulseStep > 0.0f)
        m_startDepth = int(std::trunc(m_startDepth * value / double(m_fPulseStep)));
    m_fPulseStep = float(value);
    m_stopDepth = stopDepth(m_startDepth, double(m_fPulseStep), m_stopCounts, m_fileHeader.move_dir);
    lEditStartDeep->setText(QString::number(m_startDepth));
    lEditStopDeep->setText(QString::number(m_stopDepth));
}

void RepairFileDialog::on_lEditStartDeep_editingFinished()
{
    int value = 0;
    if (!usableDepthCm(lEditStartDeep->text(), &value) || value == m_startDepth)
        return;
    qDebug("初始深度改变 startOld, startNew ... %d, %d", m_startDepth, value);
    m_startDepth = value;
    m_stopDepth = stopDepth(m_startDepth, double(m_fPulseStep), m_stopCounts, m_fileHeader.move_dir);
    lEditStopDeep->setText(QString::number(m_stopDepth));
}

void RepairFileDialog::on_lEditStopDeep_editingFinished()
{
    int value = 0;
    if (!usableDepthCm(lEditStopDeep->text(), &value) || value == m_stopDepth)
        return;
    // Without a length there is nothing to scale the step by.
    if (m_stopDepth == m_startDepth) {
        lEditStopDeep->setText(QString::number(m_stopDepth));
        return;
    }
    const double step = double(value - m_startDepth) / double(m_stopDepth - m_startDepth) * double(m_fPulseStep);
    if (!(step > 0.0) || !std::isfinite(step)) {
        lEditStopDeep->setText(QString::number(m_stopDepth));
        return;
    }
    qDebug("结束深度改变 stopOld, stopNew ... %d, %d", m_stopDepth, value);
    m_fPulseStep = float(step);
    m_stopDepth = value;
    lEditPulseCount->setText(QString::number(double(m_fPulseStep), 'f', 3));
}

void RepairFileDialog::on_btnFileHeader_clicked()
{
    // No chosen file (none yet, or the last choice was rejected): there is nothing to write into.
    if (lEditSrcFile->text().isEmpty()) {
        QMessageBox::warning(this, tr("警告"), tr("文件数据改变失败：没有选择文件，请先点击“···”选择成像数据文件！"),
                             QMessageBox::Ok);
        return;
    }
    // A field left as shown is taken as it is, also where a card damaged it; a value typed that no usable header
    // holds is refused by name and bounds, and the file stays as it was.
    auto refuse = [this](const QString &field, const QLineEdit *edit, const QString &bounds) {
        QMessageBox::warning(this, tr("警告"),
                             tr("%1“%2”无效：%3。文件未更改！").arg(field, edit->text().trimmed(), bounds),
                             QMessageBox::Ok);
    };
    const QString depthBounds = tr("应为 %1 ~ %2 之间的整数（深度不超过 %3 米）")
                                    .arg(-kMaxDepthCm)
                                    .arg(kMaxDepthCm)
                                    .arg(MiscUtils::kMaxHoleDepthM, 0, 'f', 0);
    const QString stepBounds =
        tr("脉冲间距必须大于0且不大于 %1（最小 0.00001）").arg(MiscUtils::kMaxPulseStepMm, 0, 'f', 0);
    LYNXheader h = m_fileHeader;
    const int oldStart = MiscUtils::getHeaderBeginDepth(&h);
    const double headerStep = MiscUtils::getHeaderPulseStep(&h); // what the stop depth was shown with
    const double oldStep = double(float(headerStep));
    int diameter = h.bore_diameter;
    if (lEditDiameter->text().trimmed() != QString::number(h.bore_diameter)) {
        bool ok = false;
        diameter = lEditDiameter->text().trimmed().toInt(&ok);
        if (!ok || diameter < 0 || diameter > std::numeric_limits<qint16>::max()) {
            refuse(tr("钻孔直径(mm)"), lEditDiameter,
                   tr("应为 0 ~ %1 之间的整数（文件头中该字段的范围）").arg(std::numeric_limits<qint16>::max()));
            return;
        }
    }
    double newStep = oldStep;
    {
        // As shown (5 decimals of the step in single precision: 100.00001 shows as it is stored, not as typed).
        const QString typedText = lEditPulseCount->text().trimmed();
        bool ok = false;
        const double typed = typedText.toDouble(&ok);
        const bool asShown = typedText == QString::number(oldStep, 'f', 5) || (ok && samePulseStep(typed, oldStep));
        if (!asShown && !usablePulseStep(lEditPulseCount->text(), &newStep)) {
            refuse(tr("脉冲间距(mm)"), lEditPulseCount, stepBounds);
            return;
        }
    }
    int start = oldStart;
    if (lEditStartDeep->text().trimmed() != QString::number(oldStart) &&
        !usableDepthCm(lEditStartDeep->text(), &start)) {
        refuse(tr("初始深度(cm)"), lEditStartDeep, depthBounds);
        return;
    }
    int stop = stopDepth(oldStart, headerStep, m_stopCounts, h.move_dir);
    if (lEditStopDeep->text().trimmed() != QString::number(stop) && !usableDepthCm(lEditStopDeep->text(), &stop)) {
        refuse(tr("结束深度(cm)"), lEditStopDeep, depthBounds);
        return;
    }
    QStringList changes; // what the write changes, a line each, before and after
    auto changed = [this, &changes](const QString &name, const QString &before, const QString &after) {
        const QString none = tr("（空）");
        changes << tr("%1：%2 → %3").arg(name, before.isEmpty() ? none : before, after.isEmpty() ? none : after);
    };
    if (lEditHoleName->text() != h.boreNumberText()) {
        const QString before = h.boreNumberText();
        LYNXheader::setFieldText(h.bore_number, int(sizeof h.bore_number), lEditHoleName->text());
        changed(tr("钻孔编号"), before, h.boreNumberText());
    }
    if (diameter != h.bore_diameter) {
        qDebug("钻孔直径改变！");
        changed(tr("钻孔直径(mm)"), QString::number(h.bore_diameter), QString::number(diameter));
        h.bore_diameter = qint16(diameter);
    }
    bool depthChanged = false;
    if (start != oldStart) {
        qDebug("初始深度改变！");
        MiscUtils::setHeaderBeginDepth(&h, start);
        depthChanged = true;
    }
    if (!samePulseStep(newStep, oldStep)) {
        qDebug("脉冲间距改变 m_startDepth ... %d", m_startDepth);
        MiscUtils::setHeaderBeginDepth(&h, m_startDepth);
        MiscUtils::setHeaderPulseStep(&h, int(std::round(newStep * 100000.0)));
        depthChanged = true;
    }
    if (stop != stopDepth(MiscUtils::getHeaderBeginDepth(&h), headerStep, m_stopCounts, h.move_dir)) {
        qDebug("结束深度改变！");
        depthChanged = true;
    }
    if (depthChanged) {
        // The depths come from the rows: rows no rule can sort give none to scale.
        if (m_nProblemCode == 16) {
            QMessageBox::warning(this, tr("警告"), tr("无法判断文件中哪些图像行是错误数据，不能按深度更改文件头！"),
                                 QMessageBox::Ok);
            return;
        }
        const int newStart = MiscUtils::getHeaderBeginDepth(&h);
        const double step = MiscUtils::getHeaderPulseStep(&h);
        // Depths are only worth changing on a step that gives any: a card's step of 0 is mended first.
        double usable = 0.0;
        if (!usablePulseStep(QString::number(step, 'f', 5), &usable)) {
            refuse(tr("脉冲间距(mm)"), lEditPulseCount, stepBounds);
            return;
        }
        // The rows' end as it would be written lies within the depth a hole can have, as every tool requires.
        int end = 0;
        if (!MiscUtils::endDepthCm(newStart, step, m_stopCounts, h.move_dir, &end)) {
            QMessageBox::warning(this, tr("警告"),
                                 tr("按初始深度 %1 cm、脉冲间距 %2 mm，文件的结束深度将超过 %3 米，不是可用的"
                                    "文件头。文件未更改！")
                                     .arg(newStart)
                                     .arg(step, 0, 'f', 5)
                                     .arg(MiscUtils::kMaxHoleDepthM, 0, 'f', 0),
                                 QMessageBox::Ok);
            return;
        }
        if (newStart != oldStart)
            changed(tr("初始深度(cm)"), QString::number(oldStart), QString::number(newStart));
        if (!samePulseStep(step, headerStep))
            changed(tr("脉冲间距(mm)"), QString::number(headerStep, 'f', 5), QString::number(step, 'f', 5));
        // The length of the rows the repair keeps, before and after.
        const double counts = double(m_stopCounts) - m_firstCounts;
        const double before = counts * headerStep / 1000.0, after = counts * step / 1000.0;
        if (std::fabs(after - before) >= 0.005)
            changed(tr("图像长度(m)"), QString::number(before, 'f', 2), QString::number(after, 'f', 2));
        const int stopBefore = stopDepth(oldStart, headerStep, m_stopCounts, h.move_dir);
        const int stopAfter = stopDepth(newStart, step, m_stopCounts, h.move_dir);
        if (stopAfter != stopBefore)
            changed(tr("结束深度(cm)"), QString::number(stopBefore), QString::number(stopAfter));
    }
    if (cBoxMoveDirect->currentIndex() >= 0 && cBoxMoveDirect->currentIndex() + 1 != h.move_dir) {
        qDebug("运动方向改变！");
        changed(tr("运动方向"), cBoxMoveDirect->itemText(h.move_dir == 2 ? 1 : 0), cBoxMoveDirect->currentText());
        h.move_dir = cBoxMoveDirect->currentIndex() + 1;
    }
    if (cBoxInstallMode->currentIndex() >= 0 && cBoxInstallMode->currentIndex() + 1 != h.compass_mode) {
        qDebug("罗盘安装状态改变！");
        changed(tr("罗盘安装状态"), cBoxInstallMode->itemText(h.compass_mode == 2 ? 1 : 0),
                cBoxInstallMode->currentText());
        h.compass_mode = cBoxInstallMode->currentIndex() + 1;
    }
    if (changes.isEmpty())
        return;
    // The survey is rewritten in place: the user sees what changes and says yes first.
    if (!confirmHeaderChange(lEditSrcFile->text(), changes))
        return;
    // Written only into the file as it was shown: its header is read again now, after the question.
    const QString path = lEditSrcFile->text();
    QString why;
    if (!QsiFileRepair::rewriteHeader(path, m_fileHeader, m_fileSize, h, &why)) {
        QMessageBox::warning(this, tr("警告"), tr("文件数据改变失败！%1").arg(why), QMessageBox::Ok);
        return;
    }
    m_fileHeader = h;
    // The file is judged afresh as it now stands; a header the tools still cannot use is said as such.
    chooseFile(path);
    textEditRemind->append(tr("文件头已改写：%1").arg(changes.join(tr("；"))));
    if (!ToolFileCheck::hasUsableStartAndStep(h, "on_btnFileHeader_clicked")) {
        QMessageBox::warning(
            this, tr("警告"),
            tr("文件数据改变成功！但文件头仍不可用（%1），各工具都无法使用该文件，请改正脉冲间距或初始深度。")
                .arg(scaleText(h)),
            QMessageBox::Ok);
        return;
    }
    QMessageBox::information(this, tr("信息"), tr("文件数据改变成功！"), QMessageBox::Ok);
}

bool RepairFileDialog::confirmHeaderChange(const QString &path, const QStringList &changes)
{
    QMessageBox box(QMessageBox::Question, tr("提示"),
                    tr("将改写文件 %1 的文件头：\n%2\n确定要更改吗？").arg(path, changes.join(QLatin1Char('\n'))),
                    QMessageBox::NoButton, this);
    QAbstractButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
    QAbstractButton *no = box.addButton(tr("否"), QMessageBox::NoRole);
    DialogKeys::setSafeAnswer(&box, no);
    box.exec();
    return box.clickedButton() == yes;
}

void RepairFileDialog::onMergeInfoPrompt(QString text)
{
    textEditRemind->append(text);
}

void RepairFileDialog::on_btnRepair_clicked()
{
    if (m_nProblemCode == 0) {
        QMessageBox::warning(this, tr("警告"), tr("没有可修复选项！"), QMessageBox::Ok);
        return;
    }
    const QString source = lEditSrcFile->text();
    const QFileInfo info(source);
    const QString destination = info.absolutePath() + QLatin1Char('/') + info.baseName() + QLatin1Char('_') +
                                tr("修复") + QStringLiteral(".qsi");
    if (source.isEmpty() || !info.exists()) {
        QMessageBox::warning(this, tr("警告"), tr("源文件不存在！"), QMessageBox::Ok);
        return;
    }
    // A file of the user's at the copy's name (or a name of a stretch written beside it) is replaced only when the user
    // says so.
    QStringList names{destination};
    if (m_nProblemCode == 17)
        for (int b = 0; b < m_rowRule.beside.size(); ++b)
            names << QsiFileRepair::besidePath(destination, b);
    const QStringList replaced = ReplaceQuestion::existing(names);
    if (!ReplaceQuestion::confirm(this, windowTitle(), replaced)) {
        textEditRemind->append(tr("未修复：文件 %1 已存在，保持不变。").arg(QDir::toNativeSeparators(destination)));
        return;
    }
    // The work holds the window: a close given meanwhile is dropped, and the end stays in view.
    const DropInputDuringWork held(this);
    progressBar->setValue(10);
    const bool ok = repairQsiFile(source, destination, m_nProblemCode, replaced);
    progressBar->setValue(80);
    if (!ok) {
        textEditRemind->append(tr("文件修复失败：") + m_strLastError);
        progressBar->setValue(0);
        return;
    }
    textEditRemind->append(tr("文件修复完成，生成文件 ") + destination);
    if (!replaced.isEmpty())
        textEditRemind->append(ReplaceQuestion::replacedText(replaced));
    for (const QString &line : qAsConst(m_leftOut))
        textEditRemind->append(line);
    // A second problem hidden behind the first shows up in the repaired copy: say so.
    LYNXheader scratch;
    const int next = QsiFileRepair::check(destination, &scratch).code;
    if (next != 0) {
        textEditRemind->append(tr("修复后的文件仍有问题，请对修复后的文件再次修复："));
        textEditRemind->append(problemText(next));
    }
    progressBar->setValue(100);
}

void RepairFileDialog::on_btnMirror_clicked()
{
    if (m_nProblemCode != 0) {
        QMessageBox::warning(this, tr("警告"), tr("检测到文件有可修复选项，请先进行修复！"), QMessageBox::Ok);
        return;
    }
    const QString source = lEditSrcFile->text();
    const QFileInfo info(source);
    const QString destination = info.absolutePath() + QLatin1Char('/') + info.baseName() + QLatin1Char('_') +
                                tr("镜像") + QStringLiteral(".qsi");
    if (source.isEmpty() || !info.exists()) {
        QMessageBox::warning(this, tr("警告"), tr("源文件不存在！"), QMessageBox::Ok);
        return;
    }
    const QStringList replaced = ReplaceQuestion::existing({destination});
    if (!ReplaceQuestion::confirm(this, windowTitle(), replaced)) {
        textEditRemind->append(tr("未镜像：文件 %1 已存在，保持不变。").arg(QDir::toNativeSeparators(destination)));
        return;
    }
    // The work holds the window: a close given meanwhile is dropped, and the end stays in view.
    const DropInputDuringWork held(this);
    progressBar->setValue(10);
    if (!mirrorQsiFile(source, destination, true)) {
        textEditRemind->append(tr("文件镜像失败：") + m_strLastError);
        progressBar->setValue(0);
        return;
    }
    textEditRemind->append(tr("文件镜像完成，生成文件 ") + destination);
    if (!replaced.isEmpty())
        textEditRemind->append(ReplaceQuestion::replacedText(replaced));
    progressBar->setValue(100);
}
