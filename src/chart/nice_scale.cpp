// Round axis scaling: origin search by decimal digits, step classes, the 12-interval limit.
#include "chart/nice_scale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr double ZERO_PULL = 0.2;  // near end within 0.2 · span of zero: widen to zero
constexpr double MARGIN = 0.14;    // the origin may lie 0.14 · span outside the range
constexpr double DECADE_DIVISOR = 10.0;
constexpr double PER_MILLE = 1000.0;
constexpr int16_t INTERVAL_LIMIT = 12;

// Step candidates in thousandths of the decade, and the upper bounds of classes 0 ... 3.
constexpr double STEP_TABLE[5] = {10.0, 20.0, 25.0, 50.0, 100.0};
constexpr double CLASS_BOUND[4] = {120.0, 240.0, 300.0, 600.0};

// Digit search tree over 1 ... 9 with root 5: the digit to try next when J · unit lies
// above the widened top (lower) or below the widened bottom (higher); 0 ends the decade.
constexpr int16_t DIGIT_LOWER[10] = {0, 0, 1, 0, 3, 2, 0, 0, 6, 0};
constexpr int16_t DIGIT_HIGHER[10] = {0, 0, 4, 0, 0, 8, 7, 0, 9, 0};

// 10^k as the nearest double. Products of ten are exact only up to 10^22, so the power is
// read from its decimal form, which the library rounds correctly for every exponent.
double power_of_ten(int k)
{
  char text[16];
  std::snprintf(text, sizeof text, "1e%d", k);
  return std::strtod(text, nullptr);
}

int decade_exponent(double value) { return static_cast<int>(std::ceil(std::log10(value))); }

// One tenth of the decade above value. Where 10^k itself overflows (values above 1e308) the
// tenth is taken directly, so the origin search still has a finite unit.
double decade_unit(double value)
{
  const int k = decade_exponent(value);
  if (k > std::numeric_limits<double>::max_exponent10)
    return power_of_ten(k - 1);
  return power_of_ten(k) / DECADE_DIVISOR;
}

NiceScale both_zero_grid() { return {0.0, ZERO_PULL, 10, 5}; }

// A grid the doubles can hold: a normal step and finite end ticks. Ranges beyond that (spans
// or ticks past 1e308, steps too fine to be normal) get the both-zero grid instead; the fine
// ones lie within -1 ... 1, so that grid still contains them.
NiceScale grid_or_fallback(double origin, double step, int16_t below, int16_t above)
{
  if (!std::isnormal(step) || !std::isfinite(origin - below * step) || !std::isfinite(origin + above * step))
    return both_zero_grid();
  return {origin, step, static_cast<int16_t>(below + above), below};
}

// Origin search on 0 < w <= v: one digit of the decade unit where one fits, otherwise
// digits found decade by decade, each below the bottom taken and the search refined.
double search_origin(double w, double v, double unit)
{
  double s = 0.0;
  double last_below = 0.0;
  int16_t digit = 5;
  while (unit > 0.0) {
    if (digit == 0) {
      s = s + last_below;
      w = w - last_below;
      v = v - last_below;
      last_below = 0.0;
      unit = unit / 10.0;
      digit = 5;
      continue;
    }
    const double o = digit * unit;
    if (o > v) {
      digit = DIGIT_LOWER[digit];
    } else if (o < w) {
      last_below = o;
      digit = DIGIT_HIGHER[digit];
    } else {
      return s + o;
    }
  }
  return s + w;  // the unit underflowed: ranges of subnormal width, whose step falls back
}

int16_t step_class(double per_mille)
{
  int16_t c = 0;
  while (c < 4 && per_mille > CLASS_BOUND[c])
    ++c;
  return c;
}

// Steps for the range lo ... hi measured from origin (lo <= 0 <= hi): the step class of its
// span, moved up one class when the intervals exceed the limit.
NiceScale stepped_grid(double origin, double lo, double hi)
{
  const double diff = hi - lo;
  if (!std::isfinite(diff))
    return both_zero_grid();
  const double decade = power_of_ten(decade_exponent(diff));
  const double per_mille = diff / decade * PER_MILLE;
  int16_t c = step_class(per_mille);
  double step = 0.0;
  int16_t below = 0;
  int16_t above = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    step = STEP_TABLE[c] / PER_MILLE * decade;
    if (!std::isnormal(step))
      return both_zero_grid();  // before the counts: their quotients need a usable step
    below = static_cast<int16_t>(std::ceil(-lo / step));
    above = static_cast<int16_t>(std::ceil(hi / step));
    if (below + above <= INTERVAL_LIMIT || c == 4)
      break;
    ++c;
  }
  return grid_or_fallback(origin, step, below, above);
}

// A range far from zero, 0 < lo <= hi (a negative range mirrored onto it): the origin is a
// round value within the margin around it, found digit by digit, and the range, widened to
// hold it, is stepped from it.
NiceScale far_from_zero_grid(double lo, double hi, bool mirrored)
{
  const double w = lo - (hi - lo) * MARGIN;
  const double v = hi + (hi - lo) * MARGIN;
  if (!std::isfinite(v))
    return both_zero_grid();
  const double unit = decade_unit(v);
  double origin = 0.0;
  if (w <= unit) {
    origin = unit;
  } else if (w == v) {
    // Ten units reach the value, unless the logarithm rounded it down onto the decade
    // below (1.0000000000000151e-300 gives exactly -300): then the unit of the decade above.
    const double step = DECADE_DIVISOR * unit < v ? power_of_ten(decade_exponent(v)) : unit;
    return grid_or_fallback(0.0, step, mirrored ? 10 : 0, mirrored ? 0 : 10);
  } else {
    origin = search_origin(w, v, unit);
  }
  if (origin < lo)
    lo = origin;
  if (origin > hi)
    hi = origin;
  if (mirrored) {
    const double m = lo;
    lo = -hi;
    hi = -m;
    origin = -origin;
  }
  return stepped_grid(origin, lo - origin, hi - origin);
}

}  // namespace

NiceScale nice_scale(double a, double b)
{
  if (!std::isfinite(a) || !std::isfinite(b))
    return both_zero_grid();
  double lo = a;
  double hi = b;
  if (b < a) {
    lo = b;
    hi = a;
  }

  // Zero becomes the origin when the range touches, straddles or nearly reaches it.
  if (lo >= 0.0) {
    const double t = lo - (hi - lo) * ZERO_PULL;
    if (t > 0.0)
      return far_from_zero_grid(lo, hi, false);
    if (hi == 0.0)
      return both_zero_grid();
    lo = 0.0;
  } else if (hi <= 0.0) {
    const double t = hi + (hi - lo) * ZERO_PULL;
    if (t < 0.0)
      return far_from_zero_grid(-hi, -lo, true);
    hi = 0.0;
  }
  return stepped_grid(0.0, lo, hi);
}
