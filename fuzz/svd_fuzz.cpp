// Fuzzes svd on small matrices (1 ... 8 rows and columns) of raw doubles or of small
// integers times a power of ten, with and without zero rows and columns. The status must be
// 0 or a singular value's position; on success A = U·diag(w)·Vᵀ with orthonormal U (m ≥ n)
// and V, w ≥ 0, and w and the status must not depend on whether U and V were asked for.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "numeric/svd.h"

namespace {

constexpr int MAX_DIM = 8;

struct Matrix {
  int16_t m = 0, n = 0;
  double a[MAX_DIM * MAX_DIM] = {};
};

[[noreturn]] void fail(const char* what, const Matrix& A, double figure)
{
  std::fprintf(stderr, "svd %dx%d: %s (%.3g)\n", A.m, A.n, what, figure);
  for (int i = 0; i < A.m; ++i) {
    for (int j = 0; j < A.n; ++j)
      std::fprintf(stderr, " %.17g", A.a[i * A.n + j]);
    std::fprintf(stderr, "\n");
  }
  std::abort();
}

// Entries from the input: raw doubles, or signed bytes scaled by a power of ten.
bool decode(const uint8_t* data, size_t size, Matrix& A)
{
  if (size < 4)
    return false;
  A.m = static_cast<int16_t>(1 + (data[0] & 7));
  A.n = static_cast<int16_t>(1 + (data[1] & 7));
  const bool raw = (data[2] & 1) != 0;
  const double scale = std::pow(10.0, static_cast<int>(data[3] % 61) - 30);
  const int count = A.m * A.n;
  data += 4;
  size -= 4;
  for (int k = 0; k < count; ++k) {
    if (raw) {
      if (size < sizeof(double))
        return false;
      std::memcpy(&A.a[k], data, sizeof(double));
      data += sizeof(double);
      size -= sizeof(double);
    } else {
      if (size < 1)
        return false;
      A.a[k] = static_cast<int8_t>(*data) * scale;
      ++data;
      --size;
    }
  }
  return true;
}

double max_abs(const Matrix& A)
{
  double s = 0.0;
  for (int k = 0; k < A.m * A.n; ++k)
    s = std::isfinite(A.a[k]) ? std::fmax(s, std::fabs(A.a[k])) : INFINITY;
  return s;
}

// Smallest non-zero magnitude, or infinity for the zero matrix.
double min_nonzero_abs(const Matrix& A)
{
  double s = INFINITY;
  for (int k = 0; k < A.m * A.n; ++k)
    if (A.a[k] != 0.0)
      s = std::fmin(s, std::fabs(A.a[k]));
  return s;
}

// ‖Q·Qᵀ − I‖ over the columns of a rows × cols matrix stored with row length cols.
double orthogonality_error(const double* q, int rows, int cols)
{
  double worst = 0.0;
  for (int i = 0; i < cols; ++i)
    for (int j = 0; j < cols; ++j) {
      double dot = 0.0;
      for (int k = 0; k < rows; ++k)
        dot += q[k * cols + i] * q[k * cols + j];
      worst = std::fmax(worst, std::fabs(dot - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Matrix A;
  if (!decode(data, size, A))
    return 0;
  const int m = A.m, n = A.n;
  const Matrix original = A;

  double w[MAX_DIM], u[MAX_DIM * MAX_DIM], v[MAX_DIM * MAX_DIM], work[MAX_DIM];
  int16_t status = -1;
  svd(A.a, w, 1, u, 1, v, work, A.m, A.n, &status);
  if (std::memcmp(A.a, original.a, sizeof A.a) != 0)
    fail("A was written", original, 0);
  if (status < 0 || status > n)
    fail("status is neither 0 nor a position 1 ... n", A, status);

  // Only w is computed without U and V; it must come out the same, and V stays untouched.
  double w_only[MAX_DIM], u_only[MAX_DIM * MAX_DIM], v_only[MAX_DIM * MAX_DIM], work_only[MAX_DIM];
  for (double& x : v_only)
    x = 12345.0;
  int16_t status_only = -1;
  svd(A.a, w_only, 0, u_only, 0, v_only, work_only, A.m, A.n, &status_only);
  if (status_only != status)
    fail("status depends on the flags", A, status_only);
  for (int k = 0; k < MAX_DIM * MAX_DIM; ++k)
    if (v_only[k] != 12345.0)
      fail("v written although not asked for", A, k);
  if (status != 0)
    return 0;
  for (int k = 0; k < n; ++k)
    if (std::memcmp(&w[k], &w_only[k], sizeof(double)) != 0)
      fail("singular values depend on the flags", A, k);

  // The unguarded divisions and squares of the method need entries well inside the double
  // range: beyond it only the status is checked.
  const double scale = max_abs(A);
  const double smallest = min_nonzero_abs(A);
  if (scale == 0.0) {
    for (int k = 0; k < n; ++k)
      if (w[k] != 0.0)
        fail("non-zero singular value of the zero matrix", A, w[k]);
    return 0;
  }
  if (!std::isfinite(scale) || scale > 1e100 || smallest < 1e-100 || scale / smallest > 1e50)
    return 0;
  for (int k = 0; k < n; ++k)
    if (!(w[k] >= 0.0))
      fail("negative singular value", A, w[k]);

  const double tolerance = 64.0 * (m > n ? m : n) * std::numeric_limits<double>::epsilon();
  double residual = 0.0;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int k = 0; k < n; ++k)
        sum += u[i * n + k] * (w[k] / scale) * v[j * n + k];
      residual = std::fmax(residual, std::fabs(A.a[i * n + j] / scale - sum));
    }
  if (residual > tolerance * n)
    fail("A is not reproduced", A, residual);
  const double v_error = orthogonality_error(v, n, n);
  if (v_error > tolerance)
    fail("V is not orthogonal", A, v_error);
  if (m >= n) {
    const double u_error = orthogonality_error(u, m, n);
    if (u_error > tolerance)
      fail("U does not have orthonormal columns", A, u_error);
  }
  return 0;
}
