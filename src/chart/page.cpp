// One plot page: axes, centred title, the two curves column by column, the sample markers.
#include "chart/page.h"

#include <cmath>
#include <cstdio>

#include "chart/plot.h"
#include "chart/trace.h"
#include "graphics/graph.h"
#include "graphics/primitives.h"
#include "platform/pc/graphics_kernel.h"
#include "runtime/termination.h"
#include "text/output.h"

DrawnPages drawn_pages;

namespace {

constexpr int16_t PLOT_LEFT = 130;  // pixel ranges handed to the axis set-up
constexpr int16_t PLOT_RIGHT = 600;
constexpr int16_t PLOT_TOP = 26;
constexpr int16_t PLOT_BOTTOM = 306;
constexpr int16_t GRID_COLOR_EGA = 8;
constexpr int16_t GRID_COLOR_HERCULES = 15;
constexpr int16_t LABEL_COLOR = 15;
constexpr double MIN_VERTICAL_SPAN = 0.01;
constexpr int16_t TITLE_ROW = 328;
constexpr int16_t TITLE_BUFFER_BYTES = 200;

// The title: "<variant word><variant>.  <caption><label>[#<index#=](<argument>)".
void compose_title(char* title, int16_t variant, const char* arg_name, const char* func_label, int16_t index)
{
  const PlotState& p = plot_state;
  const char* const none = "";
  if (variant >= 0 && index >= 0)
    std::snprintf(title, TITLE_BUFFER_BYTES, "%s%1i.  %s%s#<%1i#=(%s)%s", p.title_variant_word, variant,
                  p.title_caption, func_label, index, arg_name, none);
  else if (variant >= 0)
    std::snprintf(title, TITLE_BUFFER_BYTES, "%s%1i.  %s%s(%s)%s", p.title_variant_word, variant, p.title_caption,
                  func_label, arg_name, none);
  else if (index >= 0)
    std::snprintf(title, TITLE_BUFFER_BYTES, "%s%s#<%1i#=(%s)%s", p.title_caption, func_label, index, arg_name, none);
  else
    std::snprintf(title, TITLE_BUFFER_BYTES, "%s%s(%s)%s", p.title_caption, func_label, arg_name, none);
}

void widen_range(double v, double& lo, double& hi)
{
  if (v < lo)
    lo = v;
  else if (v > hi)
    hi = v;
}

// Smallest and largest value of both series.
void vertical_range(const double* series1, const double* series2, int16_t steps, double& lo, double& hi)
{
  lo = series1[0];
  hi = series1[0];
  for (int j = 0; j <= steps; ++j) {  // int: steps may be the largest 16-bit count
    widen_range(series1[j], lo, hi);
    widen_range(series2[j], lo, hi);
  }
}

// Each pixel column's value by linear interpolation between the tabulated points; columns
// beyond either end continue the end interval's line. A table without an interval has no
// line to follow and draws no curve.
void trace_curves(double x_min, double x_max, const double* series1, const double* series2, int16_t steps)
{
  if (steps < 1)
    return;
  const PlotState& p = plot_state;
  const double h = (x_max - x_min) / steps;
  const double inv = steps / (x_max - x_min);
  const int16_t last = static_cast<int16_t>(steps - 1);
  double values[SERIES_COUNT] = {};
  for (int16_t c = 0; c < p.column_count; ++c) {
    const double t = (c - p.x_origin_px) * p.x_units_per_px + p.x_origin - x_min;
    const double jd = std::floor(t * inv);
    int16_t j = 0;
    if (jd >= last)
      j = last;
    else if (jd > 0.0)
      j = static_cast<int16_t>(jd);
    const double f = (t - j * h) / h;
    values[0] = series1[j] + (series1[j + 1] - series1[j]) * f;
    values[1] = series2[j] + (series2[j + 1] - series2[j]) * f;
    plot_trace(c, values);
  }
}

// Column of abscissa x: truncated toward zero, held within the row limit like rows are.
int16_t marker_column(double x)
{
  const PlotState& p = plot_state;
  double n = std::trunc((x - p.x_origin) / p.x_units_per_px);
  if (!(n > -PLOT_ROW_LIMIT))
    n = -PLOT_ROW_LIMIT;
  if (n > PLOT_ROW_LIMIT)
    n = PLOT_ROW_LIMIT;
  return static_cast<int16_t>(p.frame_left + p.x_origin_px + n);
}

// The value of grid line i of an axis whose origin tick lies origin_px pixels in.
double grid_value(double origin, double step, int16_t origin_px, int16_t tick_px, int16_t i)
{
  const int origin_tick = origin_px / tick_px;  // the origin lies on a tick
  return (i - origin_tick) * step + origin;
}

void record_drawn_page(const double* series1, const double* series2, int16_t steps, int16_t color1, int16_t color2)
{
  DrawnPages& pages = drawn_pages;
  if (pages.count < DRAWN_PAGES_KEPT) {
    const PlotState& p = plot_state;
    DrawnPage& page = pages.page[pages.count];
    page = DrawnPage{};
    page.axes = p.axes_drawn;
    if (page.axes) {
      page.x_first = grid_value(p.x_origin, p.x_step, p.x_origin_px, p.x_tick_px, 0);
      page.x_last = grid_value(p.x_origin, p.x_step, p.x_origin_px, p.x_tick_px, p.x_count);
      page.y_first = grid_value(p.y_origin, p.y_step, p.y_origin_px, p.y_tick_px, 0);
      page.y_last = grid_value(p.y_origin, p.y_step, p.y_origin_px, p.y_tick_px, p.y_count);
    }
    const bool curves = steps >= 1 && page.axes;
    page.color1 = curves ? color1 : int16_t{-1};
    page.color2 = curves ? color2 : int16_t{-1};
    page.same_series = series1 == series2 ? 1 : 0;
    page.markers = p.sample_markers.count;
    page.marker_color = p.sample_markers.color;
    page.hercules = graph_state.hercules;
  }
  if (pages.count < INT16_MAX)
    ++pages.count;
}

void stamp_markers()
{
  const SampleMarkers& m = plot_state.sample_markers;
  if (m.count == 0)
    return;
  set_draw_color(m.color);
  for (int16_t i = 0; i < m.count; ++i)
    stamp_pattern(marker_column(m.x[i]), plot_value_row(m.y[i]), SAMPLE_MARKER.dx, SAMPLE_MARKER.dy,
                  SAMPLE_MARKER.pattern, SAMPLE_MARKER.rows);
}

}  // namespace

void draw_plot_page(int16_t variant, double x_min, double x_max, const double* series1, const double* series2,
                    int16_t steps, const char* arg_name, const char* func_label, int16_t index, int16_t color1,
                    int16_t color2)
{
  graph_ensure_open();
  cleardevice();
  const int16_t grid_color = graph_state.hercules != 0 ? GRID_COLOR_HERCULES : GRID_COLOR_EGA;
  const int16_t entry_color = graph_state.logical_color;
  set_draw_color(LABEL_COLOR);

  plot_reset();
  plot_set_x_axis(x_min, x_max, PLOT_LEFT, PLOT_RIGHT);
  double lo = 0.0;
  double hi = 0.0;
  vertical_range(series1, series2, steps, lo, hi);
  if (hi - lo < MIN_VERTICAL_SPAN)
    hi = lo + MIN_VERTICAL_SPAN;
  plot_set_y_axis(lo, hi, PLOT_TOP, PLOT_BOTTOM);
  plot_draw_axes(grid_color, LABEL_COLOR);

  // The composed title goes out as it stands: a per cent sign in a caller's text is shown,
  // never taken for a conversion. It is measured as text_printf draws it, cut to its buffer.
  char title[TITLE_BUFFER_BYTES];
  compose_title(title, variant, arg_name, func_label, index);
  static_assert(TEXT_FORMAT_BYTES <= TITLE_BUFFER_BYTES);
  title[TEXT_FORMAT_BYTES - 1] = '\0';
  const int16_t width = text_width(title);
  text_printf(static_cast<int16_t>((graph_state.max_x - width) / 2), TITLE_ROW, "%s", title);

  plot_series_color(0, color1);
  plot_series_color(1, color2);
  trace_curves(x_min, x_max, series1, series2, steps);
  stamp_markers();
  set_draw_color(entry_color);
  record_drawn_page(series1, series2, steps, color1, color2);
}

void plot_page(int16_t variant, double x_min, double x_max, const double* series1, const double* series2, int16_t steps,
               const char* arg_name, const char* func_label, int16_t index, int16_t color1, int16_t color2)
{
  draw_plot_page(variant, x_min, x_max, series1, series2, steps, arg_name, func_label, index, color1, color2);
  read_key();
}
