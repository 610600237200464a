#pragma once

// Static helpers used all over the program. One declaration, grouped by area; each area is
// defined in its own source file (miscutils_<area>.cpp) in the folder that owns it.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector3D>

#include "datafiles/grdatainfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"

class MiscUtils
{
public:
    // --- header access and file copies (datafiles/miscutils_header.cpp) ---
    // @@HEADER@@

    // --- UI scaling and environment (datafiles/miscutils_scaling.cpp) ---
    // @@SCALING@@

    // --- value utilities (datafiles/miscutils_values.cpp) ---
    // @@VALUES@@

    // --- image tone and view images (datafiles/miscutils_imagetone.cpp) ---
    // @@IMAGETONE@@

    // --- true dip (datafiles/miscutils_truedip.cpp) ---
    // @@TRUEDIP@@

    // --- attitude texts (datafiles/miscutils_attitude.cpp) ---
    // @@ATTITUDE@@

    // --- interpolation and fitting (numeric/miscutils_fitting.cpp) ---
    // Linear resampling of a sparse point list: one point per integer abscissa between successive points.
    static void fillLinearSteps(const QVector<QPoint> &points, QVector<QPoint> &out);
    // @@FITTING@@

    // --- Access project import (database/miscutils_mdbimport.cpp) ---
    // @@MDBIMPORT@@

private:
    // --- process-wide values ---
    // @@STATE@@
};
