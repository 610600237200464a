#pragma once

// Least-squares fit over the terms 1, ln x, x and x²; fitting ln y with them fits
// y = a·x^b·exp(c·x + d·x²) with a = exp(c0), b = c1, c = c2, d = c3.

#include <algorithm>
#include <cmath>
#include <iostream>

#include "numeric/interpolation.h"
#include "numeric/leastsquares.h"

template <typename T> class LSCurveDemoFitting : public Interpolation<T>
{
public:
    LSCurveDemoFitting(const Vector<T> &abscissae, const Vector<T> &ordinates, int m)
        : Interpolation<T>(abscissae, ordinates), m(m)
    {
        coefs.resize(m);
    }

    void computeCoefficients() override
    {
        coefs = leastSquaresCoefficients(this->xi, this->yi, this->sampleCount(), m,
                                         [this](int i, T x) { return basisTerm(i, x); });
    }

    T valueAt(T x) const override
    {
        T sum = T(0);
        for (int i = 0; i < coefs.size(); ++i)
            sum += coefs[i] * basisTerm(i + 1, x);
        return sum;
    }

    const Vector<T> &coefficients() const { return coefs; }
    // The first coefficient is replaced by its exponential to read off the factor a.
    Vector<T> &coefficients() { return coefs; }

private:
    // Logarithms of non-positive abscissae are cut at 2⁻⁵², so the term stays finite.
    static constexpr double smallestPositive = 2.220446049250313e-16;

    T basisTerm(int i, T x) const
    {
        switch (i) {
        case 1:
            return T(1);
        case 2:
            return T(std::log(std::max(double(x), smallestPositive)));
        case 3:
            return x;
        case 4:
            return x * x;
        default:
            std::cerr << "The dimension 'i' exceed the bound!" << std::endl;
            return T(0);
        }
    }

    Vector<T> coefs;
    int m;
};
