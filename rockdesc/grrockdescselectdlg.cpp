/*
 * Edits the description and legend number of records that the caller shares through pointers.
 * m_currentIndex names the record on show, and showCurrentRecord() brings the text box, legend
 * preview and note into line with it, whether the change came from setCurrentIndex() or from the
 * table's signal. setRockDescList() comes first and drops the selection, so setCurrentIndex() has
 * to follow it. After a refused save, setStandingRows() feeds the note, which then decides which
 * table rows are coloured and which record is read-only.
 */
#include "rockdesc/grrockdescselectdlg.h"

#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVector2D>

#include "app/imagelistdialog.h"
#include "datafiles/miscutils.h"
#include "rockdesc/grrockdatatablehelper.h"
#include "rockdesc/markconflictnote.h"

GrRockDescSelectDlg::GrRockDescSelectDlg(QWidget *parent) : QDialog(parent)
{
    // Legend number n is entry n - 1 in both lists, and the picker gets the same two lists so that
    // its numbers mean the same legends.
    m_legendNames = MiscUtils::getRockNameList();
    m_legendPictures = MiscUtils::getRockImageList();
    // No parent: the picker is a window of its own, deleted by this dialog.
    m_imageListDlg = new ImageListDialog(nullptr);
    m_imageListDlg->setImageList(m_legendNames, m_legendPictures);
    setupUi();
    // Needs the object names given in setupUi(): the button btnConfirm finds
    // on_btnConfirm_clicked() by its name, so renaming one without the other breaks the link.
    // onSelectIndexChanged() lacks the on_ prefix and is connected by hand below.
    QMetaObject::connectSlotsByName(this);
    connect(tableWidget, SIGNAL(selectIndexChanged(int)), this, SLOT(onSelectIndexChanged(int)));
}

GrRockDescSelectDlg::~GrRockDescSelectDlg()
{
    delete m_imageListDlg;
}

void GrRockDescSelectDlg::setupUi()
{
    setObjectName(QStringLiteral("GrRockDescSelectDlg"));
    setWindowTitle(tr("岩性编辑"));
    resize(MiscUtils::getScaledSize(700, false), MiscUtils::getScaledSize(500, false));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMaximizeButtonHint);

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(6, 6, 6, 6);

    tableWidget = new GrRockDataTableHelper(this);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tab goes on to the description and the buttons instead of walking the cells for ever; the arrows move in
    // the table.
    tableWidget->setTabKeyNavigation(false);
    gridLayout->addWidget(tableWidget, 0, 0, 1, 2);

    labelRockDesc = new QLabel(this);
    labelRockDesc->setObjectName(QStringLiteral("labelRockDesc"));
    labelRockDesc->setText(tr("用户可编辑岩性描述信息，最大输入250个字符："));
    labelRockDesc->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    gridLayout->addWidget(labelRockDesc, 1, 0, 1, 1);

    plainEditRockDesc = new QPlainTextEdit(this);
    plainEditRockDesc->setObjectName(QStringLiteral("plainEditRockDesc"));
    plainEditRockDesc->setMaximumHeight(MiscUtils::getScaledSize(120, false));
    plainEditRockDesc->setFrameShadow(QFrame::Plain);
    // A description is one text for a table cell: Tab moves on rather than typing a tab into it.
    plainEditRockDesc->setTabChangesFocus(true);
    gridLayout->addWidget(plainEditRockDesc, 2, 0, 1, 1);

    labelImageName = new QLabel(this);
    labelImageName->setObjectName(QStringLiteral("labelImageName"));
    labelImageName->setText(tr("鼠标单击更改图例："));
    labelImageName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    gridLayout->addWidget(labelImageName, 1, 1, 1, 1);

    labelImage = new QLabel(this);
    labelImage->setObjectName(QStringLiteral("labelImage"));
    labelImage->setFixedSize(150, MiscUtils::getScaledSize(120, false));
    labelImage->setFrameShape(QFrame::StyledPanel);
    labelImage->setAlignment(Qt::AlignCenter);
    // QLabel has no click signal, so the mouse press is caught in eventFilter().
    labelImage->installEventFilter(this);
    gridLayout->addWidget(labelImage, 2, 1, 1, 1);

    labelOtherProgram = new MarkConflictNote(this);
    gridLayout->addWidget(labelOtherProgram, 3, 0, 1, 2);

    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMaximumHeight(45);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(2, 2, 2, 2);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    btnConfirmCurr = new QPushButton(tr("提交当前修改"), widget);
    btnConfirmCurr->setObjectName(QStringLiteral("btnConfirmCurr"));
    btnConfirm = new QPushButton(tr("提交所有修改"), widget);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnCancel = new QPushButton(tr("取消所有修改"), widget);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *button : {btnConfirmCurr, btnConfirm, btnCancel}) {
        button->setMinimumWidth(120);
        // Enter in the text box must not close the dialog.
        button->setAutoDefault(false);
        horizontalLayout->addWidget(button);
    }
    gridLayout->addWidget(widget, 4, 0, 1, 2);
}

// The records stay shared with the caller: edits here write into its objects. No pointer in the
// list may be null, as refreshTable() reads through each one.
void GrRockDescSelectDlg::setRockDescList(QList<QSharedPointer<GrRockDescInfo>> list)
{
    if (list != m_rockDescList)
        m_rockDescList = list;
    labelOtherProgram->clearRows();
    // Reset before the two calls below, which read it through currentRecord(): an old index 4
    // would pick the fifth record of the new list.
    m_currentIndex = -1;
    showCurrentRecord();
    refreshTable();
}

void GrRockDescSelectDlg::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    // Set before setSelectedRow(), so that a selectIndexChanged signal for the same row meets the
    // equality test in onSelectIndexChanged() and ends there.
    m_currentIndex = (index >= 0 && index < m_rockDescList.size()) ? index : -1;
    showCurrentRecord();
    tableWidget->setSelectedRow(m_currentIndex);
    const GrRockDescInfo *record = currentRecord();
    // Legend numbers count from 1 and picker indexes from 0: desc_type 3 selects index 2, and no
    // record gives -1.
    m_imageListDlg->setSelectedIndex(record ? record->desc_type - 1 : -1);
}

// m_currentIndex may keep its old value: currentRecord() checks it against the emptied list and
// gives null, and setRockDescList() resets it.
void GrRockDescSelectDlg::clearRockDescList()
{
    m_rockDescList.clear();
    labelOtherProgram->clearRows();
}

void GrRockDescSelectDlg::setStandingRows(const QHash<int, QSharedPointer<GrRockDescInfo>> &rows)
{
    QHash<int, QString> texts;
    QSet<int> removed;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        // The two-argument arg() fills both places in one pass, so a "%2" typed in a description
        // stays as text.
        if (it.value())
            texts.insert(it.key(),
                         tr("%1（图例：%2）").arg(it.value()->rock_desc.trimmed(), legendName(it.value()->desc_type)));
        else
            removed.insert(it.key());
    }
    // Comes first because showCurrentRecord() and refreshTable() ask the note which rows are
    // changed or removed.
    labelOtherProgram->setRows(texts, removed);
    // The records hold the user's text and legend on the rows as they now stand.
    showCurrentRecord();
    refreshTable();
}

QString GrRockDescSelectDlg::textToStore(const QString &boxText)
{
    // A new mark holds one blank; the text typed after it must not keep it, nor blanks around the text.
    const QString text = boxText.trimmed();
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

GrRockDescInfo *GrRockDescSelectDlg::currentRecord() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_rockDescList.size())
        return nullptr;
    return m_rockDescList.at(m_currentIndex).data();
}

bool GrRockDescSelectDlg::isLegendNumber(int number) const
{
    // Both lists are checked because both are read at number - 1: with 40 names and 38 pictures,
    // 39 is no legend.
    return number >= 1 && number <= m_legendNames.size() && number <= m_legendPictures.size();
}

QString GrRockDescSelectDlg::legendName(int number) const
{
    // A number beyond the legend list names no legend; it is shown as none but kept in its record.
    return isLegendNumber(number) ? m_legendNames.at(number - 1) : tr("无");
}

void GrRockDescSelectDlg::showCurrentRecord()
{
    plainEditRockDesc->clear();
    const GrRockDescInfo *record = currentRecord();
    plainEditRockDesc->setReadOnly(record && labelOtherProgram->isRemoved(record->id));
    labelOtherProgram->showFor(record ? record->id : 0);
    if (!record) {
        labelImage->clear();
        return;
    }
    // The blank a new mark holds (or an older record starts with) is not text to edit.
    plainEditRockDesc->setPlainText(record->rock_desc.trimmed());
    showLegendPreview(record->desc_type);
}

void GrRockDescSelectDlg::refreshTable()
{
    if (m_rockDescList.isEmpty())
        return;
    QVector<QVector2D> depths;
    QStringList descriptions;
    QStringList names;
    QList<int> ids;
    // The lists are filled in step, so table row i is record i; onSelectIndexChanged() relies on
    // this when it uses the reported row as a list index.
    for (const QSharedPointer<GrRockDescInfo> &record : qAsConst(m_rockDescList)) {
        depths.append(QVector2D(float(record->start_depth), float(record->stop_depth)));
        descriptions.append(record->rock_desc);
        names.append(legendName(record->desc_type));
        ids.append(record->id);
    }
    tableWidget->fillRows(depths, descriptions, names);
    // Colours existing cells, so it has to follow fillRows(), which sets the row count and writes
    // them.
    labelOtherProgram->markRows(tableWidget, ids);
    // The record being edited stays marked in the refilled table.
    tableWidget->setSelectedRow(currentRecord() ? m_currentIndex : -1);
}

void GrRockDescSelectDlg::showLegendPreview(int number)
{
    if (!isLegendNumber(number)) {
        labelImage->setText(tr("无"));
        return;
    }
    const QString path = m_legendPictures.at(number - 1);
    if (!QFile::exists(path))
        return;
    const QImage picture(path);
    if (picture.isNull())
        return;
    // The legends are 1-bit pictures, on which no painter can draw: those get a colour canvas.
    QImage::Format format = picture.format();
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8 ||
        format == QImage::Format_Invalid)
        format = QImage::Format_RGB32;
    // The canvas is as large as the label: the picture is stretched over the part above the strip,
    // and the name goes into the strip. With a height of 120 and a strip of 20, the picture covers
    // rows 0 to 99 and the name rows 100 to 119.
    QImage canvas(labelImage->size(), format);
    canvas.fill(Qt::white);
    const int strip = MiscUtils::getScaledSize(20, false);
    const int width = labelImage->width();
    const int height = labelImage->height();
    QPainter painter(&canvas);
    painter.drawImage(0, 0,
                      picture.scaled(width, qMax(1, height - strip), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.drawText(QRect(0, height - strip, width, strip), Qt::AlignCenter, m_legendNames.at(number - 1));
    painter.end();
    labelImage->setPixmap(QPixmap::fromImage(canvas));
}

void GrRockDescSelectDlg::on_btnConfirmCurr_clicked()
{
    GrRockDescInfo *record = currentRecord();
    if (!record)
        return;
    record->rock_desc = textToStore(plainEditRockDesc->toPlainText());
    // The legend is read from the picker, not from the label, so the picker's selection must match
    // the current record. setCurrentIndex(), onSelectIndexChanged() and eventFilter() set it for
    // that reason.
    record->desc_type = m_imageListDlg->getSelectedNumber();
    refreshTable();
}

void GrRockDescSelectDlg::on_btnConfirm_clicked()
{
    GrRockDescInfo *record = currentRecord();
    if (!record)
        return;
    // Only the text is stored here: a picked legend is already in the record through
    // onLegendIndexChanged(). Text typed for other records counts only if btnConfirmCurr committed
    // it before.
    record->rock_desc = textToStore(plainEditRockDesc->toPlainText());
    accept();
}

void GrRockDescSelectDlg::on_btnCancel_clicked()
{
    reject();
}

void GrRockDescSelectDlg::onSelectIndexChanged(int index)
{
    // The current row is ignored, so a repeated signal for it keeps uncommitted text; moving to
    // another row drops that text, as showCurrentRecord() refills the box.
    if (index == m_currentIndex || index < 0 || index >= m_rockDescList.size())
        return;
    m_currentIndex = index;
    m_imageListDlg->setSelectedIndex(m_rockDescList.at(index)->desc_type - 1);
    showCurrentRecord();
}

// index is a legend number counted from 1, as getSelectedNumber() gives it, not a list position.
// The table shows the new legend name only after the next refreshTable().
void GrRockDescSelectDlg::onLegendIndexChanged(int index)
{
    GrRockDescInfo *record = currentRecord();
    if (!record || index == record->desc_type)
        return;
    record->desc_type = index;
    showLegendPreview(index);
}

bool GrRockDescSelectDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == labelImage && event->type() == QEvent::MouseButtonPress) {
        const GrRockDescInfo *record = currentRecord();
        // A row another program removed is not stored again: nothing of it to change.
        if (record && !labelOtherProgram->isRemoved(record->id)) {
            const int number = record->desc_type;
            m_imageListDlg->setSelectedIndex(number - 1);
            if (m_imageListDlg->exec() == QDialog::Accepted)
                onLegendIndexChanged(m_imageListDlg->getSelectedNumber());
            else
                // The picker keeps a legend clicked before its cancel; "提交当前修改" must not store it.
                m_imageListDlg->setSelectedIndex(number - 1);
        }
    }
    return false;
}
