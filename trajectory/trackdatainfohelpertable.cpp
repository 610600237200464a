#include "trajectory/trackdatainfohelpertable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QPaintEvent>
#include <QSignalBlocker>
#include <QStyleOptionHeader>
#include <QStylePainter>

#include <cmath>

#include "app/tablewidgetitem.h"

TrackDataInfoHelperTable::TrackDataInfoHelperTable(QWidget *parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("TrackDataInfoHelperTable"));
    setColumnCount(ColumnCount);
    setRowCount(0);
    QStringList labels = {tr("测点序号"),     tr("西东坐标(米)"), tr("南北坐标(米)"), tr("高程(米)"),
                          tr("左右偏差(米)"), tr("上下偏差(米)"), tr("俯仰角(度)"),   tr("横滚角(度)"),
                          tr("方位角(度)"),   tr("磁偏角(度)"),   tr("测深(米)"),     tr("地质类型")};
    // The first label belongs on the corner button.
    labels.removeFirst();
    setHorizontalHeaderLabels(labels);
    // The table's angles and heights count upward, where the design's inclination counts downward: each
    // header says its own sense. The height is named as a height (an elevation), never as a depth.
    horizontalHeaderItem(ColPitch)->setToolTip(pitchSenseText());
    horizontalHeaderItem(ColVertical)->setToolTip(verticalSenseText());
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Tab goes on to the page's next control; the arrows walk the cells.
    setTabKeyNavigation(false);

    if (auto *corner = findChild<QAbstractButton *>()) {
        corner->setText(tr("测点序号"));
        corner->installEventFilter(this);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.text = corner->text();
        QSize size = corner->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), corner);
        size = size.expandedTo(QApplication::globalStrut());
        if (size.isValid())
            verticalHeader()->setMinimumWidth(size.width());
    }

    QMetaObject::connectSlotsByName(this);
    connect(this, SIGNAL(itemClicked(QTableWidgetItem *)), this, SLOT(onSelected(QTableWidgetItem *)),
            Qt::AutoConnection);
    connect(this, SIGNAL(cellChanged(int, int)), this, SLOT(onCellChanged(int, int)), Qt::AutoConnection);
}

TrackDataInfoHelperTable::~TrackDataInfoHelperTable() = default;

QString TrackDataInfoHelperTable::pitchSenseText()
{
    return tr("俯仰角：钻孔轴线在水平面以上的角度，上仰为正、下俯为负；90° 为竖直向上，-90° 为竖直向下");
}

QString TrackDataInfoHelperTable::verticalSenseText()
{
    return tr(
        "高程：测点的高度坐标，即孔口高程加上测点高出孔口的高度（低于孔口为负）；沿上仰的钻孔增大、沿下俯的钻孔减小");
}

void TrackDataInfoHelperTable::setMeasurePointData(const QVector<TrackPoint3D> &points,
                                                   const QVector<QVector3D> &angles, const QVector<double> &depths,
                                                   const QVector<double> &devLeftRight,
                                                   const QVector<double> &devUpDown, const QVector<char> &geoTypes,
                                                   const QVector<float> &declinations)
{
    clearContents();
    setRowCount(0);
    const int n = points.size();
    setRowCount(n);
    const double lrLimit = devLeftRight.isEmpty() ? 0.0 : devLeftRight.last();
    const double udLimit = devUpDown.isEmpty() ? 0.0 : devUpDown.last();
    const auto fixed = [](double v, int decimals) {
        QString text = QString::number(v, 'f', decimals);
        // A small negative value that rounds to nothing reads as "0.00", not "-0.00".
        if (text.startsWith(QLatin1Char('-')) && text.mid(1) == QString::number(0.0, 'f', decimals))
            text.remove(0, 1);
        return text;
    };
    const auto deviation = [&](double v) { return fixed(std::isnan(v) ? 0.0 : v, 2); };
    const QString coal = tr("煤"), rock = tr("岩");
    // A 3 km hole has 30,001 rows: the model announces the cells and the row labels once at the end, not
    // one by one, and nothing of the filling is reported as an edit.
    QAbstractItemModel *m = model();
    QSignalBlocker blocker(m);
    for (int i = 0; i < n; ++i) {
        const TrackPoint3D &p = points.at(i);
        const QVector3D a = angles.value(i);
        const double lr = devLeftRight.value(i);
        const double ud = devUpDown.value(i);
        const QString texts[ColumnCount] = {fixed(p.x, 2),
                                            fixed(p.y, 2),
                                            fixed(p.z, 2),
                                            deviation(lr),
                                            deviation(ud),
                                            fixed(a.x(), 1),
                                            fixed(a.y(), 1),
                                            fixed(a.z(), 1),
                                            fixed(declinations.value(i), 1),
                                            fixed(depths.value(i), 2),
                                            geoTypes.value(i) != 0 ? coal : rock};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new TableWidgetItem(texts[c]);
            const bool editable = c == ColPitch || c == ColRoll || c == ColAzimuth || c == ColDepth;
            if (!editable)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // A comparison with NaN is false, so a NaN is never red; nor is the last row, which is not
            // above itself.
            if (i > 0 && ((c == ColDevLeftRight && lr > lrLimit) || (c == ColDevUpDown && ud > udLimit)))
                item->setBackground(QBrush(Qt::red, Qt::SolidPattern));
            setItem(i, c, item);
        }
        // Made with its text: setting the text of a header item already in place makes the model look
        // the item up among all its header items.
        setVerticalHeaderItem(i, new QTableWidgetItem(QStringLiteral("%1").arg(i)));
    }
    blocker.unblock();
    if (n > 0) {
        emit m->dataChanged(m->index(0, 0), m->index(n - 1, ColumnCount - 1));
        emit m->headerDataChanged(Qt::Vertical, 0, n - 1);
    }
}

void TrackDataInfoHelperTable::setSelectedRow(int row)
{
    if (row != currentRow())
        setCurrentCell(row, ColVertical);
}

void TrackDataInfoHelperTable::onSelected(QTableWidgetItem *)
{
    emit selectedChanged(currentRow());
}

void TrackDataInfoHelperTable::onCellChanged(int row, int column)
{
    if (!currentItem())
        return;
    const QTableWidgetItem *changed = item(row, column);
    if (!changed)
        return;
    emit measurePointDataChanged(row, column, changed->data(Qt::EditRole).toFloat());
}

bool TrackDataInfoHelperTable::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
            QStyleOptionHeader option;
            option.initFrom(button);
            QStyle::State state = QStyle::State_None;
            if (button->isEnabled())
                state |= QStyle::State_Enabled;
            if (button->isActiveWindow())
                state |= QStyle::State_Active;
            if (button->isDown())
                state |= QStyle::State_Sunken;
            option.state = state;
            option.rect = button->rect();
            option.text = button->text();
            option.position = QStyleOptionHeader::OnlyOneSection;
            QStylePainter painter(button);
            painter.drawControl(QStyle::CE_Header, option);
            return true;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}
