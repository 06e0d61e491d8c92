// Piecewise-linear interpolation over the built-in samples.
#include "numeric/interpolation.h"

#include <gtest/gtest.h>

#include "app/variant.h"

namespace {

// An index, not a count: linear_slopes and linear_eval take the position of the last node, here
// the eleventh.
constexpr int16_t last_node = 10;

// The nodes sit at 0, 1, 2, ... and y points at the built-in samples instead of holding a copy.
// The interval found last is kept outside, in the global interpolation_state, so instances and
// tests share it.
struct Interpolant {
  double x[node_count];
  double s[node_count];
  const double* y = variant_data.samples;
  Interpolant()
  {
    // The nodes must be filled first, since linear_slopes reads them.
    for (int i = 0; i < node_count; ++i)
      x[i] = i;
    linear_slopes(x, y, s, last_node);
  }
  double at(double t) const { return linear_eval(t, x, y, s, last_node); }
};

TEST(LinearSlopes, BuiltInSamplesWithTheLastRepeated)
{
  const Interpolant g;
  const double expected[node_count] = {0.064, 0.026, 0.016, 0.007, 0.009, 0.004, 0.002, 0.004, 0.004, 0.002, 0.002};
  for (int i = 0; i < node_count; ++i)
    EXPECT_NEAR(g.s[i], expected[i], 1e-15) << "interval " << i;
}

TEST(LinearSlopes, NoIntervalWritesNothing)
{
  // One node has no interval, so both -7.0 marks must survive, even s[0], where the first slope
  // would go.
  const double x[1] = {0.0};
  const double y[1] = {5.0};
  double s[2] = {-7.0, -7.0};
  linear_slopes(x, y, s, 0);
  EXPECT_EQ(s[0], -7.0);
  EXPECT_EQ(s[1], -7.0);
}

TEST(LinearEval, ValuesInsideAndBeyondTheNodes)
{
  const Interpolant g;
  struct Case {
    double t;
    double expected;
  };
  // At t = 0.5 the first interval gives 0.16 + 0.5 * 0.064 = 0.192; at t = 12 the repeated slope
  // s[10] gives 0.298 + 2 * 0.002 = 0.302.
  const Case cases[] = {
      {0.5, 0.192},  {2.5, 0.258}, {3.5, 0.2695}, {9.25, 0.2965}, {10.5, 0.299},  // last line continued
      {-1.0, 0.096},                                                              // first line continued
      {12.0, 0.302},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(g.at(c.t), c.expected, 1e-15) << "t = " << c.t;
}

TEST(LinearEval, ExactAtEveryNode)
{
  const Interpolant g;
  // Exact equality is fair because t - x_j is 0 at a node, which leaves the sample alone.
  for (int j = 0; j < node_count; ++j)
    EXPECT_EQ(g.at(j), variant_data.samples[j]) << "node " << j;
  for (int j = node_count - 1; j >= 0; --j)  // walking backwards runs the search each time
    EXPECT_EQ(g.at(j), variant_data.samples[j]) << "node " << j;
}

TEST(LinearEval, SingleNodeGivesItsSampleWithoutTouchingTheCache)
{
  const double x[1] = {3.0};
  const double y[1] = {0.5};
  // A mark that must survive. The null slopes also show that a single node needs none.
  interpolation_state.last_interval = 4;
  EXPECT_EQ(linear_eval(-2.0, x, y, nullptr, 0), 0.5);
  EXPECT_EQ(linear_eval(9.0, x, y, nullptr, 0), 0.5);
  EXPECT_EQ(interpolation_state.last_interval, 4);
}

TEST(LinearEval, StaleCacheNeverPicksAWrongInterval)
{
  const Interpolant g;
  const double points[] = {-1.0, 0.0, 0.25, 2.5, 4.0, 7.75, 9.999, 10.0, 11.0};
  for (const double t : points) {
    const double reference = g.at(t);
    // The hints cover a right or wrong interval, the last node (10) and an index past the arrays
    // (42).
    for (const int16_t stale : {int16_t{0}, int16_t{3}, int16_t{9}, int16_t{10}, int16_t{42}}) {
      interpolation_state.last_interval = stale;
      EXPECT_EQ(g.at(t), reference) << "t = " << t << ", cache " << stale;
      // With nodes at the whole numbers, truncation names the interval: 7.75 lies in 7, 9.999 in
      // 9.
      const int16_t expected_interval = t >= 10.0 ? 10 : t < 0.0 ? 0 : static_cast<int16_t>(t);
      EXPECT_EQ(interpolation_state.last_interval, expected_interval) << "t = " << t << ", cache " << stale;
    }
  }
}

TEST(LinearEval, CacheTakenFromALongerArrayIsReset)
{
  const double x[3] = {0.0, 1.0, 2.0};
  const double y[3] = {0.0, 10.0, 30.0};
  double s[3];
  linear_slopes(x, y, s, 2);
  interpolation_state.last_interval = 2;  // left over from an array with more intervals
  EXPECT_EQ(linear_eval(0.5, x, y, s, 2), 5.0);
  EXPECT_EQ(interpolation_state.last_interval, 0);
}

TEST(LinearEval, NegativeCacheIsResetToo)
{
  // The arrays start one element late, so that a hint of -1 would find a node before x_0
  // (here -5) and take t = -1 for inside its interval.
  const double x_storage[4] = {-5.0, 0.0, 1.0, 2.0};
  const double y_storage[4] = {100.0, 0.0, 10.0, 30.0};
  // Trusting the hint -1 would give 100 + (-1 + 5) * 100 = 500 instead of -10.
  double s_storage[4] = {100.0};
  const double* x = x_storage + 1;
  const double* y = y_storage + 1;
  linear_slopes(x, y, s_storage + 1, 2);
  interpolation_state.last_interval = -1;
  EXPECT_EQ(linear_eval(-1.0, x, y, s_storage + 1, 2), -10.0);  // first line continued
  EXPECT_EQ(interpolation_state.last_interval, 0);
}

}  // namespace
