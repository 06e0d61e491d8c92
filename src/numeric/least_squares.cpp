// The least-squares fit through the singular value decomposition, and its printed report.
#include "numeric/least_squares.h"

#include <cassert>
#include <cmath>
#include <cstdlib>

#include "app/variant.h"
#include "numeric/svd.h"
#include "platform/pc/console.h"
#include "platform/hardware/cp866.h"
#include "platform/pc/farheap.h"
#include "runtime/alloc.h"
#include "runtime/termination.h"

static constexpr auto variant_word = cp866("Вариант");
static constexpr auto fit_title = cp866("Аппроксимация по методу МНК  ");
static constexpr auto deviation_format = cp866("\nСтатистическое среднеквадратичное отклонение: %10.4lf\n\n");

static constexpr int16_t VALUES_PER_LINE = 6;

static double* guarded_doubles(int elements)
{
  return static_cast<double*>(guarded_alloc(static_cast<uint32_t>(elements) * 8u));
}

// Column j of the design matrix is basis function j at the nodes: fit_model with the
// j-th unit vector as coefficients.
static void build_design_matrix(double* a, int16_t m, int16_t n)
{
  for (int j = 0; j < n; ++j) {
    for (int c = 0; c < n; ++c)
      variant_state.coefficients[c] = 0.0;
    variant_state.coefficients[j] = 1.0;
    for (int i = 0; i < m; ++i)
      a[i * n + j] = fit_model(variant_state.nodes[i]);
  }
}

static void print_row(const double* row, int16_t n)
{
  for (int j = 0; j < n; ++j)
    cprintf("%11.4lf", row[j]);
}

// The matrix in two halves side by side: rows 0 ... h-1 left, rows h ... m-1 right.
static void print_design_matrix(const double* a, int16_t m, int16_t n)
{
  const int h = (m + 1) / 2;
  for (int i = 0; i < h; ++i) {
    if (i == 0) {
      cprintf("%1s:", "A");
    } else {
      cprintf(" ");
      cprintf(" ");
    }
    print_row(a + i * n, n);
    cprintf("%9s", " ");
    if (h + i < m)
      print_row(a + (h + i) * n, n);
    cprintf("\n");
  }
}

void print_coefficients(const double* c, int16_t n)
{
  const int last_line = (n + 5) / VALUES_PER_LINE - 1;
  const int rest = n % VALUES_PER_LINE;
  int next = 0;
  for (int d = 0; d <= last_line; ++d) {
    if (d == 0) {
      cprintf("\n%s:", "C");
    } else {
      cprintf(" ");
      cprintf(" ");
    }
    const int count = d < last_line || rest == 0 ? VALUES_PER_LINE : rest;
    for (int k = 0; k < count; ++k)
      cprintf("%11.4lf", c[next++]);
    cprintf("\n");
  }
}

LeastSquaresFit fit_result;

void compute_fit(int16_t m, int16_t n, LeastSquaresFit& fit)
{
  // The nodes, samples and coefficients have node_count and coefficient_count entries, V
  // and the work vector are sized for m >= n and the deviation needs m >= n + 2: any other
  // call is a programming error, stopped in every build rather than read out of bounds.
  if (n < 1 || n > coefficient_count || m < n + 2 || m > node_count)
    std::abort();
  fit.m = m;
  fit.n = n;
  fit.a = guarded_doubles(m * n);
  fit.u = guarded_doubles(m * n);
  fit.w = guarded_doubles(n);
  fit.v = guarded_doubles(m * n);  // of which the decomposition uses n * n
  fit.work = guarded_doubles(m);   // of which it uses n

  build_design_matrix(fit.a, m, n);
  svd(fit.a, fit.w, 1, fit.u, 1, fit.v, fit.work, m, n, &fit.status);
  if (fit.status != 0)
    return;
  sv_diagnostics(fit.w, n, sv_tolerance, &fit.norm, &fit.smallest, &fit.rcond, &fit.rank);
  sv_solve(fit.u, fit.w, fit.v, variant_data.samples, m, n, sv_tolerance, variant_state.coefficients);
  fit.deviation = residual_std_dev(m, n, fit.a);
}

void release_fit(LeastSquaresFit& fit)
{
  farfree(fit.a);
  farfree(fit.u);
  farfree(fit.w);
  farfree(fit.v);
  farfree(fit.work);
  fit.a = fit.u = fit.w = fit.v = fit.work = nullptr;
}

int16_t fit_least_squares(int16_t m, int16_t n)
{
  // The heading goes out first, so a shortage in the fit's arrays still follows it.
  cprintf("\n%14s %1i.%31s( m = %1i, n = %1i )\n\n", variant_word.bytes, variant_data.variant, fit_title.bytes, m, n);
  LeastSquaresFit fit;
  compute_fit(m, n, fit);
  print_design_matrix(fit.a, m, n);
  cprintf("\nier(SVD) =%2i.\n", fit.status);
  if (fit.status != 0) {
    release_fit(fit);  // the run ends next; nothing is left unowned
    return 1;
  }
  cprintf("norm(A) =%11.4lf,   dCond(A) =%14.7lf,   rank(A) =%2i.\n", fit.norm, fit.rcond, fit.rank);
  print_coefficients(variant_state.coefficients, n);
  cprintf(deviation_format, fit.deviation);
  wait_key();
  release_fit(fit);
  fit_result = fit;
  return 0;
}

void sv_diagnostics(const double* w, int16_t n, double tol, double* norm, double* smallest, double* rcond,
                    int16_t* rank)
{
  double largest = w[0];
  double least = w[0];
  int16_t count = w[0] > tol ? 1 : 0;
  for (int i = 1; i < n; ++i) {
    if (w[i] > tol)
      ++count;
    if (w[i] > largest)
      largest = w[i];
    else if (w[i] < least)
      least = w[i];
  }
  *norm = largest;
  *smallest = least;
  *rcond = largest == 0.0 ? 0.0 : least / largest;
  *rank = count;
}

void sv_solve(const double* u, const double* w, const double* v, const double* b, int16_t m, int16_t n, double tol,
              double* x)
{
  for (int i = 0; i < n; ++i)
    x[i] = 0.0;
  for (int j = 0; j < n; ++j) {
    if (!(w[j] > tol))
      continue;
    double s = 0.0;
    for (int i = 0; i < m; ++i)
      s = s + u[i * n + j] * b[i];
    s = s / w[j];
    for (int i = 0; i < n; ++i)
      x[i] = v[i * n + j] * s + x[i];
  }
}

double residual_std_dev(int16_t m, int16_t n, const double* a)
{
  if (m > node_count || n > coefficient_count)
    std::abort();  // beyond the samples or the coefficients: a programming error
  const int divisor = m - n - 1;
  assert(divisor > 0);  // the fit guarantees m >= n + 2
  double sum = 0.0;
  for (int i = 0; i < m; ++i) {
    double r = variant_data.samples[i];
    for (int j = 0; j < n; ++j)
      r = r - variant_state.coefficients[j] * a[i * n + j];
    sum = r * r + sum;
  }
  return std::sqrt(sum / static_cast<double>(divisor));
}
