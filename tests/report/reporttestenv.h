#pragma once

// Shared set-up of the report tests: settings in a temporary data root, the page-font substitutions and a
// shared file record with a given hole diameter.

#include <QDir>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "app/appstartup.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/fileheader.h"
#include "support/datafilefixture.h"
#include "support/probefilewriter.h"

#include <cmath>
#include <functional>

class ReportTestEnv
{
public:
    // Fresh default settings; call from init() so that every test starts from the defaults.
    bool reset()
    {
        if (!m_dir.isValid())
            return false;
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
        QFile::remove(m_dir.filePath("param_config.xml"));
        SystemConfig::init(m_dir.filePath("param_config.xml"));
        AppStartup::installFontSubstitutions();
        return true;
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A zero-filled record with the hole diameter (mm), no aperture segments and no turn.
    static QSharedPointer<FileHeader> header(int diameterMm)
    {
        QSharedPointer<FileHeader> h(new FileHeader());
        *h = FileHeader{};
        h->headerExt.nHoleDiameter = diameterMm;
        for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i) {
            h->headerExt.fSegDepth[i] = -100.0f;
            h->headerExt.fSegDiameter[i] = -100.0f;
        }
        return h;
    }

    // RGB565 of an 8-bit colour.
    static quint16 rgb565(int r, int g, int b) { return quint16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

    // A hole wall as a geologist sees it: grey-brown rock with grain, a darker band and two sinusoidal
    // fractures; pixel (column, row) of a file of the given width.
    static quint16 rockPixel(int column, int row, int pixels)
    {
        const double a = 2 * 3.14159265358979 * column / pixels;
        const unsigned hash = unsigned(column * 73856093u) ^ unsigned(row * 19349663u);
        const int grain = int(hash % 23) - 11;
        int r = 150 + grain, g = 128 + grain, b = 100 + grain;
        if ((row / 180) % 3 == 1) {
            r -= 35, g -= 30, b -= 25;
        }
        for (double centre : {260.0, 720.0}) {
            const double trace = centre + 60 * std::sin(a + centre / 100);
            if (std::abs(row - trace) < 4)
                r = 40, g = 32, b = 28;
        }
        return rgb565(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
    }

    // An image data file of rowCount rows (row n at encoder n * encoderStep; 0.5 mm pulses) and its pixel
    // table in the database at dbPath. pixel(column, row) gives each pixel; null: the test writer's pattern.
    static bool writeSurvey(const QString &qsiPath, DataBaseOperation &db, const QString &dbPath, int width,
                            int rowCount, int encoderStep, int startCm,
                            const std::function<quint16(int, int)> &pixel = nullptr, int tableRows = -1)
    {
        const LYNXheader header = DataFileFixture::header(width, startCm);
        if (!pixel) {
            if (!DataFileFixture::writeQsi(qsiPath, header, rowCount, encoderStep))
                return false;
        } else {
            QVector<QsiRow> rows;
            rows.reserve(rowCount);
            const int pixels = width - 6;
            for (int n = 0; n < rowCount; ++n) {
                QsiRow row;
                row.pixels.resize(pixels);
                for (int k = 0; k < pixels; ++k)
                    row.pixels[k] = pixel(k, n);
                row.tail.encoder = n * encoderStep;
                rows.append(row);
            }
            if (!ProbeFileWriter::writeQsi(qsiPath, header, rows))
                return false;
        }
        if (!db.openDataBase(dbPath))
            return false;
        db.setCurrentHoleFile(qsiPath);
        return DataFileFixture::fillPixelTable(db, header, tableRows < 0 ? rowCount : tableRows, encoderStep);
    }

private:
    QTemporaryDir m_dir;
};
