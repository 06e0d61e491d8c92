// The singular value decomposition: known values, degenerate matrices, random matrices.
#include "numeric/svd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>
#include "random_matrix.h"

namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();

// m and n are declared ahead of the vectors because members are initialised in declaration order
// and the sizes depend on them. The input a is kept for comparing with the product of the factors.
struct Decomposition {
  int m, n;
  std::vector<double> a, w, u, v, work;
  // Neither success (0) nor a failure (1 to n), so a run that set no status would show.
  int16_t status = -1;
  Decomposition(int rows, int cols, std::vector<double> matrix)
      : m(rows), n(cols), a(std::move(matrix)), w(n), u(m * n), v(n * n, 0.0), work(n)
  {
  }
  void run(int16_t u_flag = 1, int16_t v_flag = 1)
  {
    svd(a.data(), w.data(), u_flag, u.data(), v_flag, v.data(), work.data(), static_cast<int16_t>(m),
        static_cast<int16_t>(n), &status);
  }
};

double frobenius(const std::vector<double>& x)
{
  double sum = 0.0;
  for (const double value : x)
    sum += value * value;
  return std::sqrt(sum);
}

// ||A - U diag(w) V^T||_F
double reconstruction_error(const Decomposition& d)
{
  double sum = 0.0;
  for (int i = 0; i < d.m; ++i)
    for (int j = 0; j < d.n; ++j) {
      double x = 0.0;
      // V is stored as V and not as its transpose, so row j of v supplies column j of V^T.
      for (int k = 0; k < d.n; ++k)
        x += d.u[i * d.n + k] * d.w[k] * d.v[j * d.n + k];
      const double r = d.a[i * d.n + j] - x;
      sum += r * r;
    }
  return std::sqrt(sum);
}

// ||Q^T Q - I||_F for a rows x n matrix Q.
double orthonormality_error(const std::vector<double>& q, int rows, int n)
{
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Dot product of columns i and j, which should be 1 for i == j and 0 otherwise.
      double x = 0.0;
      for (int k = 0; k < rows; ++k)
        x += q[k * n + i] * q[k * n + j];
      const double r = x - (i == j ? 1.0 : 0.0);
      sum += r * r;
    }
  return std::sqrt(sum);
}

// Only for m >= n: a wide U has more columns than rows, and those cannot all be orthonormal.
void expect_valid_decomposition(const Decomposition& d)
{
  ASSERT_EQ(d.status, 0);
  // Rounding grows with the size, so the bounds do too: for n = 33 the orthonormality limit is 20
  // * 33 * 2.2e-16, about 1.5e-13. The reconstruction limit is also relative to the norm of A.
  const double scale = d.n * eps;
  EXPECT_LE(reconstruction_error(d), 20.0 * scale * frobenius(d.a));
  EXPECT_LE(orthonormality_error(d.u, d.m, d.n), 20.0 * scale);
  EXPECT_LE(orthonormality_error(d.v, d.n, d.n), 20.0 * scale);
  for (const double value : d.w)
    EXPECT_GE(value, 0.0);
}

TEST(Svd, DesignMatrixOfTheVariant)
{
  std::vector<double> a;
  for (int i = 0; i <= 10; ++i) {
    a.push_back(1.0);
    a.push_back(std::atan(i + 1.5708));
  }
  Decomposition d(11, 2, a);
  d.run();
  expect_valid_decomposition(d);
  // The tolerance is half a unit in the seventh decimal, the last one written out.
  EXPECT_NEAR(d.w[0], 0.2747674, 5e-8);  // unsorted: the small one comes first
  EXPECT_NEAR(d.w[1], 5.6189902, 5e-8);
}

TEST(Svd, ZeroMatrixGivesZeroValuesAndUnitBases)
{
  // Nothing is reflected or rotated, so no rounding occurs and exact comparisons hold.
  Decomposition d(4, 3, std::vector<double>(12, 0.0));
  d.run();
  ASSERT_EQ(d.status, 0);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(d.w[i], 0.0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(d.u[i * 3 + j], i == j ? 1.0 : 0.0) << i << "," << j;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(d.v[i * 3 + j], i == j ? 1.0 : 0.0) << i << "," << j;
}

TEST(Svd, RankDeficientMatrixOfOnes)
{
  Decomposition d(5, 2, std::vector<double>(10, 1.0));
  d.run();
  expect_valid_decomposition(d);
  // The order of the values is not fixed, so they are told apart by size. Rank one leaves a single
  // nonzero value, sqrt(5 * 2) = sqrt(10), and rounding may leave the other slightly above 0.
  const double small = std::fmin(d.w[0], d.w[1]);
  const double large = std::fmax(d.w[0], d.w[1]);
  EXPECT_LE(small, 10.0 * eps);
  EXPECT_NEAR(large, std::sqrt(10.0), 10.0 * eps);
}

TEST(Svd, RandomSquareAndTallMatrices)
{
  // No wide shapes, since the check of U needs m >= n.
  const struct {
    int m, n;
  } shapes[] = {{1, 1}, {2, 2}, {7, 7}, {40, 40}, {11, 2}, {30, 5}, {90, 33}};
  unsigned seed = 1;
  for (const auto& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.m << " x " << shape.n);
    Decomposition d(shape.m, shape.n, random_matrix(shape.m, shape.n, seed++));
    d.run();
    expect_valid_decomposition(d);
  }
}

TEST(Svd, RepeatedAndGradedSingularValues)
{
  // Orthogonal columns of very different lengths, and a repeated pair.
  const std::vector<double> a = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1e-9, 0, 0, 0, 0, 1e6, 0, 0, 0, 0};
  Decomposition d(5, 4, a);
  d.run();
  expect_valid_decomposition(d);
  std::vector<double> w = d.w;
  std::sort(w.begin(), w.end());
  // Each tolerance is relative to its own value. A bound relative to the norm, about 1e6 * eps =
  // 2e-10, would say little about a value of 1e-9.
  EXPECT_NEAR(w[0], 1e-9, 4 * eps * 1e-9);
  EXPECT_NEAR(w[1], 3.0, 4 * eps * 3.0);
  EXPECT_NEAR(w[2], 3.0, 4 * eps * 3.0);
  EXPECT_NEAR(w[3], 1e6, 4 * eps * 1e6);
}

TEST(Svd, WithoutFlagsOnlyTheValuesAndVUntouched)
{
  const std::vector<double> a = random_matrix(9, 6, 77);
  Decomposition full(9, 6, a);
  full.run();
  Decomposition bare(9, 6, a);
  // A fill that no run would produce by chance, so an exact match shows that V was not written.
  bare.v.assign(36, -123.0);
  bare.run(0, 0);
  ASSERT_EQ(bare.status, 0);
  EXPECT_EQ(bare.w, full.w);  // the rotations of U and V never feed back into w
  EXPECT_EQ(bare.v, std::vector<double>(36, -123.0));
  EXPECT_EQ(bare.a, a);
}

TEST(Svd, NotANumberFailsToConverge)
{
  std::vector<double> a = random_matrix(6, 3, 5);
  // Element 7 is row 2, column 1. Which value fails first is left open, so any status from 1 to n
  // = 3 passes.
  a[7] = std::nan("");
  Decomposition d(6, 3, a);
  d.run();
  EXPECT_GE(d.status, 1);
  EXPECT_LE(d.status, 3);
}

TEST(Svd, FailureNamesTheValueThatDidNotConverge)
{
  // The bottom value splits off at once (e_2 = 0) and is final; value 1 is coupled through
  // e_1 to the NaN of w_0, never splits and fails after 30 sweeps: status k + 1 = 2.
  const double nan = std::nan("");
  Decomposition d(3, 3, {nan, 1, 0, 0, 1, 0, 0, 0, 3});
  d.run();
  EXPECT_EQ(d.status, 2);
  // Exact, because the single entry 3 is reflected to -3 and the final sign change brings back 3,
  // both without rounding.
  EXPECT_EQ(d.w[2], 3.0);
}

}  // namespace
