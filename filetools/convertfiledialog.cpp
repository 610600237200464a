#include "filetools/convertfiledialog.h"

#include "app/dialogkeys.h"
#include "app/startfolder.h"
#include "app/systemconfig.h"
#include "datafiles/imagerowtail.h"
#include "datafiles/miscutils.h"
#include "datafiles/regularfile.h"
#include "datafiles/safefilewriter.h"
#include "datafiles/toolfilecheck.h"
#include "filetools/toolprogressprotocol.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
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

ConvertFileDialog::ConvertFileDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConvertFileDialog"));
    setWindowTitle(tr("文件转换"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(MiscUtils::getScaledSize(800, false), MiscUtils::getScaledSize(500, false));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    labelFileName = new QLabel(tr("源文件："), this);
    labelFileName->setObjectName(QStringLiteral("labelFileName"));
    lEditFileName = new QLineEdit(this);
    lEditFileName->setObjectName(QStringLiteral("lEditFileName"));
    lEditFileName->setReadOnly(true);
    btnSeekFile = new QPushButton(tr("···"), this);
    btnSeekFile->setObjectName(QStringLiteral("btnSeekFile"));
    labelFileNameDst = new QLabel(tr("目的文件："), this);
    labelFileNameDst->setObjectName(QStringLiteral("labelFileNameDst"));
    lEditFileNameDst = new QLineEdit(this);
    lEditFileNameDst->setObjectName(QStringLiteral("lEditFileNameDst"));
    lEditFileNameDst->setReadOnly(true);
    btnSeekFileDst = new QPushButton(tr("···"), this);
    btnSeekFileDst->setObjectName(QStringLiteral("btnSeekFileDst"));
    grid->addWidget(labelFileName, 0, 0);
    grid->addWidget(lEditFileName, 0, 1);
    grid->addWidget(btnSeekFile, 0, 2);
    grid->addWidget(labelFileNameDst, 1, 0);
    grid->addWidget(lEditFileNameDst, 1, 1);
    grid->addWidget(btnSeekFileDst, 1, 2);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    grid->addWidget(progressBar, 2, 0, 1, 3);
    textEditRemind = new QTextEdit(this);
    textEditRemind->setObjectName(QStringLiteral("textEditRemind"));
    textEditRemind->setReadOnly(true);
    textEditRemind->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);\nfont: 12pt;\n"));
    grid->addWidget(textEditRemind, 3, 0, 1, 3);
    buttonBoxExit = new QDialogButtonBox(this);
    buttonBoxExit->setObjectName(QStringLiteral("buttonBoxExit"));
    QPushButton *start = buttonBoxExit->addButton(tr("启动转换"), QDialogButtonBox::YesRole);
    buttonBoxExit->addButton(tr("退出"), QDialogButtonBox::NoRole);
    grid->addWidget(buttonBoxExit, 4, 0, 1, 3);

    // Its buttons pick files and start work: Return presses none of them, and a field keeps what was typed.
    DialogKeys::setReturnButton(this, nullptr);
    m_jobs.setStartButton(start, textEditRemind);
    QMetaObject::connectSlotsByName(this);
    connect(btnSeekFile, SIGNAL(clicked()), this, SLOT(onSeekFile()));
    connect(buttonBoxExit, SIGNAL(accepted()), this, SLOT(onStartupConvert()));
    connect(buttonBoxExit, SIGNAL(rejected()), this, SLOT(reject()));
    m_srcFileList = QStringList{QStringLiteral("***")};
}

ConvertFileDialog::~ConvertFileDialog() = default;

void ConvertFileDialog::showEvent(QShowEvent *event)
{
    lEditFileName->clear();
    lEditFileNameDst->clear();
    textEditRemind->clear();
    progressBar->setValue(0);
    m_srcFileList = QStringList{QStringLiteral("***")};
    QDialog::showEvent(event);
}

void ConvertFileDialog::closeEvent(QCloseEvent *event)
{
    // Running: done() asks, and the dialog stays with its words.
    if (!m_jobs.isRunning())
        closeWidget();
    QDialog::closeEvent(event);
}

void ConvertFileDialog::done(int result)
{
    // A close meant for the dialog must not leave the conversion running unseen, its end said nowhere.
    if (m_jobs.allowClose(this, "ConvertFileDialog",
                          QT_TRANSLATE_NOOP("ConvertFileDialog", "文件转换正在进行，是否停止？"),
                          QT_TRANSLATE_NOOP("ConvertFileDialog", "正在停止文件转换……"), textEditRemind,
                          [this]() { emit stopConvert(); }))
        QDialog::done(result);
}

void ConvertFileDialog::closeWidget()
{
    qDebug("closeWidget: 关闭控件!");
    m_srcFileList.clear();
    textEditRemind->clear();
}

QString ConvertFileDialog::startFolder() const
{
    return StartFolder::resolve(&SystemConfig::getLastConvertFilePath, &SystemConfig::setLastConvertFilePath);
}

void ConvertFileDialog::onSeekFile()
{
    const QString filter = QStringLiteral("%1 (*%2)").arg(tr("拼接文件"), QStringLiteral(".qsi"));
    const QString path = QFileDialog::getOpenFileName(this, tr("选择文件"), startFolder(), filter);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    SystemConfig::setLastConvertFilePath(QFileInfo(path).absolutePath());
    if (QFileInfo(path).suffix() == QLatin1String("qsi")) {
        LYNXheader header = {};
        const int code = isFileCorrect(path, &header);
        if (code != 0) {
            ToolFileCheck::showRefusalBox(this, "ConvertFileDialog",
                                          ToolFileCheck::pickRefusalText("ConvertFileDialog", path, header, code));
            return;
        }
        // Rows out of order or a changed width, as the detailed check finds them: to be repaired
        // first.
        const ToolFileCheck::Verdict verdict =
            ToolFileCheck::judgeSurvey(path, header, "ConvertFileDialog", ToolFileCheck::ConversionTool, "onSeekFile");
        if (!verdict.usable()) {
            ToolFileCheck::showRefusalBox(this, "ConvertFileDialog",
                                          ToolFileCheck::repairRefusal("ConvertFileDialog", verdict.damage));
            return;
        }
        textEditRemind->append(ToolFileCheck::getFileInfoText("ConvertFileDialog", path, header, &verdict));
    }
    if (m_srcFileList.isEmpty())
        m_srcFileList << path;
    else
        m_srcFileList[0] = path;
    lEditFileName->setText(path);
}

void ConvertFileDialog::on_btnSeekFileDst_clicked()
{
    const QString proposed = startFolder() + QLatin1Char('/') + tr("新建文件");
    QFileDialog dialog(this, tr("转换文件路径"), proposed, tr("拼接转换文件(*.qsb)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets ".qsb" from the dialog itself, before it asks about replacing a file.
    dialog.setDefaultSuffix(QStringLiteral("qsb"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty())
        return;
    // The dialog looks for a dot anywhere in the path: in a folder such as "survey.2026" it adds no suffix
    // and asks about replacing the name as typed, so both are done here for the name the file gets.
    const QString path = withQsbSuffix(chosen);
    if (path != chosen && QFileInfo::exists(path) &&
        QMessageBox::question(this, tr("转换文件路径"),
                              tr("%1 已存在。\n要替换它吗？").arg(QDir::toNativeSeparators(path)),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    lEditFileNameDst->setText(path);
    SystemConfig::setLastConvertFilePath(QFileInfo(path).absolutePath());
}

QString ConvertFileDialog::withQsbSuffix(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + QStringLiteral(".qsb");
}

void ConvertFileDialog::onStartupConvert()
{
    // One press, one job: a start that reaches the dialog while its job runs (a key held, a click queued) is
    // dropped.
    if (m_jobs.isRunning())
        return;
    // A destination typed as the source's own name would be emptied before the source is read.
    if (SafeFileWriter::namesAnInput(lEditFileNameDst->text(), m_srcFileList, "onStartupConvert")) {
        QMessageBox::warning(this, tr("警告"), tr("源文件和目的文件不能相同，请选择其他目的文件！"), QMessageBox::Ok);
        return;
    }
    m_jobs.started();
    emit startConvert();
}

void ConvertFileDialog::getSrcFileList(QStringList &out) const
{
    out = m_srcFileList;
}

void ConvertFileDialog::getDstFileList(QStringList &out) const
{
    out << lEditFileNameDst->text();
}

int ConvertFileDialog::isFileCorrect(const QString &path, LYNXheader *header)
{
    return ToolFileCheck::isSurveyFileCorrect(path, header);
}

QString ConvertFileDialog::getFileInfoText(const QString &path, const LYNXheader &header)
{
    // The tool works from the rows on disk: their range, and a header that disagrees with them or a damaged last
    // row left out, said.
    return ToolFileCheck::getFileInfoText("ConvertFileDialog", path, header);
}

bool ConvertFileDialog::getFileStartDepth(QString path, float pulseStep, float &depth)
{
    QFile file(path);
    LYNXheader header = {};
    if (!RegularFile::openForReading(file, __func__) || file.read(reinterpret_cast<char *>(&header), 512) != 512) {
        qWarning("getFileStartDepth: 读取文件头失败!");
        return true;
    }
    qint32 count = 0;
    if (header.width > ImageRowTail::kWords) {
        std::vector<char> row(static_cast<size_t>(header.rowBytes()));
        if (file.read(row.data(), header.rowBytes()) == header.rowBytes())
            count = qFromLittleEndian<qint32>(row.data() + header.rowBytes() - ImageRowTail::kBytes);
    }
    double metres = count * double(pulseStep) / 1000.0;
    if (header.move_dir == 2)
        metres = -metres;
    depth = float(metres + MiscUtils::getHeaderBeginDepth(&header) / 100.0);
    return false;
}

void ConvertFileDialog::onConvertProgressPrompt(int value)
{
    // A conversion the user stopped: its words say so, no failure box.
    if (value < 0 && m_jobs.isStopAsked())
        return;
    ToolProgressProtocol::showProgress(this, "ConvertFileDialog", progressBar, value,
                                       QT_TRANSLATE_NOOP("ConvertFileDialog", "文件转换操作失败！"));
}

void ConvertFileDialog::onConvertInfoPrompt(QString text)
{
    ToolProgressProtocol::appendInfo(textEditRemind, text);
}

void ConvertFileDialog::onConvertEnded()
{
    m_jobs.ended();
}
