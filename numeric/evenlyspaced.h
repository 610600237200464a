#pragma once

#include "numeric/vector.h"

// n values from a to b in equal steps (the last one is b within rounding); empty for n < 1.
Vector<double> evenlySpaced(double a, double b, int n);
