// Curves traced column by column: single dots on a fresh start, joins split at the
// midpoint row, the extension of the previous column, skipped and repeated columns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "chart/plot.h"
#include "chart/trace.h"
#include "chart_fixture.h"
#include "graphics/graph.h"

namespace {

using Rows = std::vector<int>;

// Rows 0 ... 80 for the values 10 ... 0: 8 pixels a unit, so row(v) = 80 - 8v with exact
// binary arithmetic; columns 100 ... 560.
class TraceTest : public ChartTest {
 protected:
  void SetUp() override
  {
    ChartTest::SetUp();
    plot_set_x_axis(0, 10, 100, 561);
    plot_set_y_axis(0, 10, 0, 81);
  }

  static void trace(int16_t i, double v0, double v1 = 0.0)
  {
    const double values[SERIES_COUNT] = {v0, v1, 0, 0, 0, 0};
    plot_trace(i, values);
  }

  // Rows of column x holding colour c (any ink when c < 0).
  static Rows rows_in_column(const Screen& s, int x, int c = -1)
  {
    Rows r;
    for (int y = 0; y < s.height; ++y)
      if (c < 0 ? s.at(x, y) != 0 : s.at(x, y) == c)
        r.push_back(y);
    return r;
  }
};

Rows span(int from, int to)
{
  Rows r;
  for (int y = from; y <= to; ++y)
    r.push_back(y);
  return r;
}

TEST_F(TraceTest, FirstColumnIsOneDotPerSeries)
{
  plot_series_color(0, 12);
  plot_series_color(1, 14);
  set_draw_color(5);
  trace(0, 8.0, 5.5);
  EXPECT_EQ(graph_state.logical_color, 5);
  const Screen s = snap_screen();
  EXPECT_EQ(rows_in_column(s, 100, 12), Rows{16});
  EXPECT_EQ(rows_in_column(s, 100, 14), Rows{36});
  EXPECT_EQ(rows_in_column(s, 100), (Rows{16, 36}));
  EXPECT_EQ(plot_state.tracing, 1);
  EXPECT_EQ(plot_state.next_column, 1);
}

struct JoinCase {
  const char* name;
  std::vector<double> values;  // one per column from column 0
  std::vector<Rows> rows;      // the rows drawn in each of those columns
};

// clang-format off
const JoinCase JOINS[] = {
  {"at most a row per column", {8.0, 8.125, 8.125, 8.0}, {{16}, {15}, {15}, {16}}},
  {"two rows down", {8.0, 7.75}, {{16, 17}, {18}}},
  {"20 rows down, midpoint on a row centre", {8.0, 5.5}, {span(16, 26), span(27, 36)}},
  {"21 rows down, midpoint above its row's centre", {8.0, 5.3125}, {span(16, 26), span(27, 37)}},
  {"21 rows up, midpoint above its row's centre", {5.3125, 8.0}, {span(27, 37), span(16, 26)}},
  {"22 rows up, midpoint below its row's centre", {5.25, 7.9375}, {span(28, 38), span(16, 27)}},
  {"6 rows down, midpoint on a row centre", {7.5, 6.75}, {span(20, 23), span(24, 26)}},
  // the previous column's run is extended from its end: its bottom going down ...
  {"two jumps down", {8.0, 5.5, 3.0}, {span(16, 26), span(27, 46), span(47, 56)}},
  // ... and its top going up
  {"two jumps up", {3.0, 5.5, 8.0}, {span(46, 56), span(26, 45), span(16, 25)}},
};
// clang-format on

TEST_F(TraceTest, JoinsSplitStepsAtTheMidpointRow)
{
  for (const JoinCase& c : JOINS) {
    SCOPED_TRACE(c.name);
    cleardevice();
    plot_reset();
    plot_set_x_axis(0, 10, 100, 561);
    plot_set_y_axis(0, 10, 0, 81);
    plot_series_color(0, 12);
    for (size_t i = 0; i < c.values.size(); ++i)
      trace(static_cast<int16_t>(i), c.values[i]);
    const Screen s = snap_screen();
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(rows_in_column(s, 100 + static_cast<int>(i), 12), c.rows[i]) << "column " << i;
    EXPECT_EQ(rows_in_column(s, 100 + static_cast<int>(c.rows.size())), Rows{});
  }
}

// The previous column's extension starts at the end of its run, never back at its sample
// row: rows already drawn there are not drawn again over series 1, a level line (colour 14)
// through that run.
TEST_F(TraceTest, ExtensionStartsWhereThePreviousRunEnds)
{
  struct Case {
    const char* name;
    double v[3];       // series 0 in columns 0 ... 2
    double level;      // series 1, constant
    Rows red, yellow;  // column 1
  };
  // clang-format off
  const Case cases[] = {
    // up to row 36 (run 36 ... 45), down again: column 1 gains row 46 only
    {"up, then down", {3.0, 5.5, 3.0}, 5.0,  {36, 37, 38, 39, 41, 42, 43, 44, 45, 46}, {40}},
    // down to row 36 (run 27 ... 36), up again: column 1 gains row 26 only
    {"down, then up", {8.0, 5.5, 8.0}, 6.25, {26, 27, 28, 29, 31, 32, 33, 34, 35, 36}, {30}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cleardevice();
    plot_reset();
    plot_set_x_axis(0, 10, 100, 561);
    plot_set_y_axis(0, 10, 0, 81);
    plot_series_color(0, 12);
    plot_series_color(1, 14);
    for (int16_t i = 0; i < 3; ++i)
      trace(i, c.v[i], c.level);
    const Screen s = snap_screen();
    EXPECT_EQ(rows_in_column(s, 101, 12), c.red);
    EXPECT_EQ(rows_in_column(s, 101, 14), c.yellow);
  }
}

TEST_F(TraceTest, RowsRoundHalvesAwayFromZero)
{
  // 8 rows a unit from row 80: t = 8v
  const struct {
    double v;
    int row;
  } cases[] = {{0.3125, 77}, {-0.3125, 83}, {0.1875, 78}, {-0.1875, 82},
               {0.3, 78},    {-0.3, 82},    {0.0625, 79}, {-0.0625, 81}};
  for (const auto& c : cases)
    EXPECT_EQ(plot_value_row(c.v), c.row) << c.v;
}

TEST_F(TraceTest, RepeatedColumnIsIgnoredAndSkippedColumnsRestartWithDots)
{
  plot_series_color(0, 12);
  trace(0, 8.0);
  trace(1, 8.0);
  trace(1, 2.0);  // already traced
  trace(0, 2.0);  // already passed
  EXPECT_EQ(plot_state.next_column, 2);
  trace(2, 8.0);
  trace(5, 2.0);  // columns 3 and 4 skipped: a fresh dot
  EXPECT_EQ(plot_state.next_column, 6);
  trace(6, 4.5);  // joins column 5 again
  const Screen s = snap_screen();
  EXPECT_EQ(rows_in_column(s, 101), Rows{16});
  EXPECT_EQ(rows_in_column(s, 102), Rows{16});
  EXPECT_EQ(rows_in_column(s, 103), Rows{});
  EXPECT_EQ(rows_in_column(s, 104), Rows{});
  EXPECT_EQ(rows_in_column(s, 105), span(54, 64));  // 64, extended up to the midpoint 3.25
  EXPECT_EQ(rows_in_column(s, 106), span(44, 53));
}

TEST_F(TraceTest, ColumnsUpToOneRightOfTheFrameAreTraced)
{
  plot_series_color(0, 12);
  EXPECT_EQ(plot_state.column_count, 461);
  trace(461, 8.0);  // column 561, just right of frame_right 560
  trace(463, 8.0);  // beyond: ignored
  const Screen s = snap_screen();
  EXPECT_EQ(rows_in_column(s, 561), Rows{16});
  EXPECT_EQ(rows_in_column(s, 563), Rows{});
  EXPECT_EQ(plot_state.next_column, 462);
}

TEST_F(TraceTest, NothingIsTracedBeforeBothAxesAreSet)
{
  plot_reset();
  plot_set_x_axis(0, 10, 100, 561);
  plot_series_color(0, 12);
  trace(0, 8.0);
  EXPECT_EQ(plot_state.tracing, 0);
  EXPECT_EQ(rows_in_column(snap_screen(), 100), Rows{});
}

TEST_F(TraceTest, HigherSeriesIsDrawnOverLowerOne)
{
  plot_series_color(0, 12);
  plot_series_color(1, 14);
  for (int16_t i = 0; i < 3; ++i)
    trace(i, 8.0 - 2.5 * i, 8.0 - 2.5 * i);
  const Screen s = snap_screen();
  for (int x = 100; x < 103; ++x) {
    EXPECT_EQ(rows_in_column(s, x, 12), Rows{});
    EXPECT_FALSE(rows_in_column(s, x, 14).empty());
  }
}

TEST_F(TraceTest, SeriesColourRules)
{
  plot_series_color(0, 12);
  plot_series_color(0, -1);  // off, colour kept
  EXPECT_EQ(plot_state.series_on[0], 0);
  EXPECT_EQ(plot_state.series_color[0], 12);
  plot_series_color(6, 3);  // no such series
  plot_series_color(-1, 3);
  for (int16_t s = 0; s < SERIES_COUNT; ++s)
    EXPECT_EQ(plot_state.series_on[s], 0);
  plot_series_color(1, 14);
  trace(0, 8.0, 5.0);
  plot_series_color(2, 10);  // frozen once tracing has begun
  plot_set_y_axis(-100, 100, 0, 300);
  EXPECT_EQ(plot_state.series_on[2], 0);
  EXPECT_EQ(plot_state.y_tick_px, 8);
  const Screen s = snap_screen();
  EXPECT_EQ(rows_in_column(s, 100), Rows{40});  // series 1 only
}

TEST_F(TraceTest, ValuesOffTheFrameAreDrawnAsFarAsTheClipWindowAllows)
{
  plot_series_color(0, 12);
  trace(0, -1.0);   // row 88, below the frame
  trace(1, -1.25);  // row 90
  trace(2, 11.0);   // row -8, above the screen: the join still reaches row 0
  const Screen s = snap_screen();
  EXPECT_EQ(rows_in_column(s, 100), (Rows{88, 89}));
  EXPECT_EQ(rows_in_column(s, 101), span(41, 90));
  EXPECT_EQ(rows_in_column(s, 102), span(0, 40));
}

TEST_F(TraceTest, RowsBeyondSixteenBitsAreHeldAtTheLimit)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(plot_value_row(1e300), 80 - PLOT_ROW_LIMIT);
  EXPECT_EQ(plot_value_row(-1e300), 80 + PLOT_ROW_LIMIT);
  EXPECT_EQ(plot_value_row(nan), 80 + PLOT_ROW_LIMIT);
  EXPECT_EQ(plot_value_row(2.0), 64);
  plot_series_color(0, 12);
  trace(0, 1e300);
  trace(1, -1e300);  // a join across the whole clip window, split at the value 0
  trace(2, nan);
  trace(3, 5.0);
  const Screen s = snap_screen();
  EXPECT_EQ(rows_in_column(s, 100), span(0, 80));
  EXPECT_EQ(rows_in_column(s, 101), span(81, 349));
  EXPECT_EQ(rows_in_column(s, 102), Rows{});
  EXPECT_EQ(rows_in_column(s, 103), span(40, 349));
}

}  // namespace
