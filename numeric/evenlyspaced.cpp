/*
 * Computes each value from its index, so rounding errors do not build up.
 */
#include "numeric/evenlyspaced.h"

Vector<double> evenlySpaced(double a, double b, int n)
{
    if (n < 1)
        return Vector<double>();
    // The step below would divide by zero.
    if (n == 1)
        return Vector<double>(1, a);
    Vector<double> v(n, 0.0);
    const double step = (b - a) / (n - 1);
    for (int i = 0; i < n; ++i)
        v[i] = step * i + a;
    return v;
}
