/*
 * Runs the panel where a measurement picked on the image is shown, described and stored, and where
 * the stored marks are listed. setMapPolygonInfo takes a measurement in and makes it pending; it
 * stays so until storeMeasurement gets it accepted, dropMeasurement gives it up or a new one
 * replaces it. Storing, deleting and exporting leave the panel as signals, and the receiver does
 * the work. The table follows m_rockDescList row for row, so a table row is also the index of its
 * record.
 */
#include "rockdesc/rockczinfowidget.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QTableWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

#include "app/dialogkeys.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "rockdesc/miscutils_rockdesc.h"
#include "numeric/miscutils_numeric.h"

RockCZInfoWidget::RockCZInfoWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RockCZInfoWidget"));
    resize(250, 600);
    // Has to come first: connectSlotsByName looks for children by name, and the two connects below
    // need the table.
    setupUi();
    // Buttons reach their slots by object name; the table's two signals are wired by hand.
    QMetaObject::connectSlotsByName(this);
    connect(tableWidgetRockCore, SIGNAL(itemClicked(QTableWidgetItem *)), this,
            SLOT(onRockDescSelected(QTableWidgetItem *)));
    // The first click of a double click already emits itemClicked, so the selection signal goes
    // out before the jump.
    connect(tableWidgetRockCore, SIGNAL(itemDoubleClicked(QTableWidgetItem *)), this,
            SLOT(onRockDescJump(QTableWidgetItem *)));
}

RockCZInfoWidget::~RockCZInfoWidget() = default;

void RockCZInfoWidget::setupUi()
{
    // The name given here ties a button to its on_..._clicked slot, so the names passed below must
    // match the slot names exactly.
    auto makeButton = [](QWidget *parent, const char *name, const QString &text) {
        auto *button = new QPushButton(text, parent);
        button->setObjectName(QLatin1String(name));
        button->setMaximumHeight(40);
        return button;
    };

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(2, 2, 2, 2);
    verticalLayout->setSpacing(2);

    groupBoxRock = new QGroupBox(tr("岩性描述信息"), this);
    groupBoxRock->setObjectName(QStringLiteral("groupBoxRock"));
    verticalLayout->addWidget(groupBoxRock);

    verticalLayout_2 = new QVBoxLayout(groupBoxRock);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(2, 2, 2, 2);
    verticalLayout_2->setSpacing(2);

    scrollArea = new QScrollArea(groupBoxRock);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the contents follow the size of the scroll area; scroll bars appear only when the area
    // gets smaller than the contents can shrink.
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignCenter);
    verticalLayout_2->addWidget(scrollArea);

    // Made without a parent, because scrollArea->setWidget at the end of this method takes
    // ownership of it.
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    verticalLayout_3 = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(2, 2, 2, 2);
    verticalLayout_3->setSpacing(2);

    pTextEditRealInfo = new QPlainTextEdit(scrollAreaWidgetContents);
    pTextEditRealInfo->setObjectName(QStringLiteral("pTextEditRealInfo"));
    pTextEditRealInfo->setMaximumHeight(150);
    pTextEditRealInfo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pTextEditRealInfo->setFrameShape(QFrame::StyledPanel);
    pTextEditRealInfo->setFrameShadow(QFrame::Plain);
    // Without focus the summary takes no typing, and Tab passes it by on the way to the
    // description box.
    pTextEditRealInfo->setFocusPolicy(Qt::NoFocus);
    verticalLayout_3->addWidget(pTextEditRealInfo);

    // The template row: complete, but nothing in the program shows it.
    widgetTemp = new QWidget(scrollAreaWidgetContents);
    widgetTemp->setObjectName(QStringLiteral("widgetTemp"));
    gridLayout = new QGridLayout(widgetTemp);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 6, 0, 6);
    labelRockDescTemp = new QLabel(tr("可选择岩性描述模板中相应信息："), widgetTemp);
    labelRockDescTemp->setObjectName(QStringLiteral("labelRockDescTemp"));
    gridLayout->addWidget(labelRockDescTemp, 0, 0, 1, 2);
    cBoxRockDescTemp = new QComboBox(widgetTemp);
    cBoxRockDescTemp->setObjectName(QStringLiteral("cBoxRockDescTemp"));
    cBoxRockDescTemp->setEditable(true);
    // A keyword typed into the box is not added to the list of templates.
    cBoxRockDescTemp->setInsertPolicy(QComboBox::NoInsert);
    lEditRockDescTemp = new QLineEdit(cBoxRockDescTemp);
    lEditRockDescTemp->setObjectName(QStringLiteral("lEditRockDescTemp"));
    lEditRockDescTemp->setPlaceholderText(tr("请输入关键字"));
    // The combo box owns the line edit from here on; the member pointer is kept to read its text.
    cBoxRockDescTemp->setLineEdit(lEditRockDescTemp);
    gridLayout->addWidget(cBoxRockDescTemp, 1, 0, 1, 2);
    btnPrependTempText = makeButton(widgetTemp, "btnPrependTempText", tr("添加到信息头"));
    gridLayout->addWidget(btnPrependTempText, 2, 0);
    btnAppendTempText = makeButton(widgetTemp, "btnAppendTempText", tr("添加到信息尾"));
    gridLayout->addWidget(btnAppendTempText, 2, 1);
    // Each widget is hidden by itself, so showing widgetTemp alone would not bring them back.
    for (QWidget *hidden : {static_cast<QWidget *>(labelRockDescTemp), static_cast<QWidget *>(cBoxRockDescTemp),
                            static_cast<QWidget *>(btnPrependTempText), static_cast<QWidget *>(btnAppendTempText)})
        hidden->setVisible(false);
    verticalLayout_3->addWidget(widgetTemp);

    labelRockCoreDesc = new QLabel(tr("可在下面添加岩性描述内容，内容须小于128个字符："), scrollAreaWidgetContents);
    labelRockCoreDesc->setObjectName(QStringLiteral("labelRockCoreDesc"));
    verticalLayout_3->addWidget(labelRockCoreDesc);

    pTextEditRockCoreDesc = new QPlainTextEdit(scrollAreaWidgetContents);
    pTextEditRockCoreDesc->setObjectName(QStringLiteral("pTextEditRockCoreDesc"));
    pTextEditRockCoreDesc->setMaximumHeight(150);
    pTextEditRockCoreDesc->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout_3->addWidget(pTextEditRockCoreDesc);

    widget_2 = new QWidget(scrollAreaWidgetContents);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    horizontalLayout = new QHBoxLayout(widget_2);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(2, 2, 2, 2);
    btnAddRockCoreDesc = makeButton(widget_2, "btnAddRockCoreDesc", tr("添加至岩性描述表"));
    btnClearRockCoreDesc = makeButton(widget_2, "btnClearRockCoreDesc", tr("清空岩性描述"));
    horizontalLayout->addWidget(btnAddRockCoreDesc);
    horizontalLayout->addWidget(btnClearRockCoreDesc);
    verticalLayout_3->addWidget(widget_2);

    tableWidgetRockCore = new QTableWidget(scrollAreaWidgetContents);
    tableWidgetRockCore->setObjectName(QStringLiteral("tableWidgetRockCore"));
    // Tab goes on to the panel's buttons; the arrows walk the marks.
    tableWidgetRockCore->setTabKeyNavigation(false);
    tableWidgetRockCore->setColumnCount(2);
    tableWidgetRockCore->setHorizontalHeaderLabels({tr("深度(m)"), tr("地质现象")});
    tableWidgetRockCore->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidgetRockCore->horizontalHeader()->setCascadingSectionResizes(true);
    tableWidgetRockCore->horizontalHeader()->setStretchLastSection(true);
    tableWidgetRockCore->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tableWidgetRockCore->setRowCount(0);
    verticalLayout_3->addWidget(tableWidgetRockCore);

    widget_3 = new QWidget(scrollAreaWidgetContents);
    widget_3->setObjectName(QStringLiteral("widget_3"));
    horizontalLayout_2 = new QHBoxLayout(widget_3);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(2, 2, 2, 2);
    horizontalLayout_2->setSpacing(2);
    btnRefreshDatabase = makeButton(widget_3, "btnRefreshDatabase", tr("更新至数据库"));
    btnDelRecord = makeButton(widget_3, "btnDelRecord", tr("删除记录"));
    btnDelAllRecord = makeButton(widget_3, "btnDelAllRecord", tr("清空记录"));
    btnExport2Excel = makeButton(widget_3, "btnExport2Excel", tr("导出至Excel"));
    for (QPushButton *button : {btnRefreshDatabase, btnDelRecord, btnDelAllRecord, btnExport2Excel})
        horizontalLayout_2->addWidget(button);
    verticalLayout_3->addWidget(widget_3);

    // Comes last because a scroll area wants the layout of its widget in place before it takes the
    // widget.
    scrollArea->setWidget(scrollAreaWidgetContents);
}

QString RockCZInfoWidget::summaryText(const QString &pointText, const RockDescInfo &info)
{
    // One multi-argument call, so that a '%' in the point text or the summary is not read as a marker.
    return QStringLiteral("(P: %1 ~ %2); (H: %3m ~ %4m); (L: %5m); (▼: %6m)\n%7\n%8")
        .arg(QString::number(info.start_pixel), QString::number(info.stop_pixel),
             MiscUtils::depthText(info.start_depth, 3), MiscUtils::depthText(info.stop_depth, 3),
             MiscUtils::depthText(info.rock_len, 3), MiscUtils::depthText(info.abs_height, 3), pointText,
             info.rock_desc);
}

// Writes a range in the same form as RecordTableHelper::depthRangeText, so the marks read alike in
// the panel and in the dialogs' tables. Counts outside 0 to 2 become 3: both -1 and 7 give three
// decimals.
QString RockCZInfoWidget::depthRangeText(double start, double stop, int decimals)
{
    if (decimals < 0 || decimals > 2)
        decimals = 3;
    return QStringLiteral("%1 ~ %2").arg(MiscUtils::depthText(start, decimals), MiscUtils::depthText(stop, decimals));
}

// Takes the outcome of a pick, finished or cancelled. Returns false only when the user chooses to
// keep an earlier unstored measurement, and the new one is then discarded; a cancelled pick
// returns true.
bool RockCZInfoWidget::setMapPolygonInfo(const QString &text, RockDescInfo info)
{
    // The right click or Esc that cancels a pick sends an empty record: there is nothing measured to show or
    // store, and a summary of it would read as a measurement at 0 m. It gives up that pick alone: an earlier
    // measurement still waiting to be stored goes only on an answer about it.
    if (MiscUtils::parseCoordPos(info.coord_pos).isEmpty()) {
        // An earlier measurement that can be stored gets its summary back. One that cannot, for
        // instance because it lies outside the file's depths, is dropped here without a question.
        if (hasStorableMeasurement())
            showSummary();
        else
            dropMeasurement();
        return true;
    }
    // A pending measurement that could not be stored raises no question and is simply replaced.
    if (hasStorableMeasurement()) {
        if (!askYesNo(tr("上一次测量（%1m ~ %2m）尚未更新至数据库。\n是否放弃它，改用新的测量？")
                          .arg(MiscUtils::depthText(m_rockDescInfo.start_depth, 3),
                               MiscUtils::depthText(m_rockDescInfo.stop_depth, 3)),
                      true)) {
            qDebug("setMapPolygonInfo: 保留未存储的测量 %f ~ %f", m_rockDescInfo.start_depth,
                   m_rockDescInfo.stop_depth);
            // What a store stores is what shows.
            showSummary();
            return false;
        }
    }
    m_rockDescInfo = info;
    m_strPointText = text;
    showSummary();
    // Comes after the record is set, because the signal sent by setPending carries m_rockDescInfo.
    setPending(true);
    return true;
}

// Gives the measurement up without asking; the questions are the callers' part. The description
// typed by the user stays in its box. The record is reset before setPending, so listeners receive
// an empty one.
void RockCZInfoWidget::dropMeasurement()
{
    m_rockDescInfo = RockDescInfo();
    m_strPointText.clear();
    pTextEditRealInfo->clear();
    setPending(false);
}

void RockCZInfoWidget::showSummary()
{
    pTextEditRealInfo->setPlainText(summaryText(m_strPointText, m_rockDescInfo));
}

// The flag changes here together with its signal, so listeners hear of each change. The signal
// also goes out when the flag keeps its value, since the record may be a different one: replacing
// one pending measurement by another sends true twice.
void RockCZInfoWidget::setPending(bool pending)
{
    m_blMeasurementPending = pending;
    emit unstoredMeasurementChanged(pending, m_rockDescInfo);
}

// Asks with 是 and 否. Esc and closing the window count as no. With noByDefault Return means no as
// well, which suits questions where yes throws a measurement away.
bool RockCZInfoWidget::askYesNo(const QString &text, bool noByDefault)
{
    QMessageBox box(QMessageBox::Question, tr("提示"), text, QMessageBox::NoButton, this);
    QPushButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(tr("否"), QMessageBox::NoRole);
    if (noByDefault)
        box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    // With buttons added by hand the result of exec() is no standard button code, so the clicked
    // button itself is compared.
    return box.clickedButton() == yes;
}

// Returns true when the caller may go on: nothing storable was waiting, it has been stored, or the
// user gave it up. False means that the measurement is still pending, after a cancel or a refused
// store. A pending measurement outside the file's range returns true without a question and is
// left as it is.
bool RockCZInfoWidget::settleUnstoredMeasurement()
{
    if (!hasStorableMeasurement())
        return true;
    // Return stores; Esc keeps the measurement and the user where they are: only 否 gives it up.
    const int answer = DialogKeys::askYesNoCancel(this, tr("测量（%1m ~ %2m）尚未更新至数据库，是否现在存储？")
                                                            .arg(MiscUtils::depthText(m_rockDescInfo.start_depth, 3),
                                                                 MiscUtils::depthText(m_rockDescInfo.stop_depth, 3)));
    if (answer == QMessageBox::Yes) {
        // Text typed by the user wins over the measurement's own description. Only a completely
        // empty box falls back to that; a single blank already counts as typed text.
        const QString typed = pTextEditRockCoreDesc->toPlainText();
        // A refused store has been said; the measurement stays, and so does the user.
        return storeMeasurement(typed.isEmpty() ? m_rockDescInfo.rock_desc : typed);
    }
    if (answer == QMessageBox::No) {
        qDebug("settleUnstoredMeasurement: 放弃未存储的测量 %f ~ %f", m_rockDescInfo.start_depth,
               m_rockDescInfo.stop_depth);
        dropMeasurement();
        return true;
    }
    qDebug("settleUnstoredMeasurement: 保留未存储的测量 %f ~ %f", m_rockDescInfo.start_depth,
           m_rockDescInfo.stop_depth);
    return false;
}

// The result tells whether a measurement was pending, not whether it was dropped: true also comes
// back when the user answers no and keeps it. False means there was nothing to deal with.
bool RockCZInfoWidget::offerToDropMeasurement()
{
    if (!m_blMeasurementPending)
        return false;
    // One that could never be stored (outside the file) has nothing to lose.
    if (hasStorableMeasurement() && !askYesNo(tr("测量（%1m ~ %2m）尚未更新至数据库。\n是否放弃它？")
                                                  .arg(MiscUtils::depthText(m_rockDescInfo.start_depth, 3),
                                                       MiscUtils::depthText(m_rockDescInfo.stop_depth, 3)),
                                              true))
        return true;
    qDebug("offerToDropMeasurement: 放弃未存储的测量 %f ~ %f", m_rockDescInfo.start_depth, m_rockDescInfo.stop_depth);
    dropMeasurement();
    return true;
}

// The template list depends on the tool, so it is refilled when the tool changes. Choosing the
// same tool again keeps the list and what stands in its edit.
void RockCZInfoWidget::setToolType(int tool)
{
    if (tool != m_nToolType) {
        m_nToolType = tool;
        fillTemplateCombo();
    }
    // A measurement still waiting to be stored keeps its summary while the next pick is made: it is what
    // "更新至数据库" would store until that pick replaces it.
    if (!m_blMeasurementPending)
        pTextEditRealInfo->clear();
}

// The filter needs both the list and the tool type. Each of the two setters refills the combo box,
// so they may be called in either order.
void RockCZInfoWidget::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list)
{
    m_rockDescTempList = list;
    fillTemplateCombo();
}

void RockCZInfoWidget::fillTemplateCombo()
{
    QStringList texts;
    // qAsConst keeps the range loop from detaching, and so copying, the shared list.
    for (const QSharedPointer<RockDescTempInfo> &item : qAsConst(m_rockDescTempList)) {
        if (item && item->desc_type == m_nToolType)
            texts << item->desc_info;
    }
    cBoxRockDescTemp->clear();
    cBoxRockDescTemp->addItems(texts);
    // addItems makes the first text current. Going back to -1 empties the edit, so that its
    // placeholder shows and no template looks chosen.
    cBoxRockDescTemp->setCurrentIndex(-1);

    // Only the newest completer is used; the previous pair goes with it.
    auto *model = new QStringListModel(texts, this);
    auto *completer = new QCompleter(model, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    cBoxRockDescTemp->setCompleter(completer);
    // The new completer is installed before the old one is deleted, so the combo box never holds a
    // dangling one. The panel is the parent of these objects, so without the deletes each refill
    // would leave another pair behind until the panel closes.
    delete m_pCompleter;
    delete m_pCompleterModel;
    m_pCompleter = completer;
    m_pCompleterModel = model;
}

// Rebuilds the table from the records. A null record keeps its empty row, so that table rows and
// list indices still match; deletion, jump and selection all send the row number.
void RockCZInfoWidget::setRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_rockDescList = list;
    tableWidgetRockCore->clearContents();
    tableWidgetRockCore->setRowCount(m_rockDescList.size());
    const int decimals = SystemConfig::getRockDepthDecimalLen();
    for (int i = 0; i < m_rockDescList.size(); ++i) {
        const QSharedPointer<RockDescInfo> &record = m_rockDescList.at(i);
        if (!record)
            continue;
        auto *depth = new QTableWidgetItem(depthRangeText(record->start_depth, record->stop_depth, decimals));
        auto *desc = new QTableWidgetItem(descriptionText(*record));
        // New items are editable by default. Without this a double click, which is meant to jump
        // to the mark, would open an editor in the cell.
        depth->setFlags(depth->flags() & ~Qt::ItemIsEditable);
        desc->setFlags(desc->flags() & ~Qt::ItemIsEditable);
        tableWidgetRockCore->setItem(i, 0, depth);
        tableWidgetRockCore->setItem(i, 1, desc);
    }
    // The depth column shows its whole range; the description takes the rest.
    tableWidgetRockCore->resizeColumnToContents(0);
    // Makes the first mark current without a signal to the outside, because itemClicked comes from
    // the mouse alone.
    if (tableWidgetRockCore->rowCount() > 0)
        tableWidgetRockCore->setCurrentCell(0, 0);
}

// Rewrites the depth cells with the number of decimals now configured, and leaves the current row
// and the descriptions alone. A full refill through setRockDescList would move the selection back
// to the first row.
void RockCZInfoWidget::updateDepthTexts()
{
    const int decimals = SystemConfig::getRockDepthDecimalLen();
    for (int i = 0; i < m_rockDescList.size() && i < tableWidgetRockCore->rowCount(); ++i) {
        const QSharedPointer<RockDescInfo> &record = m_rockDescList.at(i);
        // The row of a null record has no items, so both the record and the cell are tested.
        if (QTableWidgetItem *depth = tableWidgetRockCore->item(i, 0); record && depth)
            depth->setText(depthRangeText(record->start_depth, record->stop_depth, decimals));
    }
    tableWidgetRockCore->resizeColumnToContents(0);
}

// Builds the text of the description cell from the record, the mouth elevation and the track
// stations. Until a file header is set, the mouth elevation counts as 0.0.
QString RockCZInfoWidget::descriptionText(const RockDescInfo &record) const
{
    return MiscUtils::markDescriptionWithElevations(
        record, m_pFileHeader ? m_pFileHeader->headerExt.dMouthElevation : 0.0, m_trackStations);
}

// The shown descriptions depend on the mouth elevation, so a new header rewrites them. The header
// is shared, not copied: a change made to it elsewhere shows only at the next update of the texts.
void RockCZInfoWidget::setFileHeader(QSharedPointer<FileHeader> header)
{
    m_pFileHeader = header;
    updateDescriptionTexts();
}

// Like the header, the stations may arrive before or after the records, since each of the three
// setters brings the texts up to date.
void RockCZInfoWidget::setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations)
{
    m_trackStations = stations;
    updateDescriptionTexts();
}

void RockCZInfoWidget::updateDescriptionTexts()
{
    // Both bounds are checked so that the loop stays within the shorter of list and table.
    for (int i = 0; i < m_rockDescList.size() && i < tableWidgetRockCore->rowCount(); ++i) {
        const QSharedPointer<RockDescInfo> &record = m_rockDescList.at(i);
        if (QTableWidgetItem *desc = tableWidgetRockCore->item(i, 1); record && desc)
            desc->setText(descriptionText(*record));
    }
}

void RockCZInfoWidget::setSelectedRockDesc(int index)
{
    // The check ends the loop of a click here, the main window's selection and the call back.
    if (tableWidgetRockCore->currentRow() != index)
        tableWidgetRockCore->setCurrentCell(index, 0);
}

// Gives the id of the current mark, or 0 when no row is current, the row lies beyond the list or
// its record is null.
int RockCZInfoWidget::selectedRockDescId() const
{
    const int row = tableWidgetRockCore->currentRow();
    if (row < 0 || row >= m_rockDescList.size() || !m_rockDescList.at(row))
        return 0;
    return m_rockDescList.at(row)->id;
}

void RockCZInfoWidget::clearData()
{
    // List and table are emptied in the same call, because a row left without its record would
    // break the link between row number and index.
    m_rockDescList.clear();
    lEditRockDescTemp->clear();
    // Every store, delete or edit empties the panel before the list comes back: a measurement still waiting to be
    // stored keeps its summary and the description typed for it until it is stored or given up.
    if (!m_blMeasurementPending) {
        pTextEditRealInfo->clear();
        pTextEditRockCoreDesc->clear();
    }
    tableWidgetRockCore->clearContents();
    tableWidgetRockCore->setRowCount(0);
}

void RockCZInfoWidget::setPixelRange(int first, int last)
{
    m_nFirstPixel = first;
    m_nLastPixel = last;
}

// A range that is not finite or runs backwards is marked as unknown, and hasStorableMeasurement
// then accepts any finite depths instead of refusing every measurement. Equal ends are a valid
// range.
void RockCZInfoWidget::setFileDepthRange(double begin, double end)
{
    m_blFileRangeKnown = std::isfinite(begin) && std::isfinite(end) && end >= begin;
    m_dFileBegin = begin;
    m_dFileEnd = end;
}

// Decides whether a measurement is worth a question and may be stored: it must be pending, have
// finite depths and, where the file's range is known, lie inside it.
bool RockCZInfoWidget::hasStorableMeasurement() const
{
    if (!m_blMeasurementPending)
        return false;
    const double top = m_rockDescInfo.start_depth;
    const double bottom = m_rockDescInfo.stop_depth;
    if (!std::isfinite(top) || !std::isfinite(bottom))
        return false;
    if (!m_blFileRangeKnown)
        return true;
    // Half a millimetre of slack for depths rounded to the row they were picked on.
    const double slack = 0.0005;
    // The smaller and the larger depth are taken, so a measurement made from the bottom up passes
    // too. In a file from 10 to 50 m, a bottom at 50.0004 is accepted and one at 50.001 is
    // refused.
    return qMin(top, bottom) >= m_dFileBegin - slack && qMax(top, bottom) <= m_dFileEnd + slack;
}

void RockCZInfoWidget::clearRockDescText()
{
    pTextEditRockCoreDesc->clear();
}

// Inserting through a cursor keeps the text already typed and the undo history. textCursor()
// returns a copy, so it is handed back at the end to leave the caret behind the inserted text.
void RockCZInfoWidget::insertRockDescText(const QString &text, bool atStart)
{
    QTextCursor cursor = pTextEditRockCoreDesc->textCursor();
    cursor.movePosition(atStart ? QTextCursor::Start : QTextCursor::End);
    cursor.insertText(text);
    pTextEditRockCoreDesc->setTextCursor(cursor);
}

void RockCZInfoWidget::appendRockDescText(const QString &text)
{
    insertRockDescText(text, false);
}

void RockCZInfoWidget::prependRockDescText(const QString &text)
{
    insertRockDescText(text, true);
}

void RockCZInfoWidget::on_btnPrependTempText_clicked()
{
    // Looks at the text of the edit, not at the chosen entry, so a phrase typed freely is inserted
    // as well as a template.
    if (!lEditRockDescTemp->text().isEmpty())
        prependRockDescText(lEditRockDescTemp->text());
}

void RockCZInfoWidget::on_btnAppendTempText_clicked()
{
    if (!lEditRockDescTemp->text().isEmpty())
        appendRockDescText(lEditRockDescTemp->text());
}

// Tells whether the description box already contains the words of the current measurement. The
// text is searched as a whole, so notes typed before or after it do not matter, while a change
// inside it makes the measurement count as absent.
bool RockCZInfoWidget::boxHoldsMeasurement() const
{
    // The summary ends in "; " that an edit may have trimmed: its words decide.
    QString key = m_rockDescInfo.rock_desc.trimmed();
    // Takes off closing semicolons, plain or full width: "J1; " is first trimmed to "J1;" and then
    // cut to "J1", which is still found in "J1, wet".
    while (!key.isEmpty() && QStringLiteral(";；").contains(key.back()))
        key.chop(1);
    key = key.trimmed();
    // An empty key has to be ruled out, since each string contains the empty one.
    return !key.isEmpty() && pTextEditRockCoreDesc->toPlainText().contains(key);
}

// Copies the measurement's description into the box where the user writes; nothing is stored yet.
// It goes by the description alone, so it also works for a measurement that is no longer pending.
void RockCZInfoWidget::on_btnAddRockCoreDesc_clicked()
{
    if (!m_rockDescInfo.rock_desc.isEmpty()) {
        // The template dialog may have put it there already: one measurement, one copy.
        if (boxHoldsMeasurement()) {
            QMessageBox::information(this, tr("提示"), tr("岩性描述栏中已有本次测量结果，未重复添加。"),
                                     QMessageBox::Ok);
            return;
        }
        // The measurement follows a typed note as the summaries follow each other ("; "), not run into it.
        const QString present = pTextEditRockCoreDesc->toPlainText();
        // After "broken zone" the description is joined with "; ", while an empty box, or one
        // ending in a blank or in one of these marks, takes it directly.
        const bool separated =
            present.isEmpty() || present.back().isSpace() || QStringLiteral(";；,，、。:：").contains(present.back());
        appendRockDescText(separated ? m_rockDescInfo.rock_desc : QStringLiteral("; ") + m_rockDescInfo.rock_desc);
        return;
    }
    QMessageBox::information(this, tr("提示"), tr("检测到岩性描述信息为空，您可能需要手动输入！"), QMessageBox::Ok);
}

void RockCZInfoWidget::on_btnClearRockCoreDesc_clicked()
{
    pTextEditRockCoreDesc->clear();
}

// Stores the pending measurement with the text of the box. An empty text and a measurement that
// cannot be stored are each refused with their own message, and both leave text and measurement as
// they were.
void RockCZInfoWidget::on_btnRefreshDatabase_clicked()
{
    const QString text = pTextEditRockCoreDesc->toPlainText();
    if (text.isEmpty()) {
        QMessageBox::warning(this, tr("警告"),
                             tr("岩性描述栏为空，未存储：请在岩性描述栏中输入描述，或先点击“添加至岩性描述表”填入"
                                "测量结果，再更新至数据库。"),
                             QMessageBox::Ok);
        return;
    }
    // The typed text stays in the box, so that it can be stored with the next measurement.
    if (!hasStorableMeasurement()) {
        // If a measurement is pending, its depths have failed the test, so they are shown beside
        // the file's range; otherwise none has been made since the last one was stored or dropped.
        const QString why = m_blMeasurementPending
                                ? tr("测量记录的深度 %1m ~ %2m 不在文件的深度范围 %3m ~ %4m 内，未存储！")
                                      .arg(MiscUtils::depthText(m_rockDescInfo.start_depth, 3),
                                           MiscUtils::depthText(m_rockDescInfo.stop_depth, 3),
                                           MiscUtils::depthText(m_dFileBegin, 3), MiscUtils::depthText(m_dFileEnd, 3))
                                : tr("没有可存储的测量记录：请先在图像上完成一次测量，再更新至数据库！");
        qWarning("on_btnRefreshDatabase_clicked: 测量记录无效，未存储 ... %d, %f, %f", int(m_blMeasurementPending),
                 m_rockDescInfo.start_depth, m_rockDescInfo.stop_depth);
        QMessageBox::warning(this, tr("警告"), why, QMessageBox::Ok);
        return;
    }
    storeMeasurement(text);
}

// Offers the measurement to the project with text as its description and returns whether it was
// taken. It works on a copy, so after a refusal m_rockDescInfo still has its original description
// and width.
bool RockCZInfoWidget::storeMeasurement(const QString &text)
{
    RockDescInfo record = m_rockDescInfo;
    record.rock_desc = text;
    double width = 0.0;
    // A gap width stated in the text replaces the measured one, so the stored width agrees with
    // the stored words: 5 mm becomes 0.005. A text without a readable width keeps the measured
    // value.
    if (MiscUtils::readDescWidth(text, &width))
        record.rock_width = width;
    qDebug("m_rockDescInfo.strRockDesc ... %s", text.toUtf8().constData());
    // The measurement is used up only once the project has taken it: a refused store (a full disk, a read-only
    // project) leaves the pick, its summary and its text for another try.
    m_blStoring = true;
    // Cleared before each try, or the refusal of an earlier store would count against this one.
    m_blStoreRefused = false;
    // The answer arrives during the emit: the receiver must be connected directly and call
    // refuseStore before it returns. With a queued connection the code below would run first and
    // take the store as accepted.
    emit addRockDescToDatabase(record);
    m_blStoring = false;
    if (m_blStoreRefused) {
        qWarning("storeMeasurement: 存储被拒绝，保留测量 %f ~ %f", record.start_depth, record.stop_depth);
        return false;
    }
    // Keeps the stored text in the record although nothing is pending any more, so "添加至岩性描述表" can
    // copy it again as a start for the next description.
    m_rockDescInfo = record;
    pTextEditRockCoreDesc->clear();
    pTextEditRealInfo->clear();
    setPending(false);
    return true;
}

// Meant to be called by the receiver of addRockDescToDatabase while it handles the signal; at
// other times it has no effect.
void RockCZInfoWidget::refuseStore()
{
    // Only the store under way: a record handed to the main window by another road is none of the panel's.
    if (m_blStoring)
        m_blStoreRefused = true;
}

bool RockCZInfoWidget::confirmDeletion(const QString &question)
{
    // Without a parent, as the question always was; the two buttons in this order.
    QMessageBox box(QMessageBox::Warning, tr("警告"), question);
    QPushButton *yes = box.addButton(tr("是"), QMessageBox::YesRole);
    DialogKeys::setSafeAnswer(&box, box.addButton(tr("否"), QMessageBox::NoRole));
    box.exec();
    // Only 是 confirms; any other way of closing the box leaves the records alone.
    return box.clickedButton() == yes;
}

void RockCZInfoWidget::on_btnDelRecord_clicked()
{
    // The check is optional. Where one is set it runs before any question, and a false from it
    // ends the deletion.
    if (m_deletionCheck && !m_deletionCheck())
        return;
    const int row = tableWidgetRockCore->currentRow();
    qDebug("on_btnDelRecord_clicked: currentRow ... %d", row);
    // No current row gives -1, and this must not go out: in delRockDescToDatabase -1 stands for
    // all records, as the button for clearing uses it.
    if (row < 0) {
        QMessageBox::information(this, tr("提示"), tr("请选择需要删除的项!"), QMessageBox::Ok);
        return;
    }
    if (confirmDeletion(tr("删除操作将同步到数据库，确定要删除所选岩性描述记录？")))
        emit delRockDescToDatabase(row);
}

void RockCZInfoWidget::on_btnDelAllRecord_clicked()
{
    // The count of the records the table shows, read again from the project first: those, and only those, are
    // deleted (a record another program stores while the question waits stays, and is said).
    if (m_deletionCheck && !m_deletionCheck())
        return;
    // Needs a receiver that is connected directly and refreshes the list before it returns,
    // because the count for the question is read from m_rockDescList right afterwards.
    emit deleteAllAsked();
    if (confirmDeletion(
            tr("删除操作将同步到数据库，确定要删除所有的岩性描述记录（共 %1 条）？").arg(m_rockDescList.size())))
        emit delRockDescToDatabase(-1);
}

void RockCZInfoWidget::on_btnExport2Excel_clicked()
{
    emit exportRockDescToExcel();
}

void RockCZInfoWidget::onRockDescSelected(QTableWidgetItem *item)
{
    // The clicked row is already current when the signal arrives, so the row is read from the
    // table; it is the index of the mark in m_rockDescList.
    Q_UNUSED(item)
    emit rockDescSelectedChanged(tableWidgetRockCore->currentRow());
}

void RockCZInfoWidget::onRockDescJump(QTableWidgetItem *item)
{
    Q_UNUSED(item)
    emit rockDescJump(tableWidgetRockCore->currentRow());
}
