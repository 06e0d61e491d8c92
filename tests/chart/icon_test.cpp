// The icon at every size it is installed in: each keeps its parts apart (a closed frame, one
// rising curve, separate markers) in the colours the program draws with, Hercules lights
// exactly what EGA draws bright, and drawing it leaves the shown page and the drawing state
// as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "chart/icon.h"
#include "chart_fixture.h"
#include "graphics/primitives.h"

namespace {

constexpr int FRAME = 7;
constexpr int GRID = 8;
constexpr int MARKER = 13;
constexpr int CURVE = 14;

struct Icon {
  int size = 0;
  std::vector<uint8_t> px;
  int at(int x, int y) const { return px[static_cast<size_t>(y * size + x)]; }
};

Icon icon_at(int size)
{
  Icon icon;
  icon.size = size;
  icon.px.assign(static_cast<size_t>(size * size), 0xFF);
  EXPECT_TRUE(draw_icon(static_cast<int16_t>(size), icon.px.data()));
  return icon;
}

// The 8-connected regions of one colour, each as the box it spans.
struct Region {
  int left, top, right, bottom, pixels;
};
std::vector<Region> regions_of(const Icon& icon, int colour)
{
  std::vector<Region> found;
  std::vector<uint8_t> seen(icon.px.size(), 0);
  for (int start = 0; start < icon.size * icon.size; ++start) {
    if (seen[start] || icon.px[start] != colour)
      continue;
    Region r{icon.size, icon.size, -1, -1, 0};
    std::vector<int> todo = {start};
    seen[start] = 1;
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      const int x = i % icon.size, y = i / icon.size;
      r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y), r.pixels + 1};
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          const int n = ny * icon.size + nx;
          if (nx >= 0 && ny >= 0 && nx < icon.size && ny < icon.size && !seen[n] && icon.px[n] == colour) {
            seen[n] = 1;
            todo.push_back(n);
          }
        }
    }
    found.push_back(r);
  }
  return found;
}

TEST(Icon, EverySizeKeepsFrameCurveAndMarkersApart)
{
  open_test_graphics(false);
  for (const int16_t size : ICON_SIZES) {
    SCOPED_TRACE(size);
    const Icon icon = icon_at(size);
    for (const uint8_t c : icon.px)
      ASSERT_TRUE(c == 0 || c == FRAME || c == GRID || c == MARKER || c == CURVE) << int{c};

    // The frame is one closed rectangle, a sixteenth in from the edge.
    const std::vector<Region> frame = regions_of(icon, FRAME);
    ASSERT_EQ(frame.size(), 1u);
    const int margin = size / 16;
    EXPECT_EQ(frame[0].left, margin);
    EXPECT_EQ(frame[0].top, margin);
    EXPECT_EQ(frame[0].right, size - 1 - margin);
    EXPECT_EQ(frame[0].bottom, size - 1 - margin);
    for (int k = margin; k < size - margin; ++k)
      ASSERT_TRUE(icon.at(k, margin) == FRAME && icon.at(margin, k) == FRAME &&
                  icon.at(k, size - 1 - margin) == FRAME && icon.at(size - 1 - margin, k) == FRAME)
          << "gap at " << k;

    // The curve is one stroke across most of the plot, rising to the right: its leftmost
    // column reaches lower than its rightmost.
    const std::vector<Region> curve = regions_of(icon, CURVE);
    ASSERT_EQ(curve.size(), 1u);
    EXPECT_GE(curve[0].right - curve[0].left, size / 2);
    EXPECT_GE(curve[0].bottom - curve[0].top, size / 2);
    int left_low = -1, right_low = -1;
    for (int y = 0; y < size; ++y) {
      if (icon.at(curve[0].left, y) == CURVE)
        left_low = y;
      if (icon.at(curve[0].right, y) == CURVE)
        right_low = y;
    }
    EXPECT_GT(left_low, right_low + size / 3);

    // Four markers (three dots at the smallest sizes), each clear of the others.
    EXPECT_EQ(regions_of(icon, MARKER).size(), size < 22 ? 3u : 4u);
    EXPECT_GE(regions_of(icon, GRID).size(), size >= 32 ? 1u : 0u);
  }
}

TEST(Icon, HerculesLightsWhatEgaDrawsBright)
{
  std::vector<Icon> ega;
  open_test_graphics(false);
  for (const int16_t size : ICON_SIZES)
    ega.push_back(icon_at(size));
  open_test_graphics(true);
  for (const Icon& colour : ega) {
    SCOPED_TRACE(colour.size);
    const Icon mono = icon_at(colour.size);
    int wrong = 0;
    for (size_t i = 0; i < mono.px.size(); ++i) {
      const int c = colour.px[i];
      wrong += mono.px[i] != (c == FRAME || c == MARKER || c == CURVE ? 1 : 0);
    }
    EXPECT_EQ(wrong, 0);
  }
  open_test_graphics(false);
}

// Drawn while a page is shown (the window's icon comes at the first page): page 0, the active
// page, the colour and the clip window stay as the program left them.
TEST(Icon, LeavesTheShownPageAndTheDrawingStateAlone)
{
  for (const bool hercules : {false, true}) {
    SCOPED_TRACE(hercules ? "hercules" : "ega");
    open_test_graphics(hercules);
    set_draw_color(12);
    for (int16_t y = 0; y < 300; y += 3)
      hspan(static_cast<int16_t>(y), static_cast<int16_t>(y + 200), y);
    const Screen before = snap_screen();
    GraphState& g = graph_state;
    g.clip_left = 5;
    g.clip_top = 6;
    g.clip_right = 300;
    g.clip_bottom = 200;
    set_draw_color(10);
    std::vector<uint8_t> colours(ICON_SIZE_MAX * ICON_SIZE_MAX);
    ASSERT_TRUE(draw_icon(ICON_SIZE_MAX, colours.data()));
    EXPECT_EQ(screen_differences(snap_screen(), before), "");
    EXPECT_EQ(g.active_page, 0);
    EXPECT_EQ(g.logical_color, 10);
    EXPECT_EQ(getcolor(), g.device_color);
    EXPECT_EQ(g.clip_left, 5);
    EXPECT_EQ(g.clip_top, 6);
    EXPECT_EQ(g.clip_right, 300);
    EXPECT_EQ(g.clip_bottom, 200);
  }
  open_test_graphics(false);
}

TEST(Icon, RefusesSizesOutOfRangeAndGraphicsNotOpen)
{
  open_test_graphics(false);
  uint8_t colours[4] = {9, 9, 9, 9};
  EXPECT_FALSE(draw_icon(0, colours));
  EXPECT_FALSE(draw_icon(-4, colours));
  EXPECT_FALSE(draw_icon(ICON_SIZE_MAX + 1, colours));
  graph_opening.graph_pending = 1;
  EXPECT_FALSE(draw_icon(2, colours));
  graph_opening.graph_pending = 0;
  EXPECT_EQ(colours[0], 9);
  EXPECT_TRUE(draw_icon(2, colours));
}

}  // namespace
