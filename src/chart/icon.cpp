// The icon drawn on page 1: black, the chart's frame in light grey with a dark grey grid, a
// yellow saturating curve and light magenta sample markers (white on Hercules, where light
// magenta is dark). Line widths and marker sizes follow the icon's size, with at least a
// pixel each, so the small sizes keep every part instead of shrinking the page.
#include "chart/icon.h"

#include <algorithm>
#include <cmath>

#include "graphics/graph.h"
#include "graphics/primitives.h"
#include "platform/pc/graphics_kernel.h"

namespace {

constexpr int16_t ICON_PAGE = 1;  // the page the program itself never draws on
constexpr int16_t BACKGROUND_COLOR = 0;
constexpr int16_t GRID_COLOR = 8;
constexpr int16_t FRAME_COLOR = 7;
constexpr int16_t CURVE_COLOR = 14;
constexpr int16_t EGA_MARKER_COLOR = 13;
constexpr int16_t HERCULES_MARKER_COLOR = 15;
constexpr int16_t GRID_MIN_SIZE = 32;    // below it the grid would only blur the curve
constexpr int16_t RING_MIN_SIZE = 48;    // below it a marker is filled, too small for a hole
constexpr int16_t DOT_MAX_SIZE = 22;     // below it a marker is a 2 × 2 dot
constexpr double CURVE_STEEPNESS = 3.0;  // the curve rises as 1 − e^(−3u), u from 0 to 1

// Within the plot (0 … 1 across and up), the curve rises from CURVE_LOW by CURVE_RISE. The
// samples lie off it, square to it: above on its steep part, where the plot is empty above,
// below on its flat part, always clear of the stroke by at least a pixel.
constexpr double CURVE_LOW = 0.08;
constexpr double CURVE_RISE = 0.8;
constexpr int16_t MARKER_COUNT = 4;
constexpr double MARKER_U[MARKER_COUNT] = {0.32, 0.16, 0.52, 0.92};
constexpr double MARKER_SIDE[MARKER_COUNT] = {1.0, -1.0, -1.0, -1.0};  // 1 above the curve, −1 below
constexpr int16_t DOTS_LEFT_OUT = 1;  // the dots of the smallest sizes are three: this one goes

// getimage's block of the largest icon: two words, then per row and plane a bit a pixel.
constexpr int32_t BLOCK_BYTES_MAX = 4 + ICON_SIZE_MAX * (ICON_SIZE_MAX / 8) * 4;

// Where the drawn icon is read back from the screen.
struct IconScratch {
  uint8_t block[BLOCK_BYTES_MAX] = {};
};

IconScratch icon_scratch;

// The pixels whose centres lie within outer of (cx, cy) and farther than inner from it: a
// disc, or a ring when inner > 0.
void fill_ring(double cx, double cy, double outer, double inner)
{
  const auto top = static_cast<int16_t>(std::floor(cy - outer));
  const auto bottom = static_cast<int16_t>(std::ceil(cy + outer));
  for (int16_t y = top; y <= bottom; ++y) {
    const double dy = y + 0.5 - cy;
    if (dy * dy > outer * outer)
      continue;
    const double half = std::sqrt(outer * outer - dy * dy);
    const auto left = static_cast<int16_t>(std::ceil(cx - half - 0.5));
    const auto right = static_cast<int16_t>(std::floor(cx + half - 0.5));
    if (left > right)
      continue;
    if (inner <= 0 || dy * dy >= inner * inner) {
      hspan(left, right, y);
      continue;
    }
    const double hole = std::sqrt(inner * inner - dy * dy);
    const auto hole_left = static_cast<int16_t>(std::floor(cx - hole - 0.5) + 1);
    const auto hole_right = static_cast<int16_t>(std::ceil(cx + hole - 0.5) - 1);
    if (hole_left > hole_right) {
      hspan(left, right, y);
      continue;
    }
    if (left < hole_left)
      hspan(left, static_cast<int16_t>(hole_left - 1), y);
    if (hole_right < right)
      hspan(static_cast<int16_t>(hole_right + 1), right, y);
  }
}

void fill_rect(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
  for (int16_t y = top; y <= bottom; ++y)
    hspan(left, right, y);
}

// The curve's height at u (0 … 1) within the plot.
double curve_value(double u)
{
  return CURVE_LOW + CURVE_RISE * (1.0 - std::exp(-CURVE_STEEPNESS * u)) / (1.0 - std::exp(-CURVE_STEEPNESS));
}

void draw_picture(int16_t size)
{
  const int16_t last = static_cast<int16_t>(size - 1);
  set_draw_color(BACKGROUND_COLOR);
  fill_rect(0, 0, last, last);

  // The frame: its outer edge a sixteenth in from the icon's edge, its lines a fortieth thick.
  const auto margin = static_cast<int16_t>(size / 16);
  const auto line = static_cast<int16_t>(std::max(1, (size + 20) / 40));
  const auto box_left = margin;
  const auto box_right = static_cast<int16_t>(last - margin);
  const auto box_top = margin;
  const auto box_bottom = static_cast<int16_t>(last - margin);
  const auto inner_left = static_cast<int16_t>(box_left + line);
  const auto inner_right = static_cast<int16_t>(box_right - line);
  const auto inner_top = static_cast<int16_t>(box_top + line);
  const auto inner_bottom = static_cast<int16_t>(box_bottom - line);

  if (size >= GRID_MIN_SIZE) {
    set_draw_color(GRID_COLOR);
    const auto grid_line = static_cast<int16_t>(std::max(1, line / 2));
    for (int k = 1; k < 4; ++k) {
      const auto x = static_cast<int16_t>(inner_left + (inner_right - inner_left + 1) * k / 4 - grid_line / 2);
      const auto y = static_cast<int16_t>(inner_top + (inner_bottom - inner_top + 1) * k / 4 - grid_line / 2);
      fill_rect(x, inner_top, static_cast<int16_t>(x + grid_line - 1), inner_bottom);
      fill_rect(inner_left, y, inner_right, static_cast<int16_t>(y + grid_line - 1));
    }
  }
  set_draw_color(FRAME_COLOR);
  fill_rect(box_left, box_top, box_right, static_cast<int16_t>(inner_top - 1));
  fill_rect(box_left, static_cast<int16_t>(inner_bottom + 1), box_right, box_bottom);
  fill_rect(box_left, box_top, static_cast<int16_t>(inner_left - 1), box_bottom);
  fill_rect(static_cast<int16_t>(inner_right + 1), box_top, box_right, box_bottom);

  // The curve with a round pen across the plot, a little inside the frame.
  const double pen = std::max(1.0, size / 14.0);
  const double pad = pen / 2 + size / 32.0;
  const double x0 = inner_left + pad;
  const double x1 = inner_right + 1 - pad;
  const double y0 = inner_bottom + 1 - pad;
  const double y1 = inner_top + pad;
  set_draw_color(CURVE_COLOR);
  const int steps = size * 4;
  for (int i = 0; i <= steps; ++i) {
    const double u = static_cast<double>(i) / steps;
    fill_ring(x0 + (x1 - x0) * u, y0 + (y1 - y0) * curve_value(u), pen / 2, 0.0);
  }

  // The markers centred on pixels, so each is symmetric; the smallest are three 2 × 2 dots,
  // centred on a pixel corner.
  set_draw_color(graph_state.hercules ? HERCULES_MARKER_COLOR : EGA_MARKER_COLOR);
  const bool dots = size < DOT_MAX_SIZE;
  const double outer = dots ? 0.75 : std::max(1.0, size / 15.0);
  const double inner = size >= RING_MIN_SIZE ? outer - std::max(1.0, size / 48.0) : 0.0;
  const double clearance = pen / 2 + outer + std::max(1.5, size / 24.0);
  const double centring = dots ? 0.0 : 0.5;
  for (int k = 0; k < MARKER_COUNT; ++k) {
    if (dots && k == DOTS_LEFT_OUT)
      continue;
    const double u = MARKER_U[k];
    const double du = 1e-3;
    const double tx = (x1 - x0) * du;  // the curve's direction there, in pixels
    const double ty = (y1 - y0) * (curve_value(u + du) - curve_value(u));
    const double length = std::sqrt(tx * tx + ty * ty);
    const double side = MARKER_SIDE[k] * clearance / length;  // up and left is (ty, −tx)
    const double x = std::floor(x0 + (x1 - x0) * u + ty * side + 0.5 - centring) + centring;
    const double y = std::floor(y0 + (y1 - y0) * curve_value(u) - tx * side + 0.5 - centring) + centring;
    fill_ring(x, y, outer, inner);
  }
}

// The block's pixels as colour numbers: per row, EGA's planes of colour value 8, 4, 2, 1.
void read_back(int16_t size, uint8_t* colours)
{
  const int16_t last = static_cast<int16_t>(size - 1);
  getimage(0, 0, last, last, icon_scratch.block);
  const int planes = graph_state.hercules ? 1 : 4;
  const int row_bytes = (size + 7) / 8;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int colour = 0;
      for (int k = 0; k < planes; ++k) {
        const uint8_t byte = icon_scratch.block[4 + (y * planes + k) * row_bytes + x / 8];
        colour = colour << 1 | ((byte >> (7 - x % 8)) & 1);
      }
      colours[y * size + x] = static_cast<uint8_t>(colour);
    }
}

}  // namespace

bool draw_icon(int16_t size, uint8_t* colours)
{
  if (size < 1 || size > ICON_SIZE_MAX || graph_opening.graph_pending)
    return false;
  GraphState& g = graph_state;
  const int16_t page = g.active_page;
  const int16_t colour = g.logical_color;
  const int16_t clip[4] = {g.clip_left, g.clip_top, g.clip_right, g.clip_bottom};
  set_active_page(ICON_PAGE);
  g.clip_left = 0;
  g.clip_top = 0;
  g.clip_right = static_cast<int16_t>(size - 1);
  g.clip_bottom = static_cast<int16_t>(size - 1);
  draw_picture(size);
  read_back(size, colours);
  g.clip_left = clip[0];
  g.clip_top = clip[1];
  g.clip_right = clip[2];
  g.clip_bottom = clip[3];
  set_active_page(page);
  set_draw_color(colour);
  return true;
}
