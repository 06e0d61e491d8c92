// Round tick grids: the worked examples bit for bit, and the properties every grid keeps.
#include "chart/nice_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

struct Example {
  double a, b;
  double origin, step;
  int16_t count, origin_index;
};

// clang-format off
const Example EXAMPLES[] = {
  {0, 10,                                         0,    1,     10, 0},
  {0.16457591806212152, 0.2990458714146272,       0.2,  0.02,   7, 2},
  {0.16, 0.2990458714146272,                      0.2,  0.02,   8, 3},
  {0, 0,                                          0,    0.2,   10, 5},
  {3, 3,                                          0,    1,     10, 0},
  {-3, -3,                                        0,    1,     10, 10},
  {100, 250,                                      100,  20,     8, 0},
  {-250, -100,                                    -100, 20,     8, 8},
  {12, 17,                                        15,   0.5,   10, 6},
  {2, 8,                                          5,    0.5,   12, 6},
  {-0.051, 0.061,                                 0,    0.02,   7, 3},
  {-0.3, -0.01,                                   0,    0.025, 12, 12},
  // zero pull: 1 - 9 * 0.2 < 0 starts at zero, 2 - 8 * 0.2 > 0 does not
  {1, 10,                                         0,    1,     10, 0},
  {2, 10,                                         10,   1,      8, 8},
  // exactly 0.2 × span from zero (1 - 5 * 0.2 is 0) still starts at zero: 0 ... 6, -6 ... 0
  {1, 6,                                          0,    0.5,   12, 0},
  {-6, -1,                                        0,    0.5,   12, 12},
  // class bounds belong to the finer class: x = 120, 240, 300 give 12 intervals
  {0, 12,                                         0,    1,     12, 0},
  {0, 24,                                         0,    2,     12, 0},
  {0, 30,                                         0,    2.5,   12, 0},
  // widened top 93 + 50 * 0.14 is exactly 100: decade unit 10, J = 5 fits
  {43, 93,                                        50,   5,     11, 2},
  // decade 100: K = 100; decade 10: K = 20 kept through J = 4, 3; decade 1: J = 2
  {121, 122,                                      122,  0.1,   10, 10},
  // powers of ten beyond 10^22 are the nearest doubles, not products of ten
  {-1e25, 3e25,                                   0,    5e24,   8, 2},
  // the rules hold at the ends of the doubles: far from zero, straddling with a tiny end,
  // tiny ranges, a unit of the decade above 1e308, and tiny ends pulled to zero
  {1e300, 1.1e300,                                1e300, 0.1 * 1e299, 10, 0},
  {-1e300, 1e300,                                 0,    0.02 * 1e301, 10, 5},
  {-1e-295, 1,                                    0,    0.1,   11, 1},
  {1e-300, 2e-300,                                1e-300, 0.1 * 1e-300, 10, 0},
  {1.6e308, 1.7e308,                              1.6e308, 0.1 * 1e307, 10, 0},
  {1e308, 1e308,                                  0,    1e308 / 10, 10, 0},
  {10, 1e-300,                                    0,    1,     10, 0},
  {-4e-320, -10,                                  0,    1,     10, 10},
  // zero width just above a power of ten, where the logarithm rounds down onto it (2.0,
  // -300): ten steps of the decade above, so that the ticks still reach the value
  {100.00000000000001, 100.00000000000001,        0,    100,   10, 0},
  {-1.0000000000000151e-300, -1.0000000000000151e-300, 0, 1e-300, 10, 10},
};
// clang-format on

TEST(NiceScale, WorkedExamplesAreBitExactInEitherOrder)
{
  for (const Example& e : EXAMPLES) {
    for (const bool swapped : {false, true}) {
      const NiceScale s = swapped ? nice_scale(e.b, e.a) : nice_scale(e.a, e.b);
      SCOPED_TRACE(testing::Message() << e.a << ", " << e.b << (swapped ? " swapped" : ""));
      EXPECT_EQ(s.origin, e.origin);
      EXPECT_EQ(s.step, e.step);
      EXPECT_EQ(s.count, e.count);
      EXPECT_EQ(s.origin_index, e.origin_index);
    }
  }
}

TEST(NiceScale, TickValuesOfTheTwoPlotPages)
{
  // Tick k is origin + (k - origin_index) * step: 0.16 ... 0.30 and 0.14 ... 0.30.
  const NiceScale page1 = nice_scale(0.16457591806212152, 0.2990458714146272);
  EXPECT_NEAR((0 - page1.origin_index) * page1.step + page1.origin, 0.16, 1e-15);
  EXPECT_NEAR((page1.count - page1.origin_index) * page1.step + page1.origin, 0.30, 1e-15);
  const NiceScale page2 = nice_scale(0.16, 0.2990458714146272);
  EXPECT_NEAR((0 - page2.origin_index) * page2.step + page2.origin, 0.14, 1e-15);
  EXPECT_NEAR((page2.count - page2.origin_index) * page2.step + page2.origin, 0.30, 1e-15);
}

bool is_round_step(double step)
{
  const double decade = std::pow(10.0, std::floor(std::log10(step)));
  const double mantissa = step / decade;
  for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (std::fabs(mantissa - m) < 1e-9)
      return true;
  return false;
}

// Random ranges of every sign and many decades: the grid contains the range, has 1 ... 12
// intervals, a round step, its origin within the range widened by 0.14 of its span (or 0),
// and the negated range gives the mirror image.
TEST(NiceScale, EveryGridContainsItsRangeWithinTheIntervalLimit)
{
  std::mt19937_64 rng(27);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> decade(-6, 6);
  for (int n = 0; n < 20000; ++n) {
    const double scale = std::pow(10.0, decade(rng));
    const double a = unit(rng) * scale;
    const double b = n % 3 == 0 ? a + std::fabs(unit(rng)) * scale * 0.01 : unit(rng) * scale;
    const double lo = std::fmin(a, b);
    const double hi = std::fmax(a, b);
    const NiceScale s = nice_scale(a, b);
    SCOPED_TRACE(testing::Message() << std::hexfloat << a << ", " << b);
    ASSERT_GE(s.count, 1);
    ASSERT_LE(s.count, 12);
    ASSERT_GE(s.origin_index, 0);
    ASSERT_LE(s.origin_index, s.count);
    ASSERT_TRUE(is_round_step(s.step)) << s.step;
    const double first = s.origin - s.origin_index * s.step;
    const double last = s.origin + (s.count - s.origin_index) * s.step;
    const double slack = 1e-12 * (hi - lo + std::fabs(hi));
    ASSERT_LE(first, lo + slack);
    ASSERT_GE(last, hi - slack);
    if (lo < 0 && hi > 0) {
      ASSERT_EQ(s.origin, 0.0);
    }
    if (s.origin != 0.0) {
      ASSERT_GE(s.origin, lo - 0.14 * (hi - lo) - slack);
      ASSERT_LE(s.origin, hi + 0.14 * (hi - lo) + slack);
      if (s.origin < lo) {
        ASSERT_EQ(s.origin_index, 0);
      }
      if (s.origin > hi) {
        ASSERT_EQ(s.origin_index, s.count);
      }
    }
    const NiceScale m = nice_scale(-a, -b);
    ASSERT_EQ(m.origin, -s.origin);
    ASSERT_EQ(m.step, s.step);
    ASSERT_EQ(m.count, s.count);
    ASSERT_EQ(m.origin_index, s.count - s.origin_index);
  }
}

// Where no grid of normal doubles exists the answer is the both-zero grid: non-finite ends, a
// span, widened top or end tick past the largest double, a step finer than the normal doubles.
TEST(NiceScale, RangesBeyondTheDoublesGiveTheBothZeroGrid)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double cases[][2] = {
      {nan, 1},
      {0, nan},
      {inf, 1},
      {-inf, inf},           // not finite
      {-1e308, 1e308},       // span overflows
      {0, 1.5e308},          // decade of the span overflows
      {1.7e308, 1.79e308},   // widened top overflows
      {1.12e308, 1.71e308},  // last tick overflows
      {1.7e308, 1.7e308},    // zero width: the top tick 10^309
      {5e-324, 1e-323},      // step below the normal doubles
      {3e-308, 3e-308},      // zero width, unit below them
  };
  for (const auto& c : cases) {
    for (const bool negated : {false, true}) {
      const NiceScale s = negated ? nice_scale(-c[0], -c[1]) : nice_scale(c[0], c[1]);
      SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1] << (negated ? " negated" : ""));
      EXPECT_EQ(s.origin, 0.0);
      EXPECT_EQ(s.step, 0.2);
      EXPECT_EQ(s.count, 10);
      EXPECT_EQ(s.origin_index, 5);
    }
  }
}

}  // namespace
