#pragma once

// Cubic spline through samples with strictly increasing abscissae and given second derivatives
// at both ends (0 and 0: the natural spline). Interval i holds a + b·t + c·t² + d·t³ with
// t = x − x_i, stored as row i (a, b, c, d) of the coefficient matrix.

#include <iostream>

#include "numeric/interpolation.h"
#include "numeric/matrix.h"

template <typename T> class Spline3Interp : public Interpolation<T>
{
public:
    Spline3Interp(const Vector<T> &abscissae, const Vector<T> &ordinates, T firstSecondDerivative,
                  T lastSecondDerivative)
        : Interpolation<T>(abscissae, ordinates), M0(firstSecondDerivative), Mn(lastSecondDerivative)
    {
    }

    // Needs at least three samples with strictly increasing abscissae; otherwise writes one line to
    // the standard error stream and leaves no coefficients, so every value is then out of range.
    void computeCoefficients() override
    {
        const Vector<T> &x = this->xi;
        const Vector<T> &y = this->yi;
        const int N = this->sampleCount();
        if (N < 3) {
            std::cerr << "The spline needs at least three samples!" << std::endl;
            coefs = Matrix<T>();
            return;
        }
        for (int i = 0; i + 1 < N; ++i) {
            if (!(x[i + 1] > x[i])) { // also false for NaN
                std::cerr << "The abscissae of the spline are not strictly increasing!" << std::endl;
                coefs = Matrix<T>();
                return;
            }
        }

        Vector<T> h(N - 1, T(0));
        Vector<T> d(N - 1, T(0));
        for (int i = 0; i < N - 1; ++i) {
            h[i] = x[i + 1] - x[i];
            d[i] = (y[i + 1] - y[i]) / h[i];
        }

        // Tridiagonal system for the interior second derivatives M_1 .. M_{N-2}, no pivoting needed:
        // the matrix is strictly diagonally dominant.
        Vector<T> M(N, T(0));
        M[0] = M0;
        M[N - 1] = Mn;
        Vector<T> w(N, T(0));
        Vector<T> z(N, T(0));
        for (int i = 1; i <= N - 2; ++i) {
            const T D = T(2) * (h[i - 1] + h[i]);
            T R = T(6) * (d[i] - d[i - 1]);
            if (i == 1)
                R -= h[0] * M[0];
            if (i == N - 2)
                R -= h[N - 2] * M[N - 1];
            if (i == 1) {
                w[i] = D;
                z[i] = R / w[i];
            } else {
                w[i] = D - h[i - 1] * h[i - 1] / w[i - 1];
                z[i] = (R - h[i - 1] * z[i - 1]) / w[i];
            }
        }
        M[N - 2] = z[N - 2];
        for (int i = N - 3; i >= 1; --i)
            M[i] = z[i] - (h[i] / w[i]) * M[i + 1];

        if (coefs.rows() != N - 1 || coefs.cols() != 4)
            coefs = Matrix<T>(N - 1, 4, T(0));
        for (int i = 0; i < N - 1; ++i) {
            coefs[i][0] = y[i];
            coefs[i][1] = d[i] - h[i] * (T(2) * M[i] + M[i + 1]) / T(6);
            coefs[i][2] = M[i] / T(2);
            coefs[i][3] = (M[i + 1] - M[i]) / (T(6) * h[i]);
        }
    }

    T valueAt(T x) const override
    {
        const int i = findInterval(x, 0);
        if (i < 0) {
            std::cerr << "The value is out of range!" << std::endl;
            return T(0);
        }
        return evaluate(i, x);
    }

    // Same as valueAt, but the search starts at interval start; interval receives the interval used,
    // or -1 when none holds x.
    T valueAtFrom(T x, int start, int &interval) const
    {
        interval = findInterval(x, start);
        if (interval < 0) {
            std::cout << "x ... " << x << std::endl;
            std::cerr << "The value is out of range!" << std::endl;
            return T(0);
        }
        return evaluate(interval, x);
    }

    const Matrix<T> &coefficients() const { return coefs; }

private:
    // First interval, in increasing order from start, with x_i <= x <= x_{i+1}; -1 when none.
    int findInterval(T x, int start) const
    {
        const Vector<T> &xs = this->xi;
        for (int i = start < 0 ? 0 : start; i < coefs.rows(); ++i) {
            if (xs[i] <= x && x <= xs[i + 1])
                return i;
        }
        return -1;
    }

    T evaluate(int i, T x) const
    {
        const T t = x - this->xi[i];
        return ((coefs[i][3] * t + coefs[i][2]) * t + coefs[i][1]) * t + coefs[i][0];
    }

    T M0;
    T Mn;
    Matrix<T> coefs;
};
