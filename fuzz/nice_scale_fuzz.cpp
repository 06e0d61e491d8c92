// Fuzzes nice_scale with arbitrary pairs of doubles. Every answer must be a usable grid
// (1 ... 12 intervals, a positive step, the origin on a tick); for every finite range it must
// also cover the range and step by 1, 2, 2.5 or 5 × 10^k, except the both-zero grid standing
// in where the range reaches beyond 5e307, so that its span or ticks could overflow.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "chart/nice_scale.h"

namespace {

[[noreturn]] void fail(const char* what, double a, double b, const NiceScale& s)
{
  std::fprintf(stderr, "nice_scale(%.17g, %.17g): %s\n  origin %.17g step %.17g count %d index %d\n", a, b, what,
               s.origin, s.step, s.count, s.origin_index);
  std::abort();
}

bool is_round_step(double step)
{
  const double decade = std::pow(10.0, std::floor(std::log10(step)));
  const double mantissa = step / decade;
  for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (std::fabs(mantissa - m) <= 1e-9 * m)
      return true;
  return false;
}

void check(double a, double b)
{
  const NiceScale s = nice_scale(a, b);
  if (s.count < 1 || s.count > 12)
    fail("interval count outside 1 ... 12", a, b, s);
  if (s.origin_index < 0 || s.origin_index > s.count)
    fail("origin is not one of the ticks", a, b, s);
  if (!std::isfinite(s.origin) || !std::isfinite(s.step) || !(s.step > 0.0))
    fail("origin or step not a finite grid", a, b, s);
  if (!std::isfinite(a) || !std::isfinite(b))
    return;

  const double lo = std::fmin(a, b);
  const double hi = std::fmax(a, b);
  const bool both_zero_grid = s.origin == 0.0 && s.step == 0.2 && s.count == 10 && s.origin_index == 5;
  if (both_zero_grid && std::fmax(std::fabs(lo), std::fabs(hi)) > 5e307)
    return;
  if (!is_round_step(s.step))
    fail("step is not 1, 2, 2.5 or 5 times a power of ten", a, b, s);
  const double first = s.origin - s.origin_index * s.step;
  const double last = s.origin + (s.count - s.origin_index) * s.step;
  // A few rounding steps of the largest magnitude involved (a maximum: a sum could overflow).
  const double largest =
      std::fmax(std::fmax(std::fabs(lo), std::fabs(hi)), std::fmax(std::fabs(s.origin), s.count * s.step));
  const double slack = 32 * std::numeric_limits<double>::epsilon() * largest;
  if (!std::isfinite(first) || !std::isfinite(last))
    fail("an end tick overflows", a, b, s);
  if (first > lo + slack || last < hi - slack)
    fail("tick span does not contain the range", a, b, s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2 * sizeof(double))
    return 0;
  double a;
  double b;
  std::memcpy(&a, data, sizeof a);
  std::memcpy(&b, data + sizeof a, sizeof b);
  check(a, b);
  return 0;
}
