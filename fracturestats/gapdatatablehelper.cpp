/*
 * Lists fractures in a read-only table with dip direction, dip, description and depth range.
 * fillRows() rebuilds the rows from three parallel lists, turning numbers into text with the
 * decimals set in the system configuration. A click on an item is passed on as a signal carrying
 * the row index, which is also the row's number in the vertical header.
 */
#include "fracturestats/gapdatatablehelper.h"

#include "app/systemconfig.h"
#include "app/tablecornerbutton.h"
#include "app/tablewidgetitem.h"
#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

#include <QHeaderView>

GapDataTableHelper::GapDataTableHelper(QWidget *parent) : QTableWidget(parent)
{
    initTable();
    connectSignals();
    TableCornerButton::setUp(this, tr("数据序号"), this);
    // Tab goes on to the next control; the arrows walk the cells.
    setTabKeyNavigation(false);
}

GapDataTableHelper::~GapDataTableHelper() = default;

QStringList GapDataTableHelper::headerLabels() const
{
    return {tr("数据序号"), tr("倾向(°)"), tr("倾角(°)"), tr("描述内容"), tr("测深(米)")};
}

QString GapDataTableHelper::angleFormat(int decimals)
{
    // Any other value, 2 included, gives two decimals.
    switch (decimals) {
    case 0:
        return QStringLiteral("%.0f");
    case 1:
        return QStringLiteral("%.1f");
    case 3:
        return QStringLiteral("%.3f");
    default:
        return QStringLiteral("%.2f");
    }
}

QString GapDataTableHelper::angleText(const QByteArray &format, float value, bool measured)
{
    // The -100 of a fracture without its angle is no angle: the cell stays empty.
    return measured ? QString::asprintf(format.constData(), double(value)) : QString();
}

QString GapDataTableHelper::depthRangeText(double start, double stop, int decimals)
{
    // Only 0 to 2 are taken as they are; a setting of 5 or -1 shows three decimals.
    const int shown = decimals >= 0 && decimals <= 2 ? decimals : 3;
    return MiscUtils::depthText(start, shown) + QStringLiteral(" ~ ") + MiscUtils::depthText(stop, shown);
}

void GapDataTableHelper::initTable()
{
    setColumnCount(4);
    setRowCount(0);
    // Double-click is the trigger, but no cell carries the editable flag: nothing can be edited.
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The first label heads the row numbers, which are no column here, so mid(1) leaves four
    // labels for the four columns.
    setHorizontalHeaderLabels(headerLabels().mid(1));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The description column is as wide as its contents; the other three share what is left.
    horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
}

void GapDataTableHelper::connectSignals()
{
    QMetaObject::connectSlotsByName(this);
    // Moving through the rows with the arrow keys does not raise itemClicked, so it does not reach
    // onSelected().
    connect(this, SIGNAL(itemClicked(QTableWidgetItem *)), this, SLOT(onSelected(QTableWidgetItem *)));
}

void GapDataTableHelper::fillRows(const QVector<QVector2D> &dips, const QStringList &descriptions,
                                  const QVector<QVector2D> &depths)
{
    // The dips decide the number of rows; where one of the other lists is shorter, its cells stay
    // empty.
    const int rows = dips.size();
    setRowCount(rows);
    auto makeItem = [](const QString &text) {
        auto *item = new TableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
    };
    for (int i = 0; i < rows; ++i) {
        const QByteArray angle = angleFormat(SystemConfig::getRockAngleDecimalLen()).toLatin1();
        // Each angle is tested on its own, so a row can show one and leave the other blank. The
        // table owns the items and deletes those they replace.
        setItem(i, 0, makeItem(angleText(angle, dips[i].x(), MiscUtils::isDipDirection(dips[i].x()))));
        setItem(i, 1, makeItem(angleText(angle, dips[i].y(), MiscUtils::isDip(dips[i].y()))));
        setItem(i, 2, makeItem(i < descriptions.size() ? descriptions[i] : QString()));
        setItem(i, 3,
                makeItem(i < depths.size() ? depthRangeText(double(depths[i].x()), double(depths[i].y()),
                                                            SystemConfig::getRockDepthDecimalLen())
                                           : QString()));
    }
    QStringList labels;
    // Numbering starts at 0 to match the index that onSelected() emits.
    for (int i = 0; i < rows; ++i)
        labels << QString::number(i);
    setVerticalHeaderLabels(labels);
}

void GapDataTableHelper::clearData()
{
    clearContents();
    setRowCount(0);
}

void GapDataTableHelper::onSelected(QTableWidgetItem *)
{
    emit selectedChanged(currentRow());
}

bool GapDataTableHelper::eventFilter(QObject *watched, QEvent *event)
{
    // Events the corner button handles stop here; the rest must go on to the base class, which
    // filters for its own children.
    if (TableCornerButton::handlePaint(watched, event))
        return true;
    return QTableWidget::eventFilter(watched, event);
}
