// The decomposition against a loop-for-loop transcription of the Golub–Reinsch algorithm:
// the fast loop nesting of svd must give bit-identical w, U, V, e and status, since every
// element has to see the same floating-point operations in the same order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "numeric/svd.h"
#include "random_matrix.h"

namespace {

// Magnitude of p with the sign of q: sign(3, -0.5) is -3. A q of -0.0 counts as positive, and a
// NaN q fails the comparison and gives -|p|.
double sign(double p, double q) { return q >= 0.0 ? std::fabs(p) : -std::fabs(p); }

// The algorithm as written: column loops walk down columns, rotations act one at a time.
// Returns false if the splitting test ever reached w_{-1}.
bool transcribed_svd(const double* a, double* w, int u_flag, double* u, int v_flag, double* v, double* e, int m, int n,
                     int* status)
{
  // Both matrices are stored by rows with n columns, so U stays m x n even when the matrix is
  // wide.
  auto U = [&](int i, int j) -> double& { return u[i * n + j]; };
  auto V = [&](int i, int j) -> double& { return v[i * n + j]; };
  // The reduction works in u and leaves a alone. It does so whatever u_flag says, so u needs its
  // full m * n elements even when U is not wanted.
  for (int k = 0; k < m * n; ++k)
    u[k] = a[k];
  const bool want_u = u_flag != 0;
  const bool want_v = v_flag != 0;

  double g = 0.0, scale = 0.0, beta = 0.0, s = 0.0, f = 0.0, h = 0.0;
  int l = 0;
  for (int i = 0; i < n; ++i) {
    l = i + 1;
    // g and scale still come from the row reflection of the previous pass, so this is the element
    // above the diagonal. On the first pass both are 0, and that e[0] = 0 later ends the splitting
    // search.
    e[i] = scale * g;
    g = 0.0;
    scale = 0.0;
    if (i < m) {
      for (int k = i; k < m; ++k)
        scale = scale + std::fabs(U(k, i));
      // A zero column needs no reflection and leaves w[i] = 0. A NaN sum fails the test too, but
      // then scale * g is NaN * 0, so the NaN still reaches w[i].
      if (scale > 0.0) {
        s = 0.0;
        for (int k = i; k < m; ++k) {
          U(k, i) = U(k, i) / scale;
          s = s + U(k, i) * U(k, i);
        }
        f = U(i, i);
        // g takes the sign opposite to f so that f - g adds magnitudes and loses no digits. For
        // the column (3, 4): scale = 7, f = 3/7, g = -5/7, h = -40/49, and w[i] becomes 7 * -5/7 =
        // -5.
        g = -sign(std::sqrt(s), f);
        h = f * g - s;
        U(i, i) = f - g;
        for (int j = l; j < n; ++j) {
          s = 0.0;
          for (int k = i; k < m; ++k)
            s = s + U(k, i) * U(k, j);
          f = s / h;
          for (int k = i; k < m; ++k)
            U(k, j) = U(k, j) + f * U(k, i);
        }
        // The vector goes back to full size because the accumulation of U reads it together with
        // the unscaled w[i].
        for (int k = i; k < m; ++k)
          U(k, i) = scale * U(k, i);
      }
    }
    w[i] = scale * g;
    g = 0.0;
    scale = 0.0;
    // The last column has nothing to its right, and a wide matrix has no row i once i reaches m.
    if (i < m && i != n - 1) {
      for (int k = l; k < n; ++k)
        scale = scale + std::fabs(U(i, k));
      if (scale > 0.0) {
        s = 0.0;
        for (int k = l; k < n; ++k) {
          U(i, k) = U(i, k) / scale;
          s = s + U(i, k) * U(i, k);
        }
        f = U(i, l);
        g = -sign(std::sqrt(s), f);
        h = f * g - s;
        U(i, l) = f - g;
        // The part of e not yet final serves as scratch space; each of these elements is
        // overwritten when i reaches its index.
        for (int k = l; k < n; ++k)
          e[k] = U(i, k) / h;
        for (int j = l; j < m; ++j) {
          s = 0.0;
          for (int k = l; k < n; ++k)
            s = s + U(j, k) * U(i, k);
          for (int k = l; k < n; ++k)
            U(j, k) = U(j, k) + s * e[k];
        }
        for (int k = l; k < n; ++k)
          U(i, k) = scale * U(i, k);
      }
    }
    // The largest |w| + |e| is the yardstick for what counts as negligible below. fmax passes over
    // a NaN, so beta stays a number.
    beta = std::fmax(beta, std::fabs(w[i]) + std::fabs(e[i]));
  }

  // V has to come before U: it reads the row reflections stored right of the diagonal in U, which
  // the accumulation of U clears.
  if (want_v) {
    l = n;
    for (int i = n - 1; i >= 0; --i) {
      if (i < n - 1) {
        // g is e[i + 1] here, and 0 means no row reflection was made. For a wide matrix this also
        // keeps rows i >= m of U from being read.
        if (g != 0.0) {
          // The product U(i, l) * g stands for h, which was not kept. Two divisions avoid forming
          // that product, which could overflow or underflow.
          for (int j = l; j < n; ++j)
            V(j, i) = (U(i, j) / U(i, l)) / g;
          for (int j = l; j < n; ++j) {
            s = 0.0;
            for (int k = l; k < n; ++k)
              s = s + U(i, k) * V(k, j);
            for (int k = l; k < n; ++k)
              V(k, j) = V(k, j) + s * V(k, i);
          }
        }
        // Column i held the reflection vector for the update above, so it can be cleared only now.
        for (int j = l; j < n; ++j) {
          V(i, j) = 0.0;
          V(j, i) = 0.0;
        }
      }
      V(i, i) = 1.0;
      g = e[i];
      l = i;
    }
  }

  if (want_u) {
    const int mn = m < n ? m : n;
    for (int i = mn - 1; i >= 0; --i) {
      l = i + 1;
      g = w[i];
      for (int j = l; j < n; ++j)
        U(i, j) = 0.0;
      if (g != 0.0) {
        if (i != mn - 1) {
          for (int j = l; j < n; ++j) {
            s = 0.0;
            for (int k = l; k < m; ++k)
              s = s + U(k, i) * U(k, j);
            // As for V, U(i, i) * g stands for the h of the column reflection.
            f = (s / U(i, i)) / g;
            for (int k = i; k < m; ++k)
              U(k, j) = U(k, j) + f * U(k, i);
          }
        }
        // Dividing by g and adding 1 on the diagonal gives the reflection's own column. The column
        // (3, 4) left the vector (8, 4) with g = -5, which becomes (-0.6, -0.8); times w = -5 that
        // is (3, 4) again.
        for (int j = i; j < m; ++j)
          U(j, i) = U(j, i) / g;
      } else {
        for (int j = i; j < m; ++j)
          U(j, i) = 0.0;
      }
      U(i, i) = U(i, i) + 1.0;
    }
  }

  for (int k = n - 1; k >= 0; --k) {
    int its = 0;
    for (;;) {
      bool cancel = false;
      // Looks upwards from k for the start of the block to work on. The order of the two tests
      // matters: e[0] = 0 stops the search before w[l - 1] would be read at l = 0.
      for (l = k; l >= 0; --l) {
        // Negligible means lost in rounding: with beta = 1, anything up to about 1.1e-16. A NaN
        // never compares equal, so it never splits a block.
        if (beta + std::fabs(e[l]) == beta)
          break;
        if (l == 0)
          return false;
        if (beta + std::fabs(w[l - 1]) == beta) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        // With c = 0 and s = 1 the first pass takes all of e[l] into f and sets e[l] to 0. The
        // rotations then push f down the block, pairing column l - 1 of U with each column i,
        // until it is negligible or k is done.
        double c = 0.0;
        s = 1.0;
        for (int i = l; i <= k; ++i) {
          f = s * e[i];
          e[i] = c * e[i];
          if (beta + std::fabs(f) == beta)
            break;
          g = w[i];
          h = std::sqrt(f * f + g * g);
          w[i] = h;
          c = g / h;
          s = -f / h;
          if (want_u)
            for (int j = 0; j < m; ++j) {
              const double y = U(j, l - 1);
              const double z = U(j, i);
              U(j, l - 1) = y * c + z * s;
              U(j, i) = -y * s + z * c;
            }
        }
      }
      // Read only now, because the cancellation may have changed w[k].
      double z = w[k];
      if (l == k) {
        // Singular values are not negative; turning the sign of the column of V as well keeps the
        // product unchanged.
        if (z < 0.0) {
          w[k] = -z;
          if (want_v)
            for (int j = 0; j < n; ++j)
              V(j, k) = -V(j, k);
        }
        break;
      }
      // After 30 sweeps without a split, the status is the index counted from 1, and the arrays
      // stay as the last sweep left them.
      if (its == 30) {
        *status = k + 1;
        return true;
      }
      ++its;
      double x = w[l];
      double y = w[k - 1];
      g = e[k - 1];
      h = e[k];
      // The shift comes from the bottom corner of the block. The divisor stays written as h * y +
      // h * y, since the comparison is on bits.
      f = ((y - z) * (y + z) + (g - h) * (g + h)) / (h * y + h * y);
      g = std::sqrt(f * f + 1.0);
      f = ((x - z) * (x + z) + h * (y / (f + sign(g, f)) - h)) / x;
      double c = 1.0;
      s = 1.0;
      // One sweep: each pass rotates columns i1 and i of V, then the same columns of U, and so
      // moves the unwanted element one place down.
      for (int i1 = l; i1 <= k - 1; ++i1) {
        const int i = i1 + 1;
        g = e[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = std::sqrt(f * f + h * h);
        e[i1] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = -x * s + g * c;
        h = y * s;
        y = y * c;
        if (want_v)
          for (int j = 0; j < n; ++j) {
            const double p = V(j, i1);
            const double q = V(j, i);
            V(j, i1) = p * c + q * s;
            V(j, i) = -p * s + q * c;
          }
        z = std::sqrt(f * f + h * h);
        w[i1] = z;
        // With z = 0 any rotation will do; c = 1 and s = 0 turn the general formulas into f = g
        // and x = y.
        if (z != 0.0) {
          c = f / z;
          s = h / z;
          f = c * g + s * y;
          x = -s * g + c * y;
        } else {
          c = 1.0;
          s = 0.0;
          f = g;
          x = y;
        }
        if (want_u)
          for (int j = 0; j < m; ++j) {
            const double p = U(j, i1);
            const double q = U(j, i);
            U(j, i1) = p * c + q * s;
            U(j, i) = -p * s + q * c;
          }
      }
      // The first pass stored its z in e[l], which lies outside the block, so it is cleared after
      // the loop.
      e[l] = 0.0;
      e[k] = f;
      w[k] = x;
    }
  }
  *status = 0;
  return true;
}

// Bit for bit, except that a NaN matches any NaN: which one an operation on NaNs gives (its
// sign and payload) depends on the order of the operands in the machine's instructions.
bool same_bits(const std::vector<double>& x, const std::vector<double>& y)
{
  if (x.size() != y.size())
    return false;
  // memcmp tells 0.0 from -0.0, which == would not.
  for (size_t k = 0; k < x.size(); ++k)
    if (std::memcmp(&x[k], &y[k], sizeof(double)) != 0 && !(std::isnan(x[k]) && std::isnan(y[k])))
      return false;
  return true;
}

// Both copies of V start at 0.5, so a run without v_flag must leave the same fill. U is compared
// even without u_flag, which covers what the reduction leaves there.
void expect_identical(int m, int n, const std::vector<double>& a, int16_t u_flag, int16_t v_flag)
{
  SCOPED_TRACE(testing::Message() << m << " x " << n << ", flags " << u_flag << v_flag);
  std::vector<double> w(n), u(m * n), v(n * n, 0.5), e(n);
  std::vector<double> w_ref(n), u_ref(m * n), v_ref(n * n, 0.5), e_ref(n);
  int16_t status = -1;
  int status_ref = -1;
  svd(a.data(), w.data(), u_flag, u.data(), v_flag, v.data(), e.data(), static_cast<int16_t>(m),
      static_cast<int16_t>(n), &status);
  ASSERT_TRUE(transcribed_svd(a.data(), w_ref.data(), u_flag, u_ref.data(), v_flag, v_ref.data(), e_ref.data(), m, n,
                              &status_ref));
  EXPECT_EQ(status, status_ref);
  EXPECT_TRUE(same_bits(w, w_ref));
  EXPECT_TRUE(same_bits(u, u_ref));
  EXPECT_TRUE(same_bits(v, v_ref));
  EXPECT_TRUE(same_bits(e, e_ref));
}

TEST(SvdOperationOrder, BitIdenticalToTheAlgorithmAsWritten)
{
  // Square, tall and wide shapes; row counts around the four-row blocks; more than 64
  // rotations in one sweep.
  const struct {
    int m, n;
  } shapes[] = {{1, 1},  {1, 4},  {3, 5},   {2, 2},  {5, 5},   {9, 6},   {11, 2},
                {13, 7}, {30, 5}, {40, 40}, {6, 20}, {90, 80}, {150, 70}};
  unsigned seed = 11;
  for (const auto& shape : shapes) {
    const std::vector<double> a = random_matrix(shape.m, shape.n, seed++);
    expect_identical(shape.m, shape.n, a, 1, 1);
  }
  // With both flags set in the shapes above, these three complete the four combinations.
  const std::vector<double> a = random_matrix(12, 9, 99);
  expect_identical(12, 9, a, 0, 0);
  expect_identical(12, 9, a, 1, 0);
  expect_identical(12, 9, a, 0, 1);
}

TEST(SvdOperationOrder, BitIdenticalOnDegenerateMatrices)
{
  std::vector<double> design;
  for (int i = 0; i <= 10; ++i) {
    design.push_back(1.0);
    design.push_back(std::atan(i + 1.5708));
  }
  expect_identical(11, 2, design, 1, 1);
  expect_identical(5, 2, std::vector<double>(10, 1.0), 1, 1);  // the cancellation step
  // beta stays 0 and 0 + 0 == 0 holds, so each value splits at once without a sweep.
  expect_identical(4, 3, std::vector<double>(12, 0.0), 1, 1);
  // w_0 = 0 starts a cancellation at l = 1; after the large w_1 the rotated e_2 is
  // negligible and the cancellation stops before reaching k.
  expect_identical(3, 3, {0, 1, 0, 0, 1e9, 1, 0, 0, 1}, 1, 1);
  expect_identical(4, 3, {0, 1, 0, 0, 1e9, 1, 0, 0, 1, 0, 0, 0}, 1, 1);
  // A failure: the same status and the arrays as they stood.
  expect_identical(3, 3, {std::nan(""), 1, 0, 0, 1, 0, 0, 0, 3}, 1, 1);

  // Zero columns and rows in the middle skip reflections; duplicated columns lose rank.
  std::vector<double> holes = random_matrix(8, 6, 3);
  for (int i = 0; i < 8; ++i) {
    holes[i * 6 + 2] = 0.0;
    holes[i * 6 + 4] = holes[i * 6 + 1];
  }
  for (int j = 0; j < 6; ++j)
    holes[5 * 6 + j] = 0.0;
  expect_identical(8, 6, holes, 1, 1);

  // An upper bidiagonal matrix with a zero on its diagonal.
  std::vector<double> bidiagonal(6 * 6, 0.0);
  // The diagonal is 1, 2, 3, 0, 5, 6. At k = 5 the search passes e_5 and e_4 and stops at w_3 = 0,
  // so the cancellation starts at l = 4.
  for (int i = 0; i < 6; ++i) {
    bidiagonal[i * 6 + i] = i == 3 ? 0.0 : 1.0 + i;
    if (i + 1 < 6)
      bidiagonal[i * 6 + i + 1] = 0.5;
  }
  expect_identical(6, 6, bidiagonal, 1, 1);
}

}  // namespace
