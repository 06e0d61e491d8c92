// Golub–Reinsch singular value decomposition on row-major arrays.
//
// The floating-point operations are those of the published algorithm, each element
// computed in the same order; only the loop nesting differs where the algorithm walks
// down a column of a row-major array. Loops over independent columns are interchanged so
// that rows are read contiguously, with the column sums parked in storage the algorithm
// overwrites next, and the plane rotations of a QR sweep, which never read U or V, are
// collected and applied to each row in one pass.
#include "numeric/svd.h"

#include <cmath>

namespace {

// {=== Row kernels ===

// |p| with the sign of q (q = 0 counts as positive).
double sign(double p, double q) { return q >= 0.0 ? std::fabs(p) : -std::fabs(p); }

// y_j := y_j + a·x_j for j = from ... to - 1: one element at a time, in any order, so it
// may run in vector registers without changing a single result.
inline void add_scaled(double* __restrict y, const double* __restrict x, double a, int from, int to)
{
  for (int j = from; j < to; ++j)
    y[j] = y[j] + a * x[j];
}

// Row step of Phase 1 for rows from ... m - 1: s := Σ_k u(j, k)·u(i, k) in the order of k,
// then u(j, k) := u(j, k) + s·e_k. Four rows at a time, so that their sums overlap.
void reflect_rows(double* u, const double* ui, const double* e, int from, int m, int l, int n)
{
  int j = from;
  for (; j + 4 <= m; j += 4) {
    double* u0 = u + j * n;
    double* u1 = u0 + n;
    double* u2 = u1 + n;
    double* u3 = u2 + n;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int k = l; k < n; ++k) {
      const double x = ui[k];
      s0 = s0 + u0[k] * x;
      s1 = s1 + u1[k] * x;
      s2 = s2 + u2[k] * x;
      s3 = s3 + u3[k] * x;
    }
    add_scaled(u0, e, s0, l, n);
    add_scaled(u1, e, s1, l, n);
    add_scaled(u2, e, s2, l, n);
    add_scaled(u3, e, s3, l, n);
  }
  for (; j < m; ++j) {
    double* uj = u + j * n;
    double sum = 0.0;
    for (int k = l; k < n; ++k)
      sum = sum + uj[k] * ui[k];
    add_scaled(uj, e, sum, l, n);
  }
}

// }===

// {=== Batched plane rotations ===

// Rotations of one sweep waiting to be applied to U or V: rotation r acts on the columns
// first + r and first + r + 1.
constexpr int ROTATION_BATCH = 64;

struct RotationBatch {
  int first = 0;
  int count = 0;
  double c[ROTATION_BATCH];
  double s[ROTATION_BATCH];
};

// One row through rotations first, first + 1, ...: the new left element is final, the new
// right one is the left operand of the next rotation.
inline void rotate_row(double* row, const double* cs, const double* sn, int count)
{
  double p = row[0];
  for (int r = 0; r < count; ++r) {
    const double q = row[r + 1];
    row[r] = p * cs[r] + q * sn[r];
    p = -p * sn[r] + q * cs[r];
  }
  row[count] = p;
}

// Applies the batch to every row of a matrix of `rows` rows and row length n, the rotations
// in their order: each element sees exactly the operations of one rotation at a time.
// Four rows go together so that their independent chains overlap.
void apply_rotations(RotationBatch& batch, double* matrix, int rows, int n)
{
  const int count = batch.count;
  if (count == 0)
    return;
  const double* cs = batch.c;
  const double* sn = batch.s;
  int j = 0;
  for (; j + 4 <= rows; j += 4) {
    double* r0 = matrix + j * n + batch.first;
    double* r1 = r0 + n;
    double* r2 = r1 + n;
    double* r3 = r2 + n;
    double p0 = r0[0], p1 = r1[0], p2 = r2[0], p3 = r3[0];
    for (int r = 0; r < count; ++r) {
      const double c = cs[r];
      const double s = sn[r];
      const double q0 = r0[r + 1], q1 = r1[r + 1], q2 = r2[r + 1], q3 = r3[r + 1];
      r0[r] = p0 * c + q0 * s;
      r1[r] = p1 * c + q1 * s;
      r2[r] = p2 * c + q2 * s;
      r3[r] = p3 * c + q3 * s;
      p0 = -p0 * s + q0 * c;
      p1 = -p1 * s + q1 * c;
      p2 = -p2 * s + q2 * c;
      p3 = -p3 * s + q3 * c;
    }
    r0[count] = p0;
    r1[count] = p1;
    r2[count] = p2;
    r3[count] = p3;
  }
  for (; j < rows; ++j)
    rotate_row(matrix + j * n + batch.first, cs, sn, count);
  batch.first += count;
  batch.count = 0;
}

void queue_rotation(RotationBatch& batch, double c, double s, double* matrix, int rows, int n)
{
  if (batch.count == ROTATION_BATCH)
    apply_rotations(batch, matrix, rows, n);
  batch.c[batch.count] = c;
  batch.s[batch.count] = s;
  ++batch.count;
}

// }===

// {=== Phases 1-3: Householder reduction and accumulation ===

// Phase 1: Householder reduction of u to upper bidiagonal form (diagonal w, superdiagonal
// e). Returns beta, the bound of the negligibility tests; g is left for Phase 2.
double bidiagonalize(double* u, double* w, double* e, int m, int n, double& g)
{
  double scale = 0.0;
  double beta = 0.0;
  g = 0.0;
  for (int i = 0; i < n; ++i) {
    const int l = i + 1;
    e[i] = scale * g;
    g = 0.0;
    scale = 0.0;
    if (i < m) {
      for (int k = i; k < m; ++k)
        scale = scale + std::fabs(u[k * n + i]);
      if (scale > 0.0) {
        double s = 0.0;
        for (int k = i; k < m; ++k) {
          double& uki = u[k * n + i];
          uki = uki / scale;
          s = s + uki * uki;
        }
        double f = u[i * n + i];
        g = -sign(std::sqrt(s), f);
        const double h = f * g - s;
        u[i * n + i] = f - g;
        // Column sums for j = l ... n-1, kept in e_l ... e_{n-1} until the row step.
        double* sums = e;
        for (int j = l; j < n; ++j)
          sums[j] = 0.0;
        for (int k = i; k < m; ++k)
          add_scaled(sums, u + k * n, u[k * n + i], l, n);
        for (int j = l; j < n; ++j)
          sums[j] = sums[j] / h;
        for (int k = i; k < m; ++k)
          add_scaled(u + k * n, sums, u[k * n + i], l, n);
        for (int k = i; k < m; ++k)
          u[k * n + i] = scale * u[k * n + i];
      }
    }
    w[i] = scale * g;
    g = 0.0;
    scale = 0.0;
    if (i < m && i != n - 1) {
      double* ui = u + i * n;
      for (int k = l; k < n; ++k)
        scale = scale + std::fabs(ui[k]);
      if (scale > 0.0) {
        double s = 0.0;
        for (int k = l; k < n; ++k) {
          ui[k] = ui[k] / scale;
          s = s + ui[k] * ui[k];
        }
        const double f = ui[l];
        g = -sign(std::sqrt(s), f);
        const double h = f * g - s;
        ui[l] = f - g;
        for (int k = l; k < n; ++k)
          e[k] = ui[k] / h;
        reflect_rows(u, ui, e, l, m, l, n);
        for (int k = l; k < n; ++k)
          ui[k] = scale * ui[k];
      }
    }
    const double bound = std::fabs(w[i]) + std::fabs(e[i]);
    if (bound > beta)
      beta = bound;
  }
  return beta;
}

// Phase 2: accumulation of the right-hand transformations into v.
void accumulate_right(const double* u, double* v, const double* e, int n, double g)
{
  int l = n;
  for (int i = n - 1; i >= 0; --i) {
    double* vi = v + i * n;
    if (i < n - 1) {
      // g = e_{i+1} is zero for every row i >= m, so row i of u is read only where it exists.
      if (g != 0.0) {
        const double* ui = u + i * n;
        for (int j = l; j < n; ++j)
          v[j * n + i] = (ui[j] / ui[l]) / g;
        // Column sums for j = l ... n-1, kept in row i of v, which is cleared below.
        for (int j = l; j < n; ++j)
          vi[j] = 0.0;
        for (int k = l; k < n; ++k)
          add_scaled(vi, v + k * n, ui[k], l, n);
        for (int k = l; k < n; ++k)
          add_scaled(v + k * n, vi, v[k * n + i], l, n);
      }
      for (int j = l; j < n; ++j) {
        vi[j] = 0.0;
        v[j * n + i] = 0.0;
      }
    }
    vi[i] = 1.0;
    g = e[i];
    l = i;
  }
}

// Phase 3: accumulation of the left-hand transformations into u.
void accumulate_left(double* u, const double* w, int m, int n)
{
  const int mn = m < n ? m : n;
  for (int i = mn - 1; i >= 0; --i) {
    const int l = i + 1;
    const double g = w[i];
    double* ui = u + i * n;
    for (int j = l; j < n; ++j)
      ui[j] = 0.0;
    if (g != 0.0) {
      if (i != mn - 1) {
        // Column sums, then the factors f, kept in row i right of the diagonal.
        for (int k = l; k < m; ++k)
          add_scaled(ui, u + k * n, u[k * n + i], l, n);
        for (int j = l; j < n; ++j)
          ui[j] = (ui[j] / ui[i]) / g;
        for (int k = l; k < m; ++k)
          add_scaled(u + k * n, ui, u[k * n + i], l, n);
        // Row i itself last, from its cleared value 0, as the factors live there.
        const double uii = ui[i];
        for (int j = l; j < n; ++j)
          ui[j] = 0.0 + ui[j] * uii;
      }
      for (int j = i; j < m; ++j)
        u[j * n + i] = u[j * n + i] / g;
    } else {
      for (int j = i; j < m; ++j)
        u[j * n + i] = 0.0;
    }
    ui[i] = ui[i] + 1.0;
  }
}

// }===

// {=== Phase 4: diagonalisation ===

// Phase 4, cancellation: removes e_l when w_{l-1} is negligible (l >= 1).
void cancel_superdiagonal(double* u, double* w, double* e, int m, int n, int l, int k, double beta, bool want_u)
{
  double c = 0.0;
  double s = 1.0;
  for (int i = l; i <= k; ++i) {
    const double f = s * e[i];
    e[i] = c * e[i];
    if (beta + std::fabs(f) == beta)
      return;
    const double g = w[i];
    const double h = std::sqrt(f * f + g * g);
    w[i] = h;
    c = g / h;
    s = -f / h;
    if (want_u) {
      for (int j = 0; j < m; ++j) {
        double* uj = u + j * n;
        const double y = uj[l - 1];
        const double z = uj[i];
        uj[l - 1] = y * c + z * s;
        uj[i] = -y * s + z * c;
      }
    }
  }
}

// Phase 4, one implicitly shifted QR sweep over rows l ... k, its shift taken from the
// bottom 2 x 2 minor.
void qr_sweep(double* u, double* w, double* v, double* e, int m, int n, int l, int k, bool want_u, bool want_v)
{
  double x = w[l];
  double y = w[k - 1];
  double g = e[k - 1];
  double h = e[k];
  double z = w[k];
  double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (h * y + h * y);
  g = std::sqrt(f * f + 1.0);
  f = ((x - z) * (x + z) + h * (y / (f + sign(g, f)) - h)) / x;

  RotationBatch v_batch;
  RotationBatch u_batch;
  v_batch.first = l;
  u_batch.first = l;
  double c = 1.0;
  double s = 1.0;
  for (int i1 = l; i1 < k; ++i1) {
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
      queue_rotation(v_batch, c, s, v, n, n);
    z = std::sqrt(f * f + h * h);
    w[i1] = z;
    if (z != 0.0) {
      c = f / z;
      s = h / z;
      f = c * g + s * y;
      x = -s * g + c * y;
    } else {
      c = 1.0;  // zero length: the identity rotation
      s = 0.0;
      f = g;
      x = y;
    }
    if (want_u)
      queue_rotation(u_batch, c, s, u, m, n);
  }
  if (want_v)
    apply_rotations(v_batch, v, n, n);
  if (want_u)
    apply_rotations(u_batch, u, m, n);
  e[l] = 0.0;
  e[k] = f;
  w[k] = x;
}

// Phase 4: diagonalisation of the bidiagonal form; false when value k did not converge.
bool diagonalize(double* u, double* w, double* v, double* e, int m, int n, double beta, bool want_u, bool want_v,
                 int& failed)
{
  for (int k = n - 1; k >= 0; --k) {
    int its = 0;
    for (;;) {
      // Splitting: e_0 stays zero and beta is never a NaN (a NaN bound leaves it as it
      // was), so the test on e_l holds at l = 0 and w_{-1} is never read.
      int l = k;
      for (; l > 0; --l) {
        if (beta + std::fabs(e[l]) == beta)
          break;
        if (beta + std::fabs(w[l - 1]) == beta) {
          cancel_superdiagonal(u, w, e, m, n, l, k, beta, want_u);
          break;
        }
      }
      if (l == k) {
        const double z = w[k];
        if (z < 0.0) {
          w[k] = -z;
          if (want_v)
            for (int j = 0; j < n; ++j)
              v[j * n + k] = -v[j * n + k];
        }
        break;
      }
      if (its == 30) {
        failed = k;
        return false;
      }
      ++its;
      qr_sweep(u, w, v, e, m, n, l, k, want_u, want_v);
    }
  }
  return true;
}

// }===

}  // namespace

// {=== The decomposition ===

void svd(const double* a, double* w, int16_t u_flag, double* u, int16_t v_flag, double* v, double* work, int16_t m16,
         int16_t n16, int16_t* status)
{
  const int m = m16;
  const int n = n16;
  for (int k = 0; k < m * n; ++k)
    u[k] = a[k];
  const bool want_u = u_flag != 0;
  const bool want_v = v_flag != 0;
  double* e = work;

  double g = 0.0;
  const double beta = bidiagonalize(u, w, e, m, n, g);
  if (want_v)
    accumulate_right(u, v, e, n, g);
  if (want_u)
    accumulate_left(u, w, m, n);
  int failed = 0;
  if (!diagonalize(u, w, v, e, m, n, beta, want_u, want_v, failed)) {
    *status = static_cast<int16_t>(failed + 1);
    return;
  }
  *status = 0;
}

// }===
