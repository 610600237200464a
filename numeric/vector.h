#pragma once

// Dense vector that owns its elements; reachable counted from 0 (v[i]) and counted from 1 (v(i)).
// Access counted from 1 is index arithmetic on the same array, so no pointer ever points before it.

#include <cassert>
#include <complex>

template <typename T> class Vector
{
public:
    Vector() = default;
    Vector(int n, const T &value)
    {
        allocate(n);
        for (int i = 0; i < count; ++i)
            pv0[i] = value;
    }
    Vector(int n, const T *array)
    {
        allocate(n);
        for (int i = 0; i < count; ++i)
            pv0[i] = array[i];
    }
    Vector(const Vector &other)
    {
        allocate(other.count);
        copyFrom(other);
    }
    ~Vector() { release(); }

    Vector &operator=(const Vector &other)
    {
        if (pv0 == other.pv0)
            return *this;
        if (count != other.count) {
            release();
            allocate(other.count);
        }
        copyFrom(other);
        return *this;
    }

    // Keeps the elements when the size does not change; otherwise the new storage starts zeroed.
    void resize(int n)
    {
        if (n == count)
            return;
        release();
        allocate(n);
    }

    int size() const { return count; }

    T &operator[](int i)
    {
        assert(i >= 0 && i < count);
        return pv0[i];
    }
    const T &operator[](int i) const
    {
        assert(i >= 0 && i < count);
        return pv0[i];
    }
    T &operator()(int i)
    {
        assert(i >= 1 && i <= count);
        return pv0[i - 1];
    }
    const T &operator()(int i) const
    {
        assert(i >= 1 && i <= count);
        return pv0[i - 1];
    }

private:
    void allocate(int n)
    {
        assert(pv0 == nullptr);
        count = n > 0 ? n : 0;
        // Zeroed for every element type: nothing reads unwritten elements, but garbage helps nobody.
        pv0 = count > 0 ? new T[count]() : nullptr;
    }
    void release()
    {
        delete[] pv0;
        pv0 = nullptr;
        count = 0;
    }
    void copyFrom(const Vector &other)
    {
        for (int i = 0; i < count; ++i)
            pv0[i] = other.pv0[i];
    }

    T *pv0 = nullptr;
    int count = 0;
};
