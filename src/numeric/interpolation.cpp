// Piecewise-linear interpolation with a one-interval cache for callers walking along x.
#include "numeric/interpolation.h"

InterpolationState interpolation_state;

void linear_slopes(const double* x, const double* y, double* s, int16_t n)
{
  if (n < 1)
    return;  // no interval: nothing to write
  for (int i = 0; i < n; ++i)
    s[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
  s[n] = s[n - 1];
}

// Index k of the interval with x_k <= t < x_{k+1} for x_0 <= t < x_n; 0 left of x_0.
static int16_t find_interval(double t, const double* x, int16_t n)
{
  int lo = 0;
  int hi = n;
  do {
    const int mid = (lo + hi) / 2;
    if (x[mid] > t)
      hi = mid;
    else
      lo = mid;
  } while (lo + 1 < hi);
  return static_cast<int16_t>(lo);
}

double linear_eval(double t, const double* x, const double* y, const double* s, int16_t n)
{
  if (n <= 0)
    return y[0];
  int16_t k = n;
  if (x[n] > t) {
    if (interpolation_state.last_interval >= n || interpolation_state.last_interval < 0)
      interpolation_state.last_interval = 0;  // a hint that cannot be an interval of these nodes
    const int16_t c = interpolation_state.last_interval;
    if (!(x[c] > t) && x[c + 1] > t)
      k = c;
    else
      k = find_interval(t, x, n);
  }
  interpolation_state.last_interval = k;
  return (t - x[k]) * s[k] + y[k];
}
