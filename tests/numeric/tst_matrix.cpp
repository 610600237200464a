/*
 * Checks the Vector and Matrix containers used by the numeric code. Elements can be reached with
 * brackets counting from 0 or parentheses counting from 1, and the tests compare addresses to
 * prove that both lead to the same storage. Copies must be independent, while assignment reuses
 * the storage when the shape matches and replaces it otherwise. Zero or negative sizes must give
 * an empty container.
 */
#include <QtTest>

#include <complex>

#include "numeric/matrix.h"
#include "numeric/vector.h"

class TestMatrix : public QObject
{
    Q_OBJECT
private slots:
    void vectorBothCountsReachSameElements()
    {
        const float raw[] = {1.5f, -2.0f, 3.25f};
        Vector<float> v(3, raw);
        QCOMPARE(v.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(v[i], raw[i]);
            // Comparing addresses is stricter than comparing values, which could agree by chance.
            QCOMPARE(&v(i + 1), &v[i]);
        }
        v(1) = 9.0f;
        QCOMPARE(v[0], 9.0f);
    }

    void vectorCopiesAreDeep()
    {
        Vector<double> a(4, 2.0);
        Vector<double> b(a);
        b[1] = 7.0;
        QCOMPARE(a[1], 2.0);
        // Repeated with a class type as element, so that copying is not only checked for plain
        // numbers.
        Vector<std::complex<double>> c(2, std::complex<double>(1, 2));
        Vector<std::complex<double>> d(c);
        d[0] = 0;
        QCOMPARE(c[0], std::complex<double>(1, 2));
        QCOMPARE(d[1], std::complex<double>(1, 2));
    }

    void vectorAssignment()
    {
        Vector<double> a(3, 1.0);
        const double *before = &a[0];
        a = Vector<double>(3, 5.0); // same count: copied into the existing storage
        QCOMPARE(&a[0], before);
        QCOMPARE(a[2], 5.0);
        a = Vector<double>(5, -1.0); // other count: storage replaced
        QCOMPARE(a.size(), 5);
        QCOMPARE(a[4], -1.0);
        a = a; // self assignment keeps everything
        QCOMPARE(a.size(), 5);
        QCOMPARE(a[0], -1.0);
        a = Vector<double>();
        QCOMPARE(a.size(), 0);
    }

    void vectorResize()
    {
        Vector<double> a(3, 4.0);
        a.resize(3);
        QCOMPARE(a[2], 4.0); // same length keeps the elements
        a.resize(6);
        QCOMPARE(a.size(), 6);
        a(6) = 1.0;
        QCOMPARE(a[5], 1.0);
        // A negative length counts as 0 and empties the vector.
        a.resize(-2);
        QCOMPARE(a.size(), 0);
    }

    void emptyVectors()
    {
        Vector<double> a;
        QCOMPARE(a.size(), 0);
        Vector<double> b(0, 1.0);
        Vector<double> c(-3, 1.0);
        QCOMPARE(b.size(), 0);
        QCOMPARE(c.size(), 0);
        Vector<double> d(b);
        QCOMPARE(d.size(), 0);
    }

    void matrixBothCountsReachSameElements()
    {
        Matrix<double> m(2, 3, 0.0);
        QCOMPARE(m.rows(), 2);
        QCOMPARE(m.cols(), 3);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = 10 * i + j;
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j) {
                // The stored value encodes its position: m[1][2] holds 12 and must be found again
                // as m(2, 3).
                QCOMPARE(m(i, j), double(10 * (i - 1) + (j - 1)));
                QCOMPARE(&m(i, j), &m[i - 1][j - 1]);
            }
        // Row-major: the row after row 0 starts right after its last column.
        QCOMPARE(&m[1][0], &m[0][2] + 1);
    }

    void matrixCopyAndAssignment()
    {
        Matrix<double> a(2, 2, 1.0);
        Matrix<double> b(a);
        b(2, 2) = 5.0;
        QCOMPARE(a(2, 2), 1.0);
        // The address is taken before the assignment, because an unchanged address afterwards is
        // the evidence that no new storage was allocated.
        const double *before = &a[0][0];
        a = b; // same shape: copied in place
        QCOMPARE(&a[0][0], before);
        QCOMPARE(a[1][1], 5.0);
        a = Matrix<double>(3, 1, 2.0); // other shape: reallocated
        QCOMPARE(a.rows(), 3);
        QCOMPARE(a.cols(), 1);
        QCOMPARE(a(3, 1), 2.0);
        Matrix<std::complex<float>> c(1, 2, std::complex<float>(0, 1));
        Matrix<std::complex<float>> d;
        d = c;
        QCOMPARE(d[0][1], std::complex<float>(0, 1));
        Matrix<double> e(0, 4, 1.0);
        // One zero dimension makes the whole matrix empty, so the 4 columns asked for are reported
        // as 0 too.
        QCOMPARE(e.rows(), 0);
        QCOMPARE(e.cols(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMatrix)
#include "tst_matrix.moc"
