#pragma once

// Least-squares fit of y = c0·sin(ω·x) + c1·cos(ω·x) + c2 with a fixed angular frequency ω.

#include <cmath>
#include <iostream>

#include "numeric/interpolation.h"
#include "numeric/leastsquares.h"

template <typename T> class LSCurveSineFitting : public Interpolation<T>
{
public:
    LSCurveSineFitting(const Vector<T> &abscissae, const Vector<T> &ordinates, int m, double omega)
        : Interpolation<T>(abscissae, ordinates), m(m), omega(omega)
    {
        coefs.resize(m);
    }

    // An empty coefficient vector after this call means the samples do not determine the terms.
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

private:
    T basisTerm(int i, T x) const
    {
        switch (i) {
        case 1:
            return T(std::sin(omega * x));
        case 2:
            return T(std::cos(omega * x));
        case 3:
            return T(1);
        default:
            std::cerr << "The dimension 'i' exceed the bound!" << std::endl;
            return T(0);
        }
    }

    Vector<T> coefs;
    int m;
    double omega;
};
