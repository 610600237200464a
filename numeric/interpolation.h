#pragma once

// Common interface of the interpolators and curve fitters: construct with the samples, call
// computeCoefficients() once, then valueAt() as often as needed.

#include "numeric/vector.h"

template <typename T> class Interpolation
{
public:
    Interpolation(const Vector<T> &abscissae, const Vector<T> &ordinates) : xi(abscissae), yi(ordinates) {}
    virtual ~Interpolation() = default;

    virtual void computeCoefficients() = 0;
    virtual T valueAt(T x) const = 0;

protected:
    // Samples are read in pairs; a longer abscissa or ordinate list never leads past the shorter one.
    int sampleCount() const { return xi.size() < yi.size() ? xi.size() : yi.size(); }

    Vector<T> xi;
    Vector<T> yi;
};
