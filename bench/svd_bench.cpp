// The program's svd against LAPACK's dgesvd on the same random matrices: time per
// decomposition, and as counters the accuracy of each, all Frobenius norms:
//   recon = ||A - U diag(w) V^T|| / ||A||,  orth_u = ||U^T U - I||,  orth_v = ||V^T V - I||.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "numeric/svd.h"

extern "C" void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a, const int* lda,
                        double* s, double* u, const int* ldu, double* vt, const int* ldvt, double* work,
                        const int* lwork, int* info, std::size_t jobu_length, std::size_t jobvt_length);

namespace {

// Row-major random matrix with entries uniform in (-1, 1); the seed depends on the shape
// only, so both sides decompose the same matrix.
std::vector<double> random_matrix(int m, int n)
{
  std::mt19937_64 generator(static_cast<unsigned>(m * 1000 + n));
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> a(static_cast<std::size_t>(m) * n);
  for (double& x : a)
    x = uniform(generator);
  return a;
}

// A factorisation in a common form: element (i, k) of U and (j, k) of V through strides.
struct Factors {
  int m, n;
  const double* u;
  std::ptrdiff_t u_row, u_col;  // u(i, k) = u[i * u_row + k * u_col]
  const double* v;
  std::ptrdiff_t v_row, v_col;  // v(j, k) = v[j * v_row + k * v_col]
  const double* w;
  double U(int i, int k) const { return u[i * u_row + k * u_col]; }
  double V(int j, int k) const { return v[j * v_row + k * v_col]; }
};

void set_accuracy(benchmark::State& state, const std::vector<double>& a, const Factors& f)
{
  double residual = 0.0;
  double norm = 0.0;
  for (int i = 0; i < f.m; ++i)
    for (int j = 0; j < f.n; ++j) {
      double x = 0.0;
      for (int k = 0; k < f.n; ++k)
        x += f.U(i, k) * f.w[k] * f.V(j, k);
      const double aij = a[static_cast<std::size_t>(i) * f.n + j];
      residual += (aij - x) * (aij - x);
      norm += aij * aij;
    }
  double orth_u = 0.0;
  double orth_v = 0.0;
  for (int p = 0; p < f.n; ++p)
    for (int q = 0; q < f.n; ++q) {
      double su = 0.0;
      double sv = 0.0;
      for (int i = 0; i < f.m; ++i)
        su += f.U(i, p) * f.U(i, q);
      for (int j = 0; j < f.n; ++j)
        sv += f.V(j, p) * f.V(j, q);
      const double identity = p == q ? 1.0 : 0.0;
      orth_u += (su - identity) * (su - identity);
      orth_v += (sv - identity) * (sv - identity);
    }
  state.counters["recon"] = std::sqrt(residual / norm);
  state.counters["orth_u"] = std::sqrt(orth_u);
  state.counters["orth_v"] = std::sqrt(orth_v);
}

void BM_svd(benchmark::State& state)
{
  const int m = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const std::vector<double> a = random_matrix(m, n);
  std::vector<double> w(n), u(static_cast<std::size_t>(m) * n), v(static_cast<std::size_t>(n) * n), work(n);
  int16_t status = 0;
  for (auto _ : state) {
    svd(a.data(), w.data(), 1, u.data(), 1, v.data(), work.data(), static_cast<int16_t>(m), static_cast<int16_t>(n),
        &status);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
  if (status != 0) {
    state.SkipWithError("svd did not converge");
    return;
  }
  set_accuracy(state, a, {m, n, u.data(), n, 1, v.data(), n, 1, w.data()});
}

void BM_dgesvd(benchmark::State& state)
{
  const int m = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const std::vector<double> a = random_matrix(m, n);
  std::vector<double> column_major(a.size()), s(n), u(static_cast<std::size_t>(m) * n),
      vt(static_cast<std::size_t>(n) * n);
  auto load = [&] {  // dgesvd overwrites its input, and wants it by columns
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j)
        column_major[static_cast<std::size_t>(j) * m + i] = a[static_cast<std::size_t>(i) * n + j];
  };
  int info = 0;
  int lwork = -1;
  double optimal = 0.0;
  load();
  dgesvd_("S", "A", &m, &n, column_major.data(), &m, s.data(), u.data(), &m, vt.data(), &n, &optimal, &lwork, &info, 1,
          1);
  lwork = static_cast<int>(optimal);
  std::vector<double> work(static_cast<std::size_t>(lwork));
  for (auto _ : state) {
    load();
    dgesvd_("S", "A", &m, &n, column_major.data(), &m, s.data(), u.data(), &m, vt.data(), &n, work.data(), &lwork,
            &info, 1, 1);
    benchmark::DoNotOptimize(s.data());
    benchmark::ClobberMemory();
  }
  if (info != 0) {
    state.SkipWithError("dgesvd failed");
    return;
  }
  // U(i, k) = u[k * m + i]; V(j, k) = VT(k, j) = vt[j * n + k].
  set_accuracy(state, a, {m, n, u.data(), 1, m, vt.data(), n, 1, s.data()});
}

void shapes(benchmark::internal::Benchmark* b)
{
  b->Args({11, 2})->Args({50, 50})->Args({200, 200})->Args({500, 100});
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_svd)->Apply(shapes);
BENCHMARK(BM_dgesvd)->Apply(shapes);

BENCHMARK_MAIN();
