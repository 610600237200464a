// Explicit instances of the numeric templates for every element type the program uses, so that
// each member is compiled (and checked) once for each of them.

#include <complex>

#include "numeric/choleskyfactor.h"
#include "numeric/lscurvedemofitting.h"
#include "numeric/lscurvesinefitting.h"
#include "numeric/matrix.h"
#include "numeric/spline3interp.h"
#include "numeric/vector.h"

template class Vector<float>;
template class Vector<double>;
template class Vector<std::complex<float>>;
template class Vector<std::complex<double>>;
template class Vector<std::complex<long double>>;

template class Matrix<float>;
template class Matrix<double>;
template class Matrix<std::complex<float>>;
template class Matrix<std::complex<double>>;
template class Matrix<std::complex<long double>>;

template class CholeskyFactor<float>;
template class CholeskyFactor<double>;
template class CholeskyFactor<std::complex<float>>;
template class CholeskyFactor<std::complex<double>>;
template class CholeskyFactor<std::complex<long double>>;

template class Spline3Interp<float>;
template class Spline3Interp<double>;
template class LSCurveSineFitting<double>;
template class LSCurveDemoFitting<double>;
