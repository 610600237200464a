/*
 * Runs a dialog that turns chosen image data files into trajectory files at a spacing given in
 * centimetres. Showing it resets the form; choosing files checks each one and fills m_fileList,
 * which enables the export. The export slot settles all output paths, asks about files already
 * there, then hands the sources one by one to TrackFileWriter, whose callback moves the progress
 * bar. m_strDstFilePath carries the last file written over to the button that opens it in the
 * external program.
 */
#include "trajectory/trackexportdatadlg.h"

#include <cmath>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstring>

#include "app/dialogkeys.h"
#include "app/dropinputduringwork.h"
#include "app/replacequestion.h"
#include "app/typedspacing.h"
#include "datafiles/miscutils.h"
#include "datafiles/toolfilecheck.h"
#include "trajectory/trackfilewriter.h"

TrackExportDataDlg::TrackExportDataDlg(QWidget *parent) : QDialog(parent)
{
    std::memset(m_header, 0, sizeof(m_header));
    setupUi();
    // Must follow setupUi: the on_..._clicked slots are bound through the object names set there,
    // so renaming a button's object name without its slot cuts the connection with no compile
    // error.
    QMetaObject::connectSlotsByName(this);
}

TrackExportDataDlg::~TrackExportDataDlg() = default;

void TrackExportDataDlg::setupUi()
{
    setObjectName(QStringLiteral("TrackExportDataDlg"));
    setWindowTitle(tr("导出轨迹数据"));
    resize(MiscUtils::getScaledSize(700, false), MiscUtils::getScaledSize(550, false));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(10, 10, 10, 10);

    labelSrcFile = new QLabel(tr("源文件列表："), this);
    labelSrcFile->setObjectName(QStringLiteral("labelSrcFile"));
    textEditSrcFile = new QTextEdit(this);
    textEditSrcFile->setObjectName(QStringLiteral("textEditSrcFile"));
    textEditSrcFile->setReadOnly(true);
    textEditSrcFile->setFixedHeight(60);
    btnSeekSrcFile = new QPushButton(tr("选择文件列表"), this);
    btnSeekSrcFile->setObjectName(QStringLiteral("btnSeekSrcFile"));
    btnExport = new QPushButton(tr("开始导出"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setEnabled(false);

    gBoxFileHeader = new QGroupBox(tr("信息设置"), this);
    gBoxFileHeader->setObjectName(QStringLiteral("gBoxFileHeader"));
    gridLayout = new QGridLayout(gBoxFileHeader);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    labelMeasurePtGap = new QLabel(tr("测点间距："), gBoxFileHeader);
    labelMeasurePtGap->setObjectName(QStringLiteral("labelMeasurePtGap"));
    lEditMeasurePtGap = new QLineEdit(QStringLiteral("10"), gBoxFileHeader);
    lEditMeasurePtGap->setObjectName(QStringLiteral("lEditMeasurePtGap"));
    labelMeasurePtGapUnit = new QLabel(QStringLiteral("cm"), gBoxFileHeader);
    labelMeasurePtGapUnit->setObjectName(QStringLiteral("labelMeasurePtGapUnit"));
    gridLayout->addWidget(labelMeasurePtGap, 0, 0);
    gridLayout->addWidget(lEditMeasurePtGap, 0, 1);
    gridLayout->addWidget(labelMeasurePtGapUnit, 0, 2);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setValue(0);
    textEditRemind = new QTextEdit(this);
    textEditRemind->setObjectName(QStringLiteral("textEditRemind"));
    textEditRemind->setReadOnly(true);
    textEditRemind->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);\nfont: 12pt;\n"));

    buttonBoxExit = new QDialogButtonBox(this);
    buttonBoxExit->setObjectName(QStringLiteral("buttonBoxExit"));
    btnOpenWith = buttonBoxExit->addButton(tr("使用走向仪整理程序打开"), QDialogButtonBox::YesRole);
    btnOpenWith->setEnabled(false);
    QPushButton *exit = buttonBoxExit->addButton(tr("退出"), QDialogButtonBox::NoRole);
    for (QPushButton *b : {btnOpenWith, exit}) {
        QFont font = b->font();
        font.setPixelSize(MiscUtils::getScaledSize(15, false));
        font.setWeight(QFont::Normal);
        b->setFont(font);
        b->setMinimumHeight(MiscUtils::getScaledSize(40, false));
    }
    // YesRole makes the box emit accepted and NoRole rejected. Since accepted goes to
    // onOpenWithTrack and not to QDialog::accept, opening the file leaves the dialog up.
    connect(buttonBoxExit, &QDialogButtonBox::accepted, this, &TrackExportDataDlg::onOpenWithTrack);
    connect(buttonBoxExit, &QDialogButtonBox::rejected, this, &QDialog::reject);

    verticalLayout->addWidget(labelSrcFile);
    verticalLayout->addWidget(textEditSrcFile);
    verticalLayout->addWidget(btnSeekSrcFile);
    verticalLayout->addWidget(btnExport);
    verticalLayout->addWidget(gBoxFileHeader);
    verticalLayout->addWidget(progressBar);
    verticalLayout->addWidget(textEditRemind);
    verticalLayout->addWidget(buttonBoxExit);
    // Its buttons pick files and start work: Return presses none of them.
    DialogKeys::setReturnButton(this, nullptr);
}

QString TrackExportDataDlg::outputPathFor(const QString &imagePath)
{
    // baseName stops at the first dot, so hole.1.qsi and hole.2.qsi both give hole_轨迹.qsg; the
    // export slot resolves such clashes. The suffix passes through tr, so an installed translation
    // can change the file name.
    const QFileInfo info(imagePath);
    return info.absolutePath() + QLatin1Char('/') + info.baseName() + QLatin1Char('_') + tr("轨迹") +
           QStringLiteral(".qsg");
}

void TrackExportDataDlg::setSrcFilePath(const QString &path)
{
    // Does not touch m_fileList and so does not enable the export. Its lasting effect is the
    // destination path, which showEvent tests for the open button.
    m_strSrcFilePath = path;
    m_strDstFilePath = outputPathFor(path);
    textEditSrcFile->setText(path);
}

// chooseSourceFiles takes 0 as accepted and hands any other code to refusalText.
int TrackExportDataDlg::isFileCorrect(const QString &path, LYNXheader *header)
{
    return ToolFileCheck::isFileCorrect(path, header);
}

QString TrackExportDataDlg::getFileInfoText(const QString &path, const LYNXheader &header)
{
    return ToolFileCheck::getFileInfoText("TrackExportDataDlg", path, header);
}

void TrackExportDataDlg::fillTrackFileHeader(TrackFileHeader &header, const LYNXheader &source)
{
    TrackFileWriter::fillTrackFileHeader(header, source);
}

void TrackExportDataDlg::updateOpenWithButton(bool enable)
{
    btnOpenWith->setEnabled(enable);
}

void TrackExportDataDlg::showEvent(QShowEvent *event)
{
    // Each show starts with an empty list and a disabled export, but m_strDstFilePath survives, so
    // an output from an earlier run can still be opened if the file exists.
    m_fileList.clear();
    textEditSrcFile->clear();
    textEditRemind->clear();
    progressBar->setValue(0);
    lEditMeasurePtGap->setEnabled(false);
    btnExport->setEnabled(false);
    updateOpenWithButton(MiscUtils::isTrackProgramFound() && !m_strDstFilePath.isEmpty() &&
                         QFileInfo::exists(m_strDstFilePath));
    QDialog::showEvent(event);
}

void TrackExportDataDlg::on_btnSeekSrcFile_clicked()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QStringList files = QFileDialog::getOpenFileNames(
        this, tr("选择文件"), folder, QStringLiteral("%1 (*%2)").arg(tr("成像数据文件"), QStringLiteral(".qsi")));
    chooseSourceFiles(files);
}

void TrackExportDataDlg::chooseSourceFiles(const QStringList &files)
{
    // Disabled first, so that each early return below leaves the export off. An empty list, as a
    // cancelled file dialog gives, ends here with m_fileList unchanged.
    btnExport->setEnabled(false);
    lEditMeasurePtGap->setEnabled(false);
    if (files.isEmpty())
        return;
    QStringList accepted;
    QStringList summaries;
    for (const QString &path : files) {
        // One buffer serves all the files: it is cleared so that nothing of the previous header
        // shows through, and the summary must be taken before the next turn overwrites it.
        std::memset(m_header, 0, sizeof(m_header));
        LYNXheader *header = reinterpret_cast<LYNXheader *>(m_header);
        const int code = isFileCorrect(path, header);
        if (code != 0) {
            QMessageBox box(QMessageBox::Warning, tr("提示"),
                            tr("文件 ") + path + tr(" ") + ToolFileCheck::refusalText("TrackExportDataDlg", code),
                            QMessageBox::NoButton, this);
            box.addButton(tr("确定"), QMessageBox::YesRole);
            box.exec();
            // A refused file is reported and skipped; the remaining ones are still checked.
            continue;
        }
        accepted << path;
        summaries << getFileInfoText(path, *header);
    }
    if (accepted.isEmpty())
        return;
    // The new choice replaces the earlier list and is not added to it.
    m_fileList = accepted;
    btnExport->setEnabled(true);
    lEditMeasurePtGap->setEnabled(true);
    textEditSrcFile->setText(accepted.join(QStringLiteral(";\n")));
    onInfoPrompt(summaries.join(QStringLiteral("\n")));
}

bool TrackExportDataDlg::exportTrackFile(const QString &imagePath, const QString &qsgPath, double spacingCm)
{
    // The callback captures this and moves the bar while the writer works, so the call must finish
    // before the dialog goes away.
    const TrackFileWriter::Result result = TrackFileWriter::exportTrackFile(
        imagePath, qsgPath, spacingCm, [this](int value) { progressBar->setValue(value); });
    if (result == TrackFileWriter::SourceUnreadable) {
        QMessageBox::warning(this, tr("警告"), tr("读取源文件失败！"), QMessageBox::Ok);
        return false;
    }
    if (result == TrackFileWriter::WriteFailed) {
        QMessageBox::warning(this, tr("警告"), tr("生成文件 ") + qsgPath + tr(" 失败！"), QMessageBox::Ok);
        return false;
    }
    // Any result other than the two above counts as success, so a new failure value in
    // TrackFileWriter::Result needs its own branch here.
    return true;
}

void TrackExportDataDlg::on_btnExport_clicked()
{
    // Also guards the division by the list size further down.
    if (m_fileList.isEmpty()) {
        QMessageBox::warning(this, tr("警告"), tr("未检测到输入文件！"), QMessageBox::Ok);
        return;
    }
    // A spacing that is no number, 0 or below would write a record at every row under the name of a spacing
    // nobody chose: refused before anything is asked or written.
    double spacing = 0.0;
    if (!TypedSpacing::read(this, lEditMeasurePtGap, &spacing))
        return;
    // The output of every source first: two sources whose names agree up to the first dot would share one, so
    // the later one takes the first free numbered name instead of replacing the earlier one.
    QStringList outputs;
    for (const QString &source : qAsConst(m_fileList)) {
        QString output = outputPathFor(source);
        if (outputs.contains(output)) {
            // Cuts the four characters of ".qsg". Sources a.1.qsi, a.2.qsi and a.3.qsi in one
            // folder give a_轨迹.qsg, a_轨迹-001.qsg and a_轨迹-002.qsg. Only names of this run are
            // compared here; files already on disk are left to the question below.
            const QString stem = output.left(output.size() - 4);
            for (int n = 1;; ++n) {
                const QString candidate = stem + QStringLiteral("-%1.qsg").arg(n, 3, 10, QLatin1Char('0'));
                if (!outputs.contains(candidate)) {
                    output = candidate;
                    break;
                }
            }
        }
        outputs << output;
    }
    // Files of the user's at those names are replaced only when the user says so; 否 leaves them and writes the rest.
    const QStringList present = ReplaceQuestion::existing(outputs);
    const bool replace = ReplaceQuestion::confirm(this, windowTitle(), present);

    // Esc, 退出 or the title bar given while the files are written would close the dialog over the words of its end.
    const DropInputDuringWork held(this);
    // Integer division: three files give 33, so the bar reaches 33, 66 and 99, and the final
    // setValue(100) closes the gap. With more than 100 files the step is 0 and the bar falls back
    // to 0 after each file.
    const int step = 100 / m_fileList.size();
    bool enableOpen = false;
    for (int k = 1; k <= m_fileList.size(); ++k) {
        const QString &source = m_fileList.at(k - 1);
        // outputs was filled in the order of m_fileList, so the same index pairs a source with its
        // output.
        const QString &output = outputs.at(k - 1);
        const QString shown = QDir::toNativeSeparators(output);
        progressBar->setValue(0);
        // present was taken before the first write, so it names only files that were there before
        // this run, not those the loop has just made.
        if (present.contains(output) && !replace) {
            onInfoPrompt(tr("未导出：文件 %1 已存在，保持不变。").arg(shown));
            progressBar->setValue(step * k);
            continue;
        }
        if (exportTrackFile(source, output, spacing)) {
            // With several files the last one written wins. Skipped and failed files leave the
            // path alone, and if none was written enableOpen stays false and the button is
            // disabled.
            m_strDstFilePath = output;
            enableOpen = true;
            // The end names the file written, and the user's file it replaced.
            onInfoPrompt(present.contains(output) ? tr("轨迹文件已导出至：%1（已替换原有文件）").arg(shown)
                                                  : tr("轨迹文件已导出至：%1").arg(shown));
        } else {
            onInfoPrompt(tr("轨迹文件 %1 导出失败。").arg(shown));
        }
        progressBar->setValue(step * k);
    }
    progressBar->setValue(100);
    // Only a file that was written can be opened, and only by a program that is there.
    updateOpenWithButton(enableOpen && MiscUtils::isTrackProgramFound() && QFileInfo::exists(m_strDstFilePath));
}

// The path is not checked again here: the enabled state set by updateOpenWithButton is the only
// guard. The program starts detached, so it keeps running after this application ends.
void TrackExportDataDlg::onOpenWithTrack()
{
    // The program and the file as an argument list: no shell sees the path.
    QProcess::startDetached(MiscUtils::getTrackProgramPath(), {m_strDstFilePath});
}

void TrackExportDataDlg::onInfoPrompt(const QString &text)
{
    // Messages add up over several choices and exports until showEvent clears them.
    textEditRemind->append(text);
}
