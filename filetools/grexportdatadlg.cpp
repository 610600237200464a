/*
 * Shows a dialog that thins gamma samples to a spacing typed in centimetres and writes them as a
 * text table beside the data file. The caller hands over the path and the samples through setData
 * before showing the dialog, because showEvent rebuilds the texts from those two fields and
 * enables the export button. An export checks the list, the spacing and the target name in that
 * order; only then does it select sample indices and pass them to GrTextExport for writing. All of
 * it runs inside the click handler, and the outcome is appended to the text box as lines.
 */
#include "filetools/grexportdatadlg.h"

#include "app/dialogkeys.h"
#include "app/dropinputduringwork.h"
#include "app/replacequestion.h"
#include "app/typedspacing.h"
#include "datafiles/miscutils.h"
#include "filetools/grtextexport.h"
#include "numeric/miscutils_numeric.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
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

GrExportDataDlg::GrExportDataDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GrExportDataDlg"));
    setWindowTitle(tr("导出测井数据"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(MiscUtils::getScaledSize(700, false), MiscUtils::getScaledSize(550, false));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(10, 10, 10, 10);

    auto *sourceRow = new QHBoxLayout;
    labelSrcFile = new QLabel(tr("源文件名："), this);
    labelSrcFile->setObjectName(QStringLiteral("labelSrcFile"));
    textEditSrcFile = new QLineEdit(this);
    textEditSrcFile->setObjectName(QStringLiteral("textEditSrcFile"));
    textEditSrcFile->setReadOnly(true);
    textEditSrcFile->setFixedHeight(MiscUtils::getScaledSize(30, false));
    btnSeekSrcFile = new QPushButton(tr("选择文件"), this);
    btnSeekSrcFile->setObjectName(QStringLiteral("btnSeekSrcFile"));
    btnExport = new QPushButton(tr("开始导出"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    // Stays disabled until showEvent enables it, by which time setData is expected to have run.
    btnExport->setEnabled(false);
    sourceRow->addWidget(labelSrcFile);
    sourceRow->addWidget(textEditSrcFile, 1);
    sourceRow->addWidget(btnSeekSrcFile);
    sourceRow->addWidget(btnExport);
    verticalLayout->addLayout(sourceRow);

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
    gridLayout->setColumnStretch(1, 1);
    verticalLayout->addWidget(gBoxFileHeader);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    verticalLayout->addWidget(progressBar);

    textEditRemind = new QTextEdit(this);
    textEditRemind->setObjectName(QStringLiteral("textEditRemind"));
    textEditRemind->setReadOnly(true);
    textEditRemind->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);\nfont: 12pt;\n"));
    verticalLayout->addWidget(textEditRemind, 1);

    buttonBoxExit = new QDialogButtonBox(this);
    buttonBoxExit->setObjectName(QStringLiteral("buttonBoxExit"));
    // QDialogButtonBox emits rejected() for a button with NoRole, which is what the connection to
    // reject() at the end of the constructor relies on.
    QPushButton *exitButton = buttonBoxExit->addButton(tr("退出"), QDialogButtonBox::NoRole);
    QFont font = exitButton->font();
    font.setPixelSize(MiscUtils::getScaledSize(15, false));
    font.setWeight(QFont::Normal);
    exitButton->setFont(font);
    exitButton->setMinimumHeight(MiscUtils::getScaledSize(40, false));
    verticalLayout->addWidget(buttonBoxExit);

    // Its buttons pick a file and start the export: Return presses none of them.
    DialogKeys::setReturnButton(this, nullptr);
    // Matches on_btnSeekSrcFile_clicked and on_btnExport_clicked to the buttons by object name. It
    // has to run after the children exist and are named; renaming an object or a slot loses the
    // click without a compile error.
    QMetaObject::connectSlotsByName(this);
    connect(buttonBoxExit, SIGNAL(rejected()), this, SLOT(reject()));
}

GrExportDataDlg::~GrExportDataDlg() = default;

// Call it before the dialog is shown. On a visible dialog it would update the path line, but the
// range text is written only by showEvent and would still describe the former samples.
void GrExportDataDlg::setData(const QString &path, const QList<QSharedPointer<GrDataInfo>> &records)
{
    m_strFilePath = path;
    m_grDataList = records;
    textEditSrcFile->setText(path);
}

// Puts the dialog back to its starting state, so that one instance can serve several files: the
// words and the progress of an earlier export are dropped. The spacing field is left alone and
// keeps what was last typed.
void GrExportDataDlg::showEvent(QShowEvent *event)
{
    textEditSrcFile->clear();
    textEditRemind->clear();
    progressBar->setValue(0);
    // The source comes from setData alone, so there is nothing to pick here.
    btnSeekSrcFile->hide();
    // Enabled for an empty list too; the click then answers with a warning instead of a dead
    // button.
    btnExport->setEnabled(true);
    textEditSrcFile->setText(m_strFilePath);
    textEditRemind->append(rangeText());
    QDialog::showEvent(event);
}

QString GrExportDataDlg::rangeText() const
{
    // first() must not be called on an empty list, so this case is answered before the scan.
    if (m_grDataList.isEmpty())
        return tr("本文件没有测井数据。");
    // Scans for the smallest and largest depth instead of taking the ends of the list, so the
    // order of the samples does not matter: depths running from 12.00 down to 3.00 are still
    // stated as 3.00 ~ 12.00.
    double first = m_grDataList.first()->depth, last = first;
    for (const QSharedPointer<GrDataInfo> &s : m_grDataList) {
        first = qMin(first, s->depth);
        last = qMax(last, s->depth);
    }
    return tr("导出本文件的全部测井数据：%1 ~ %2 m，共 %3 个采样点，按测点间距抽取。")
        .arg(MiscUtils::depthText(first), MiscUtils::depthText(last))
        .arg(m_grDataList.size());
}

// Empty because showEvent hides the button that would call it.
void GrExportDataDlg::on_btnSeekSrcFile_clicked() {}

// Runs the whole export within the click. Each refusal returns before the write, so a file already
// at the target name stays as it was.
void GrExportDataDlg::on_btnExport_clicked()
{
    // Also protects the closing message: with at least one sample, select returns at least one
    // index, so kept.first() and kept.last() exist there.
    if (m_grDataList.isEmpty()) {
        QMessageBox::warning(this, tr("警告"), tr("测井数据为空，导出失败！"), QMessageBox::Ok);
        return;
    }
    // A spacing that is no number (including "nan" and "inf", which Qt reads as numbers), 0 or below would keep
    // every sample under the name of a spacing nobody chose: refused, and nothing written.
    // Nor is a spacing below the centimetres the depth column shows: the samples lie a millimetre apart, and it would
    // write one depth many times ("0.5" cm once gave 0.00, 0.01, 0.01, 0.01, 0.02 ...).
    const double smallestCm = GrTextExport::kDepthResolution * 100.0;
    // kDepthResolution is 0.01 m, so the limit in the unit of the field is 1 cm and the text shows
    // "1".
    const QString smallest =
        tr("%1 cm（导出的深度保留两位小数，更小的间距会重复写出同一深度）").arg(QString::number(smallestCm));
    double spacing = 0.0;
    if (!TypedSpacing::read(this, lEditMeasurePtGap, &spacing, smallestCm, smallest))
        return;
    progressBar->setValue(0);
    // From the field's centimetres to the metres that select compares with the depths: the preset
    // 10 becomes 0.1.
    spacing /= 100.0;
    const QString path = GrTextExport::textFilePath(m_strFilePath);
    // A file of the user's at the text file's name is replaced only when the user says so.
    const QStringList replaced = ReplaceQuestion::existing({path});
    if (!ReplaceQuestion::confirm(this, windowTitle(), replaced)) {
        onInfoPrompt(tr("未导出：文件 %1 已存在，保持不变。").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // Esc, 退出 or the title bar given while the file is written would close the dialog over the words of its end.
    const DropInputDuringWork held(this);
    const QVector<int> kept = GrTextExport::select(m_grDataList, spacing);
    progressBar->setValue(50);

    // Without a data file there is no name to derive a target from, so an empty path takes the
    // failure branch and write is not called at all.
    if (m_strFilePath.isEmpty() || !GrTextExport::write(path, m_grDataList, kept)) {
        qWarning("GrExportDataDlg: 文本文件写入失败 ... %s", qUtf8Printable(path));
        onInfoPrompt(tr("导出失败：文本文件 %1 无法写入。").arg(QDir::toNativeSeparators(path)));
        QMessageBox::warning(this, tr("警告"),
                             tr("文本文件 %1 无法写入，导出失败！").arg(QDir::toNativeSeparators(path)),
                             QMessageBox::Ok);
        return;
    }
    // Reached only after write has committed the file. In the message below the path is filled in
    // last, because a folder name holding "%4" or the like would be taken for a placeholder by a
    // later arg().
    progressBar->setValue(100);
    // Where the file went, and what it holds.
    onInfoPrompt(tr("已导出 %1 个测点（%2 ~ %3 m）至：%4")
                     .arg(kept.size())
                     .arg(MiscUtils::depthText(m_grDataList.at(kept.first())->depth),
                          MiscUtils::depthText(m_grDataList.at(kept.last())->depth))
                     .arg(QDir::toNativeSeparators(path)));
    // The list was taken before the write; looked up now, it would name the file just written
    // every time.
    if (!replaced.isEmpty())
        onInfoPrompt(ReplaceQuestion::replacedText(replaced));
}

void GrExportDataDlg::onInfoPrompt(const QString &text)
{
    textEditRemind->append(text);
}
