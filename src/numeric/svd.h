// Singular value decomposition A = U·diag(w)·Vᵀ by Householder bidiagonalisation and
// implicitly shifted QR sweeps (Golub–Reinsch). Works only in the caller's arrays.
#pragma once

#include <cstdint>

// a: m × n, read only; u: m × n; v: n × n (row length n); w, work: n doubles.
// status: 0, or k + 1 when singular value k did not converge in 30 sweeps.
void svd(const double* a, double* w, int16_t u_flag, double* u, int16_t v_flag, double* v, double* work, int16_t m,
         int16_t n, int16_t* status);
