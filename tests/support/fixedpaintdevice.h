#pragma once

#include <QPaintDevice>
#include <QSize>

// A paint device of a fixed size at 96 dpi for tests whose engine records what a drawing does rather than
// painting it; a subclass supplies the engine.
class FixedPaintDevice : public QPaintDevice
{
public:
    explicit FixedPaintDevice(const QSize &size) : m_size(size) {}

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 1;
        }
    }

private:
    QSize m_size;
};
