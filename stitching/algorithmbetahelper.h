#pragma once

#include <QFile>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <atomic>
#include <vector>

#include "datafiles/lynxheader.h"

// The offline stitching engine of the test bench: stitches a folder of still ring images (each carrying
// its encoder count and attitude) into an image data file, emits every produced block and writes every
// unwrapped strip as a JPEG beside the output. Runs in a thread of its own, driven by AlgorithmBetaWidget.
class AlgorithmBetaHelper : public QObject
{
    Q_OBJECT
public:
    explicit AlgorithmBetaHelper(QObject *parent = nullptr);
    ~AlgorithmBetaHelper() override;

    // Stores the parameters and derives the rest; false (with a log line) when they cannot be stitched,
    // and a task then ends at once.
    bool calcSplitParams(int centerX, int centerY, int maxR, int minR, int focus, int angleOffset, int direction,
                         int width, int height, double pulseStep, int diameter, int compassMode, int displayHeight);
    bool paramsValid() const { return m_bParamsValid; }
    void setImageFileList(const QStringList &list) { m_imageFiles = list; }
    void setEncoderList(const QList<int> &list) { m_encoders = list; }
    void setAngleList(const QList<QVector3D> &list) { m_angles = list; }
    void setQsiFilePath(const QString &path) { m_qsiFilePath = path; }
    void setDisplayHeight(int rows) { m_nDisplayHeight = rows; }
    void startSplit();
    void stopSplit();
    void resetParams();
    bool isRunning() const { return m_bRunning.load(); }
    // Waits up to timeoutMs for a running task to end; true when none runs.
    bool waitForTaskEnd(int timeoutMs);

    // Unwrapping and matching, callable on one thread without a task (tests).
    bool initMap();
    int getRotationPixels(double roll, double heading) const { return calcRotationPixels(roll, heading); }
    int calcRotationPixels(double roll, double heading) const;
    void spreadImage0(int count, double pitch, double roll, double heading, const quint16 *ring);
    void spreadImage1(int count, double pitch, double roll, double heading, const quint16 *ring);
    int matchSplitImage(int e);
    int nccAtOffset(int e, int dx, double &best);
    int nccSearch2D(int vStart, int vEnd, int hFrom, int hTo, int &bestH, double &best);
    void modify1(int pos);
    // The drift step of matchSplitImage for a horizontal offset b.
    void correctDrift(int b);
    bool writeSplitRows(int t);
    bool openQsiFile();
    void saveSplitImage(const quint16 *rows, int rowWidth = 0, int count = 0);
    bool saveOriginImage(const quint16 *ring, int width = 0, int height = 0);

    // Read access for the panel and tests.
    int stripRows() const { return m_nH; }
    int rowWidth() const { return m_nW; }
    int stepPace() const { return m_stepPace; }
    double meanPixel() const { return m_meanpixel; }
    int arc1() const { return m_nA1; }
    int arc20() const { return m_nA20; }
    const LYNXheader &headerBlock() const { return m_header; }
    LYNXheader &headerBlockData() { return m_header; }
    quint16 *stripData() { return m_strip.data(); }
    std::vector<uchar> &curGrayData() { return m_curGray; }
    std::vector<uchar> &prevGrayData() { return m_prevGray; }
    std::vector<int> &curIntegralData() { return m_curIntegral; }
    std::vector<int> &prevIntegralData() { return m_prevIntegral; }
    int drift() const { return m_nAcc; }
    int lastDrift() const { return m_nLastB; }
    void setDriftState(int acc, int last)
    {
        m_nAcc = acc;
        m_nLastB = last;
    }
    void closeFile();
    // Number the next debug image gets (process-wide).
    static int nextDebugImageNumber();

signals:
    void produceSplitImage(QSharedPointer<QImage> image, QVector3D angle, double depth, int startRow, bool back,
                           bool fusion, QString path);
    void produceSpreadImageUp(QSharedPointer<QImage> image);
    void produceSpreadImageDn(QSharedPointer<QImage> image);
    void taskEnded();

public slots:
    void imageSplitBetterTask();

private:
    bool caculateMap(int n);
    void releaseMaps();
    void emitSplitImage(const quint16 *rows, int startRow, int count, bool back, bool fusion);
    bool readQsiFile(void *buffer, qint64 bytes, qint64 offset);
    bool writeQsiFile(const void *buffer, qint64 bytes, qint64 offset);
    bool loadRing(const QString &path, std::vector<quint16> &ring);
    void unwrapPixel(int i, int u, int shift, const quint16 *ring, bool buildTables);
    void putTrailers(int count, double pitch, double roll, double heading);
    void writeHeaderBack();

    // Parameters.
    int m_nCenterX = 448, m_nCenterY = 256;
    int m_nMaxR = 250, m_nMinR = 230;
    int m_nFocus = 420;
    int m_nAngleOffset = 0;
    int m_nDirection = 1;
    int m_nWidth = 896, m_nHeight = 512;
    double m_fPulseStep = 0.434;
    int m_nDiameter = 100;
    int m_nCompassMode = 1;
    int m_nDisplayHeight = 0;
    int m_nStartDepth = 0;
    bool m_bParamsValid = false;
    // Derived.
    int m_nH = 20, m_nW = 1286;
    int m_nA1 = 4, m_nA20 = 87;
    double m_meanpixel = 0, m_mean = 0;
    int m_stepPace = 0;

    QStringList m_imageFiles;
    QList<int> m_encoders;
    QList<QVector3D> m_angles;
    QString m_qsiFilePath;
    QString m_currentPath;
    QFile m_qsiFile;
    LYNXheader m_header = {};
    std::atomic<bool> bIsStop{true};
    std::atomic<bool> m_bRunning{false};

    double m_map[9] = {};
    std::vector<int> m_index;
    std::vector<double> m_weights;
    std::vector<quint16> m_strip;
    std::vector<quint16> m_copy;
    std::vector<uchar> m_curGray, m_prevGray;
    std::vector<int> m_curIntegral, m_prevIntegral;
    int m_nAcc = 0, m_nLastB = 0;
    QVector3D m_attitude;
    int m_nLastCount = 0;
};
