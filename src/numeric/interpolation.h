// Piecewise-linear interpolation G(x) through the samples, with the end intervals extended.
// Owns `last_interval`, the interval cache kept between calls of linear_eval.
#pragma once

#include <cstdint>

struct InterpolationState {
  int16_t last_interval = 0;  // cached interval, a hint only (reset when not in 0 ... n-1)
};

extern InterpolationState interpolation_state;

// s_i = slope of interval i for i < n, s_n = s_{n-1}. Needs n >= 1.
void linear_slopes(const double* x, const double* y, double* s, int16_t n);

// G(t) for nodes x_0 ... x_n, strictly increasing.
double linear_eval(double t, const double* x, const double* y, const double* s, int16_t n);
