// The chart record, the two axes fitted onto pixel ranges, and the grid with its labels.
#include "chart/plot.h"

#include <cmath>
#include <cstdio>

#include "chart/nice_scale.h"
#include "graphics/graph.h"
#include "graphics/primitives.h"
#include "platform/hardware/cp866.h"
#include "platform/pc/farheap.h"
#include "runtime/alloc.h"
#include "text/output.h"

namespace {

constexpr auto VARIANT_WORD = cp866("Вариант ");
constexpr auto TITLE_CAPTION = cp866("График зависимости ");

constexpr int16_t LABEL_BUFFER_BYTES = 400;
constexpr int16_t LABEL_MAX_WIDTH_PX = 80;  // a wider label switches the axis to exponent form
constexpr int16_t Y_LABEL_GAP_PX = 5;       // blank columns between a Y label and the frame
constexpr int16_t Y_LABEL_RAISE_PX = 14;    // band top above the grid line: digits end on it
constexpr int16_t X_LABEL_GAP_PX = 6;       // X labels must start more than this after the last

// One axis as plot_draw_axes labels it.
struct AxisLabels {
  double origin;
  double step;
  int16_t count;
  int16_t origin_index;
};

}  // namespace

PlotState plot_state = {
    .sample_markers = {}, .title_variant_word = VARIANT_WORD.bytes, .title_caption = TITLE_CAPTION.bytes};

void plot_reset()
{
  plot_state.x_ready = 0;
  plot_state.y_ready = 0;
  plot_state.axes_drawn = 0;
  plot_state.tracing = 0;
  for (int16_t s = 0; s < SERIES_COUNT; ++s)
    plot_state.series_on[s] = 0;
}

namespace {

bool axes_frozen() { return plot_state.axes_drawn != 0 || plot_state.tracing != 0; }

// The members of one axis in plot_state, so both axes share one set-up.
struct AxisMembers {
  double& origin;
  double& step;
  int16_t& count;
  int16_t& tick_px;
  double& units_per_px;
  int16_t& frame_first;  // frame_left or frame_top
  int16_t& frame_last;   // frame_right or frame_bottom
  int16_t& origin_px;
  int16_t& ready;
};

// Scales a ... b onto the pixels first ... last; each interval gets (last − first − 1) / count
// pixels. False, with the axis unset, when that leaves an interval without a pixel.
bool set_axis(double a, double b, int16_t first, int16_t last, const AxisMembers& axis)
{
  const NiceScale scale = nice_scale(a, b);
  const auto tick_px = static_cast<int16_t>((last - first - 1) / scale.count);
  if (tick_px < 1) {
    axis.ready = 0;  // too narrow: the chart stays unusable until a proper set-up
    return false;
  }
  axis.origin = scale.origin;
  axis.step = scale.step;
  axis.count = scale.count;
  axis.tick_px = tick_px;
  axis.units_per_px = scale.step / tick_px;
  axis.frame_first = first;
  axis.frame_last = static_cast<int16_t>(first + tick_px * scale.count);
  axis.origin_px = static_cast<int16_t>(tick_px * scale.origin_index);
  axis.ready = 1;
  return true;
}

}  // namespace

void plot_set_x_axis(double a, double b, int16_t left, int16_t right)
{
  if (axes_frozen())
    return;
  PlotState& p = plot_state;
  if (!set_axis(a, b, left, right,
                {p.x_origin, p.x_step, p.x_count, p.x_tick_px, p.x_units_per_px, p.frame_left, p.frame_right,
                 p.x_origin_px, p.x_ready}))
    return;
  p.column_count = static_cast<int16_t>(p.frame_right - p.frame_left + 1);
  p.next_column = 0;
}

void plot_set_y_axis(double a, double b, int16_t top, int16_t bottom)
{
  if (axes_frozen())
    return;
  PlotState& p = plot_state;
  set_axis(a, b, top, bottom,
           {p.y_origin, p.y_step, p.y_count, p.y_tick_px, p.y_units_per_px, p.frame_top, p.frame_bottom, p.y_origin_px,
            p.y_ready});
}

namespace {

// Decimal places of the labels: one more for steps of 2.5 · 10^k than for 2 or 5 · 10^k.
int label_places(double step)
{
  const double d = std::log10(step * 1.1);
  const double f = -std::floor(d);
  const double frac = d + f;
  int places = static_cast<int>(f);
  if (frac > 0.35 && frac < 0.5)
    places = places + 1;
  if (places < 1)
    places = 1;
  if (places > 9)
    places = 9;
  return places;
}

void free_labels(int16_t count)
{
  for (int16_t i = 0; i <= count; ++i) {
    farfree(plot_state.label_text[i]);
    plot_state.label_text[i] = nullptr;
  }
}

// Copies of the tick labels with their widths: fixed-point while every label is at most
// 80 pixels wide, otherwise the whole axis in exponent form.
void make_labels(const AxisLabels& axis)
{
  char text[LABEL_BUFFER_BYTES];
  const int places = label_places(axis.step);
  int16_t made = 0;
  bool too_wide = false;
  for (int16_t i = 0; i <= axis.count; ++i) {
    const double value = (i - axis.origin_index) * axis.step + axis.origin;
    std::snprintf(text, sizeof text, "%3.*lf", places, value);
    const int16_t width = text_width(text);
    if (width > LABEL_MAX_WIDTH_PX) {
      too_wide = true;
      break;
    }
    plot_state.label_width[i] = width;
    plot_state.label_text[i] = dup_string(text);
    made = static_cast<int16_t>(i + 1);
  }
  if (!too_wide)
    return;
  free_labels(static_cast<int16_t>(made - 1));
  for (int16_t i = 0; i <= axis.count; ++i) {
    const double value = (i - axis.origin_index) * axis.step + axis.origin;
    std::snprintf(text, sizeof text, "%3.3le", value);
    plot_state.label_width[i] = text_width(text);
    plot_state.label_text[i] = dup_string(text);
  }
}

void draw_y_labels()
{
  const PlotState& p = plot_state;
  make_labels({p.y_origin, p.y_step, p.y_count, static_cast<int16_t>(p.y_origin_px / p.y_tick_px)});
  for (int16_t i = 0; i <= p.y_count; ++i) {
    int x = p.frame_left - p.label_width[i] - Y_LABEL_GAP_PX;  // wider than 16 bits near the edge
    if (x < graph_state.clip_left)
      x = graph_state.clip_left;
    text_at(static_cast<int16_t>(x), static_cast<int16_t>(p.frame_bottom - Y_LABEL_RAISE_PX - i * p.y_tick_px),
            p.label_text[i]);
    farfree(plot_state.label_text[i]);
    plot_state.label_text[i] = nullptr;
  }
}

// Scans the labels first, first + k, ... last; false when two come within the gap or a
// label would reach past the clip window's left or right edge.
bool x_stride_fits(int16_t first, int16_t last, int16_t k)
{
  PlotState& p = plot_state;
  bool scanned = false;
  int16_t previous_end = 0;
  for (int16_t i = first; i <= last; i = static_cast<int16_t>(i + k)) {
    const int16_t width = p.label_width[i];
    const int16_t left = static_cast<int16_t>(p.frame_left + i * p.x_tick_px - width / 2);
    p.label_left[i] = left;
    if (scanned && left <= previous_end + X_LABEL_GAP_PX)
      return false;
    if (left < graph_state.clip_left || left + width - 1 > graph_state.clip_right)
      return false;
    previous_end = static_cast<int16_t>(left + width);
    scanned = true;
  }
  return true;
}

void draw_x_labels()
{
  const PlotState& p = plot_state;
  const int16_t r = static_cast<int16_t>(p.x_origin_px / p.x_tick_px);
  make_labels({p.x_origin, p.x_step, p.x_count, r});
  int16_t k = 1;
  int16_t first = 0;
  int16_t last = p.x_count;
  while (!x_stride_fits(first, last, k) && first != last) {
    k = static_cast<int16_t>(k + 1);
    first = static_cast<int16_t>(r % k);
    last = static_cast<int16_t>(r + ((p.x_count - r) / k) * k);
  }
  for (int16_t i = first; i <= last; i = static_cast<int16_t>(i + k))
    text_at(p.label_left[i], static_cast<int16_t>(p.frame_bottom - 1), p.label_text[i]);
  free_labels(p.x_count);
}

}  // namespace

void plot_draw_axes(int16_t grid_color, int16_t label_color)
{
  PlotState& p = plot_state;
  if (p.x_ready == 0 || p.y_ready == 0 || p.axes_drawn != 0)
    return;
  const int16_t entry_color = graph_state.logical_color;
  set_draw_color(grid_color);
  for (int16_t j = 0; j <= p.y_count; ++j)
    hspan(p.frame_left, p.frame_right, static_cast<int16_t>(p.frame_top + j * p.y_tick_px));
  for (int16_t i = 0; i <= p.x_count; ++i)
    vspan(static_cast<int16_t>(p.frame_left + i * p.x_tick_px), p.frame_top, p.frame_bottom);
  set_draw_color(label_color);
  draw_y_labels();
  draw_x_labels();
  set_draw_color(entry_color);
  p.axes_drawn = 1;
}
