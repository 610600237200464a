/*
 * Shows one record as a single row of texts and turns the edited texts back into numbers.
 * updateWidgetFromData rebuilds the row from the record, the user changes the cells left editable,
 * and updateDataFromWidget parses those cells, stores the numbers and reports the written columns
 * as a bit mask. The Column enum ties the steps together: header labels, cell texts and mask bits
 * all go by its order. The two buttons only close the dialog with a result; the record stays
 * untouched until updateDataFromWidget is called.
 */
#include "trajectory/trackparamssetupdlg.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>
#include <limits>

#include "app/dialogkeys.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "datafiles/headerfieldaccess.h"

namespace
{

// Text of a fixed-width 8-bit field up to its first zero byte.
QString latin1Field(const char *field, int size)
{
    // qstrnlen stops at size, so a field filled to its last byte, with no terminator, is still
    // read within its bounds.
    return QString::fromLatin1(field, int(qstrnlen(field, uint(size))));
}

} // namespace

TrackParamsSetupDlg::TrackParamsSetupDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TrackParamsSetupDlg"));
    setupUi();
    // Matches slots to children by object name, so it has to follow setupUi, which creates and
    // names them.
    QMetaObject::connectSlotsByName(this);
}

TrackParamsSetupDlg::~TrackParamsSetupDlg() = default;

QString TrackParamsSetupDlg::inclinationSenseText()
{
    return tr("设计倾斜角：钻孔轴线在水平面以下的角度，下俯为正，90° 为竖直向下，上仰孔填负值（-90° 为竖直向上）。"
              "轨迹数据表中的俯仰角则以水平面以上为正。");
}

void TrackParamsSetupDlg::setupUi()
{
    setWindowTitle(tr("轨迹参数设置"));
    resize(900, 600);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(10);
    gridLayout->setContentsMargins(20, 20, 20, 20);

    tableWidget = new QTableWidget(this);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setFrameShape(QFrame::StyledPanel);
    tableWidget->setFrameShadow(QFrame::Sunken);
    tableWidget->setEditTriggers(QAbstractItemView::DoubleClicked);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setTextElideMode(Qt::ElideLeft);
    tableWidget->setSortingEnabled(false);
    tableWidget->setColumnCount(ColumnCount);
    tableWidget->horizontalHeader()->setVisible(true);
    tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tableWidget->verticalHeader()->setVisible(true);
    tableWidget->verticalHeader()->setDefaultSectionSize(25);
    // The labels are placed by position alone: a column added to or moved in the Column enum needs
    // the same change here and in the texts of updateWidgetFromData.
    tableWidget->setHorizontalHeaderLabels(
        {tr("文件名"), tr("工作面"), tr("孔号"), tr("钻场"), tr("钻孔用途"), tr("设计倾斜角(°)"), tr("设计方位角(°)"),
         tr("设计孔深(m)"), tr("钻孔直径(mm)"), tr("孔口东西坐标(m)"), tr("孔口南北坐标(m)"), tr("孔口高层坐标(m)"),
         tr("允许上下偏差(m)"), tr("允许左右偏差(m)"), tr("允许终孔偏差(m)"), tr("起测深度(m)"), tr("磁偏角(°)"),
         tr("方位角补偿(°)"), tr("倾斜角补偿(°)")});
    gridLayout->addWidget(tableWidget, 0, 0, 1, 4);
    // The header item exists only once the labels are set, so the tooltip has to come after them.
    tableWidget->horizontalHeaderItem(ColDesignInclination)->setToolTip(inclinationSenseText());

    // The design's inclination counts downward, the station table's pitch upward: said where both are set.
    labelInclinationSense = new QLabel(inclinationSenseText(), this);
    labelInclinationSense->setObjectName(QStringLiteral("labelInclinationSense"));
    labelInclinationSense->setWordWrap(true);
    gridLayout->addWidget(labelInclinationSense, 1, 0, 1, 2);

    buttonBox = new QDialogButtonBox(this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // YesRole makes the box emit accepted and NoRole makes it emit rejected, so the two
    // connections below serve these buttons although neither is a standard one.
    QPushButton *ok = buttonBox->addButton(tr("确定"), QDialogButtonBox::YesRole);
    buttonBox->addButton(tr("取消"), QDialogButtonBox::NoRole);
    gridLayout->addWidget(buttonBox, 1, 2, 1, 2);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    DialogKeys::setReturnButton(this, ok);
}

double TrackParamsSetupDlg::cellNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "nan" and "inf" parse as numbers, but would make every coordinate computed after them garbage.
    return ok && std::isfinite(value) ? value : 0.0;
}

void TrackParamsSetupDlg::setDataFilePath(const QString &path)
{
    // Only stored here: a row already shown keeps its old file name until updateWidgetFromData
    // runs again.
    m_dataFilePath = path;
}

void TrackParamsSetupDlg::updateWidgetFromData(QSharedPointer<FileHeader> *fileHeader)
{
    tableWidget->clearContents();
    tableWidget->setRowCount(0);
    // Without a record the table stays at zero rows, which updateDataFromWidget takes as nothing
    // to write and answers with 0.
    if (!fileHeader || !*fileHeader)
        return;
    const FileHeader &h = **fileHeader;
    const TrackFileHeader &t = h.trackHeader;
    const QString holeNo = h.lynxHeader.boreNumberText();
    const auto fixed = [](double v, int decimals) { return QString::number(v, 'f', decimals); };

    QStringList texts;
    // One text per column, in enum order, since the loop below fetches them by column number. The
    // collar cells show coordinate plus offset, so 100.00 with an offset of 2.50 appears as
    // 102.50. The hole depth is stored as text and goes through cellNumber, so an empty field
    // shows 0.00.
    texts << QFileInfo(m_dataFilePath).fileName() << LYNXheader::fieldText(t.szWorkingFace, sizeof(t.szWorkingFace))
          << holeNo << LYNXheader::fieldText(t.szDrillSite, sizeof(t.szDrillSite))
          << (t.nHolePurpose == 0 ? tr("防治水") : tr("瓦斯抽采")) << fixed(t.dDesignInclination, 2)
          << fixed(t.dDesignAzimuth, 2) << fixed(cellNumber(latin1Field(t.szHoleDepth, sizeof(t.szHoleDepth))), 2)
          << QString::number(latin1Field(t.szDiameter, sizeof(t.szDiameter)).toInt())
          << fixed(t.dCollarEast + h.dCollarEastOffset, 2) << fixed(t.dCollarNorth + h.dCollarNorthOffset, 2)
          << fixed(t.dCollarElevation + h.dCollarElevationOffset, 2) << fixed(t.dAllowedUpDown, 2)
          << fixed(t.dAllowedLeftRight, 2) << fixed(t.dAllowedFinal, 2)
          << fixed(double(float(MiscUtils::getQsiFileBeginDepth(&h) / 100.0)), 2)
          << fixed(double(h.lynxHeader.declination), 1) << fixed(t.dHeadingAmend, 1) << fixed(t.dPitchAmend, 1);

    tableWidget->setRowCount(1);
    for (int c = 0; c < ColumnCount; ++c) {
        auto *item = new QTableWidgetItem(texts.at(c));
        // The cells locked here are the ones updateDataFromWidget does not read; a column made
        // editable needs a write there too, or its edits are lost.
        const bool readOnly = c <= ColHolePurpose || c == ColHoleDepth || c == ColDiameter || c == ColStartDepth;
        if (readOnly)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // The table takes ownership of the item, and the row has to exist by now, as setItem does
        // not add one.
        tableWidget->setItem(0, c, item);
    }
}

int TrackParamsSetupDlg::updateDataFromWidget(QSharedPointer<FileHeader> *fileHeader)
{
    if (!fileHeader || !*fileHeader || tableWidget->rowCount() < 1)
        return 0;
    // A reference into the shared record: what is written below is seen at once by every holder of
    // the pointer.
    FileHeader &h = **fileHeader;
    TrackFileHeader &t = h.trackHeader;
    const auto cell = [this](int c) {
        // A cell without an item counts as empty text and so reads as 0.
        const QTableWidgetItem *item = tableWidget->item(0, c);
        return cellNumber(item ? item->text() : QString());
    };
    int mask = 0;
    const auto writeIfChanged = [&](int c, double &field) {
        const double value = cell(c);
        if (HeaderFieldAccess::sameValue(field, value))
            return;
        field = value;
        mask |= 1 << c;
    };
    const auto writeCollar = [&](int c, double &field, double &offset) {
        // Written whatever the comparison gives: the offset is folded into the shown value.
        field = cell(c);
        // Were the offset kept, it would be counted twice: 102.50 shown for 100.00 plus 2.50 is
        // stored as the coordinate, and the next fill would show 105.00.
        offset = 0.0;
        mask |= 1 << c;
    };

    writeIfChanged(ColDesignInclination, t.dDesignInclination);
    writeIfChanged(ColDesignAzimuth, t.dDesignAzimuth);
    // These three set bits 9, 10 and 11, so a call in which nothing else differs returns 512 +
    // 1024 + 2048 = 3584.
    writeCollar(ColCollarEast, t.dCollarEast, h.dCollarEastOffset);
    writeCollar(ColCollarNorth, t.dCollarNorth, h.dCollarNorthOffset);
    writeCollar(ColCollarElevation, t.dCollarElevation, h.dCollarElevationOffset);
    writeIfChanged(ColAllowedUpDown, t.dAllowedUpDown);
    writeIfChanged(ColAllowedLeftRight, t.dAllowedLeftRight);
    writeIfChanged(ColAllowedFinal, t.dAllowedFinal);

    const double declination = cell(ColDeclination);
    if (!HeaderFieldAccess::sameValue(double(h.lynxHeader.declination), declination)) {
        // Halves upward; kept within the 16-bit field so an absurd entry cannot wrap around.
        const double rounded = std::floor(declination + 0.5);
        // An entry of 2.5 is stored as 3, -2.5 as -2, and 40000 is held at 32767.
        h.lynxHeader.declination =
            qint16(qBound<double>(std::numeric_limits<qint16>::min(), rounded, std::numeric_limits<qint16>::max()));
        mask |= 1 << ColDeclination;
    }
    writeIfChanged(ColHeadingAmend, t.dHeadingAmend);
    writeIfChanged(ColPitchAmend, t.dPitchAmend);
    return mask;
}
