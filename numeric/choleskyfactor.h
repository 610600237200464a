#pragma once

// Cholesky factorisation A = L·Lᴴ of a symmetric (Hermitian) positive definite matrix, with the
// forward and back substitutions that solve A·x = b. Works for float, double and their complex kinds.

#include <cmath>
#include <complex>
#include <type_traits>

#include "numeric/matrix.h"
#include "numeric/vector.h"

template <typename T> class CholeskyFactor
{
public:
    CholeskyFactor() = default;

    // Runs to the end even when the matrix turns out unusable; isComplete() tells whether L is valid.
    void factorize(const Matrix<T> &A)
    {
        const int n = A.rows();
        complete = (A.rows() == A.cols());
        if (!complete)
            return;
        L = Matrix<T>(n, n, T(0));
        for (int j = 0; j < n; ++j) {
            Real d = 0;
            for (int k = 0; k < j; ++k) {
                T s = T(0);
                for (int i = 0; i < k; ++i)
                    s += L[j][i] * conjugate(L[k][i]);
                L[j][k] = (A[j][k] - s) / L[k][k];
                d += squaredModulus(L[j][k]);
                complete = complete && (A[k][j] == conjugate(A[j][k]));
            }
            if constexpr (isComplex)
                complete = complete && (A[j][j].imag() == Real(0));
            d = realPart(A[j][j]) - d;
            complete = complete && (d > Real(0));
            L[j][j] = T(std::sqrt(d > Real(0) ? d : Real(0)));
            for (int k = j + 1; k < n; ++k)
                L[j][k] = T(0);
        }
    }

    bool isComplete() const { return complete; }

    // x with L·Lᴴ·x = b; an empty vector when b's length does not match the factor.
    Vector<T> solve(const Vector<T> &b) const
    {
        const int n = L.rows();
        if (b.size() != n)
            return Vector<T>();
        Vector<T> x(b);
        for (int k = 0; k < n; ++k) {
            T s = x[k];
            for (int i = 0; i < k; ++i)
                s -= x[i] * L[k][i];
            x[k] = s / L[k][k];
        }
        for (int k = n - 1; k >= 0; --k) {
            T s = x[k];
            for (int i = k + 1; i < n; ++i)
                s -= x[i] * conjugate(L[i][k]);
            x[k] = s / L[k][k];
        }
        return x;
    }

    // X with L·Lᴴ·X = B, column by column; an empty matrix when the row counts differ.
    Matrix<T> solve(const Matrix<T> &B) const
    {
        const int n = L.rows();
        if (B.rows() != n)
            return Matrix<T>();
        Matrix<T> X(B);
        for (int c = 0; c < X.cols(); ++c) {
            for (int k = 0; k < n; ++k) {
                T s = X[k][c];
                for (int i = 0; i < k; ++i)
                    s -= X[i][c] * L[k][i];
                X[k][c] = s / L[k][k];
            }
            for (int k = n - 1; k >= 0; --k) {
                T s = X[k][c];
                for (int i = k + 1; i < n; ++i)
                    s -= X[i][c] * conjugate(L[i][k]);
                X[k][c] = s / L[k][k];
            }
        }
        return X;
    }

    // The lower triangular factor; empty before the first factorisation.
    const Matrix<T> &factor() const { return L; }

private:
    template <typename U> struct ComplexTraits {
        static constexpr bool value = false;
        using Real = U;
    };
    template <typename U> struct ComplexTraits<std::complex<U>> {
        static constexpr bool value = true;
        using Real = U;
    };
    static constexpr bool isComplex = ComplexTraits<T>::value;
    using Real = typename ComplexTraits<T>::Real;

    // std::conj of a real number returns a complex one, so real types take their own branch.
    static T conjugate(const T &v)
    {
        if constexpr (isComplex)
            return std::conj(v);
        else
            return v;
    }
    static Real realPart(const T &v)
    {
        if constexpr (isComplex)
            return v.real();
        else
            return v;
    }
    static Real squaredModulus(const T &v)
    {
        if constexpr (isComplex)
            return std::norm(v);
        else
            return v * v;
    }

    bool complete = true;
    Matrix<T> L;
};
