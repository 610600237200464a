#pragma once

#include <QVector2D>
#include <QVector3D>
#include <QVector>
#include <QWidget>

// The depth tracks of the fracture analysis page: for one depth page, the dip and the dip direction of
// each fracture against depth, and the number of fractures in each depth bin. Depth grows downwards.
class GapAnaTableWidget : public QWidget
{
    Q_OBJECT
public:
    // What one page shows, derived from all fractures at every paint.
    struct Tracks {
        QVector<QVector2D> dipPoints;    // (dip, depth)
        QVector<QVector2D> dipDirPoints; // (dip direction, depth)
        QVector<int> binCounts;
        int minCount = 0;
        int maxCount = 10;
    };

    explicit GapAnaTableWidget(QWidget *parent = nullptr);
    ~GapAnaTableWidget() override;

    // x dip direction, y dip (degrees), z depth (metres) of every fracture of the file.
    void setData(const QVector<QVector3D> &data);
    void clearData();
    void setDepthRange(double start, double stop);

    double startDepth() const { return m_startDepth; }
    double stopDepth() const { return m_stopDepth; }
    int binCount() const { return m_binCount; }

    // Bins of ceil(L / 50) metres for a page of L metres; a page shorter than half a metre still has
    // one bin, a page of no length none.
    static int binCountFor(double length);
    // The fractures of [start, stop] (both ends included) and their counts per bin.
    static Tracks computeTracks(const QVector<QVector3D> &data, double start, double stop, int binCount);
    // The count track's unit: "个/米" for bins of one metre, else the bin length written in, "个/2米".
    static QString countUnit(double start, double stop, int binCount);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawFrame(QPainter *painter);
    void drawTracks(QPainter *painter, const Tracks &tracks);

    double m_startDepth = 0.0;
    double m_stopDepth = 50.0;
    int m_binCount = 50;
    int m_leftMargin = 4;
    int m_topMargin = 4;
    int m_rightMargin = 4;
    int m_bottomMargin = 4;
    QVector<QVector3D> m_data;
};
