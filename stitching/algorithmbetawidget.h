#pragma once

#include <QList>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector3D>
#include <QWidget>

class AlgorithmBetaHelper;
class AlgorithmBetaOriginWidget;
class AlgorithmBetaSpreadWidget;
class QLabel;
class QPushButton;
class QThread;
class QImage;

// The offline stitching test bench: pick ring images, stitch them with fixed test parameters, and watch
// the strip grow beside the ring of the frame just processed. No window or command creates it.
class AlgorithmBetaWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AlgorithmBetaWidget(QWidget *parent = nullptr);
    ~AlgorithmBetaWidget() override;

    // The fixed start folder of the file dialog, under the data root (created when missing); the output
    // file "alpha-001.qsi" and the debug images go there.
    static QString testDataFolder();
    // Ascending by the integer between the last "-" and the first "." of the file name (0 when none).
    static bool compareImageIndex(const QString &a, const QString &b);
    // Frame data from a file name prefix_counter_pitch_roll_heading-sequence.extension (angles in
    // hundredths of a degree); fields that are not numbers give 0.
    static void parseFrameInfo(const QString &path, int &counter, QVector3D &attitude);
    // What the file button does with the picked paths (the dialog aside).
    void setPickedFiles(const QStringList &paths);

    void setEncoderList(const QList<int> &list);
    void setAngleList(const QList<QVector3D> &list);
    AlgorithmBetaHelper *engine() const { return pHelper; }
    AlgorithmBetaSpreadWidget *spreadWidget() const { return pSpreadWidget; }
    AlgorithmBetaOriginWidget *originWidget() const { return pOriginWidget; }
    bool isRunning() const { return m_bRunning; }
    const QStringList &fileList() const { return m_fileList; }

public slots:
    void onProduceSplitImage(QSharedPointer<QImage> pImage, QVector3D angle, double fDepth, int yPos, bool blBack,
                             bool blFusion, QString path);
    void onProduceSpreadImageUp(QSharedPointer<QImage> pImage);
    void onProduceSpreadImageDn(QSharedPointer<QImage> pImage);
    void onCoordHintInfo(QPoint pt);

private slots:
    void on_btnFileSeek_clicked();
    void on_btnStartStop_clicked();
    void on_btnTestParams_clicked();

private:
    void setupUi();
    void initSplitThread();
    void setTestParams();
    void startSplit();
    void stopSplit();

    AlgorithmBetaSpreadWidget *pSpreadWidget = nullptr;
    AlgorithmBetaOriginWidget *pOriginWidget = nullptr;
    QLabel *labelSpeadImageUp = nullptr;
    QLabel *labelSpeadImageDn = nullptr;
    QLabel *labelInfo = nullptr;
    QLabel *labelEncoder = nullptr;
    QLabel *labelPitch = nullptr;
    QLabel *labelRoll = nullptr;
    QLabel *labelHeading = nullptr;
    QPushButton *btnStartStop = nullptr;
    AlgorithmBetaHelper *pHelper = nullptr;
    QThread *pThread = nullptr;
    bool m_bRunning = false;
    QStringList m_fileList;
    int m_nImageCount = 0;
};
