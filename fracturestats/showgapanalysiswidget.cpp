/*
 * Shows one depth page of a file's fractures in a table widget and a graph widget, with controls
 * for the rose type, the start depth and the page length. The current page lives in SystemConfig,
 * as a start depth and a page length index, and not in a member: the paging slots read it there,
 * push a new range through applyPage and write the new start back. setFileDepthRange supplies the
 * limits for paging and moves a start that lies outside the file; setData then picks the start up
 * from the settings. showEvent copies the settings into the controls.
 */
#include "fracturestats/showgapanalysiswidget.h"

#include "app/minisplitter.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "fracturestats/gapanagraphwidget.h"
#include "fracturestats/gapanatablewidget.h"
#include "numeric/miscutils_numeric.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

ShowGapAnalysisWidget::ShowGapAnalysisWidget(QWidget *parent) : QWidget(parent)
{
    // connectSlotsByName finds the on_ slots by object name, so the widgets must exist and carry
    // their names first; renaming a widget without its slot cuts the connection with no compile
    // error. This order also keeps the filling of the combo box from reaching the slot that saves
    // the page length.
    setupUi();
    QMetaObject::connectSlotsByName(this);
}

ShowGapAnalysisWidget::~ShowGapAnalysisWidget() = default;

void ShowGapAnalysisWidget::setupUi()
{
    setObjectName(QStringLiteral("ShowGapAnalysisWidget"));
    resize(883, 566);
    auto *horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(6, 6, 6, 6);

    auto *splitter = new MiniSplitter(Qt::Horizontal);
    splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tableWidget = new GapAnaTableWidget();
    m_tableWidget->setMinimumWidth(100);
    m_graphWidget = new GapAnaGraphWidget();
    m_graphWidget->setMinimumWidth(100);
    splitter->addWidget(m_tableWidget);
    splitter->addWidget(m_graphWidget);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    // Neither pane has a size hint to go by: start them at the same 1 : 3.
    splitter->setSizes({180, 540});
    horizontalLayout->addWidget(splitter);

    auto *widgetCtrl = new QWidget();
    widgetCtrl->setObjectName(QStringLiteral("widgetCtrl"));
    widgetCtrl->setMinimumSize(150, 0);
    widgetCtrl->setMaximumSize(150, 16777215);
    auto *vLayoutCtrl = new QVBoxLayout(widgetCtrl);
    vLayoutCtrl->setObjectName(QStringLiteral("vLayoutCtrl"));
    vLayoutCtrl->setContentsMargins(6, 6, 6, 6);

    auto *groupBoxRose = new QGroupBox(tr("玫瑰图类型"));
    groupBoxRose->setObjectName(QStringLiteral("groupBoxRose"));
    auto *vLayoutRose = new QVBoxLayout(groupBoxRose);
    vLayoutRose->setObjectName(QStringLiteral("vLayoutRose"));
    vLayoutRose->setContentsMargins(6, 6, 6, 6);
    radioButtonPitch = new QRadioButton(tr("倾向"));
    radioButtonPitch->setObjectName(QStringLiteral("radioButtonPitch"));
    radioButtonTrend = new QRadioButton(tr("走向"));
    radioButtonTrend->setObjectName(QStringLiteral("radioButtonTrend"));
    vLayoutRose->addWidget(radioButtonPitch);
    vLayoutRose->addWidget(radioButtonTrend);
    btnGroup = new QButtonGroup(this);
    btnGroup->setObjectName(QStringLiteral("btnGroup"));
    btnGroup->setExclusive(true);
    // The ids are the rose type values kept in the settings, 0 for dip direction and 1 for strike;
    // showEvent looks the button up by them.
    btnGroup->addButton(radioButtonPitch, 0);
    btnGroup->addButton(radioButtonTrend, 1);

    auto *groupBoxPage = new QGroupBox(tr("页面设置"));
    groupBoxPage->setObjectName(QStringLiteral("groupBoxPage"));
    auto *vLayoutPage = new QVBoxLayout(groupBoxPage);
    vLayoutPage->setObjectName(QStringLiteral("vLayoutPage"));
    vLayoutPage->setContentsMargins(6, 6, 6, 6);
    auto label = [](const QString &name, const QString &text) {
        auto *l = new QLabel(text);
        l->setObjectName(name);
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        return l;
    };
    auto edit = [](const QString &name) {
        auto *e = new QLineEdit();
        e->setObjectName(name);
        e->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        return e;
    };
    vLayoutPage->addWidget(label(QStringLiteral("labelFileRangeH"), tr("文件深度范围(m)：")));
    lEditFileRangeH = edit(QStringLiteral("lEditFileRangeH"));
    lEditFileRangeH->setReadOnly(true);
    vLayoutPage->addWidget(lEditFileRangeH);
    vLayoutPage->addWidget(label(QStringLiteral("labelPageStart"), tr("起始深度(m)：")));
    lEditPageStart = edit(QStringLiteral("lEditPageStart"));
    vLayoutPage->addWidget(lEditPageStart);
    vLayoutPage->addWidget(label(QStringLiteral("labelPageLen"), tr("单页长度(m)：")));
    cBoxPageLen = new QComboBox();
    cBoxPageLen->setObjectName(QStringLiteral("cBoxPageLen"));
    cBoxPageLen->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The labels run from 50m to 1000m, but the length itself comes from MiscUtils::getPageLength
    // by index, so the two must agree entry by entry.
    for (int i = 0; i < 20; ++i)
        cBoxPageLen->addItem(QStringLiteral("%1m").arg(50 * (i + 1)));
    vLayoutPage->addWidget(cBoxPageLen);
    QLabel *labelPageNum = label(QStringLiteral("labelPageNum"), tr("当前页码："));
    labelPageNum->hide();
    vLayoutPage->addWidget(labelPageNum);
    lEditPageNum = edit(QStringLiteral("lEditPageNum"));
    lEditPageNum->hide();
    vLayoutPage->addWidget(lEditPageNum);
    auto *hLayoutPageMove = new QHBoxLayout();
    hLayoutPageMove->setObjectName(QStringLiteral("hLayoutPageMove"));
    btnPageUp = new QPushButton();
    btnPageUp->setObjectName(QStringLiteral("btnPageUp"));
    btnPageUp->setIcon(QIcon(QStringLiteral(":/images/Resources/png/arrow_up.png")));
    btnPageUp->setIconSize(QSize(22, 22));
    btnPageDn = new QPushButton();
    btnPageDn->setObjectName(QStringLiteral("btnPageDn"));
    btnPageDn->setIcon(QIcon(QStringLiteral(":/images/Resources/png/arrow_down.png")));
    btnPageDn->setIconSize(QSize(22, 22));
    hLayoutPageMove->addWidget(btnPageUp);
    hLayoutPageMove->addWidget(btnPageDn);
    vLayoutPage->addLayout(hLayoutPageMove);

    vLayoutCtrl->addWidget(groupBoxRose);
    vLayoutCtrl->addWidget(groupBoxPage);
    vLayoutCtrl->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout->addWidget(widgetCtrl);
}

void ShowGapAnalysisWidget::setFileDepthRange(double begin, double end)
{
    m_fileBeginDepth = begin;
    m_fileEndDepth = end;
    lEditFileRangeH->setText(
        QStringLiteral("%1 ~ %2 m").arg(MiscUtils::depthText(begin, 3), MiscUtils::depthText(end, 3)));
    // The start is a setting shared by every hole: one left by another hole (or never set) may lie outside
    // this file, and its first page would then be empty. Such a start moves to the top of the file.
    const double s = SystemConfig::getGapAnaStartDepth();
    // An empty, reversed or NaN range leaves the page alone. The end is exclusive: in a file from
    // 100 to 200 a start of 200 is moved to 100, while 199 stays.
    if (!(end > begin) || (s >= begin && s < end))
        return;
    const double len = MiscUtils::getPageLength(unsigned(SystemConfig::getGapAanSectionLen()));
    // setText does not emit editingFinished, so the range and the setting are updated here
    // directly.
    lEditPageStart->setText(MiscUtils::depthText(begin, 3));
    applyPage(begin, begin + len);
    SystemConfig::setGapAnaStartDepth(begin);
}

void ShowGapAnalysisWidget::setData(QVector<QVector2D> dips, QVector<QVector2D> depths)
{
    QVector<QVector3D> data;
    data.reserve(dips.size());
    // A fracture is placed by its stop depth; a missing depth pair leaves the fracture out.
    for (int i = 0; i < dips.size() && i < depths.size(); ++i)
        data.append(QVector3D(dips[i].x(), dips[i].y(), depths[i].y()));
    m_tableWidget->setData(data);
    m_graphWidget->setData(data);
    // Only the start and the length index are saved, so a page that paging down had stretched to
    // the end of the file returns to its plain length here.
    const double s = SystemConfig::getGapAnaStartDepth();
    const double len = MiscUtils::getPageLength(unsigned(SystemConfig::getGapAanSectionLen()));
    m_tableWidget->setDepthRange(s, s + len);
    m_graphWidget->setDepthRange(s, s + len);
}

// Changes the shown range only. A caller that moves the start must also save it, or the next page
// step begins from the old depth.
void ShowGapAnalysisWidget::applyPage(double start, double stop)
{
    m_tableWidget->setDepthRange(start, stop);
    m_graphWidget->setDepthRange(start, stop);
}

// Returns false and leaves the outputs alone when s lies above the file. With begin 100 and length
// 50, a start of 180 gives 130 to 180, and 130 gives 100 to 150, overlapping the old page instead
// of reaching above the file. From begin itself it gives the first page again and returns true.
bool ShowGapAnalysisWidget::pageUp(double s, double len, double begin, double *newStart, double *newStop)
{
    if (s < begin)
        return false;
    if (begin > s - len) {
        *newStart = begin;
        *newStop = begin + len;
    } else {
        *newStart = s - len;
        *newStop = s;
    }
    return true;
}

// With length 50 and end 230, a start of 100 gives 150 to 230; with end 250 it gives 150 to 200.
// When s + len reaches the end it returns false and leaves the outputs alone.
bool ShowGapAnalysisWidget::pageDown(double s, double len, double end, double *newStart, double *newStop)
{
    const double start = s + len;
    if (start >= end)
        return false;
    *newStart = start;
    // Less than two page lengths left: the last page runs to the end of the file.
    *newStop = start + 2 * len > end ? end : start + len;
    return true;
}

void ShowGapAnalysisWidget::on_radioButtonPitch_clicked()
{
    m_graphWidget->setRoseType(true);
    SystemConfig::setGapAanRoseType(0);
}

void ShowGapAnalysisWidget::on_radioButtonTrend_clicked()
{
    m_graphWidget->setRoseType(false);
    SystemConfig::setGapAanRoseType(1);
}

void ShowGapAnalysisWidget::on_lEditPageStart_editingFinished()
{
    bool ok = false;
    double s = lEditPageStart->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(s))
        s = 0.0;
    const double len = MiscUtils::getPageLength(unsigned(cBoxPageLen->currentIndex()));
    applyPage(s, s + len);
    SystemConfig::setGapAnaStartDepth(s);
}

// Runs for a user's choice and also when showEvent selects a different index. The start stays
// where it is; only the stop of the page moves.
void ShowGapAnalysisWidget::on_cBoxPageLen_currentIndexChanged(int index)
{
    const double len = MiscUtils::getPageLength(unsigned(index));
    const double s = SystemConfig::getGapAnaStartDepth();
    applyPage(s, s + len);
    SystemConfig::setGapAanSectionLen(index);
}

void ShowGapAnalysisWidget::on_btnPageUp_clicked()
{
    const double s = SystemConfig::getGapAnaStartDepth();
    const double len = MiscUtils::getPageLength(unsigned(SystemConfig::getGapAanSectionLen()));
    double start = 0.0, stop = 0.0;
    if (!pageUp(s, len, m_fileBeginDepth, &start, &stop))
        return;
    lEditPageStart->setText(MiscUtils::depthText(start, 3));
    applyPage(start, stop);
    SystemConfig::setGapAnaStartDepth(start);
}

void ShowGapAnalysisWidget::on_btnPageDn_clicked()
{
    const double s = SystemConfig::getGapAnaStartDepth();
    const double len = MiscUtils::getPageLength(unsigned(SystemConfig::getGapAanSectionLen()));
    double start = 0.0, stop = 0.0;
    // m_fileEndDepth is 0 until setFileDepthRange has been called, so before that paging down from
    // a start of 0 or more does nothing.
    if (!pageDown(s, len, m_fileEndDepth, &start, &stop))
        return;
    lEditPageStart->setText(MiscUtils::depthText(start, 3));
    applyPage(start, stop);
    SystemConfig::setGapAnaStartDepth(start);
}

void ShowGapAnalysisWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const int roseType = SystemConfig::getGapAanRoseType();
    // button returns null for a stored value without a matching id; the checked state then stays
    // as it is.
    if (QAbstractButton *button = btnGroup->button(roseType))
        button->setChecked(true);
    // setChecked does not emit clicked, so the graph has to be told directly. A stored value other
    // than 0 selects strike.
    m_graphWidget->setRoseType(roseType == 0);
    lEditPageStart->setText(MiscUtils::depthText(SystemConfig::getGapAnaStartDepth(), 3));
    // A changed index emits currentIndexChanged, which applies the page and saves the same index
    // again; an unchanged one emits nothing.
    cBoxPageLen->setCurrentIndex(SystemConfig::getGapAanSectionLen());
}
