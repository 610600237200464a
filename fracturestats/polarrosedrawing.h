#pragma once

#include "fracturestats/rosebinning.h"

#include <QSize>
#include <QString>
#include <QVector2D>
#include <QVector>

class QPainter;

// State and drawing of a rose diagram (dip directions over the full circle, or strikes over the northern
// half), a plain copyable value shared by the rose widgets and the report's off-screen rendering.
class PolarRoseDrawing
{
public:
    explicit PolarRoseDrawing(bool strike);

    // Bins the dip directions (x of each pair) into the 36 sectors. Returns whether anything changed.
    bool setData(const QVector<QVector2D> &data);
    bool clearData();
    bool setAxisPenWidth(double width);
    bool setDataPenWidth(double width);
    bool setScaleFontSize(double size);
    bool setTitleFontSize(double size);
    bool setPrintMode(bool printMode);

    bool isStrike() const { return m_strike; }
    const QVector<int> &counts() const { return m_counts; }
    const QVector<double> &means() const { return m_means; }
    int outerValue() const { return m_outerValue; }
    int ringStep() const { return m_ringStep; }
    bool printMode() const { return m_printMode; }
    double radius() const { return m_radius; }
    double dataPenWidth() const { return m_dataPenWidth; }

protected:
    void paintRose(QPainter *painter, const QSize &size, const QString &title) const;

private:
    void drawData(QPainter *painter, double s) const;

    bool m_strike;
    double m_radius = 100.0;
    double m_halfExtent = 130.0;
    double m_axisPenWidth = 1.2;
    double m_dataPenWidth = 1.5;
    double m_scaleFontSize;
    double m_titleFontSize;
    int m_fullAngle = 360;
    int m_sectorAngle = 10;
    int m_outerValue = 5;
    int m_ringStep = 1;
    bool m_printMode = false;
    QVector<int> m_counts;
    QVector<double> m_means;
    int m_titleHeight = 40;
};
