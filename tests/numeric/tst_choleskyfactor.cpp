/*
 * Checks a Cholesky factorization, the linear solver built beside it and an evenly spaced sequence
 * generator against small cases with known answers. The matrices are written as nested lists and
 * converted by helpers, then factorized, asked whether the factor is complete, and solved against
 * vectors or whole matrices. Inputs that cannot be factorized must leave the factor incomplete and
 * make the solver return an empty vector with one message on standard error, which a scoped stream
 * redirect picks up. Numeric results are compared within a tolerance, and a failed comparison
 * reports both values.
 */
#include <QtTest>

#include <cmath>
#include <complex>
#include <iostream>
#include <sstream>

#include "numeric/choleskyfactor.h"
#include "numeric/evenlyspaced.h"
#include "numeric/linearequations.h"

namespace
{

// Collects what the numeric code writes to the standard error stream.
class CerrCapture
{
public:
    // Passing the new buffer to rdbuf returns the previous one, so one call both redirects and
    // saves. The stringstream must be declared before the pointer, because members are initialized
    // in declaration order and this initializer already uses it.
    CerrCapture() : old(std::cerr.rdbuf(buffer.rdbuf())) {}
    // Runs before the members are destroyed, so std::cerr never points at a dead buffer, even when
    // a failed check returns early from a test.
    ~CerrCapture() { std::cerr.rdbuf(old); }
    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf *old;
};

using Rows = QVector<QVector<double>>;

// The first row sets the column count, so every later row needs at least that many values. An
// empty list gives a 0 by 0 matrix without touching rows[0].
Matrix<double> toMatrix(const Rows &rows)
{
    Matrix<double> m(rows.size(), rows.isEmpty() ? 0 : rows[0].size(), 0.0);
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.cols(); ++j)
            m[i][j] = rows[i][j];
    return m;
}

Vector<double> toVector(const QVector<double> &values)
{
    return Vector<double>(values.size(), values.constData());
}

// Leaves why untouched on success. A NaN on either side makes the comparison false and so counts
// as a mismatch. Seventeen significant digits are enough to tell any two different doubles apart
// in the message.
bool near(double a, double b, double tol, QString &why)
{
    if (std::abs(a - b) <= tol)
        return true;
    why = QString("got %1, expected %2, difference %3").arg(a, 0, 'g', 17).arg(b, 0, 'g', 17).arg(a - b);
    return false;
}

} // namespace

class TestCholeskyFactor : public QObject
{
    Q_OBJECT
private slots:
    void factorizeAndSolve_data()
    {
        QTest::addColumn<Rows>("a");
        QTest::addColumn<Rows>("l");
        QTest::addColumn<QVector<double>>("b");
        QTest::addColumn<QVector<double>>("x");
        // The last row of the factor gives 64 + 25 + 9 = 98, and the first row of the matrix times
        // (1, 2, 3) gives 4 + 24 - 48 = -20.
        QTest::newRow("3x3") << Rows{{4, 12, -16}, {12, 37, -43}, {-16, -43, 98}}
                             << Rows{{2, 0, 0}, {6, 1, 0}, {-8, 5, 3}} << QVector<double>{-20, -43, 192}
                             << QVector<double>{1, 2, 3};
        // The second pivot is 3 - 1·1 = 2, hence the square root of 2 in the factor.
        QTest::newRow("2x2") << Rows{{4, 2}, {2, 3}} << Rows{{2, 0}, {1, std::sqrt(2.0)}} << QVector<double>{2, 1}
                             << QVector<double>{0.5, 0};
        QTest::newRow("1x1") << Rows{{9}} << Rows{{3}} << QVector<double>{6} << QVector<double>{2.0 / 3.0};
    }
    void factorizeAndSolve()
    {
        QFETCH(Rows, a);
        QFETCH(Rows, l);
        QFETCH(QVector<double>, b);
        QFETCH(QVector<double>, x);
        CholeskyFactor<double> c;
        c.factorize(toMatrix(a));
        // A failed QVERIFY returns from the test, so the factor is read only once it is known to
        // be complete.
        QVERIFY(c.isComplete());
        QString why;
        const Matrix<double> &L = c.factor();
        QCOMPARE(L.rows(), l.size());
        // Covers the full square, so the entries above the diagonal must be zero as well.
        for (int i = 0; i < l.size(); ++i)
            for (int j = 0; j < l.size(); ++j)
                QVERIFY2(near(L[i][j], l[i][j], 1e-12, why), qPrintable(QString("L[%1][%2]: ").arg(i).arg(j) + why));
        const Vector<double> solved = c.solve(toVector(b));
        const Vector<double> viaSolver = solveLinearEquations(toMatrix(a), toVector(b));
        // Both sizes are settled before the loop indexes into the vectors; an empty result would
        // otherwise be read out of range.
        QCOMPARE(solved.size(), x.size());
        QCOMPARE(viaSolver.size(), x.size());
        for (int i = 0; i < x.size(); ++i) {
            QVERIFY2(near(solved[i], x[i], 1e-12, why), qPrintable(QString("x[%1]: ").arg(i) + why));
            // QCOMPARE on doubles is relative, about one part in 10^12, so where the expected
            // value is 0, as in the 2x2 case, the two routes have practically no room to differ.
            QCOMPARE(viaSolver[i], solved[i]);
        }
    }

    void incomplete_data()
    {
        QTest::addColumn<Rows>("a");
        // The second pivot would be 1 - 2·2 = -3; in the singular case below it is 1 - 1·1 = 0.
        QTest::newRow("indefinite") << Rows{{1, 2}, {2, 1}};
        QTest::newRow("singular") << Rows{{1, 1}, {1, 1}};
        QTest::newRow("zero") << Rows{{0, 0}, {0, 0}};
        QTest::newRow("negative diagonal") << Rows{{-4}};
        const double off = 1.0;
        // Apart from the one-bit mismatch this matrix would pass, with pivots 4, 2.75 and 5, so
        // the row shows that symmetry is tested exactly and not within a tolerance.
        QTest::newRow("off-diagonals differ in last bit")
            << Rows{{4, off, 0}, {std::nextafter(off, 2.0), 3, 0}, {0, 0, 5}};
        QTest::newRow("not square") << Rows{{4, 2, 1}, {2, 3, 1}};
        QTest::newRow("nan") << Rows{{4, std::nan("")}, {std::nan(""), 3}};
    }
    void incomplete()
    {
        QFETCH(Rows, a);
        const Matrix<double> A = toMatrix(a);
        CholeskyFactor<double> c;
        c.factorize(A);
        QVERIFY(!c.isComplete());
        // Starts after the factorization above, so only the solver's output is collected. The
        // right-hand side has the matching length, which leaves the incomplete factor as the
        // reason for the empty result.
        CerrCapture capture;
        const Vector<double> x = solveLinearEquations(A, Vector<double>(A.rows(), 1.0));
        QCOMPARE(x.size(), 0);
        QCOMPARE(capture.text(), std::string("Factorization was not complete!\n"));
    }

    // A failed attempt must not stick to the object: the first matrix has a pivot of -3, the
    // second has pivots 4 and 2.
    void refactorizeAfterFailure()
    {
        CholeskyFactor<double> c;
        c.factorize(toMatrix({{1, 2}, {2, 1}}));
        QVERIFY(!c.isComplete());
        c.factorize(toMatrix({{4, 2}, {2, 3}}));
        QVERIFY(c.isComplete());
    }

    void wrongLengthGivesEmpty()
    {
        CholeskyFactor<double> c;
        c.factorize(toMatrix({{4, 2}, {2, 3}}));
        CerrCapture capture;
        // The factor is 2 by 2, so lengths 3 and 0 and a matrix of 3 rows all mismatch. Each gives
        // an empty result, and nothing may be written to std::cerr, unlike in
        // solveLinearEquations.
        QCOMPARE(c.solve(Vector<double>(3, 1.0)).size(), 0);
        QCOMPARE(c.solve(Vector<double>()).size(), 0);
        QCOMPARE(c.solve(Matrix<double>(3, 2, 1.0)).rows(), 0);
        QCOMPARE(capture.text(), std::string());
        // Without any factorization even a plausible right-hand side has to give an empty vector.
        CholeskyFactor<double> never;
        QCOMPARE(never.solve(Vector<double>(2, 1.0)).size(), 0);
    }

    void solveMatrixColumnByColumn()
    {
        CholeskyFactor<double> c;
        c.factorize(toMatrix({{4, 12, -16}, {12, 37, -43}, {-16, -43, 98}}));
        Matrix<double> B(3, 2, 0.0);
        const double b0[] = {-20, -43, 192}; // x = (1, 2, 3)
        // This is the first column of the matrix itself, which is why its solution is the first
        // unit vector. Two different columns would expose values mixed up between them.
        const double b1[] = {4, 12, -16};    // x = (1, 0, 0)
        for (int i = 0; i < 3; ++i) {
            B[i][0] = b0[i];
            B[i][1] = b1[i];
        }
        const Matrix<double> X = c.solve(B);
        QCOMPARE(X.rows(), 3);
        QCOMPARE(X.cols(), 2);
        const double x0[] = {1, 2, 3};
        const double x1[] = {1, 0, 0};
        QString why;
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(near(X[i][0], x0[i], 1e-12, why), qPrintable(why));
            QVERIFY2(near(X[i][1], x1[i], 1e-12, why), qPrintable(why));
        }
    }

    void hermitian()
    {
        // A = L·Lᴴ with L = [[2, 0], [1+i, 3]]: A = [[4, 2-2i], [2+2i, 11]].
        using C = std::complex<double>;
        Matrix<C> A(2, 2, C(0));
        A[0][0] = 4;
        A[0][1] = C(2, -2);
        A[1][0] = C(2, 2);
        A[1][1] = 11;
        CholeskyFactor<C> c;
        c.factorize(A);
        QVERIFY(c.isComplete());
        // The entry is (2+2i) / 2 = 1+i, and the next pivot is 11 - |1+i|² = 9, whose root is 3. A
        // conjugate put on the wrong side would give 1-i here.
        QVERIFY(std::abs(c.factor()[1][0] - C(1, 1)) < 1e-12);
        QVERIFY(std::abs(c.factor()[1][1] - C(3, 0)) < 1e-12);
        // Right-hand side built from a known solution (1, i).
        const C xTrue[] = {C(1, 0), C(0, 1)};
        // Works out to b = (6+2i, 2+13i); for the first entry, 4 + (2-2i)·i = 4 + 2i + 2.
        Vector<C> b(2, C(0));
        for (int i = 0; i < 2; ++i)
            b[i] = A[i][0] * xTrue[0] + A[i][1] * xTrue[1];
        const Vector<C> x = c.solve(b);
        QCOMPARE(x.size(), 2);
        for (int i = 0; i < 2; ++i)
            QVERIFY2(std::abs(x[i] - xTrue[i]) < 1e-12,
                     qPrintable(QString("x[%1] off by %2").arg(i).arg(std::abs(x[i] - xTrue[i]))));
        Matrix<C> B(2, 1, C(0));
        B[0][0] = b[0];
        B[1][0] = b[1];
        const Matrix<C> X = c.solve(B);
        QVERIFY(std::abs(X[1][0] - xTrue[1]) < 1e-12);

        // Symmetric but not Hermitian, and a diagonal with an imaginary part: both incomplete.
        Matrix<C> S(A);
        // Both off-diagonal entries are now 2-2i, whereas a Hermitian matrix needs the conjugate
        // 2+2i here. The object held a complete factor until now, so the earlier success must be
        // dropped too.
        S[1][0] = C(2, -2);
        c.factorize(S);
        QVERIFY(!c.isComplete());
        Matrix<C> D(A);
        D[1][1] = C(11, 1);
        c.factorize(D);
        QVERIFY(!c.isComplete());

        // One by one matrices are enough to instantiate the template for the other two precisions
        // and run it once.
        CholeskyFactor<std::complex<float>> cf;
        Matrix<std::complex<float>> Af(1, 1, std::complex<float>(9, 0));
        cf.factorize(Af);
        QVERIFY(cf.isComplete());
        CholeskyFactor<std::complex<long double>> cl;
        Matrix<std::complex<long double>> Al(1, 1, std::complex<long double>(16, 0));
        cl.factorize(Al);
        QVERIFY(cl.isComplete());
        // The cast is needed because QCOMPARE wants both sides to have the same type.
        QCOMPARE(double(cl.factor()[0][0].real()), 4.0);
    }

    void evenlySpacedValues_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<int>("n");
        QTest::addColumn<QVector<double>>("expected");
        // Both ends are included, so three values make two steps of (π/2 - 0.01) / 2.
        QTest::newRow("three") << 0.01 << M_PI / 2 << 3
                               << QVector<double>{0.01, 0.7903981633974483, 1.5707963267948966};
        // With one value there are n - 1 = 0 steps to divide by, and the result is the start
        // alone. Counts of zero or less give an empty vector.
        QTest::newRow("one") << 0.01 << M_PI / 2 << 1 << QVector<double>{0.01};
        QTest::newRow("zero") << 0.01 << M_PI / 2 << 0 << QVector<double>{};
        QTest::newRow("negative") << 0.01 << M_PI / 2 << -4 << QVector<double>{};
        QTest::newRow("falling") << 1.0 << -1.0 << 5 << QVector<double>{1, 0.5, 0, -0.5, -1};
    }
    void evenlySpacedValues()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(int, n);
        QFETCH(QVector<double>, expected);
        const Vector<double> v = evenlySpaced(a, b, n);
        QCOMPARE(v.size(), expected.size());
        QString why;
        // Neighbouring doubles between 1 and 2 lie about 2.2e-16 apart, so this tolerance allows
        // only a few units in the last place.
        for (int i = 0; i < v.size(); ++i)
            QVERIFY2(near(v[i], expected[i], 1e-15, why), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(TestCholeskyFactor)
#include "tst_choleskyfactor.moc"
