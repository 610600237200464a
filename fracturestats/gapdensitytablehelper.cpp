/*
 * Shows one row per fracture in a read-only table and reports the row that is clicked. The
 * constructor sets up columns, headers and the click connection once; fillRows then replaces the
 * rows from two parallel lists. Angles go through the static functions of GapDataTableHelper, so
 * their format is defined in one place for both tables.
 */
#include "fracturestats/gapdensitytablehelper.h"

#include "app/systemconfig.h"
#include "app/tablecornerbutton.h"
#include "app/tablewidgetitem.h"
#include "datafiles/miscutils.h"
#include "fracturestats/gapdatatablehelper.h"

#include <QHeaderView>

GapDensityTableHelper::GapDensityTableHelper(QWidget *parent) : QTableWidget(parent)
{
    m_headerLabels = QStringList{tr("数据序号"),     tr("倾向(°)"),        tr("倾角(°)"),
                                 tr("裂隙深度(米)"), tr("裂隙宽度(毫米)"), tr("裂隙类型")};
    setColumnCount(5);
    setRowCount(0);
    // Double-click is the trigger, but no cell carries the editable flag.
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The first label belongs to the corner, so the five columns take the rest. The column count
    // has to be set by now, because labels beyond it are ignored.
    setHorizontalHeaderLabels(m_headerLabels.mid(1));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Has to follow the call for all sections, which would set this column back to stretching.
    horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    QMetaObject::connectSlotsByName(this);
    // Only a click leads to selectedChanged; walking the cells with the arrow keys does not.
    connect(this, SIGNAL(itemClicked(QTableWidgetItem *)), this, SLOT(onSelected(QTableWidgetItem *)));
    TableCornerButton::setUp(this, tr("数据序号"), this);
    // Tab goes on to the next control; the arrows walk the cells.
    setTabKeyNavigation(false);
}

GapDensityTableHelper::~GapDensityTableHelper() = default;

QString GapDensityTableHelper::dipClass(float dip)
{
    // A limit belongs to the class above it: 30 counts as the middle class and 60 as the steep
    // one.
    if (dip >= 0.f && dip < 30.f)
        return tr("缓倾角(0 ~ 30)");
    if (dip >= 30.f && dip < 60.f)
        return tr("中倾角(30 ~ 60)");
    return tr("陡倾角(60 ~ 90)");
}

void GapDensityTableHelper::fillRows(const QVector<QVector2D> &dips, const QVector<QVector2D> &points)
{
    const int rows = dips.size();
    // The rows must exist before the cells are set, as setItem does nothing for a row outside the
    // table.
    setRowCount(rows);
    auto makeItem = [](const QString &text) {
        auto *item = new TableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
    };
    for (int r = 0; r < rows; ++r) {
        const QByteArray angle = GapDataTableHelper::angleFormat(SystemConfig::getRockAngleDecimalLen()).toLatin1();
        const int depthDecimals = SystemConfig::getRockDepthDecimalLen();
        // Builds a printf format: a setting of 2 gives "%.2f", while -1 or 5 gives "%.3f".
        const QByteArray depth =
            QByteArray("%.") + QByteArray::number(depthDecimals >= 0 && depthDecimals <= 2 ? depthDecimals : 3) + "f";
        const bool hasDip = MiscUtils::isDip(dips[r].y());
        // Direction and dip are tested separately, so one cell can be blank while the other shows
        // its number.
        setItem(r, 0,
                makeItem(GapDataTableHelper::angleText(angle, dips[r].x(), MiscUtils::isDipDirection(dips[r].x()))));
        setItem(r, 1, makeItem(GapDataTableHelper::angleText(angle, dips[r].y(), hasDip)));
        const bool hasPoint = r < points.size();
        // A point holds the width in x and the depth in y, so these two columns read it in reverse
        // order.
        setItem(r, 2, makeItem(hasPoint ? QString::asprintf(depth.constData(), double(points[r].y())) : QString()));
        setItem(r, 3, makeItem(hasPoint ? QString::asprintf("%.0f", double(points[r].x())) : QString()));
        setItem(r, 4, makeItem(hasDip ? dipClass(dips[r].y()) : QString()));
    }
    QStringList labels;
    // Qt would number the rows from 1 by itself; these labels make them match the index sent by
    // selectedChanged.
    for (int r = 0; r < rows; ++r)
        labels << QStringLiteral("%1").arg(r);
    setVerticalHeaderLabels(labels);
}

void GapDensityTableHelper::onSelected(QTableWidgetItem *)
{
    emit selectedChanged(currentRow());
}

bool GapDensityTableHelper::eventFilter(QObject *watched, QEvent *event)
{
    if (TableCornerButton::handlePaint(watched, event))
        return true;
    return QTableWidget::eventFilter(watched, event);
}
