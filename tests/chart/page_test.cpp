// A whole plot page drawn in this process: the four title forms centred on row 328, the
// colours put back, the vertical range of constant series, the curves continued beyond the
// table's ends, the marker rings placed by truncated columns and rounded rows, and tables
// of unusual length.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <utility>
#include <vector>

#include "chart/nice_scale.h"
#include "chart/page.h"
#include "chart/plot.h"
#include "chart_fixture.h"
#include "graphics/graph.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/hardware/cp866.h"
#include "text/output.h"

namespace {

constexpr auto LABEL = cp866(" y = F");

using Pixels = std::set<std::pair<int, int>>;

Pixels pixels_of(const Screen& s, int colour, int first_row = 0)
{
  Pixels p;
  for (int y = first_row; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.at(x, y) == colour)
        p.insert({x, y});
  return p;
}

// Eleven points of the line y = 2x at x = 0.5, 1.4, ... 9.5: the vertical range 1 ... 19
// scales to 0 ... 20 in steps of 2 (rows 296 ... 26, 27 a tick); the X axis is 0 ... 10 on
// columns 130 ... 590, 46 a unit.
const std::vector<double> LINE = {1.0, 2.8, 4.6, 6.4, 8.2, 10.0, 11.8, 13.6, 15.4, 17.2, 19.0};

class PageTest : public ChartTest {
 protected:
  void SetUp() override
  {
    ChartTest::SetUp();
    // The closing key wait reads standard input: at its end a wait returns at once.
    const int null_input = open("/dev/null", O_RDONLY);
    dup2(null_input, 0);
    close(null_input);
    saved_markers = plot_state.sample_markers;
    plot_state.sample_markers = {};
  }
  void TearDown() override { plot_state.sample_markers = saved_markers; }

  static void line_page(int16_t color1, int16_t color2)
  {
    plot_page(27, 0.5, 9.5, LINE.data(), LINE.data(), 10, "x", LABEL.bytes, -1, color1, color2);
  }

  SampleMarkers saved_markers;
};

TEST_F(PageTest, TitleFormsAreCentredOnTheirRow)
{
  struct Case {
    int16_t variant, index;
    const char* arg;
    const char* label;
    std::string title;  // as drawn: composed, mark-up included, cut to the format buffer
  };
  const std::string word = cp866("Вариант ").bytes;
  const std::string caption = cp866("График зависимости ").bytes;
  std::string long_arg = "iiiiiiiiii";  // 150 bytes of which the drawn title holds the first 100
  for (int i = 0; i < 50; ++i)
    long_arg += "#=";
  long_arg += std::string(40, 'i');
  const std::vector<Case> cases = {
      {27, -1, "x", LABEL.bytes, word + "27.  " + caption + LABEL.bytes + "(x)"},
      {27, 2, "x", LABEL.bytes, word + "27.  " + caption + LABEL.bytes + "#<2#=(x)"},
      {-1, 2, "x", LABEL.bytes, caption + LABEL.bytes + "#<2#=(x)"},
      {-1, -1, "t", LABEL.bytes, caption + LABEL.bytes + "(t)"},
      // a per cent sign in a caller's text is shown as it stands
      {5, -1, "%d", " 100%% y", word + "5.  " + caption + " 100%% y(%d)"},
      // 190 bytes composed, of which the first 139 are drawn and centred: not the last 40 i
      {27, -1, long_arg.c_str(), LABEL.bytes,
       (word + "27.  " + caption + LABEL.bytes + "(" + long_arg + ")").substr(0, TEXT_FORMAT_BYTES - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    cleardevice();
    set_draw_color(15);
    const int16_t w = text_width(c.title.c_str());
    text_at(static_cast<int16_t>((639 - w) / 2), 328, c.title.c_str());
    const Pixels expected = pixels_of(snap_screen(), 15, 327);
    ASSERT_FALSE(expected.empty());

    const std::vector<double> flat(11, 1.0);
    plot_page(c.variant, 0.0, 10.0, flat.data(), flat.data(), 10, c.arg, c.label, c.index, 12, 14);
    // From row 327 down the page holds nothing but its title.
    EXPECT_TRUE(pixels_of(snap_screen(), 15, 327) == expected);
  }
}

TEST_F(PageTest, ConstantSeriesGetAHundredthOfSpanAndTheColourIsPutBack)
{
  const std::vector<double> flat(11, 0.5);
  set_draw_color(3);
  plot_page(27, 0.0, 10.0, flat.data(), flat.data(), 10, "x", LABEL.bytes, -1, 12, 14);
  EXPECT_EQ(graph_state.logical_color, 3);
  const NiceScale expected = nice_scale(0.5, 0.5 + 0.01);
  EXPECT_EQ(plot_state.y_origin, expected.origin);
  EXPECT_EQ(plot_state.y_step, expected.step);
  EXPECT_EQ(plot_state.y_count, expected.count);
  const Screen s = snap_screen();
  EXPECT_TRUE(pixels_of(s, 12).empty());  // series 1 covers the same series 0
  EXPECT_FALSE(pixels_of(s, 14).empty());
  EXPECT_TRUE(pixels_of(s, 13).empty());  // no markers set
}

TEST_F(PageTest, CurvesContinueTheEndIntervalsBeyondTheTable)
{
  // Frame columns 130 ... 590 stand for x = 0 ... 10, the table only for 0.5 ... 9.5: the
  // line reaches the value 0 at column 130 and 20 at column 590.
  line_page(-1, 14);
  EXPECT_EQ(plot_state.y_count, 10);
  EXPECT_EQ(plot_state.frame_bottom, 296);
  const Screen s = snap_screen();
  EXPECT_TRUE(pixels_of(s, 12).empty());  // series 0 switched off
  Pixels first, last;
  for (int y = 0; y < s.height; ++y) {
    if (s.at(130, y) == 14)
      first.insert({130, y});
    if (s.at(590, y) == 14)
      last.insert({590, y});
  }
  EXPECT_EQ(first, (Pixels{{130, 296}}));
  EXPECT_EQ(last, (Pixels{{590, 26}}));

  line_page(12, -1);
  const Screen t = snap_screen();
  EXPECT_TRUE(pixels_of(t, 14).empty());
  EXPECT_EQ(t.at(130, 296), 12);
}

TEST_F(PageTest, MarkersSitOnTruncatedColumnsAndRoundedRows)
{
  // x 2.99 is 137.54 columns right of the origin: column 267, not 268; x -0.01 is -0.46: column
  // 130, not 129. y 1.0074 is 13.6 rows above row 296: row 282; y -0.04 is 0.54 below: row 297.
  const double x[] = {2.99, -0.01};
  const double y[] = {1.0074, -0.04};
  plot_state.sample_markers = {2, 13, x, y};
  line_page(12, 14);
  Pixels ring;
  for (const auto& [column, row] : {std::pair{267, 282}, std::pair{130, 297}})
    for (int r = 0; r < 5; ++r)
      for (int c = 0; SAMPLE_MARKER_PICTURE[r][c] != '\0'; ++c)
        if (SAMPLE_MARKER_PICTURE[r][c] == '#')
          ring.insert({column + c - 3, row + r - 2});
  EXPECT_EQ(pixels_of(snap_screen(), 13), ring);
}

// Each page drawn is kept with the values of its outer grid lines and its colours, for the
// words that describe it; the line page's axes run 0 ... 10 and 0 ... 20.
TEST_F(PageTest, DrawnPagesKeepTheirRangesAndColours)
{
  drawn_pages = {};
  line_page(12, 14);
  const std::vector<double> other = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4};
  plot_page(27, 0.5, 9.5, other.data(), LINE.data(), 10, "x", LABEL.bytes, -1, 12, -1);
  plot_page(27, 0.5, 9.5, other.data(), LINE.data(), 0, "x", LABEL.bytes, -1, 12, 14);
  ASSERT_EQ(drawn_pages.count, 3);
  const DrawnPage& first = drawn_pages.page[0];
  EXPECT_EQ(first.axes, 1);
  EXPECT_EQ(first.x_first, 0.0);
  EXPECT_EQ(first.x_last, 10.0);
  EXPECT_EQ(first.y_first, 0.0);
  EXPECT_EQ(first.y_last, 20.0);
  EXPECT_EQ(first.color1, 12);
  EXPECT_EQ(first.color2, 14);
  EXPECT_EQ(first.same_series, 1);
  EXPECT_EQ(first.hercules, graph_state.hercules);
  const DrawnPage& second = drawn_pages.page[1];
  EXPECT_EQ(second.same_series, 0);
  EXPECT_EQ(second.color2, -1);
  drawn_pages = {};
}

TEST_F(PageTest, TablesOfUnusualLength)
{
  // The largest 16-bit count of intervals: every entry is scanned for the vertical range.
  std::vector<double> long_table(32768, 1.0);
  long_table[32767] = 3.0;
  plot_page(27, 0.0, 10.0, long_table.data(), long_table.data(), 32767, "x", LABEL.bytes, -1, 12, 14);
  const NiceScale expected = nice_scale(1.0, 3.0);
  EXPECT_EQ(plot_state.y_origin, expected.origin);
  EXPECT_EQ(plot_state.y_count, expected.count);

  // A table of one point has no interval to follow: the page shows no curve.
  for (const int16_t steps : {int16_t{0}, int16_t{-3}}) {
    const std::vector<double> one(1, 1.0);
    plot_page(27, 0.0, 10.0, one.data(), one.data(), steps, "x", LABEL.bytes, -1, 12, 14);
    const Screen s = snap_screen();
    EXPECT_TRUE(pixels_of(s, 12).empty() && pixels_of(s, 14).empty()) << steps;
  }
}

}  // namespace
