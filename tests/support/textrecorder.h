/*
 * The nested engine keeps every text item a QPainter sends to this device and drops pixmaps,
 * images, paths and polygons. The painter gets the engine from paintEngine(), reports state
 * changes to it before the items they apply to, and each text is stored with its start point
 * mapped through the last transform seen. The list is not cleared when a painter begins, so it
 * grows over the life of the device.
 */
#pragma once

#include <QFont>
#include <QPaintEngine>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QString>
#include <QTransform>
#include <QVector>

#include "support/fixedpaintdevice.h"

#include <algorithm>

// The texts a drawing writes, with where each begins (device coordinates) and the font it is written in.
class TextRecorder : public FixedPaintDevice
{
public:
    struct Text {
        QString text;
        QPointF at;
        QFont font;
    };
    explicit TextRecorder(const QSize &size) : FixedPaintDevice(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QVector<Text> &texts() const { return m_engine.texts; }
    // The texts that begin within area, as a reader reads a ruler: left to right (top to bottom where two begin
    // at one x).
    QStringList textsLeftToRight(const QRectF &area) const
    {
        // Only the start point decides: a text that begins in area and runs out of it is kept
        // whole.
        QVector<Text> in;
        for (const Text &t : m_engine.texts)
            if (area.contains(t.at))
                in << t;
        // The sort is stable, so texts that begin at the very same point stay in the order they
        // were drawn.
        std::stable_sort(in.begin(), in.end(), [](const Text &a, const Text &b) {
            return a.at.x() < b.at.x() || (a.at.x() == b.at.x() && a.at.y() < b.at.y());
        });
        QStringList texts;
        for (const Text &t : in)
            texts << t.text;
        return texts;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // With all features claimed, QPainter leaves transforms to the engine and does not turn
        // text into paths, which drawPath() would drop.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            // p is in the painter's logical coordinates: after translate(100, 20), a text drawn at
            // (5, 10) is stored at (105, 30).
            texts.append({item.text(), m_transform.map(p), item.font()});
        }
        QVector<Text> texts;

    private:
        QTransform m_transform;
    };
    // Mutable because paintEngine() is const but has to hand out a pointer the painter can change.
    mutable Engine m_engine;
};
