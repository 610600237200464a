/*
 * Holds a table of numbers in one heap block and duplicates that block whenever the object is
 * copied or assigned. Constructors and assignment work through allocate and copyFrom; allocate
 * expects that no block is held, so release has to run before it when the shape changes. An empty
 * matrix has a null pointer and zero counts, and Spline3Interp uses that state to tell that it has
 * no coefficients.
 */
#pragma once

// Dense row-major matrix that owns its elements. A[i][j] counts from 0, A(i, j) from 1; both reach
// element (i, j) of the same array through index arithmetic.

#include <cassert>
#include <complex>

template <typename T> class Matrix
{
public:
    Matrix() = default;
    Matrix(int rows, int columns, const T &value)
    {
        allocate(rows, columns);
        for (int i = 0; i < total; ++i)
            pv0[i] = value;
    }
    Matrix(const Matrix &other)
    {
        allocate(other.nRows, other.nColumns);
        copyFrom(other);
    }
    ~Matrix() { release(); }

    Matrix &operator=(const Matrix &other)
    {
        // Equal pointers mean self-assignment or two empty matrices, whose counts are all zero
        // already.
        if (pv0 == other.pv0)
            return *this;
        // The block is reused only for the same shape: assigning 2 × 6 to 3 × 4 reallocates,
        // although both hold 12 elements.
        if (nRows != other.nRows || nColumns != other.nColumns) {
            release();
            allocate(other.nRows, other.nColumns);
        }
        copyFrom(other);
        return *this;
    }

    int rows() const { return nRows; }
    int cols() const { return nColumns; }

    // Start of row i (counted from 0), so that A[i][j] reaches element (i, j).
    T *operator[](int i)
    {
        assert(i >= 0 && i < nRows);
        return pv0 + static_cast<long>(i) * nColumns;
    }
    const T *operator[](int i) const
    {
        assert(i >= 0 && i < nRows);
        return pv0 + static_cast<long>(i) * nColumns;
    }
    T &operator()(int i, int j)
    {
        assert(i >= 1 && i <= nRows && j >= 1 && j <= nColumns);
        return pv0[static_cast<long>(i - 1) * nColumns + (j - 1)];
    }
    const T &operator()(int i, int j) const
    {
        assert(i >= 1 && i <= nRows && j >= 1 && j <= nColumns);
        return pv0[static_cast<long>(i - 1) * nColumns + (j - 1)];
    }

private:
    void allocate(int rows, int columns)
    {
        assert(pv0 == nullptr);
        // A size of zero or less in one direction empties both, so a 0 × 4 request reports 0
        // columns.
        if (rows <= 0 || columns <= 0) {
            nRows = nColumns = total = 0;
            return;
        }
        nRows = rows;
        nColumns = columns;
        total = rows * columns;
        pv0 = new T[total]();
        assert(pv0 != nullptr);
    }
    void release()
    {
        delete[] pv0;
        pv0 = nullptr;
        nRows = nColumns = total = 0;
    }
    void copyFrom(const Matrix &other)
    {
        for (int i = 0; i < total; ++i)
            pv0[i] = other.pv0[i];
    }

    T *pv0 = nullptr;
    int nRows = 0;
    int nColumns = 0;
    int total = 0;
};
