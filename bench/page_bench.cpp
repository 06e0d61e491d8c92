// One whole plot page of the program, from cleardevice to just before the key wait, on
// each adapter, with the program's own data: page 1 (F alone) and page 2 (G and F). The
// page is built from the chart operations in the order the plot page calls them. Then the
// drawn page shown headless: written as a PNG file, and turned into palette indices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "app/variant.h"
#include "chart/plot.h"
#include "chart/trace.h"
#include "graphics/graph.h"
#include "graphics/primitives.h"
#include "graphics_setup.h"
#include "numeric/interpolation.h"
#include "numeric/least_squares.h"
#include "numeric/svd.h"
#include "platform/bgi.h"
#include "platform/cp866.h"
#include "platform/png_writer.h"
#include "platform/settings.h"
#include "text/output.h"

namespace {

constexpr int16_t STEPS = 160;
constexpr auto function_label = cp866(" y = F");
constexpr int8_t MARKER_DY[5] = {-2, -1, 0, 1, 2};
constexpr int8_t MARKER_DX[5] = {-1, -2, -3, -2, -1};
constexpr uint8_t MARKER_PATTERN[5] = {0xE0, 0x88, 0x82, 0x88, 0xE0};

struct Series {
  double g[STEPS + 1];
  double f[STEPS + 1];
};

// The nodes, the fitted coefficients and both tabulated series, as the driver makes them.
const Series& program_series()
{
  static Series series;
  static bool made = false;
  if (made)
    return series;
  VariantState& s = variant_state;
  s.x_min = 0.0;
  s.x_max = variant_data.x_end;
  for (int i = 0; i < node_count; ++i)
    s.nodes[i] = i;
  linear_slopes(s.nodes, variant_data.samples, s.slopes, node_count - 1);
  double a[node_count * coefficient_count], u[node_count * coefficient_count];
  double w[coefficient_count], v[coefficient_count * coefficient_count], work[coefficient_count];
  for (int j = 0; j < coefficient_count; ++j) {
    s.coefficients[0] = s.coefficients[1] = 0.0;
    s.coefficients[j] = 1.0;
    for (int i = 0; i < node_count; ++i)
      a[i * coefficient_count + j] = fit_model(s.nodes[i]);
  }
  int16_t status = 0;
  svd(a, w, 1, u, 1, v, work, node_count, coefficient_count, &status);
  sv_solve(u, w, v, variant_data.samples, node_count, coefficient_count, sv_tolerance,
           s.coefficients);
  for (int i = 0; i <= STEPS; ++i) {
    const double x = i / 16.0;
    series.g[i] = linear_eval(x, s.nodes, variant_data.samples, s.slopes, node_count - 1);
    series.f[i] = fit_model(x);
  }
  plot_state.sample_markers = {node_count, variant_data.marker_color, s.nodes, variant_data.samples};
  made = true;
  return series;
}

void trace_curves(const double* series1, const double* series2)
{
  const PlotState& p = plot_state;
  const double h = 10.0 / STEPS;
  const double inv = STEPS / 10.0;
  double values[SERIES_COUNT] = {};
  for (int16_t c = 0; c < p.column_count; ++c) {
    const double t = (c - p.x_origin_px) * p.x_units_per_px + p.x_origin;
    int j = static_cast<int>(std::floor(t * inv));
    j = j < 0 ? 0 : (j >= STEPS - 1 ? STEPS - 1 : j);
    const double f = (t - j * h) / h;
    values[0] = series1[j] + (series1[j + 1] - series1[j]) * f;
    values[1] = series2[j] + (series2[j + 1] - series2[j]) * f;
    plot_trace(c, values);
  }
}

void draw_page(const double* series1, const double* series2)
{
  cleardevice();
  const int16_t entry_color = graph_state.logical_color;
  set_draw_color(15);
  plot_reset();
  plot_set_x_axis(0.0, 10.0, 130, 600);
  double lo = series1[0], hi = series1[0];
  for (int j = 0; j <= STEPS; ++j)
    for (const double v : {series1[j], series2[j]}) {
      if (v < lo)
        lo = v;
      else if (v > hi)
        hi = v;
    }
  if (hi - lo < 0.01)
    hi = lo + 0.01;
  plot_set_y_axis(lo, hi, 26, 306);
  plot_draw_axes(graph_state.hercules ? 15 : 8, 15);

  char title[200];
  std::snprintf(title, sizeof title, "%s%1i.  %s%s(%s)%s", plot_state.title_variant_word,
                variant_data.variant, plot_state.title_caption, function_label.bytes, "x", "");
  const int16_t width = text_width(title);
  text_at(static_cast<int16_t>((graph_state.max_x - width) / 2), 328, title);

  plot_series_color(0, variant_data.series1_color);
  plot_series_color(1, variant_data.series2_color);
  trace_curves(series1, series2);
  const SampleMarkers& m = plot_state.sample_markers;
  set_draw_color(m.color);
  for (int16_t i = 0; i < m.count; ++i) {
    const auto column = static_cast<int16_t>(plot_state.frame_left + plot_state.x_origin_px +
                                             std::trunc((m.x[i] - plot_state.x_origin) /
                                                        plot_state.x_units_per_px));
    stamp_pattern(column, plot_value_row(m.y[i]), MARKER_DX, MARKER_DY, MARKER_PATTERN, 5);
  }
  set_draw_color(entry_color);
}

void BM_plot_page(benchmark::State& state, int16_t hercules, int page)
{
  const Series& series = program_series();
  bench_open_graphics(hercules);
  const double* first = page == 1 ? series.f : series.g;
  for (auto _ : state)
    draw_page(first, series.f);
  state.SetLabel(hercules ? "hercules" : "ega");
}

// The page written as its PNG file, as a headless key wait does (temporary file and rename).
void BM_page_png(benchmark::State& state, int16_t hercules)
{
  const Series& series = program_series();
  bench_open_graphics(hercules);
  draw_page(series.g, series.f);
  for (auto _ : state)
    if (write_page_png(platform_settings.png_dir, "lsqlab-bench.png", hercules) != 0)
      state.SkipWithError("the page could not be written");
  state.SetLabel(hercules ? "hercules" : "ega");
}

void BM_page_indices(benchmark::State& state, int16_t hercules)
{
  static uint8_t indices[PAGE_PIXELS_MAX];
  const Series& series = program_series();
  bench_open_graphics(hercules);
  draw_page(series.g, series.f);
  for (auto _ : state) {
    visible_page_indices(hercules, indices);
    benchmark::DoNotOptimize(indices);
  }
  state.SetLabel(hercules ? "hercules" : "ega");
}

}  // namespace

BENCHMARK_CAPTURE(BM_plot_page, page1_ega, 0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_plot_page, page2_ega, 0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_plot_page, page1_hercules, 1, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_plot_page, page2_hercules, 1, 2)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_page_png, ega, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_page_png, hercules, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_page_indices, ega, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_page_indices, hercules, 1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
