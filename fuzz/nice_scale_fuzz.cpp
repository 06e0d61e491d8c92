// Fuzzes nice_scale with arbitrary pairs of doubles. Every answer must be a usable grid
// (1 ... 12 intervals, a positive step, the origin on a tick); for a finite range of
// positive width (within 1e-280 ... 1e280) the grid must also cover the range and step by 1, 2, 2.5 or 5 × 10^k.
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
  std::fprintf(stderr, "nice_scale(%.17g, %.17g): %s\n  origin %.17g step %.17g count %d index %d\n",
               a, b, what, s.origin, s.step, s.count, s.origin_index);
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

  // Ends nearer zero than 1e-290 are taken as zero by the scaling.
  const double ea = std::fabs(a) > 1e-290 ? a : 0.0;
  const double eb = std::fabs(b) > 1e-290 ? b : 0.0;
  const double lo = std::fmin(ea, eb);
  const double hi = std::fmax(ea, eb);
  // The grid is checked where its powers of ten are normal doubles with room to spare.
  if (!(hi - lo >= 1e-280) || std::fmax(std::fabs(lo), std::fabs(hi)) > 1e280)
    return;
  if (!is_round_step(s.step))
    fail("step is not 1, 2, 2.5 or 5 times a power of ten", a, b, s);
  const double first = s.origin - s.origin_index * s.step;
  const double last = s.origin + (s.count - s.origin_index) * s.step;
  // A few rounding steps of the largest magnitude involved.
  const double slack = 8 * std::numeric_limits<double>::epsilon() *
                       (std::fabs(lo) + std::fabs(hi) + std::fabs(s.origin) + s.count * s.step);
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
