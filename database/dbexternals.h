#pragma once

// Services of other folders that the project database calls and that may not be declared yet in a
// given build: the preset templates and the gamma and attitude helpers of MiscUtils. Each is reached
// through a small detector so that this folder builds while those areas are still growing; once a
// service is declared, the detector picks it up.

#include <QList>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QVector2D>

#include <type_traits>
#include <utility>

#include "datafiles/grdatainfo.h"
#include "datafiles/miscutils.h"
#include "datafiles/rockdesctempinfo.h"

namespace DbExternals
{

template <typename T, typename = void> struct HasTempList : std::false_type {
};
template <typename T>
struct HasTempList<
    T, std::void_t<decltype(T::getRockDescTempList(std::declval<QList<QSharedPointer<RockDescTempInfo>> &>()))>>
    : std::true_type {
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

template <typename M = MiscUtils> inline bool haveDefaultTemplates()
{
    return HasTempList<M>::value;
}

// Point count of a point-list text.
template <typename M = MiscUtils> inline int coordPointCount(const QString &text)
{
    if constexpr (HasParseCoordPos<M>::value) {
        return M::parseCoordPos(text).size();
    } else {
        // "(x, y); " items, read as the value utilities read them.
        QString copy = text;
        copy.remove(QLatin1Char(' ')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        int n = 0;
        for (const QString &part : copy.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (part.split(QLatin1Char(','), Qt::SkipEmptyParts).size() >= 2)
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
    if constexpr (HasOccurrence<M>::value) {
        return M::hasOccurrenceInfo(text);
    } else {
        Q_UNUSED(text);
        return false;
    }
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
