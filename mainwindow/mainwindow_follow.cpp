// The main window following the project as another program changes it (another geologist on the same project):
// the hole list, the open hole's marks, and the open hole removed meanwhile.
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStyleHints>
#include <QTimer>

#include <functional>
#include <tuple>

#include "database/databaseoperation.h"
#include "database/showdatabasewidget.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"
#include "rockdesc/rockczinfowidget.h"

// ---------------------------------------------------------------------------------------------------------------
// The project as another program changes it

namespace
{

// How long the status bar says that the hole list was read again.
constexpr int kProjectChangeNoticeMs = 20000;

// Sees the mouse buttons of the whole program, taking none of their events.
class MouseButtonWatch : public QObject
{
public:
    MouseButtonWatch(QObject *parent, std::function<void()> seen) : QObject(parent), m_seen(std::move(seen)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            m_seen();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_seen;
};

} // namespace

void MainWindow::followProjectChangesAfterInput()
{
    if (!pDataBaseOperation || m_strDataBasePath.isEmpty())
        return;
    const qint64 version = pDataBaseOperation->dataVersion();
    if (version < 0 || (version == m_projectDataVersion && (!m_blFileOpened || version == m_marksDataVersion)))
        return;
    // The click that brought the window back reaches the list after the activation: read again under it, the list
    // would put another hole under the pointer. A double-click's second click may come a moment later still.
    if (!m_pFollowAfterInputTimer) {
        m_pFollowAfterInputTimer = new QTimer(this);
        m_pFollowAfterInputTimer->setSingleShot(true);
        m_pFollowInputWatch = new MouseButtonWatch(this, [this]() {
            if (m_pFollowAfterInputTimer->isActive())
                m_pFollowAfterInputTimer->start();
        });
        connect(m_pFollowAfterInputTimer, &QTimer::timeout, this, [this]() {
            // A button held, a menu open or a box waiting for an answer: the follow waits for them too.
            if (QGuiApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget() ||
                QApplication::activeModalWidget()) {
                m_pFollowAfterInputTimer->start();
                return;
            }
            qApp->removeEventFilter(m_pFollowInputWatch);
            followProjectChanges();
        });
    }
    m_pFollowAfterInputTimer->setInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    qApp->installEventFilter(m_pFollowInputWatch);
    m_pFollowAfterInputTimer->start();
}

void MainWindow::watchProjectChanges()
{
    // A follow already waiting for the clicks to settle is left to its own timer.
    if (!pDataBaseOperation || m_strDataBasePath.isEmpty() || !isVisible() ||
        (m_pFollowAfterInputTimer && m_pFollowAfterInputTimer->isActive()))
        return;
    followProjectChangesAfterInput();
}

void MainWindow::followProjectChanges()
{
    if (m_blFollowingProject || m_blOwnProjectWrite || !pDataBaseOperation || m_strDataBasePath.isEmpty())
        return;
    // A running export reads the open hole to its end: the look waits for the next activation after it.
    if (pPrinterOperation && pPrinterOperation->isTaskRunning())
        return;
    const qint64 version = pDataBaseOperation->dataVersion();
    if (version < 0 || (version == m_projectDataVersion && (!m_blFileOpened || version == m_marksDataVersion)))
        return;
    const QScopedValueRollback<bool> following(m_blFollowingProject, true);
    if (version != m_projectDataVersion && !m_blHoleListFollowWaits)
        qDebug("工程已被其他程序修改 ... %lld, %lld", m_projectDataVersion, version);
    if (version != m_projectDataVersion) {
        // Read again under the pointer, the list would put another hole where the user aims (a hole added sorts to
        // the top): it follows once the pointer has left it. Until then the rows, and a double-click on them, are
        // the list the user sees.
        if (holeListUnderPointer()) {
            if (!m_blHoleListFollowWaits && pStatusBar)
                pStatusBar->showMessage(tr("工程已被其他程序修改，鼠标移出钻孔列表后列表将更新"),
                                        kProjectChangeNoticeMs);
            m_blHoleListFollowWaits = true;
        } else {
            m_blHoleListFollowWaits = false;
            refreshHoleList();
        }
    }
    if (!m_blFileOpened || m_strDataFilePath.isEmpty())
        return;
    const DataBaseOperation::HoleFilePresence presence = pDataBaseOperation->holeFilePresence(m_strDataFilePath);
    if (presence == DataBaseOperation::HoleFileRemoved || presence == DataBaseOperation::HoleFileTablesMissing) {
        closeRemovedHole(presence == DataBaseOperation::HoleFileRemoved);
        return;
    }
    followOpenHoleMarks();
}

namespace
{

bool sameMark(const RockDescInfo &a, const RockDescInfo &b)
{
    return a.id == b.id && a.desc_type == b.desc_type && a.start_depth == b.start_depth &&
           a.stop_depth == b.stop_depth && a.start_pixel == b.start_pixel && a.stop_pixel == b.stop_pixel &&
           a.rock_len == b.rock_len && a.rock_width == b.rock_width && a.abs_height == b.abs_height &&
           a.h_angle == b.h_angle && a.p_angle == b.p_angle && a.rock_desc == b.rock_desc && a.coord_pos == b.coord_pos;
}

bool sameMark(const GrRockDescInfo &a, const GrRockDescInfo &b)
{
    return a.id == b.id && a.desc_type == b.desc_type && a.mark_type == b.mark_type && a.start_depth == b.start_depth &&
           a.stop_depth == b.stop_depth && a.start_idx == b.start_idx && a.stop_idx == b.stop_idx &&
           a.coord_pos == b.coord_pos && a.rock_desc == b.rock_desc;
}

template <typename Mark> bool sameMarks(const QList<QSharedPointer<Mark>> &a, const QList<QSharedPointer<Mark>> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!a.at(i) || !b.at(i) ? a.at(i) != b.at(i) : !sameMark(*a.at(i), *b.at(i)))
            return false;
    }
    return true;
}

} // namespace

bool MainWindow::followOpenHoleMarks()
{
    if (!pDataBaseOperation || !m_blFileOpened || m_strDataFilePath.isEmpty() || !pShowDataWidget)
        return false;
    // A running export reads the lists it was given to its end.
    if (pPrinterOperation && pPrinterOperation->isTaskRunning())
        return false;
    const qint64 version = pDataBaseOperation->dataVersion();
    if (version < 0 || version == m_marksDataVersion)
        return false;
    // A hole another program removed is said and closed, not shown without its marks.
    if (openHoleGoneAfterFailure())
        return false;
    QList<QSharedPointer<RockDescInfo>> marks;
    QList<QSharedPointer<GrRockDescInfo>> grMarks;
    // A project another program holds for writing is looked at again next time.
    if (!pDataBaseOperation->readRockDescInfoList(marks) || !pDataBaseOperation->readGrRockDescInfoList(grMarks)) {
        qWarning("followOpenHoleMarks: 读取标记失败 ... %s", qUtf8Printable(pDataBaseOperation->lastErrorText()));
        return false;
    }
    m_marksDataVersion = version;
    const bool marksChanged = !sameMarks(marks, m_rockDescList);
    const bool grMarksChanged = !sameMarks(grMarks, m_grRockDescList);
    if (marksChanged) {
        qDebug("followOpenHoleMarks: 岩性描述记录已被其他程序修改 ... %d -> %d", int(m_rockDescList.size()),
               int(marks.size()));
        m_rockDescList = marks;
        // Only the lists: the pane keeps a pick waiting to be stored and the text typed for it.
        pShowDataWidget->followRockDescInfoList(m_rockDescList);
        // Fracture data imported by the user stays on the rose page until it is left.
        if (pShowDataWidget->isCustomRockMode())
            pShowDataWidget->setCustomRockDescInfoList(m_customRockDescList);
        if (pPrinterOperation)
            pPrinterOperation->setRockDescList(m_rockDescList);
    }
    if (grMarksChanged) {
        clearGrRockDescDisplays();
        m_grRockDescList = grMarks;
        pShowDataWidget->setGrRockDescList(m_grRockDescList);
        if (pPrinterOperation)
            pPrinterOperation->setGrRockDescList(m_grRockDescList);
    }
    if ((marksChanged || grMarksChanged) && pStatusBar)
        pStatusBar->showMessage(tr("工程已被其他程序修改，当前钻孔的标记已更新"), kProjectChangeNoticeMs);
    return marksChanged || grMarksChanged;
}

bool MainWindow::holeListUnderPointer() const
{
    const auto *list = findChild<ShowDataBaseWidget *>();
    return list && list->isVisible() && list->viewport()->underMouse();
}

bool MainWindow::refreshHoleList()
{
    if (!pDataBaseOperation)
        return false;
    const auto snapshot = [this]() {
        QStringList names, paths;
        QVector<double> diameters, depths, sizes;
        QVector<int> pixelDepths, dates;
        pDataBaseOperation->getDrillHoleInfoList(names, diameters, depths, paths, sizes, pixelDepths, dates);
        return std::make_tuple(names, paths, diameters, depths, sizes, pixelDepths, dates);
    };
    const auto before = snapshot();
    updateFileTable();
    if (snapshot() == before)
        return false;
    if (pStatusBar)
        pStatusBar->showMessage(tr("工程已被其他程序修改，钻孔列表已更新"), kProjectChangeNoticeMs);
    return true;
}

bool MainWindow::openHoleGoneAfterFailure()
{
    if (!pDataBaseOperation || !m_blFileOpened || m_strDataFilePath.isEmpty())
        return false;
    const DataBaseOperation::HoleFilePresence presence = pDataBaseOperation->holeFilePresence(m_strDataFilePath);
    if (presence != DataBaseOperation::HoleFileRemoved && presence != DataBaseOperation::HoleFileTablesMissing)
        return false;
    qWarning("钻孔已不在工程中 ... %s", qUtf8Printable(m_strDataFilePath));
    // The failure may have come deep inside a view's signal (a scroll bar moving): the box and the close wait
    // until that has returned.
    if (!m_blRemovedHoleClosePending) {
        m_blRemovedHoleClosePending = true;
        const QString path = m_strDataFilePath;
        const bool indexRowRemoved = presence == DataBaseOperation::HoleFileRemoved;
        QMetaObject::invokeMethod(
            this,
            [this, path, indexRowRemoved]() {
                m_blRemovedHoleClosePending = false;
                if (m_blFollowingProject || !m_blFileOpened || m_strDataFilePath != path)
                    return;
                const QScopedValueRollback<bool> following(m_blFollowingProject, true);
                refreshHoleList();
                closeRemovedHole(indexRowRemoved);
            },
            Qt::QueuedConnection);
    }
    return true;
}

void MainWindow::closeRemovedHole(bool indexRowRemoved)
{
    const QString path = m_strDataFilePath;
    QString hole = m_pFileHeader->lynxHeader.boreNumberText().trimmed();
    if (hole.isEmpty())
        hole = QFileInfo(path).completeBaseName();
    qWarning("关闭已不在工程中的钻孔 ... %s, %d", qUtf8Printable(path), int(indexRowRemoved));
    const QString text = indexRowRemoved
                             ? tr("钻孔 %1 已被其他程序从工程中移除，现将关闭该钻孔。\n%2")
                             : tr("工程中已没有钻孔 %1 的图像深度表（可能已被其他程序删除），现将关闭该钻孔。\n%2");
    QMessageBox box(QMessageBox::Warning, tr("提示"), text.arg(hole, QDir::toNativeSeparators(path)),
                    QMessageBox::NoButton, this);
    box.addButton(tr("确定"), QMessageBox::AcceptRole);
    box.exec();
    // A pick has no table to go to any more; the companion file lies beside the data file and takes its changes
    // as on any close.
    if (auto *panel = findChild<RockCZInfoWidget *>())
        panel->dropMeasurement();
    closeFile(true, true);
    enterClosedState();
}
