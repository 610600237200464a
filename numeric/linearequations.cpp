/*
 * Factorizes first and substitutes only with a valid factor.
 */
#include "numeric/linearequations.h"

#include <cassert>
#include <iostream>

#include "numeric/choleskyfactor.h"

Vector<double> solveLinearEquations(const Matrix<double> &A, const Vector<double> &b)
{
    // With NDEBUG this check is gone, and a length mismatch ends in an empty vector.
    assert(A.rows() == b.size());
    CholeskyFactor<double> cholesky;
    cholesky.factorize(A);
    if (cholesky.isComplete())
        return cholesky.solve(b);
    std::cerr << "Factorization was not complete!" << std::endl;
    return Vector<double>();
}
