// The program's own plot pages for the benchmarks: the nodes, the fit and both tabulated series
// made by the driver's steps (without their printed reports), and a page drawn from them by
// draw_plot_page with the driver's arguments.
#pragma once

#include "app/driver.h"
#include "app/variant.h"
#include "chart/page.h"
#include "chart/plot.h"
#include "numeric/least_squares.h"
#include "platform/hardware/cp866.h"

constexpr int16_t PROGRAM_STEPS = 160;

struct ProgramSeries {
  double g[PROGRAM_STEPS + 1];
  double f[PROGRAM_STEPS + 1];
};

inline const ProgramSeries& program_series()
{
  static ProgramSeries series;
  static bool made = false;
  if (made)
    return series;
  prepare_nodes();
  LeastSquaresFit fit;
  compute_fit(node_count, coefficient_count, fit);
  release_fit(fit);
  tabulate(series.g, series.f);
  plot_state.sample_markers = {node_count, variant_data.marker_color, variant_state.nodes, variant_data.samples};
  made = true;
  return series;
}

// Plot page 1 (F alone) or 2 (G and F) on the open graphics.
inline void draw_program_page(int page)
{
  static constexpr auto function_label = cp866(" y = F");
  const ProgramSeries& series = program_series();
  draw_plot_page(variant_data.variant, variant_state.x_min, variant_state.x_max, page == 1 ? series.f : series.g,
                 series.f, PROGRAM_STEPS, "x", function_label.bytes, -1, variant_data.series1_color,
                 variant_data.series2_color);
}
