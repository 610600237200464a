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
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleValidator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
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
    // Only numbers within their field's range get through.
    lEditDiameter->setValidator(
        new QIntValidator(std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(), lEditDiameter));
    lEditStartDeep->setValidator(new QIntValidator(lEditStartDeep));
    lEditStopDeep->setValidator(new QIntValidator(lEditStopDeep));
    auto *pulseValidator = new QDoubleValidator(0.0, 20000.0, 5, lEditPulseCount);
    pulseValidator->setNotation(QDoubleValidator::StandardNotation);
    lEditPulseCount->setValidator(pulseValidator);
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
    if (check.code == 0 || check.code >= 5) {
        m_nRowCount = check.rowCount;
        m_nRedundantBytes = check.redundantBytes;
    }
    return check.code;
}

bool RepairFileDialog::repairQsiFile(const QString &source, const QString &destination, int code)
{
    m_strLastError.clear();
    m_leftOut.clear();
    const bool ok = QsiFileRepair::repair(source, destination, code, &m_strLastError, &m_leftOut);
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
    int code = isFileCorrect(path, &m_fileHeader);
    if (code < 0 || code > 17)
        code = 0;
    m_nProblemCode = code;
    textEditRemind->append(problemText(code));
    if (code == 6)
        textEditRemind->append(tr("冗余字节数: ") + QString::number(m_nRedundantBytes));
    // The places the repair leaves out and the stretches it writes apart, each by its rows and kind, or the rows the
    // rule cannot sort.
    if (code == 16)
        textEditRemind->append(ToolFileCheck::undecidedText("RepairFileDialog", m_rowRule));
    else if (code == 11 || code == 12 || code == 14 || code == 15 || code == 17) {
        for (const SurveyRowRule::Span &s : qAsConst(m_rowRule.damaged))
            textEditRemind->append(tr("%1，修复时略去这些行").arg(m_rowRule.placeText("RepairFileDialog", s)));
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
    bool ok = false;
    const double value = lEditPulseCount->text().toDouble(&ok);
    if (samePulseStep(value, double(m_fPulseStep)))
        return;
    // Every row would lie at the start depth and later tools divide by the step: refused.
    if (!ok || !std::isfinite(value) || value <= 0.0 || m_fPulseStep <= 0.0f) {
        lEditPulseCount->setText(QString::number(double(m_fPulseStep), 'f', 5));
        return;
    }
    qDebug("脉冲间距改变 fPulseOld, fPulseNew ... %f, %f", double(m_fPulseStep), value);
    m_startDepth = int(std::trunc(m_startDepth * value / double(m_fPulseStep)));
    m_fPulseStep = float(value);
    m_stopDepth = stopDepth(m_startDepth, double(m_fPulseStep), m_stopCounts, m_fileHeader.move_dir);
    lEditStartDeep->setText(QString::number(m_startDepth));
    lEditStopDeep->setText(QString::number(m_stopDepth));
}

void RepairFileDialog::on_lEditStartDeep_editingFinished()
{
    bool ok = false;
    const int value = lEditStartDeep->text().toInt(&ok);
    if (!ok || value == m_startDepth)
        return;
    qDebug("初始深度改变 startOld, startNew ... %d, %d", m_startDepth, value);
    m_startDepth = value;
    m_stopDepth = stopDepth(m_startDepth, double(m_fPulseStep), m_stopCounts, m_fileHeader.move_dir);
    lEditStopDeep->setText(QString::number(m_stopDepth));
}

void RepairFileDialog::on_lEditStopDeep_editingFinished()
{
    bool ok = false;
    const int value = lEditStopDeep->text().toInt(&ok);
    if (!ok || value == m_stopDepth)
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

bool RepairFileDialog::writeHeader(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.seek(0) && file.write(reinterpret_cast<const char *>(&m_fileHeader), 512) == 512 && file.flush();
}

void RepairFileDialog::on_btnFileHeader_clicked()
{
    // No chosen file (none yet, or the last choice was rejected): there is nothing to write into.
    if (lEditSrcFile->text().isEmpty()) {
        QMessageBox::information(this, tr("信息"), tr("文件数据改变失败！"), QMessageBox::Ok);
        return;
    }
    LYNXheader h = m_fileHeader;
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
    bool ok = false;
    const int diameter = lEditDiameter->text().toInt(&ok);
    if (ok && diameter != h.bore_diameter && diameter >= std::numeric_limits<qint16>::min() &&
        diameter <= std::numeric_limits<qint16>::max()) {
        qDebug("钻孔直径改变！");
        changed(tr("钻孔直径(mm)"), QString::number(h.bore_diameter), QString::number(diameter));
        h.bore_diameter = qint16(diameter);
    }
    const int oldStart = MiscUtils::getHeaderBeginDepth(&h);
    const double headerStep = MiscUtils::getHeaderPulseStep(&h); // what the stop depth was shown with
    const double oldStep = double(float(headerStep));
    bool depthChanged = false;
    const int start = lEditStartDeep->text().toInt(&ok);
    if (ok && start != oldStart) {
        qDebug("初始深度改变！");
        MiscUtils::setHeaderBeginDepth(&h, start);
        depthChanged = true;
    }
    const double newStep = lEditPulseCount->text().toDouble(&ok);
    const bool stepUsable = ok && std::isfinite(newStep) && newStep > 0.0;
    if (!lEditPulseCount->text().isEmpty() && !stepUsable) {
        QMessageBox::warning(this, tr("警告"), tr("脉冲间距必须大于0！"), QMessageBox::Ok);
        return;
    }
    if (stepUsable && !samePulseStep(newStep, oldStep)) {
        qDebug("脉冲间距改变 m_startDepth ... %d", m_startDepth);
        MiscUtils::setHeaderBeginDepth(&h, m_startDepth);
        MiscUtils::setHeaderPulseStep(&h, int(std::round(newStep * 100000.0)));
        depthChanged = true;
    }
    const int stop = lEditStopDeep->text().toInt(&ok);
    if (ok && stop != stopDepth(MiscUtils::getHeaderBeginDepth(&h), headerStep, m_stopCounts, h.move_dir)) {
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
    m_fileHeader = h;
    if (writeHeader(lEditSrcFile->text()))
        QMessageBox::information(this, tr("信息"), tr("文件数据改变成功！"), QMessageBox::Ok);
    else
        QMessageBox::information(this, tr("信息"), tr("文件数据改变失败！"), QMessageBox::Ok);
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
    const bool ok = repairQsiFile(source, destination, m_nProblemCode);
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
