// Series tracing: each value to a pixel row, joined to the previous column by vertical runs.
#include "chart/trace.h"

#include <cmath>

#include "chart/plot.h"
#include "graphics/graph.h"
#include "graphics/primitives.h"

namespace {

// t rounded to the nearest integer, halves away from zero, held within ±PLOT_ROW_LIMIT.
double rounded_rows(double t)
{
  double n = t >= 0.0 ? std::trunc(t + 0.5) : -std::trunc(0.5 - t);
  if (!(n > -PLOT_ROW_LIMIT))  // also catches not-a-number
    n = -PLOT_ROW_LIMIT;
  if (n > PLOT_ROW_LIMIT)
    n = PLOT_ROW_LIMIT;
  return n;
}

int16_t origin_row() { return static_cast<int16_t>(plot_state.frame_bottom - plot_state.y_origin_px); }

double row_centre_value(int16_t row) { return plot_state.y_origin - (row - origin_row()) * plot_state.y_units_per_px; }

// Joins series s from the previous column to row in column x: a step of more than one row
// is split at the row of the midpoint value, the part nearer the previous sample drawn as
// an extension of the previous column's run.
void join_series(int16_t s, int16_t x, int16_t row, double v)
{
  PlotState& p = plot_state;
  const int16_t prow = p.last_row[s];
  int16_t top = row;
  int16_t bottom = row;
  int16_t from = 1;
  int16_t to = 0;
  if (row > prow + 1 || row < prow - 1) {
    const double mid = (p.last_value[s] + v) / 2.0;
    const int16_t mrow = plot_value_row(mid);
    const double mval = row_centre_value(mrow);
    if (row > prow + 1) {
      const int16_t split = static_cast<int16_t>(mid > mval ? mrow - 1 : mrow);
      from = static_cast<int16_t>(p.run_bottom[s] + 1);
      to = split;
      top = static_cast<int16_t>(split + 1);
    } else {
      const int16_t split = static_cast<int16_t>(mid < mval ? mrow + 1 : mrow);
      from = split;
      to = static_cast<int16_t>(p.run_top[s] - 1);
      bottom = static_cast<int16_t>(split - 1);
    }
  }
  if (from <= to)
    vspan(static_cast<int16_t>(x - 1), from, to);
  vspan(x, top, bottom);
  p.run_top[s] = top;
  p.run_bottom[s] = bottom;
}

}  // namespace

int16_t plot_value_row(double v)
{
  const double t = (v - plot_state.y_origin) / plot_state.y_units_per_px;
  return static_cast<int16_t>(origin_row() - rounded_rows(t));
}

void plot_series_color(int16_t k, int16_t color)
{
  if (plot_state.tracing != 0 || k < 0 || k >= SERIES_COUNT)
    return;
  if (color >= 0) {
    plot_state.series_color[k] = color;
    plot_state.series_on[k] = 1;
  } else {
    plot_state.series_on[k] = 0;
  }
}

void plot_trace(int16_t i, const double* values)
{
  PlotState& p = plot_state;
  if (p.x_ready == 0 || p.y_ready == 0 || i < p.next_column || i > p.column_count)
    return;
  bool fresh = p.tracing == 0;
  p.tracing = 1;
  if (i > p.next_column) {
    fresh = true;
    p.next_column = i;
  }
  const int16_t entry_color = graph_state.logical_color;
  const int16_t x = static_cast<int16_t>(p.frame_left + i);
  for (int16_t s = 0; s < SERIES_COUNT; ++s) {
    if (p.series_on[s] == 0)
      continue;
    set_draw_color(p.series_color[s]);
    const double v = values[s];
    const int16_t row = plot_value_row(v);
    if (fresh) {
      put_dot(x, row);
      p.run_top[s] = row;
      p.run_bottom[s] = row;
    } else {
      join_series(s, x, row, v);
    }
    p.last_value[s] = v;
    p.last_row[s] = row;
  }
  p.next_column = static_cast<int16_t>(p.next_column + 1);
  set_draw_color(entry_color);
}
