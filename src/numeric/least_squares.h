// The least-squares fit of the model to the samples and its printed report. compute_fit does
// the arithmetic without printing; fit_least_squares prints what it computed and waits.
#pragma once

#include <cstdint>

// Everything the report shows, and the five arrays it came from (guarded_alloc blocks owned
// by the record until release_fit).
struct LeastSquaresFit {
  int16_t m = 0;           // samples used
  int16_t n = 0;           // coefficients fitted
  double* a = nullptr;     // design matrix, m × n by rows
  double* u = nullptr;     // U of the decomposition, m × n
  double* w = nullptr;     // singular values, n
  double* v = nullptr;     // V, n × n (m × n requested)
  double* work = nullptr;  // the decomposition's work vector (m requested)
  int16_t status = 0;      // the decomposition's status; the rest is valid only when 0
  double norm = 0.0;       // largest singular value
  double smallest = 0.0;   // smallest singular value
  double rcond = 0.0;      // smallest / largest
  int16_t rank = 0;        // singular values above sv_tolerance
  double deviation = 0.0;  // residual_std_dev of the fitted coefficients
};

// The run's fit once fit_least_squares has printed it, its arrays released: what the run's
// HTML report shows beside the printed text.
extern LeastSquaresFit fit_result;

// Builds the design matrix of the first m nodes for n coefficients, decomposes it and, on
// success, solves into variant_state.coefficients with its diagnostics and deviation. Needs
// n + 2 <= m <= node_count and n <= coefficient_count (anything else aborts). A shortage ends
// the run inside guarded_alloc.
void compute_fit(int16_t m, int16_t n, LeastSquaresFit& fit);
// Releases the five arrays in the order they were taken.
void release_fit(LeastSquaresFit& fit);

// Prints the heading, computes the fit and prints its report, then waits for a key; 0 on
// success, 1 when the decomposition failed (the report then ends with its status line,
// without a key wait).
int16_t fit_least_squares(int16_t m, int16_t n);

// Largest and smallest singular value, their ratio (0 when the largest is 0) and the
// number of singular values above tol.
void sv_diagnostics(const double* w, int16_t n, double tol, double* norm, double* smallest, double* rcond,
                    int16_t* rank);

// The coefficient lines of the report: an empty line, then "C:" and at most six values a
// line, each further line indented by two blanks.
void print_coefficients(const double* c, int16_t n);

// x = V·diag(1/w_j)·Uᵀ·b over the singular values above tol.
void sv_solve(const double* u, const double* w, const double* v, const double* b, int16_t m, int16_t n, double tol,
              double* x);

// sqrt(Σ residual² / (m − n − 1)) of the fitted coefficients against the samples.
double residual_std_dev(int16_t m, int16_t n, const double* a);
