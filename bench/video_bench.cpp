// Cost of the frame-buffer primitives through the emulated display on both adapters: a
// full screen of horizontal spans, of vertical spans and of single dots, cleared between runs.
#include <benchmark/benchmark.h>

#include "graphics/graph.h"
#include "graphics/primitives.h"
#include "graphics_setup.h"

namespace {

void fill_by_hspans()
{
  for (int16_t y = 0; y <= graph_state.max_y; ++y)
    hspan(0, graph_state.max_x, y);
}

void fill_by_vspans()
{
  for (int16_t x = 0; x <= graph_state.max_x; ++x)
    vspan(x, 0, graph_state.max_y);
}

// Every eighth pixel of every row: one dot per display byte, as a curve's points cost.
void dot_every_byte()
{
  for (int16_t y = 0; y <= graph_state.max_y; ++y)
    for (int16_t x = 3; x <= graph_state.max_x; x += 8)
      put_dot(x, y);
}

void run_page(benchmark::State& state, void (*draw)(), int16_t hercules)
{
  bench_open_graphics(hercules);
  int16_t color = 1;
  for (auto _ : state) {
    set_draw_color(color);
    color = static_cast<int16_t>(color % 15 + 1);
    draw();
    benchmark::ClobberMemory();
  }
  state.SetLabel(hercules ? "hercules" : "ega");
}

void BM_hspan_page(benchmark::State& state, int16_t hercules) { run_page(state, fill_by_hspans, hercules); }
void BM_vspan_page(benchmark::State& state, int16_t hercules) { run_page(state, fill_by_vspans, hercules); }
void BM_dot_page(benchmark::State& state, int16_t hercules) { run_page(state, dot_every_byte, hercules); }

}  // namespace

BENCHMARK_CAPTURE(BM_hspan_page, ega, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_vspan_page, ega, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_dot_page, ega, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_hspan_page, hercules, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_vspan_page, hercules, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_dot_page, hercules, 1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
