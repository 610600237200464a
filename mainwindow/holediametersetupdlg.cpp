/*
 * Edits the variable hole-diameter segments of a file header. m_rows holds the segments and the
 * table only displays them, row i showing m_rows[i], so both have to change together and in the
 * same order. setFileHeader fills m_rows, the buttons change it, and accept settles a segment that
 * was typed but not added. Closing the dialog writes nothing to the header: the caller has to call
 * updateFileHeader for that.
 */
#include "mainwindow/holediametersetupdlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/dialogkeys.h"
#include "datafiles/miscutils.h"

#include <cmath>

HoleDiameterSetupDlg::HoleDiameterSetupDlg(QWidget *parent) : QDialog(parent)
{
    m_nRowCount = 0;
    setupUi();
    // Has to follow setupUi: it finds the buttons by object name and ties each to its slot, such
    // as btnAddHoleDiameter to on_btnAddHoleDiameter_clicked. Renaming only one of the two still
    // compiles but leaves the button dead.
    QMetaObject::connectSlotsByName(this);
}

// The widgets hang below the dialog as children, so Qt deletes them with it.
HoleDiameterSetupDlg::~HoleDiameterSetupDlg() = default;

void HoleDiameterSetupDlg::setupUi()
{
    setObjectName(QStringLiteral("HoleDiameterDlg"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("孔径设置"));
    resize(MiscUtils::getScaledSize(476, false), MiscUtils::getScaledSize(388, false));

    verticalLayout = new QVBoxLayout(this);
    groupBoxDiameter = new QGroupBox(tr("孔径设置"), this);
    groupBoxDiameter->setObjectName(QStringLiteral("groupBoxDiameter"));
    gridLayoutGroup = new QGridLayout(groupBoxDiameter);

    widget = new QWidget(groupBoxDiameter);
    widget->setObjectName(QStringLiteral("widget"));
    gridLayoutInput = new QGridLayout(widget);
    labelStartDepth = new QLabel(tr("起始深度："), widget);
    labelStartDepth->setObjectName(QStringLiteral("labelStartDepth"));
    lEditStartDepth = new QLineEdit(widget);
    lEditStartDepth->setObjectName(QStringLiteral("lEditStartDepth"));
    labelStartDepthUnit = new QLabel(tr("米"), widget);
    labelStartDepthUnit->setObjectName(QStringLiteral("labelStartDepthUnit"));
    labelHoleDiameter = new QLabel(tr("孔径值："), widget);
    labelHoleDiameter->setObjectName(QStringLiteral("labelHoleDiameter"));
    lEditHoleDiameter = new QLineEdit(widget);
    lEditHoleDiameter->setObjectName(QStringLiteral("lEditHoleDiameter"));
    labelHoleDiameterUnit = new QLabel(tr("毫米"), widget);
    labelHoleDiameterUnit->setObjectName(QStringLiteral("labelHoleDiameterUnit"));
    gridLayoutInput->addWidget(labelStartDepth, 0, 0);
    gridLayoutInput->addWidget(lEditStartDepth, 0, 1);
    gridLayoutInput->addWidget(labelStartDepthUnit, 0, 2);
    gridLayoutInput->addWidget(labelHoleDiameter, 0, 3);
    gridLayoutInput->addWidget(lEditHoleDiameter, 0, 4);
    gridLayoutInput->addWidget(labelHoleDiameterUnit, 0, 5);

    widget_2 = new QWidget(groupBoxDiameter);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    gridLayoutTable = new QGridLayout(widget_2);
    // All rows exist from the start and none is inserted or removed later; rows past the end of
    // m_rows are simply blank.
    tableWidgetDiameter = new QTableWidget(HoleDiameterSegments::kMaxSegments, 2, widget_2);
    tableWidgetDiameter->setObjectName(QStringLiteral("tableWidgetDiameter"));
    tableWidgetDiameter->setHorizontalHeaderLabels({tr("起始深度值"), tr("钻孔直径")});
    tableWidgetDiameter->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Selecting one whole row at a time lets the delete slot take its row from the first selected
    // item.
    tableWidgetDiameter->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidgetDiameter->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidgetDiameter->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to "添加" instead of walking the cells for ever; the arrows still move in the table.
    tableWidgetDiameter->setTabKeyNavigation(false);
    btnAddHoleDiameter = new QPushButton(tr("添加"), widget_2);
    btnAddHoleDiameter->setObjectName(QStringLiteral("btnAddHoleDiameter"));
    btnDelHoleDiameter = new QPushButton(tr("删除"), widget_2);
    btnDelHoleDiameter->setObjectName(QStringLiteral("btnDelHoleDiameter"));
    btnClearHoleDiameter = new QPushButton(tr("删除所有"), widget_2);
    btnClearHoleDiameter->setObjectName(QStringLiteral("btnClearHoleDiameter"));
    gridLayoutTable->addWidget(tableWidgetDiameter, 0, 0, 1, 3);
    gridLayoutTable->addWidget(btnAddHoleDiameter, 1, 0);
    gridLayoutTable->addWidget(btnDelHoleDiameter, 1, 1);
    gridLayoutTable->addWidget(btnClearHoleDiameter, 1, 2);

    gridLayoutGroup->addWidget(widget, 0, 0);
    gridLayoutGroup->addWidget(widget_2, 1, 0);

    buttonBoxExit = new QDialogButtonBox(this);
    buttonBoxExit->setObjectName(QStringLiteral("buttonBoxExit"));
    QPushButton *ok = buttonBoxExit->addButton(tr("确定"), QDialogButtonBox::YesRole);
    buttonBoxExit->addButton(tr("取消"), QDialogButtonBox::NoRole);
    // The button box emits accepted for a YesRole button and rejected for a NoRole one. accept is
    // virtual, so this connection reaches the override below with its question about a pending
    // segment.
    connect(buttonBoxExit, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBoxExit, &QDialogButtonBox::rejected, this, &QDialog::reject);

    verticalLayout->addWidget(groupBoxDiameter);
    verticalLayout->addWidget(buttonBoxExit);
    // Return confirms the table; in the two input fields it presses nothing, since the segment typed there is
    // added by "添加" alone (a confirm from elsewhere asks about it).
    DialogKeys::setReturnButton(this, ok);
    DialogKeys::keepReturnIn(lEditStartDepth);
    DialogKeys::keepReturnIn(lEditHoleDiameter);
    // Gives every cell its item before the first header is loaded.
    clearTable();
}

// A new table has no items, so the first write to a cell creates one, which the table then owns;
// later writes reuse it.
void HoleDiameterSetupDlg::setCell(int row, int column, const QString &text)
{
    QTableWidgetItem *item = tableWidgetDiameter->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        tableWidgetDiameter->setItem(row, column, item);
    }
    item->setText(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
}

// Blank cells keep an item holding a space, so a blank row can still be selected and reported by
// selectedItems.
void HoleDiameterSetupDlg::clearTable()
{
    for (int r = 0; r < HoleDiameterSegments::kMaxSegments; ++r)
        for (int c = 0; c < 2; ++c)
            setCell(r, c, QStringLiteral(" "));
}

// Clears first because the list may have shrunk: going from 3 rows to 2 would otherwise leave the
// old third row on show. m_rows must not be longer than kMaxSegments, the number of rows in the
// table.
void HoleDiameterSetupDlg::showRows()
{
    clearTable();
    for (int r = 0; r < m_rows.size(); ++r) {
        setCell(r, 0, HoleDiameterSegments::depthText(m_rows.at(r).depth));
        setCell(r, 1, HoleDiameterSegments::diameterText(m_rows.at(r).diameter));
    }
    m_nRowCount = m_rows.size();
}

void HoleDiameterSetupDlg::setFileHeader(QSharedPointer<FileHeader> fileHeader)
{
    // A null header or another file kind leaves the rows and the input fields as they were.
    if (!fileHeader || (fileHeader->nFileType != 0 && fileHeader->nFileType != 5))
        return;
    // Text left from an earlier header would otherwise count as a pending segment when the dialog
    // is accepted.
    lEditStartDepth->clear();
    lEditHoleDiameter->clear();
    // Rows loaded from the record carry the stored values themselves, so that accepting without an edit finds
    // nothing changed even where the table shows a rounded text.
    m_rows = HoleDiameterSegments::validSegments(*fileHeader);
    showRows();
}

// Writes into the header object the caller shares, not into a copy, so other holders of that
// object see the new segments too. False covers a missing header as well as segments left
// unwritten.
bool HoleDiameterSetupDlg::updateFileHeader(QSharedPointer<FileHeader> *fileHeader)
{
    if (!fileHeader || !*fileHeader)
        return false;
    return HoleDiameterSegments::writeSegments(**fileHeader, m_rows);
}

void HoleDiameterSetupDlg::on_btnAddHoleDiameter_clicked()
{
    addTypedSegment();
}

// Checks depth, diameter, duplicate and free space in that order, and touches m_rows only after
// all four have passed, so a refusal leaves list and table unchanged.
bool HoleDiameterSetupDlg::addTypedSegment()
{
    // An empty depth, a text that is no number ("28.7m", "28,7": once read as 0 m), and "nan" or "inf" (which
    // convert) are no start depth.
    double typedDepth = 0.0;
    if (!HoleDiameterSegments::parseStartDepth(lEditStartDepth->text(), &typedDepth)) {
        QMessageBox::warning(nullptr, QStringLiteral("警告"), HoleDiameterSegments::startDepthRefusal(),
                             QMessageBox::Ok);
        return false;
    }
    // Whole millimetres within what the record holds, so that no row shown here is dropped at the write-back.
    double mm = 0.0;
    if (!HoleDiameterSegments::parseDiameterMm(lEditHoleDiameter->text(), &mm)) {
        QMessageBox::warning(nullptr, QStringLiteral("警告"), HoleDiameterSegments::diameterRefusal(), QMessageBox::Ok);
        return false;
    }
    // The new row holds what its cells show, as the write-back will read it.
    HoleDiameterSegments::Segment s;
    s.depth = float(typedDepth);
    // The field is in millimetres and the segment in metres: 110 is kept as 0.11.
    s.diameter = float(mm / 1000.0);
    // One segment per start depth: a second press of "添加" (or a held key) must not stack copies, and the
    // write-back would keep only the last of them anyway.
    const QString depth = HoleDiameterSegments::depthText(s.depth);
    // Depths are compared as shown text, so two values that print alike count as the same start
    // depth.
    for (const HoleDiameterSegments::Segment &row : qAsConst(m_rows)) {
        if (HoleDiameterSegments::depthText(row.depth) == depth) {
            QMessageBox::warning(nullptr, QStringLiteral("警告"),
                                 QStringLiteral("起始深度 %1 米已在列表中，请先删除该项再添加！").arg(depth),
                                 QMessageBox::Ok);
            return false;
        }
    }
    // A further segment would have no table row to stand in. The message spells the limit out as
    // 10, so it has to be changed along with the constant.
    if (m_rows.size() >= HoleDiameterSegments::kMaxSegments) {
        QMessageBox::warning(nullptr, QStringLiteral("警告"), QStringLiteral("超出最大设限制，最多可变孔径段数为10！"),
                             QMessageBox::Ok);
        return false;
    }
    m_rows.append(s);
    // The new segment takes the first blank row, index 3 when three were there, so this one row is
    // written without redrawing the table.
    const int r = m_rows.size() - 1;
    setCell(r, 0, depth);
    setCell(r, 1, QString::number(mm, 'f', 0));
    m_nRowCount = m_rows.size();
    return true;
}

bool HoleDiameterSetupDlg::typedSegmentPending() const
{
    const QString depthTyped = lEditStartDepth->text().trimmed(), diameterTyped = lEditHoleDiameter->text().trimmed();
    // One filled field is enough to go on: the empty one then fails to parse and the input counts
    // as pending.
    if (depthTyped.isEmpty() && diameterTyped.isEmpty())
        return false;
    // The fields keep their text after "添加": a segment that stands in the table as typed is no longer pending.
    double mm = 0.0, typedDepth = 0.0;
    // Text that cannot be read is still something the user typed, so accept asks about it instead
    // of dropping it silently.
    if (!HoleDiameterSegments::parseStartDepth(depthTyped, &typedDepth) ||
        !HoleDiameterSegments::parseDiameterMm(diameterTyped, &mm))
        return true;
    // Goes through float as an added row does, so that both texts come from the same rounded
    // value.
    const QString depth = HoleDiameterSegments::depthText(float(typedDepth));
    // Has to have the form diameterText gives, or a segment already added would be asked about
    // again.
    const QString diameter = QString::number(mm, 'f', 0);
    // Both values must match. With 28.5 m and 110 mm in the table, 28.5 and 130 in the fields are
    // still pending.
    for (const HoleDiameterSegments::Segment &row : m_rows)
        if (HoleDiameterSegments::depthText(row.depth) == depth &&
            HoleDiameterSegments::diameterText(row.diameter) == diameter)
            return false;
    return true;
}

void HoleDiameterSetupDlg::accept()
{
    if (typedSegmentPending()) {
        // Return adds it; Esc goes back to the dialog with nothing lost.
        const int answer = DialogKeys::askYesNoCancel(
            this, tr("输入框中的孔径段（起始深度 %1 米，孔径 %2 毫米）尚未添加到列表，是否添加？")
                      .arg(lEditStartDepth->text().trimmed(), lEditHoleDiameter->text().trimmed()));
        // Cancel, or a Yes whose segment is refused, keeps the dialog open; No closes it without
        // the typed segment. With 28.5 m already listed at 110 mm, Yes to 28.5 and 130 ends in the
        // duplicate warning and the dialog stays.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !addTypedSegment()))
            return;
    }
    // The qualified call runs the base class version, which closes the dialog as accepted; a plain
    // accept() would call this method again.
    QDialog::accept();
}

void HoleDiameterSetupDlg::on_btnDelHoleDiameter_clicked()
{
    const QList<QTableWidgetItem *> selected = tableWidgetDiameter->selectedItems();
    const int row = selected.isEmpty() ? -1 : selected.first()->row();
    // A blank row can be selected too: with three segments, a click on the fifth row gives 4,
    // which is no index into m_rows.
    if (row < 0 || row >= m_rows.size()) {
        QMessageBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("请选择需要删除的项!"),
                                 QMessageBox::Ok);
        return;
    }
    m_rows.remove(row);
    // The segments below the removed one move up a row, so the whole table is drawn again.
    showRows();
    // With no selection left, a second press asks for a choice instead of deleting the segment
    // that moved up.
    tableWidgetDiameter->clearSelection();
}

void HoleDiameterSetupDlg::on_btnClearHoleDiameter_clicked()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("警告"),
                    QStringLiteral("您确定要删除所有的变换孔径设置内容？"), QMessageBox::NoButton, nullptr);
    QAbstractButton *yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    DialogKeys::setSafeAnswer(&box, box.addButton(QStringLiteral("否"), QMessageBox::NoRole));
    box.exec();
    // Only the Yes button itself clears the list; closing the box any other way keeps it.
    if (box.clickedButton() != yes)
        return;
    // The input fields keep their text, so a segment added earlier and still typed there becomes
    // pending again and accept will ask about it.
    m_rows.clear();
    showRows();
}
