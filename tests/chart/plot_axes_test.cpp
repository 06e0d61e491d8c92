// The chart frame: grid geometry, tick label texts and places, the exponent form, the
// thinning of crowded X labels and the calls made in the wrong state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart/plot.h"
#include "chart_fixture.h"
#include "graphics/graph.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/pc/farheap.h"
#include "text/output.h"

namespace {

constexpr int GRID = 8;
constexpr int LABEL = 15;

struct XLabel {
  int tick;
  const char* text;
};

struct AxesCase {
  const char* name;
  double xa, xb;
  int16_t left, right;
  double ya, yb;
  int16_t top, bottom;
  // Expected frame: first line and pixels per interval, interval count.
  int frame_left, x_tick, x_count;
  int frame_top, y_tick, y_count;
  std::vector<const char*> y_labels;  // tick 0 (bottom) first
  std::vector<XLabel> x_labels;       // the ones drawn
};

const std::vector<const char*> UNITS = {"0.0", "1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0", "8.0", "9.0", "10.0"};
const std::vector<XLabel> ALL_UNITS = {{0, "0.0"}, {1, "1.0"}, {2, "2.0"}, {3, "3.0"}, {4, "4.0"},  {5, "5.0"},
                                       {6, "6.0"}, {7, "7.0"}, {8, "8.0"}, {9, "9.0"}, {10, "10.0"}};
const std::vector<const char*> EXPONENTS = {"0.000e+00", "1.000e+09", "2.000e+09", "3.000e+09",
                                            "4.000e+09", "5.000e+09", "6.000e+09", "7.000e+09",
                                            "8.000e+09", "9.000e+09", "1.000e+10"};

// clang-format off
const AxesCase CASES[] = {
  {"page 1", 0, 10, 130, 600, 0.16457591806212152, 0.2990458714146272, 26, 306,
   130, 46, 10, 26, 39, 7,
   {"0.16", "0.18", "0.20", "0.22", "0.24", "0.26", "0.28", "0.30"}, ALL_UNITS},
  {"page 2", 0, 10, 130, 600, 0.16, 0.2990458714146272, 26, 306,
   130, 46, 10, 26, 34, 8,
   {"0.14", "0.16", "0.18", "0.20", "0.22", "0.24", "0.26", "0.28", "0.30"}, ALL_UNITS},
  // 30 pixels per interval: "9.0" and "10.0" come within 6 pixels, every second is drawn
  {"stride 2", 0, 10, 100, 401, 0, 10, 26, 306,
   100, 30, 10, 26, 27, 10, UNITS,
   {{0, "0.0"}, {2, "2.0"}, {4, "4.0"}, {6, "6.0"}, {8, "8.0"}, {10, "10.0"}}},
  // "9.0" ends at column 100 + 9 * 32 + 11, "10.0" starts 6 columns after it: too close
  {"gap of 6", 0, 10, 100, 421, 0, 10, 26, 306,
   100, 32, 10, 26, 27, 10, UNITS,
   {{0, "0.0"}, {2, "2.0"}, {4, "4.0"}, {6, "6.0"}, {8, "8.0"}, {10, "10.0"}}},
  {"gap of 7", 0, 10, 100, 431, 0, 10, 26, 306,
   100, 33, 10, 26, 27, 10, UNITS, ALL_UNITS},
  {"stride 3", 0, 10, 100, 221, 0, 10, 26, 306,
   100, 12, 10, 26, 27, 10, UNITS,
   {{0, "0.0"}, {3, "3.0"}, {6, "6.0"}, {9, "9.0"}}},
  // origin 0 at tick 3: the labels kept are those an even number of ticks from it
  {"stride 2 around the origin", -3, 7, 100, 401, 0, 10, 26, 306,
   100, 30, 10, 26, 27, 10, UNITS,
   {{1, "-2.0"}, {3, "0.0"}, {5, "2.0"}, {7, "4.0"}, {9, "6.0"}}},
  // "10.0" would reach past column 639: strides 1 and 2 cannot be used
  {"right edge", 0, 10, 170, 640, 0, 10, 26, 306,
   170, 46, 10, 26, 27, 10, UNITS,
   {{0, "0.0"}, {3, "3.0"}, {6, "6.0"}, {9, "9.0"}}},
  // "1000000000.0" is wider than 80 pixels: the whole Y axis in exponent form, X unaffected
  {"exponent form", 0, 10, 130, 600, 0, 1e10, 26, 306,
   130, 46, 10, 26, 27, 10, EXPONENTS, ALL_UNITS},
  {"Y labels held at the left edge", 0, 10, 50, 520, 0, 1e10, 26, 306,
   50, 46, 10, 26, 27, 10, EXPONENTS, ALL_UNITS},
  // a frame far left of the screen: its Y labels still stop at column 0
  {"frame far off the left edge", 0, 10, -32760, -32000, 0, 10, 26, 306,
   -32760, 75, 10, 26, 27, 10, UNITS, {{0, "0.0"}}},
  // "-3.0" would start left of column 0: stride 2 from the origin tick 3
  {"left edge", -3, 7, 5, 476, 0, 10, 26, 306,
   5, 47, 10, 26, 27, 10, UNITS,
   {{1, "-2.0"}, {3, "0.0"}, {5, "2.0"}, {7, "4.0"}, {9, "6.0"}}},
  // steps of 10 keep one place; steps of 2.5 times a power of ten get one place more
  {"places", 0, 100, 130, 600, -0.3, -0.01, 26, 306,
   130, 46, 10, 26, 23, 12,
   {"-0.300", "-0.275", "-0.250", "-0.225", "-0.200", "-0.175", "-0.150", "-0.125",
    "-0.100", "-0.075", "-0.050", "-0.025", "0.000"},
   {{0, "0.0"}, {1, "10.0"}, {2, "20.0"}, {3, "30.0"}, {4, "40.0"}, {5, "50.0"},
    {6, "60.0"}, {7, "70.0"}, {8, "80.0"}, {9, "90.0"}, {10, "100.0"}}},
};
// clang-format on

// What the frame must look like, worked out from the case alone: grid lines by their
// geometry, each label drawn by the text engine at its place on a blank screen.
Screen expected_axes(const AxesCase& c, std::vector<int>& label_ink)
{
  cleardevice();
  set_draw_color(LABEL);
  const int frame_right = c.frame_left + c.x_tick * c.x_count;
  const int frame_bottom = c.frame_top + c.y_tick * c.y_count;
  std::vector<int> y_label_x;
  for (int i = 0; i <= c.y_count; ++i) {
    const int w = text_width(c.y_labels[static_cast<size_t>(i)]);
    const int x = std::max(c.frame_left - w - 5, 0);
    y_label_x.push_back(x);
    text_at(static_cast<int16_t>(x), static_cast<int16_t>(frame_bottom - 14 - i * c.y_tick),
            c.y_labels[static_cast<size_t>(i)]);
  }
  for (const XLabel& l : c.x_labels) {
    const int w = text_width(l.text);
    text_at(static_cast<int16_t>(c.frame_left + l.tick * c.x_tick - w / 2), static_cast<int16_t>(frame_bottom - 1),
            l.text);
  }
  const Screen labels = snap_screen();
  Screen e = labels;
  for (uint8_t& p : e.px)
    p = 0;
  const auto grid = [&e](int x, int y) {
    if (x >= 0 && x < e.width)
      e.at(x, y) = GRID;
  };
  for (int j = 0; j <= c.y_count; ++j)
    for (int x = c.frame_left; x <= frame_right; ++x)
      grid(x, c.frame_top + j * c.y_tick);
  for (int i = 0; i <= c.x_count; ++i)
    for (int y = c.frame_top; y <= frame_bottom; ++y)
      grid(c.frame_left + i * c.x_tick, y);
  label_ink.clear();
  // Ink of each Y label in the band of its grid line, within its own columns.
  for (int i = 0; i <= c.y_count; ++i) {
    const int line = frame_bottom - i * c.y_tick;
    const int x0 = y_label_x[static_cast<size_t>(i)];
    const int w = text_width(c.y_labels[static_cast<size_t>(i)]);
    int n = 0;
    for (int y = line - 6; y <= line; ++y)
      for (int x = x0; x < x0 + w; ++x)
        n += labels.at(x, y) != 0;
    label_ink.push_back(n);
  }
  for (int y = 0; y < e.height; ++y)
    for (int x = 0; x < e.width; ++x)
      if (labels.at(x, y) != 0)
        e.at(x, y) = static_cast<uint8_t>(labels.at(x, y));
  cleardevice();
  return e;
}

class AxesTest : public ChartTest {};

TEST_F(AxesTest, GridAndLabelsAreDrawnWhereTheirTicksLie)
{
  // A heap limit makes farcoreleft the exact figure of the bytes in use.
  farheap_set_limits({1, 0xFFFFFFFFu, 0});
  for (const AxesCase& c : CASES) {
    SCOPED_TRACE(c.name);
    std::vector<int> y_ink;
    const Screen expected = expected_axes(c, y_ink);
    plot_reset();
    plot_set_x_axis(c.xa, c.xb, c.left, c.right);
    plot_set_y_axis(c.ya, c.yb, c.top, c.bottom);
    const PlotState& p = plot_state;
    EXPECT_EQ(p.frame_left, c.frame_left);
    EXPECT_EQ(p.x_tick_px, c.x_tick);
    EXPECT_EQ(p.x_count, c.x_count);
    EXPECT_EQ(p.frame_right, c.frame_left + c.x_tick * c.x_count);
    EXPECT_EQ(p.column_count, c.x_tick * c.x_count + 1);
    EXPECT_EQ(p.frame_top, c.frame_top);
    EXPECT_EQ(p.y_tick_px, c.y_tick);
    EXPECT_EQ(p.y_count, c.y_count);
    EXPECT_EQ(p.frame_bottom, c.frame_top + c.y_tick * c.y_count);
    set_draw_color(3);
    const uint32_t free_before = farcoreleft();
    plot_draw_axes(GRID, LABEL);
    EXPECT_EQ(farcoreleft(), free_before) << "label copies left on the heap";
    EXPECT_EQ(graph_state.logical_color, 3);
    EXPECT_EQ(p.axes_drawn, 1);
    const Screen actual = snap_screen();
    EXPECT_TRUE(actual.px == expected.px) << screen_differences(actual, expected);
    for (size_t i = 0; i < y_ink.size(); ++i)
      EXPECT_GT(y_ink[i], 0) << "no ink in Y label " << c.y_labels[i];
    for (const char* q : {p.label_text[0], p.label_text[c.x_count]})
      EXPECT_EQ(q, nullptr);  // every copy released after drawing
  }
  farheap_set_limits({});
}

TEST_F(AxesTest, OriginRowsOfThePlotPages)
{
  plot_set_x_axis(0, 10, 130, 600);
  plot_set_y_axis(0.16457591806212152, 0.2990458714146272, 26, 306);
  EXPECT_EQ(plot_state.x_origin_px, 0);
  EXPECT_EQ(plot_state.frame_bottom - plot_state.y_origin_px, 221);
  EXPECT_EQ(plot_state.y_units_per_px, 0.02 / 39);
  plot_set_y_axis(0.16, 0.2990458714146272, 26, 306);  // repeatable before drawing
  EXPECT_EQ(plot_state.frame_bottom - plot_state.y_origin_px, 196);
}

TEST_F(AxesTest, CallsInTheWrongStateChangeNothing)
{
  const Screen blank = snap_screen();
  plot_draw_axes(GRID, LABEL);  // no axis set
  plot_set_x_axis(0, 10, 130, 600);
  plot_draw_axes(GRID, LABEL);  // only one
  EXPECT_TRUE(snap_screen().px == blank.px);
  EXPECT_EQ(plot_state.axes_drawn, 0);

  plot_set_y_axis(0, 10, 26, 306);
  plot_draw_axes(GRID, LABEL);
  cleardevice();
  plot_draw_axes(GRID, LABEL);  // a second time
  EXPECT_TRUE(snap_screen().px == blank.px);

  plot_set_x_axis(-50, 50, 10, 300);  // after drawing: ignored
  plot_set_y_axis(-50, 50, 10, 300);
  EXPECT_EQ(plot_state.x_origin, 0.0);
  EXPECT_EQ(plot_state.x_step, 1.0);
  EXPECT_EQ(plot_state.frame_left, 130);
  EXPECT_EQ(plot_state.frame_top, 26);
  EXPECT_EQ(plot_state.y_tick_px, 27);
}

TEST_F(AxesTest, RangeTooNarrowForAPixelPerIntervalLeavesTheAxisUnset)
{
  const Screen blank = snap_screen();
  plot_set_y_axis(0, 10, 26, 306);
  plot_set_x_axis(0, 10, 100, 110);  // 9 pixels for 10 intervals
  EXPECT_EQ(plot_state.x_ready, 0);
  plot_draw_axes(GRID, LABEL);
  EXPECT_TRUE(snap_screen().px == blank.px);
  plot_set_x_axis(0, 10, 100, 111);  // 10 pixels: one per interval
  EXPECT_EQ(plot_state.x_ready, 1);
  EXPECT_EQ(plot_state.x_tick_px, 1);
}

}  // namespace
