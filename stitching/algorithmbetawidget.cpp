/*
 * Lets the user pick numbered ring images and runs the stitching engine on them in a worker
 * thread, showing its results live. File names supply the order, the encoder counters and the
 * attitudes, which are handed to the engine before a run. A start waits for the previous task,
 * sets the parameters and posts the new task to the worker; images come back through signals
 * handled in the GUI thread. Teardown goes in the opposite order: task, thread, engine.
 */
#include "stitching/algorithmbetawidget.h"

#include "app/apppaths.h"
#include "stitching/algorithmbetahelper.h"
#include "stitching/algorithmbetaoriginwidget.h"
#include "stitching/algorithmbetaspreadwidget.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{
const char *kNameStyle = "color: gray; font: 18px \"Microsoft YaHei\";";
const char *kValueStyle = "color: blue; font: 18px \"Microsoft YaHei\";";
const char *kButtonStyle = "font: 18px \"Microsoft YaHei\";";
constexpr int kTeardownTimeoutMs = 10000;

// Empty, non-numeric or overflowing text counts as 0.
int numberOrZero(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}
} // namespace

AlgorithmBetaWidget::AlgorithmBetaWidget(QWidget *parent) : QWidget(parent)
{
    // The widgets must exist and carry their object names before initSplitThread() connects slots
    // by name.
    setupUi();
    initSplitThread();
}

AlgorithmBetaWidget::~AlgorithmBetaWidget()
{
    // End a running task (its header is written and its file closed), then the thread, then the engine.
    pHelper->stopSplit();
    // On a timeout the engine and thread are left alive, because deleting an object still in use
    // by its thread, or a running QThread, would crash the program.
    if (!pHelper->waitForTaskEnd(kTeardownTimeoutMs)) {
        qWarning("AlgorithmBetaWidget: 拼接测试线程未能按时退出");
        return;
    }
    pThread->quit();
    // The thread's deleteLater is queued to the GUI event loop, so pThread still exists during
    // this wait.
    if (!pThread->wait(kTeardownTimeoutMs)) {
        qWarning("AlgorithmBetaWidget: 拼接测试线程未能按时结束");
        return;
    }
    delete pHelper;
}

QString AlgorithmBetaWidget::testDataFolder()
{
    const QString folder = AppPaths::subPath(QStringLiteral("stitchtest"));
    QDir().mkpath(folder);
    return folder;
}

// Orders paths by the number between the last dash and the first dot of the file name, so
// "a-2.png" comes before "a-10.png", which a text sort would reverse. Names without such a number
// count as 0.
bool AlgorithmBetaWidget::compareImageIndex(const QString &a, const QString &b)
{
    auto index = [](const QString &path) {
        const QString name = QFileInfo(path).fileName();
        const int dash = name.lastIndexOf('-');
        const int dot = name.indexOf('.');
        if (dash < 0 || dot < 0 || dot <= dash)
            return 0;
        return numberOrZero(name.mid(dash + 1, dot - dash - 1));
    };
    return index(a) < index(b);
}

// Reads the fields between the underscores of the file name: "a_1234_150_-25_9000-7.png" gives
// counter 1234 and the angles 1.5, -0.25 and 90, stored in hundredths of a degree. A missing or
// unreadable field becomes 0.
void AlgorithmBetaWidget::parseFrameInfo(const QString &path, int &counter, QVector3D &attitude)
{
    // The file name, not the full path: a folder such as "survey_A" or "2024.05" must not count.
    const QString name = QFileInfo(path).fileName();
    int u[4];
    int from = 0;
    for (int &p : u) {
        p = name.indexOf('_', from);
        // After a missing underscore the search starts at the end of the name, so all later
        // positions are -1 as well.
        from = p < 0 ? name.size() : p + 1;
    }
    auto between = [&](int a, int b) {
        return (a < 0 || b < 0 || b <= a) ? 0 : numberOrZero(name.mid(a + 1, b - a - 1));
    };
    counter = between(u[0], u[1]);
    const int dash = u[3] < 0 ? -1 : name.indexOf('-', u[3] + 1);
    attitude = QVector3D(between(u[1], u[2]) / 100.0f, between(u[2], u[3]) / 100.0f, between(u[3], dash) / 100.0f);
}

void AlgorithmBetaWidget::setupUi()
{
    setObjectName(QStringLiteral("AlgorithmBetaWidget"));
    resize(1200, 600);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(2, 2, 2, 2);
    pSpreadWidget = new AlgorithmBetaSpreadWidget(this);
    pSpreadWidget->setObjectName(QStringLiteral("pSpreadWidget"));
    pSpreadWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout->addWidget(pSpreadWidget);
    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    verticalLayout->addWidget(widget);
    auto *horizontalLayout_2 = new QHBoxLayout(widget);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(2);
    horizontalLayout_2->setContentsMargins(2, 2, 2, 2);
    pOriginWidget = new AlgorithmBetaOriginWidget(widget);
    pOriginWidget->setObjectName(QStringLiteral("pOriginWidget"));
    // Minimum and maximum are equal, which fixes the view at the 896 x 512 image size passed to
    // the engine in setTestParams().
    pOriginWidget->setMinimumSize(896, 512);
    pOriginWidget->setMaximumSize(896, 512);
    horizontalLayout_2->addWidget(pOriginWidget);
    auto *widgetInfo = new QWidget(widget);
    widgetInfo->setObjectName(QStringLiteral("widgetInfo"));
    horizontalLayout_2->addWidget(widgetInfo);
    auto *gridLayout = new QGridLayout(widgetInfo);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);

    // Creates a label in the grid and returns it, so that only the labels updated later need a
    // member.
    auto label = [&](const char *name, const QString &text, const char *style, int row, int col, int span = 1) {
        auto *l = new QLabel(text, widgetInfo);
        l->setObjectName(QString::fromLatin1(name));
        if (style)
            l->setStyleSheet(QString::fromUtf8(style));
        gridLayout->addWidget(l, row, col, 1, span);
        return l;
    };
    labelSpeadImageUp = label("labelSpeadImageUp", QString(), nullptr, 1, 0, 2);
    labelSpeadImageDn = label("labelSpeadImageDn", QString(), nullptr, 2, 0, 2);
    for (QLabel *l : {labelSpeadImageUp, labelSpeadImageDn}) {
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        l->setMinimumHeight(80);
    }
    label("labelEncoderName", tr("坐标信息："), kNameStyle, 3, 0);
    labelInfo = label("labelInfo", QString(), kValueStyle, 3, 1);
    // The depth row's name label shares the object name of the coordinates row's, as the form always had.
    label("labelEncoderName", tr("深度(mm)："), kNameStyle, 4, 0);
    labelEncoder = label("labelEncoder", QString(), kValueStyle, 4, 1);
    label("labelPitchName", tr("倾角(°)："), kNameStyle, 5, 0);
    labelPitch = label("labelPitch", QString(), kValueStyle, 5, 1);
    label("labelRollName", tr("滚角(°)："), kNameStyle, 6, 0);
    labelRoll = label("labelRoll", QString(), kValueStyle, 6, 1);
    label("labelHeadingName", tr("方位角(°)："), kNameStyle, 7, 0);
    labelHeading = label("labelHeading", QString(), kValueStyle, 7, 1);
    auto button = [&](const char *name, const QString &text, int row, int col) {
        auto *b = new QPushButton(text, widgetInfo);
        b->setObjectName(QString::fromLatin1(name));
        b->setStyleSheet(QString::fromUtf8(kButtonStyle));
        b->setMinimumHeight(35);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        gridLayout->addWidget(b, row, col);
        return b;
    };
    button("btnFileSeek", tr("选择文件"), 8, 0);
    btnStartStop = button("btnStartStop", tr("启动拼接"), 8, 1);
    button("btnTestParams", tr("测试计算参数"), 9, 0);
    button("btnTestSpread", tr("测试展开函数"), 9, 1);
}

void AlgorithmBetaWidget::initSplitThread()
{
    // Links the on_<object name>_clicked slots to the buttons; renaming a button in setupUi()
    // silently cuts its link.
    QMetaObject::connectSlotsByName(this);
    // Created without a parent, since Qt refuses to move an object with a parent to another
    // thread. The destructor therefore has to delete it.
    pHelper = new AlgorithmBetaHelper;
    pThread = new QThread;
    connect(pHelper, &QObject::destroyed, pThread, &QThread::quit);
    connect(pThread, &QThread::finished, pThread, &QObject::deleteLater);
    pHelper->moveToThread(pThread);
    pThread->start(QThread::InheritPriority);
    // Signals that cross threads are queued, and Qt must know the argument types to copy them.
    qRegisterMetaType<QSharedPointer<QImage>>("QSharedPointer<QImage>");
    // The receiver lives in the GUI thread, so these slots may touch widgets although the engine
    // emits from its own thread.
    connect(pHelper, &AlgorithmBetaHelper::produceSplitImage, this, &AlgorithmBetaWidget::onProduceSplitImage);
    connect(pHelper, &AlgorithmBetaHelper::produceSpreadImageUp, this, &AlgorithmBetaWidget::onProduceSpreadImageUp);
    connect(pHelper, &AlgorithmBetaHelper::produceSpreadImageDn, this, &AlgorithmBetaWidget::onProduceSpreadImageDn);
    connect(pSpreadWidget, &AlgorithmBetaSpreadWidget::coordHintInfo, this, &AlgorithmBetaWidget::onCoordHintInfo);
}

// The ring view and the engine get the same centre and radii, so the drawn circles match the area
// being unwrapped. Change both calls together.
void AlgorithmBetaWidget::setTestParams()
{
    pOriginWidget->setRingInfo(250, 200, 448, 256);
    pHelper->calcSplitParams(448, 256, 250, 200, 420, 0, 1, 896, 512, 0.209, 100, 2, pSpreadWidget->height());
}

void AlgorithmBetaWidget::on_btnTestParams_clicked()
{
    setTestParams();
}

// The helper's setters run directly in the GUI thread, before the task is queued. The zero timer
// has pHelper as its context, so the task runs in the worker thread and the click returns at once.
void AlgorithmBetaWidget::startSplit()
{
    pSpreadWidget->clearImage();
    pHelper->setDisplayHeight(pSpreadWidget->height());
    pHelper->startSplit();
    QTimer::singleShot(0, pHelper, &AlgorithmBetaHelper::imageSplitBetterTask);
}

void AlgorithmBetaWidget::stopSplit()
{
    pSpreadWidget->clearImage();
    pHelper->stopSplit();
}

void AlgorithmBetaWidget::on_btnStartStop_clicked()
{
    if (!m_bRunning) {
        // Parameters change only while no task runs.
        if (!pHelper->waitForTaskEnd(kTeardownTimeoutMs))
            return;
        setTestParams();
        startSplit();
        btnStartStop->setText(tr("停止拼接"));
        m_bRunning = true;
    } else {
        // This only asks the task to stop; the wait for its end happens at the next start.
        stopSplit();
        btnStartStop->setText(tr("启动拼接"));
        m_bRunning = false;
    }
}

// Hands the engine three lists whose entries with the same index belong to the same frame. The
// counters and attitudes must therefore be parsed from the sorted list, not from paths.
void AlgorithmBetaWidget::setPickedFiles(const QStringList &paths)
{
    m_fileList = paths;
    // A stable sort keeps the given order for files with equal or missing numbers.
    std::stable_sort(m_fileList.begin(), m_fileList.end(), &AlgorithmBetaWidget::compareImageIndex);
    pHelper->setImageFileList(m_fileList);
    QList<int> counters;
    QList<QVector3D> attitudes;
    for (const QString &p : m_fileList) {
        int c;
        QVector3D a;
        parseFrameInfo(p, c, a);
        counters << c;
        attitudes << a;
    }
    pHelper->setEncoderList(counters);
    pHelper->setAngleList(attitudes);
    pHelper->setQsiFilePath(testDataFolder() + QStringLiteral("/alpha-001.qsi"));
}

void AlgorithmBetaWidget::on_btnFileSeek_clicked()
{
    const QStringList files = QFileDialog::getOpenFileNames(this, tr("选择文件"), testDataFolder(),
                                                            tr("%1 (*.png *.jpg)").arg(tr("拼接图片文件")));
    // A cancelled dialog returns an empty list, which replaces the earlier selection too.
    setPickedFiles(files);
}

// Replaces the counters read from the file names, so call it after setPickedFiles(), which would
// overwrite them.
void AlgorithmBetaWidget::setEncoderList(const QList<int> &list)
{
    pHelper->setEncoderList(list);
}

void AlgorithmBetaWidget::setAngleList(const QList<QVector3D> &list)
{
    pHelper->setAngleList(list);
}

void AlgorithmBetaWidget::onProduceSplitImage(QSharedPointer<QImage> pImage, QVector3D angle, double fDepth, int yPos,
                                              bool blBack, bool blFusion, QString path)
{
    // The ring image is loaded again from path; if that fails, the image is null and the ring view
    // stays black.
    pOriginWidget->setImage(QSharedPointer<QImage>(new QImage(path)));
    pSpreadWidget->addSplitImage(pImage, angle.x(), angle.y(), angle.z(), fDepth, yPos, blBack, blFusion);
    labelPitch->setText(QString::number(angle.x(), 'f', 2));
    labelRoll->setText(QString::number(angle.y(), 'f', 2));
    labelHeading->setText(QString::number(angle.z(), 'f', 2));
    ++m_nImageCount;
    // Rounds to the nearest whole number after multiplying by 100: 12.346 gives 1235. The number
    // after the slash counts the blocks received, and startSplit() does not reset it.
    labelEncoder->setText(QString::number(qint64(std::floor(fDepth * 100 + 0.5))) + tr(" cm/") +
                          QString::number(m_nImageCount));
}

void AlgorithmBetaWidget::onProduceSpreadImageUp(QSharedPointer<QImage> pImage)
{
    // A null pointer leaves the previous picture in place.
    if (pImage)
        labelSpeadImageUp->setPixmap(QPixmap::fromImage(
            pImage->scaled(labelSpeadImageUp->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void AlgorithmBetaWidget::onProduceSpreadImageDn(QSharedPointer<QImage> pImage)
{
    if (pImage)
        labelSpeadImageDn->setPixmap(QPixmap::fromImage(
            pImage->scaled(labelSpeadImageDn->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void AlgorithmBetaWidget::onCoordHintInfo(QPoint pt)
{
    labelInfo->setText(QStringLiteral("x: %1; y: %2;").arg(pt.x()).arg(pt.y()));
}
