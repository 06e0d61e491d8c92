// The program's one straight run: fit report, tabulation report, two plot pages, exit.
#include "app/driver.h"

#include "app/run_report.h"
#include "app/variant.h"
#include "chart/page.h"
#include "chart/plot.h"
#include "numeric/interpolation.h"
#include "numeric/least_squares.h"
#include "platform/pc/console.h"
#include "platform/hardware/cp866.h"
#include "platform/pc/farheap.h"
#include "runtime/alloc.h"
#include "runtime/termination.h"

// Fits the model to the samples, tabulates interpolant and model on one even grid, then prints and
// plots both tables. The steps pass data through variant_state, so their order matters:
// prepare_nodes sets the range, nodes and slopes that tabulate reads, and the fit must succeed
// before fit_model is evaluated. The two series live on the heap from tabulation until the second
// plot page has used them.
static constexpr int16_t last_node = node_count - 1;
static constexpr auto table_title = cp866("Результаты аппроксимации.  Вариант ");
static constexpr auto function_label = cp866(" y = F");

void prepare_nodes()
{
  variant_state.x_min = 0.0;
  variant_state.x_max = static_cast<double>(variant_data.x_end);
  const double h = (variant_state.x_max - variant_state.x_min) / static_cast<double>(last_node);
  double x = variant_state.x_min;
  for (int i = 0; i < node_count; ++i) {
    variant_state.nodes[i] = x;
    x = h + x;  // repeated addition, as the original builds them
  }
  // Needs the finished nodes, so it follows the loop; last_node is the highest index, one less
  // than the node count.
  linear_slopes(variant_state.nodes, variant_data.samples, variant_state.slopes, last_node);
}

void fit_or_end()
{
  if (fit_least_squares(node_count, coefficient_count) != 0)
    terminate(7);
}

// The grid x_min, x_min + dx, ... by repeated addition, as the original steps through it.
static double grid_step()
{
  // A range of 10 in 160 steps gives 0.0625.
  return (variant_state.x_max - variant_state.x_min) / static_cast<double>(variant_data.table_steps);
}

void tabulate(double* g, double* f)
{
  const double dx = grid_step();
  double x = variant_state.x_min;
  // The bound is inclusive: both ends of the range are tabulated, so g and f need table_steps + 1
  // elements.
  for (int i = 0; i <= variant_data.table_steps; ++i) {
    g[i] = linear_eval(x, variant_state.nodes, variant_data.samples, variant_state.slopes, last_node);
    f[i] = fit_model(x);
    x = dx + x;
  }
}

void print_table(const double* g, const double* f)
{
  const double dx = grid_step();
  double x = variant_state.x_min;
  for (int i = 0; i <= variant_data.table_steps; ++i) {
    // x advances on skipped rows too, with the same additions as in tabulate, so it stays matched
    // to g[i] and f[i]. Printing every 8th point of a 0.0625 grid gives rows 0.5 apart.
    if (i % variant_data.print_step == 0)
      cprintf("%34.1lf%10.4lf%10.4lf\n", x, g[i], f[i]);
    x = dx + x;
  }
}

[[noreturn]] void lsqlab_main()
{
  prepare_nodes();
  fit_or_end();

  clrscr();
  cprintf("%59s%2i\n\n%33s%10s%10s\n", table_title.bytes, variant_data.variant, "x", "G(x)", "F(x)");
  // 160 steps make 161 points, hence 1288 bytes per series.
  const uint32_t series_bytes = static_cast<uint32_t>(variant_data.table_steps + 1) * 8u;
  auto* g = static_cast<double*>(guarded_alloc(series_bytes));
  auto* f = static_cast<double*>(guarded_alloc(series_bytes));
  tabulate(g, f);
  print_table(g, f);
  wait_key();

  SampleMarkers& markers = plot_state.sample_markers;
  markers.count = node_count;
  markers.color = variant_data.marker_color;
  markers.x = variant_state.nodes;
  markers.y = variant_data.samples;
  const double x_min = variant_state.x_min;
  const double x_max = variant_state.x_max;
  // f is passed as both series here; g first appears on the next page.
  plot_page(variant_data.variant, x_min, x_max, f, f, variant_data.table_steps, "x", function_label.bytes, -1,
            variant_data.series1_color, variant_data.series2_color);
  plot_page(variant_data.variant, x_min, x_max, g, f, variant_data.table_steps, "x", function_label.bytes, -1,
            variant_data.series1_color, variant_data.series2_color);

  // Both plot calls take f and the second takes g, so neither can be freed earlier.
  farfree(g);
  farfree(f);
  write_run_report();
  terminate(0);
}
