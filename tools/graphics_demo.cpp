// Draws a test card with the frame-buffer primitives on the adapter LSQLAB_ADAPTER selects:
// a frame, the sixteen colours as bands, a dotted sine, and stamped markers, some of them cut
// by the screen's edges. Waits for a key, then ends as the program does.
#include <cmath>
#include <cstdint>

#include "graphics/graph.h"
#include "graphics/primitives.h"
#include "platform/host/settings.h"
#include "platform/pc/startup.h"
#include "runtime/termination.h"

namespace {

// clang-format off
constexpr const char* DIAMOND_PICTURE[] = {
  "...#...",
  "..###..",
  ".#####.",
  "..###..",
  "...#...",
};
constexpr const char* CROSS_PICTURE[] = {
  ".#...#.",
  "..#.#..",
  "...#...",
  "..#.#..",
  ".#...#.",
};
// clang-format on
constexpr StampShape DIAMOND = stamp_shape(DIAMOND_PICTURE, 3, 2);
constexpr StampShape CROSS = stamp_shape(CROSS_PICTURE, 3, 2);

void stamp(int16_t x, int16_t y, const StampShape& shape)
{
  stamp_pattern(x, y, shape.dx, shape.dy, shape.pattern, shape.rows);
}

void draw_frame()
{
  const GraphState& g = graph_state;
  set_draw_color(15);
  hspan(0, g.max_x, 0);
  hspan(0, g.max_x, g.max_y);
  vspan(0, 0, g.max_y);
  vspan(g.max_x, 0, g.max_y);
}

// Sixteen bands of ten rows; on Hercules the dark colours stay dark.
void draw_colour_bands()
{
  for (int16_t c = 0; c < 16; ++c) {
    set_draw_color(c);
    const auto left = static_cast<int16_t>(20 + c * 37);
    for (int16_t y = 20; y < 60; ++y)
      hspan(left, static_cast<int16_t>(left + 30), y);
  }
}

void draw_dotted_sine()
{
  const GraphState& g = graph_state;
  set_draw_color(14);
  for (int16_t x = 0; x <= g.max_x; ++x) {
    const double y = 160.0 + 60.0 * std::sin(x / 40.0);
    put_dot(x, static_cast<int16_t>(std::lround(y)));
  }
  set_draw_color(10);
  for (int16_t x = 10; x <= g.max_x; x += 40)
    vspan(x, 100, 220);
}

// Markers along a line, every second one a cross, in changing colours; the last ones run
// off the right and bottom edges and show the clipping.
void draw_markers()
{
  const GraphState& g = graph_state;
  for (int16_t i = 0; i < 24; ++i) {
    set_draw_color(static_cast<int16_t>(9 + i % 7));
    const auto x = static_cast<int16_t>(40 + i * 30);
    const auto y = static_cast<int16_t>(g.max_y - 90 + i * 4);
    stamp(x, y, i % 2 ? CROSS : DIAMOND);
  }
  set_draw_color(12);
  stamp(1, 1, DIAMOND);  // cut by the top-left corner
}

}  // namespace

int main()
{
  platform_start();
  graph_ensure_open();
  draw_frame();
  draw_colour_bands();
  draw_dotted_sine();
  draw_markers();
  set_draw_color(15);
  read_key();
  terminate(0);
}
