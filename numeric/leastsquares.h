#pragma once

// Linear least squares over a basis of m terms, shared by the curve fitters: assembles the normal
// equations G·c = r (G exactly symmetric) and solves them through the Cholesky factor.

#include "numeric/linearequations.h"
#include "numeric/matrix.h"
#include "numeric/vector.h"

// term(i, x) evaluates basis term i (counted from 1) at x. Returns an empty vector when the
// factorisation is not complete (the solver has then written its line to the standard error stream).
template <typename T, typename Term>
Vector<T> leastSquaresCoefficients(const Vector<T> &x, const Vector<T> &y, int samples, int m, Term term)
{
    if (m < 0)
        m = 0;
    Matrix<double> G(m, m, 0.0);
    Vector<double> r(m, 0.0);
    for (int i = 1; i <= m; ++i) {
        double sii = 0.0;
        double ri = 0.0;
        for (int k = 0; k < samples; ++k) {
            const double phi = double(term(i, x[k]));
            sii += phi * phi;
            ri += phi * double(y[k]);
        }
        G(i, i) = sii;
        r(i) = ri;
        for (int j = i + 1; j <= m; ++j) {
            double sij = 0.0;
            for (int k = 0; k < samples; ++k)
                sij += double(term(i, x[k])) * double(term(j, x[k]));
            G(i, j) = sij;
            G(j, i) = sij;
        }
    }
    const Vector<double> solution = solveLinearEquations(G, r);
    Vector<T> c(solution.size(), T(0));
    for (int i = 0; i < solution.size(); ++i)
        c[i] = T(solution[i]);
    return c;
}
