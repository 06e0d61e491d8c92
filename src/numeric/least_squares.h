// The least-squares fit of the model to the samples and its printed report.
#pragma once

#include <cstdint>

// Fits the coefficients, prints the report and waits for a key; 0 on success, 1 when the
// decomposition failed (the report then ends with its status line, without a key wait).
int16_t fit_least_squares(int16_t m, int16_t n);

// Largest and smallest singular value, their ratio (0 when the largest is 0) and the
// number of singular values above tol.
void sv_diagnostics(const double* w, int16_t n, double tol, double* norm, double* smallest,
                    double* rcond, int16_t* rank);

// The coefficient lines of the report: an empty line, then "C:" and at most six values a
// line, each further line indented by two blanks.
void print_coefficients(const double* c, int16_t n);

// x = V·diag(1/w_j)·Uᵀ·b over the singular values above tol.
void sv_solve(const double* u, const double* w, const double* v, const double* b, int16_t m,
              int16_t n, double tol, double* x);

// sqrt(Σ residual² / (m − n − 1)) of the fitted coefficients against the samples.
double residual_std_dev(int16_t m, int16_t n, const double* a);
