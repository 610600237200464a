/*
 * Collects source files and a destination for a merge, checks that they fit together and announces
 * the start by a signal; the merging itself is done by whoever receives it. Picking a source fills
 * one slot across several parallel vectors, and a start reads just the slots flagged in m_used.
 * For .qsi files the start compares the header values kept in those slots and derives the overlap
 * flag from the row depths before it emits startMerge. Progress, messages and the end come back
 * through slots. Between started() and ended(), m_jobs makes the dialog drop further starts and
 * has a close go through allowClose.
 */
#include "filetools/mergefiledialog.h"

#include "filetools/fileprocessassistant.h"

#include "app/dialogkeys.h"
#include "app/outputfilename.h"
#include "app/replacequestion.h"
#include "app/startfolder.h"
#include "app/systemconfig.h"
#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"
#include "datafiles/toolfilecheck.h"
#include "filetools/toolprogressprotocol.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QtEndian>

#include <vector>

namespace
{
// Fills the path and hole number of a slot with no file. Whether a slot counts is decided by
// m_used, not by this text.
const char *const kNone = "***";
}

MergeFileDialog::MergeFileDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MergeFileDialog"));
    setWindowTitle(tr("文件合并"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(MiscUtils::getScaledSize(800, false), MiscUtils::getScaledSize(500, false));

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(6, 6, 6, 6);
    for (int i = 0; i < kSlots; ++i) {
        labelFileName[i] = new QLabel(tr("源文件%1：").arg(i + 1), this);
        labelFileName[i]->setObjectName(QStringLiteral("labelFileName%1").arg(i + 1));
        lEditFileName[i] = new QLineEdit(this);
        lEditFileName[i]->setObjectName(QStringLiteral("lEditFileName%1").arg(i + 1));
        lEditFileName[i]->setReadOnly(true);
        btnSeekFile[i] = new QPushButton(tr("···"), this);
        btnSeekFile[i]->setObjectName(QStringLiteral("btnSeekFile%1").arg(i + 1));
        gridLayout->addWidget(labelFileName[i], i, 0);
        gridLayout->addWidget(lEditFileName[i], i, 1);
        gridLayout->addWidget(btnSeekFile[i], i, 2);
        // Slots from the third on are built but hidden, so the user can fill the first two only.
        // The loops over the slots work with whatever m_used marks and need no change if more are
        // shown.
        if (i >= 2) {
            labelFileName[i]->setEnabled(false);
            lEditFileName[i]->setEnabled(false);
            btnSeekFile[i]->setEnabled(false);
            labelFileName[i]->hide();
            lEditFileName[i]->hide();
            btnSeekFile[i]->hide();
        }
    }
    labelFileNameDst = new QLabel(tr("目的文件："), this);
    labelFileNameDst->setObjectName(QStringLiteral("labelFileNameDst"));
    lEditFileNameDst = new QLineEdit(this);
    lEditFileNameDst->setObjectName(QStringLiteral("lEditFileNameDst"));
    lEditFileNameDst->setReadOnly(true);
    btnSeekFileDst = new QPushButton(tr("···"), this);
    btnSeekFileDst->setObjectName(QStringLiteral("btnSeekFileDst"));
    gridLayout->addWidget(labelFileNameDst, 5, 0);
    gridLayout->addWidget(lEditFileNameDst, 5, 1);
    gridLayout->addWidget(btnSeekFileDst, 5, 2);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    gridLayout->addWidget(progressBar, 6, 0, 1, 3);
    textEditRemind = new QTextEdit(this);
    textEditRemind->setObjectName(QStringLiteral("textEditRemind"));
    textEditRemind->setReadOnly(true);
    textEditRemind->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);\nfont: 12pt;\n"));
    gridLayout->addWidget(textEditRemind, 7, 0, 1, 3);
    buttonBoxExit = new QDialogButtonBox(this);
    buttonBoxExit->setObjectName(QStringLiteral("buttonBoxExit"));
    // The roles decide the signals: YesRole makes the button box emit accepted(), which starts the
    // merge, and NoRole makes it emit rejected().
    QPushButton *start = buttonBoxExit->addButton(tr("启动合并"), QDialogButtonBox::YesRole);
    buttonBoxExit->addButton(tr("退出"), QDialogButtonBox::NoRole);
    gridLayout->addWidget(buttonBoxExit, 8, 0, 1, 3);

    // Its buttons pick files and start work: Return presses none of them, and a field keeps what was typed.
    DialogKeys::setReturnButton(this, nullptr);
    m_jobs.setStartButton(start, textEditRemind);
    // Connects on_btnSeekFileDst_clicked by object name, so the button must be created and named
    // before this. The source buttons have no such slot; they share onSeekFile and are connected
    // by hand below.
    QMetaObject::connectSlotsByName(this);
    for (int i = 0; i < 4; ++i)
        connect(btnSeekFile[i], SIGNAL(clicked()), this, SLOT(onSeekFile()));
    connect(buttonBoxExit, SIGNAL(accepted()), this, SLOT(onStartupMerge()));
    connect(buttonBoxExit, SIGNAL(rejected()), this, SLOT(reject()));
}

MergeFileDialog::~MergeFileDialog() = default;

// Gives all per-slot vectors the same length, so that one slot number is valid in each of them. A
// new per-slot value has to be added here and in closeWidget, or its vector would be indexed while
// empty.
void MergeFileDialog::resetSlots()
{
    m_filePaths = QVector<QString>(kSlots, QString::fromLatin1(kNone));
    m_holeNumbers = QVector<QString>(kSlots, QString::fromLatin1(kNone));
    m_holeDiameters = QVector<int>(kSlots, 0);
    m_pulseSteps = QVector<double>(kSlots, 0.0);
    m_moveDirs = QVector<int>(kSlots, 0);
    m_compassModes = QVector<int>(kSlots, 0);
    m_widths = QVector<int>(kSlots, 0);
    m_rowDepths = QVector<QPair<double, double>>(kSlots, qMakePair(0.0, 0.0));
    m_used = QVector<char>(kSlots, 0);
}

// Clears the fields and the slots together, so that a path from an earlier use can neither be
// shown without its slot nor merged without being seen.
void MergeFileDialog::showEvent(QShowEvent *event)
{
    for (QLineEdit *edit : lEditFileName)
        edit->clear();
    lEditFileNameDst->clear();
    textEditRemind->clear();
    progressBar->setValue(0);
    // Enabling does not show a widget: the slots hidden by the constructor stay hidden.
    for (int i = 1; i < kSlots; ++i) {
        labelFileName[i]->setEnabled(true);
        lEditFileName[i]->setEnabled(true);
        btnSeekFile[i]->setEnabled(true);
    }
    resetSlots();
    QDialog::showEvent(event);
}

// QDialog::closeEvent calls reject(), and so done(), which means the title bar goes through the
// same question as the exit button. The exit button reaches done() without this event, so a fresh
// start must not rely on closeWidget; showEvent resets the slots itself.
void MergeFileDialog::closeEvent(QCloseEvent *event)
{
    // Running: done() asks, and the dialog stays with its words.
    if (!m_jobs.isRunning())
        closeWidget();
    QDialog::closeEvent(event);
}

// Accept, reject and Esc all end here, which makes it the one place that can hold the dialog open:
// as long as QDialog::done is not called, it stays visible. QT_TRANSLATE_NOOP only marks the texts
// for translation, so the context name is handed over with them.
void MergeFileDialog::done(int result)
{
    // A close meant for the dialog must not leave the merge running unseen, its end said nowhere.
    if (m_jobs.allowClose(this, "MergeFileDialog", QT_TRANSLATE_NOOP("MergeFileDialog", "文件合并正在进行，是否停止？"),
                          QT_TRANSLATE_NOOP("MergeFileDialog", "正在停止文件合并……"), textEditRemind,
                          [this]() { emit stopMerge(); }))
        QDialog::done(result);
}

// Leaves the vectors at length 0, not kSlots. The loops over m_used then find no sources, and
// onSeekFile restores the length before it writes to a slot.
void MergeFileDialog::closeWidget()
{
    qDebug("closeWidget: 关闭控件!");
    m_filePaths.clear();
    m_holeNumbers.clear();
    m_holeDiameters.clear();
    m_pulseSteps.clear();
    m_moveDirs.clear();
    m_compassModes.clear();
    m_widths.clear();
    m_rowDepths.clear();
    m_used.clear();
    textEditRemind->clear();
}

// The source and destination pickers share one remembered folder, and each stores its own choice
// back through setLastMergeFilePath.
QString MergeFileDialog::startFolder() const
{
    return StartFolder::resolve(&SystemConfig::getLastMergeFilePath, &SystemConfig::setLastMergeFilePath);
}

// Returns void, so a check in a void method can warn and leave in one statement: return warn(...).
void MergeFileDialog::warn(const QString &text)
{
    QMessageBox::warning(this, tr("警告"), text, QMessageBox::Ok);
}

// Serves all the source buttons. The slot is written only after the checks have passed, so a
// cancelled or refused pick keeps the file chosen before, together with its header values.
void MergeFileDialog::onSeekFile()
{
    // sender() tells which button was pressed; a call from anywhere else would fill slot 0.
    int slot = 0;
    for (int i = 0; i < 4; ++i)
        if (sender() == btnSeekFile[i])
            slot = i;
    // closeWidget leaves the vectors empty, and before the first show they have not been filled by
    // resetSlots; indexing them by slot needs the full length.
    if (m_used.size() != kSlots)
        resetSlots();
    const QString filter = QStringLiteral("%1 (*%2);;%3 (*%4);;%5 (*%6)")
                               .arg(tr("拼接文件"), QStringLiteral(".qsi"), tr("录像文件"), QStringLiteral(".mp4"),
                                    tr("深度文件"), QStringLiteral(".qsv"));
    const QString path = QFileDialog::getOpenFileName(this, tr("选择文件"), startFolder(), filter);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Stored before the file is checked, so even a refused file moves the next picker to its
    // folder.
    SystemConfig::setLastMergeFilePath(QFileInfo(path).absolutePath());
    // Header values are read for .qsi only. An .mp4 or .qsv pick sets just the flag and the path,
    // which is enough because the start compares header values for .qsi sources alone.
    if (QFileInfo(path).suffix() == QLatin1String("qsi")) {
        LYNXheader header = {};
        const int code = isFileCorrect(path, &header);
        if (code != 0) {
            ToolFileCheck::showRefusalBox(this, "MergeFileDialog",
                                          ToolFileCheck::pickRefusalText("MergeFileDialog", path, header, code));
            return;
        }
        // The merge takes no survey the detailed check would call damaged (rows out of order, a changed width,
        // a header that tells other rows): it is to be repaired first.
        const ToolFileCheck::Verdict verdict =
            ToolFileCheck::judgeSurvey(path, header, "MergeFileDialog", ToolFileCheck::MergeTool, "onSeekFile");
        if (!verdict.usable()) {
            ToolFileCheck::showRefusalBox(this, "MergeFileDialog",
                                          ToolFileCheck::repairRefusal("MergeFileDialog", verdict.damage));
            return;
        }
        textEditRemind->append(ToolFileCheck::getFileInfoText("MergeFileDialog", path, header, &verdict));
        // These depths come from the rows judged above, and the start uses them to find which
        // survey leads and whether the two overlap.
        m_rowDepths[slot] = ToolFileCheck::rowsDepths(header, verdict.rows);
        m_holeNumbers[slot] = header.boreNumberText();
        m_holeDiameters[slot] = header.bore_diameter;
        m_pulseSteps[slot] = MiscUtils::getHeaderPulseStep(&header);
        m_moveDirs[slot] = header.move_dir;
        m_compassModes[slot] = header.compass_mode;
        m_widths[slot] = header.width;
    }
    m_used[slot] = 1;
    m_filePaths[slot] = path;
    lEditFileName[slot]->setText(path);
}

// Completes a typed name by the kind of the sources. With two .mp4 sources "out" becomes
// "out.mp4"; with an .mp4 and a .qsv, or with none picked, the suffix stays .qsi. A name that
// already ends in one of the three kinds is kept as typed, even if it does not match the sources;
// the start refuses that mismatch.
void MergeFileDialog::on_btnSeekFileDst_clicked()
{
    const QString proposed = startFolder() + QLatin1Char('/') + tr("新建文件");
    const QString chosen = QFileDialog::getSaveFileName(this, tr("合并文件路径"), proposed, tr("拼接文件(*.qsi)"));
    if (chosen.isEmpty())
        return;
    // A name typed without a suffix of the merge's kinds gets the sources' (".qsi" before any is picked), as every
    // other output gets its own; the dialog asked about the name typed, so another file at the completed name is
    // asked about here.
    QString suffix = QStringLiteral(".qsi");
    QStringList sources;
    getSrcFileList(sources);
    if (!sources.isEmpty()) {
        const QString first = QFileInfo(sources.first()).suffix();
        // A first source without a suffix must not count as shared, or the suffix would become a
        // lone dot.
        bool shared = !first.isEmpty();
        for (const QString &source : qAsConst(sources))
            shared = shared && QFileInfo(source).suffix() == first;
        if (shared)
            suffix = QLatin1Char('.') + first;
    }
    const QString kind = QFileInfo(chosen).suffix().toLower();
    const bool ownKind = kind == QLatin1String("qsi") || kind == QLatin1String("mp4") || kind == QLatin1String("qsv");
    const QString path = ownKind ? chosen : OutputFileName::withSuffix(chosen, suffix);
    if (path != chosen && !ReplaceQuestion::confirm(this, windowTitle(), ReplaceQuestion::existing({path})))
        return;
    lEditFileNameDst->setText(path);
    SystemConfig::setLastMergeFilePath(QFileInfo(path).absolutePath());
}

// Works through the checks and then starts the job. Each refusal returns before started(), so the
// user can change a file and press again.
void MergeFileDialog::onStartupMerge()
{
    // One press, one job: a start that reaches the dialog while its job runs (a key held, a click queued) is
    // dropped.
    if (m_jobs.isRunning())
        return;
    QStringList sources;
    // Slot numbers that go with sources: sources[k] came from slot used[k]. The per-slot vectors
    // must be read through it, since slots can have gaps: with slots 0 and 2 filled, used is {0,
    // 2} and k = 1 means slot 2.
    QVector<int> used;
    for (int i = 0; i < m_used.size(); ++i) {
        if (m_used[i]) {
            sources << m_filePaths[i];
            used << i;
        }
    }
    if (used.size() < 2)
        return warn(tr("源文件个数不能少于2！"));
    const QString destination = lEditFileNameDst->text();
    // An empty destination has an empty suffix, so it fails the comparison with a .qsi, .mp4 or
    // .qsv source below, where the message then says that none is chosen yet.
    const QString dstSuffix = QFileInfo(destination).suffix();
    // Said with what each is, so that the user sees which file to pick again.
    const auto kindOf = [](const QString &path) {
        const QString suffix = QFileInfo(path).suffix();
        return suffix.isEmpty() ? tr("无后缀的") : QStringLiteral(".%1 ").arg(suffix);
    };
    for (const QString &source : sources)
        if (QFileInfo(source).suffix() != dstSuffix)
            return warn(
                tr("文件格式不一致，请输入正确的源文件和目的文件！") + QLatin1Char('\n') +
                (destination.isEmpty()
                     ? tr("源文件 %1 为 %2文件，尚未选择目的文件。").arg(QFileInfo(source).fileName(), kindOf(source))
                     : tr("源文件 %1 为 %2文件，目的文件 %3 为 %4文件。")
                           .arg(QFileInfo(source).fileName(), kindOf(source), QFileInfo(destination).fileName(),
                                kindOf(destination))));
    // The search starts at i + 1, so a hit is a later slot with the same path, and a miss gives
    // -1, which is never above i.
    for (int i = 0; i < sources.size(); ++i)
        if (sources.indexOf(sources[i], i + 1) > i)
            return warn(tr("文件名重复加入！"));
    // Writing over a source would destroy it before it is read.
    if (SafeFileWriter::namesAnInput(destination, sources, "onStartupMerge"))
        return warn(tr("目的文件不能是源文件，请选择其他目的文件！"));

    // The suffixes were found equal above, so the first source speaks for all of them.
    const bool qsi = QFileInfo(sources.first()).suffix() == QLatin1String("qsi");
    if (qsi) {
        // Comparing neighbours is enough, since equality carries along the chain. The auto
        // parameter lets it take the int and the double vectors alike; pulse steps are compared
        // exactly, without a tolerance.
        auto differ = [&](auto values) {
            for (int k = 0; k + 1 < used.size(); ++k)
                if (values[used[k]] != values[used[k + 1]])
                    return true;
            return false;
        };
        if (differ(m_holeDiameters))
            return warn(tr("源文件有不同的钻孔直径，不能合并！"));
        if (differ(m_pulseSteps))
            return warn(tr("源文件有不同的编码器间距，不能合并！"));
        if (differ(m_moveDirs))
            return warn(tr("源文件有不同的运动方向，不能合并！"));
        if (differ(m_compassModes))
            return warn(tr("源文件有不同的罗盘模式，不能合并！"));
        if (differ(m_widths))
            return warn(tr("源文件有不同的图像宽度，不能合并！"));
        // The depth rules of the merge assume depths growing with the counts.
        for (int i : used)
            if (m_moveDirs[i] == 2)
                return warn(tr("源文件为回退模式，请先在文件修复中镜像文件后再合并！"));
    }

    if (dstSuffix == QLatin1String("qsi")) {
        m_nMergeType = 0;
        m_blOverlap = true;
        // The worker's rule, on the depths of the surveys' rows.
        const double a1 = m_rowDepths[used[0]].first, b1 = m_rowDepths[used[0]].second;
        const double a2 = m_rowDepths[used[1]].first, b2 = m_rowDepths[used[1]].second;
        const FileProcessAssistant::MergeOrder order = FileProcessAssistant::mergeOrder(a1, b1, a2, b2);
        // An empty text means that the pair can be merged; otherwise it holds the reason, and the
        // ending is added here.
        const QString same = FileProcessAssistant::mergeRefusal("MergeFileDialog", order, a1, b1, a2, b2);
        if (!same.isEmpty())
            return warn(same + tr("，不能合并！"));
        if (order == FileProcessAssistant::MergeOrder::FirstPrimary) {
            qDebug("以第一个文件为主！");
        } else if (order == FileProcessAssistant::MergeOrder::SecondPrimary) {
            qDebug("以第二个文件为主！");
        } else {
            // What remains is the case without a depth crossing, which needs the user's consent.
            // Esc counts as Cancel in a message box that has such a button, so the merge goes on
            // only after an explicit yes.
            QMessageBox box(QMessageBox::Question, tr("提示"),
                            tr("检测到源文件之间深度没有交叉，将启动深度自适应模式，您确定需要继续合并么？"),
                            QMessageBox::Ok | QMessageBox::Cancel, this);
            box.setButtonText(QMessageBox::Ok, tr("是"));
            box.setButtonText(QMessageBox::Cancel, tr("否"));
            if (box.exec() == QMessageBox::Cancel)
                return;
            // Cleared only after the user agreed; the two other orders keep the true set above.
            m_blOverlap = false;
        }
    } else if (dstSuffix == QLatin1String("mp4")) {
        m_nMergeType = 1;
    } else {
        // Takes whatever suffix is left, which for files picked by the offered filters is .qsv.
        // The numbers 0, 1 and 2 follow the order of MergeQsi, MergeMp4 and MergeQsv in
        // FileToolJob.
        m_nMergeType = 2;
    }
    // Must come before the signal: a directly connected receiver that ends at once calls
    // onMergeEnded inside the emit, and started() after that would leave the dialog marked as
    // running.
    m_jobs.started();
    emit startMerge();
}

// Appends in slot order and does not clear out first, so the caller passes an empty list. The
// order matters, because the start judged the first two sources as first and second.
void MergeFileDialog::getSrcFileList(QStringList &out) const
{
    for (int i = 0; i < m_used.size(); ++i)
        if (m_used[i])
            out << m_filePaths[i];
}

void MergeFileDialog::getDstFileList(QStringList &out) const
{
    out << lEditFileNameDst->text();
}

int MergeFileDialog::isFileCorrect(const QString &path, LYNXheader *header)
{
    return ToolFileCheck::isSurveyFileCorrect(path, header);
}

QString MergeFileDialog::getFileInfoText(const QString &path, const LYNXheader &header)
{
    return ToolFileCheck::getFileInfoText("MergeFileDialog", path, header);
}

// The result is inverted: true means that the header could not be read, and depth is then left
// untouched; false means that depth was set.
bool MergeFileDialog::getFileStartDepth(QString path, float pulseStep, float &depth)
{
    QFile file(path);
    LYNXheader header = {};
    if (!RegularFile::openForReading(file, __func__) || file.read(reinterpret_cast<char *>(&header), 512) != 512) {
        qWarning("getFileStartDepth: 读取文件头失败!");
        return true;
    }
    // Stays 0 when the width does not exceed the tail's words or the first row cannot be read in
    // full; the depth is then the header's begin depth alone.
    qint32 count = 0;
    if (header.width > ImageRowTail::kWords) {
        std::vector<char> row(static_cast<size_t>(header.rowBytes()));
        // Reading goes on right behind the 512 header bytes, so this is the first row. The count
        // is the little-endian integer at the start of the row's tail, kBytes before its end.
        if (file.read(row.data(), header.rowBytes()) == header.rowBytes())
            count = qFromLittleEndian<qint32>(row.data() + header.rowBytes() - ImageRowTail::kBytes);
    }
    // With a header depth of 1250, a count of 2000 and a step of 0.5, the term is 1.0 and the
    // depth 12.5 + 1.0 = 13.5. For move_dir 2 the term is subtracted, which gives 11.5.
    const double term = count * double(pulseStep) / 1000.0;
    depth = float(MiscUtils::getHeaderBeginDepth(&header) / 100.0 + (header.move_dir == 2 ? -term : term));
    return false;
}

void MergeFileDialog::onMergeProgressPrompt(int value)
{
    // A merge the user stopped: its words say so, no failure box.
    if (value < 0 && m_jobs.isStopAsked())
        return;
    ToolProgressProtocol::showProgress(this, "MergeFileDialog", progressBar, value,
                                       QT_TRANSLATE_NOOP("MergeFileDialog", "文件合并操作失败！"));
}

void MergeFileDialog::onMergeInfoPrompt(QString text)
{
    ToolProgressProtocol::appendInfo(textEditRemind, text);
}

// The counterpart of started() and due after every end, be it success, failure or stop: until it
// is called, onStartupMerge drops each press.
void MergeFileDialog::onMergeEnded()
{
    m_jobs.ended();
}
