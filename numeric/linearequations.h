#pragma once

#include "numeric/matrix.h"
#include "numeric/vector.h"

// Solves A·x = b for a symmetric positive definite A through its Cholesky factor. When the
// factorisation is not complete it writes one line to the standard error stream and returns an
// empty vector.
Vector<double> solveLinearEquations(const Matrix<double> &A, const Vector<double> &b);
