#pragma once

// The few services of other folders that the project database calls: the preset templates, the pulse
// step of a file header, the rock depth decimals setting and the gamma helpers. Each is reached through
// a small detector so that this folder builds while those folders are still growing; once a service is
// declared, the detector picks it up and the fallback below is no longer used.

#include <QList>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QVector2D>

#include <cstring>
#include <type_traits>
#include <utility>

#include "datafiles/grdatainfo.h"
#include "datafiles/miscutils.h"
#include "datafiles/rockdesctempinfo.h"

#if __has_include("datafiles/fileheader.h")
#include "datafiles/fileheader.h"
#else
struct FileHeader;
#endif

#if __has_include("datafiles/grdatafilerecord.h")
#include "datafiles/grdatafilerecord.h"
#else
// One 52-byte record of a gamma data file, as read from the file.
struct GrDataFileRecord {
    qint32 depth = 0; // mm
    qint64 time = 0;
    double gr_data = 0.0;
    double temp_data = 0.0;
    double gr_data_2 = 0.0;
};
#endif

#if __has_include("app/systemconfig.h")
#include "app/systemconfig.h"
#define ORBIS_DB_HAVE_SYSTEMCONFIG 1
#else
class SystemConfig;
#endif

namespace DbExternals
{

template <typename T, typename = void> struct HasTempList : std::false_type {
};
template <typename T>
struct HasTempList<
    T, std::void_t<decltype(T::getRockDescTempList(std::declval<QList<QSharedPointer<RockDescTempInfo>> &>()))>>
    : std::true_type {
};

template <typename T, typename = void> struct HasPulseStep : std::false_type {
};
template <typename T>
struct HasPulseStep<T, std::void_t<decltype(T::getQsiFilePulseStep(std::declval<const FileHeader *>()))>>
    : std::true_type {
};

template <typename T, typename = void> struct HasDecimalLen : std::false_type {
};
template <typename T> struct HasDecimalLen<T, std::void_t<decltype(T::getRockDepthDecimalLen())>> : std::true_type {
};

template <typename T, typename = void> struct HasParseCoordPos : std::false_type {
};
template <typename T>
struct HasParseCoordPos<T, std::void_t<decltype(T::parseCoordPos(std::declval<QString>()))>> : std::true_type {
};

template <typename T, typename = void> struct HasOccurrence : std::false_type {
};
template <typename T>
struct HasOccurrence<T, std::void_t<decltype(T::hasOccurrenceInfo(std::declval<QString>())),
                                    decltype(T::parseOccurrenceText(std::declval<QString>()))>> : std::true_type {
};

template <typename T, typename = void> struct HasInterpolate : std::false_type {
};
template <typename T>
struct HasInterpolate<
    T, std::void_t<decltype(T::interpolateGrDataList(std::declval<QList<QSharedPointer<GrDataInfo>> &>()))>>
    : std::true_type {
};

// The default templates of a new project (the preset description texts with their types).
template <typename M = MiscUtils> inline void defaultTemplates(QList<QSharedPointer<RockDescTempInfo>> &out)
{
    if constexpr (HasTempList<M>::value)
        M::getRockDescTempList(out);
}

inline bool haveDefaultTemplates()
{
    return HasTempList<MiscUtils>::value;
}

// Pulse step in mm of the image data header inside a file-information record.
template <typename M = MiscUtils> inline double pulseStepMm(const FileHeader *header, const char *lynx)
{
    if constexpr (HasPulseStep<M>::value) {
        Q_UNUSED(lynx);
        return M::getQsiFilePulseStep(header);
    } else {
        Q_UNUSED(header);
        qint16 step = 0;
        qint32 stepAdd = 0;
        std::memcpy(&step, lynx + 70, sizeof(step));
        std::memcpy(&stepAdd, lynx + 160, sizeof(stepAdd));
        return stepAdd != 0 ? stepAdd / 100000.0 : step / 1000.0;
    }
}

// Decimals of rock depths (settings key rockDepthDecimalLen, default 3).
template <typename C = SystemConfig> inline int rockDepthDecimalLen()
{
#ifdef ORBIS_DB_HAVE_SYSTEMCONFIG
    if constexpr (HasDecimalLen<C>::value)
        return C::getRockDepthDecimalLen();
#endif
    return 3;
}

// Point count of a point-list text.
template <typename M = MiscUtils> inline int coordPointCount(const QString &text)
{
    if constexpr (HasParseCoordPos<M>::value) {
        return M::parseCoordPos(text).size();
    } else {
        // "(x, y); " items: count the items that hold two numbers.
        QString copy = text;
        copy.remove(' ').remove('(').remove(')');
        int n = 0;
        for (const QString &part : copy.split(';', Qt::SkipEmptyParts)) {
            if (part.split(',', Qt::SkipEmptyParts).size() >= 2)
                ++n;
        }
        return n;
    }
}

template <typename M = MiscUtils> inline bool haveAttitudeParsing()
{
    return HasOccurrence<M>::value;
}

template <typename M = MiscUtils> inline bool hasOccurrenceInfo(const QString &text)
{
    if constexpr (HasOccurrence<M>::value)
        return M::hasOccurrenceInfo(text);
    Q_UNUSED(text);
    return false;
}

// Dip direction and dip of a description, (-100, -100) when it carries none.
template <typename M = MiscUtils> inline QVector2D parseOccurrenceText(const QString &text)
{
    if constexpr (HasOccurrence<M>::value) {
        return QVector2D(M::parseOccurrenceText(text));
    } else {
        Q_UNUSED(text);
        return QVector2D(-100.0f, -100.0f);
    }
}

template <typename M = MiscUtils> inline bool haveInterpolation()
{
    return HasInterpolate<M>::value;
}

// Resamples gamma samples onto whole millimetres of depth; false when the resampler is missing.
template <typename M = MiscUtils> inline bool interpolateGrDataList(QList<QSharedPointer<GrDataInfo>> &samples)
{
    if constexpr (HasInterpolate<M>::value) {
        M::interpolateGrDataList(samples);
        return true;
    } else {
        Q_UNUSED(samples);
        return false;
    }
}

} // namespace DbExternals
