// Throughput of the mark-up engine, render_markup measuring and drawing, on both adapters:
// the page title, a tick label, a text dense with mark-up commands and a long plain line.
#include <benchmark/benchmark.h>

#include <cstring>

#include "graphics_setup.h"
#include "platform/cp866.h"
#include "text/font.h"
#include "text/markup.h"

namespace {

constexpr auto title_text = cp866("Вариант 27.  График зависимости  y = F(x)");
constexpr auto mixed_text =
    cp866("F#<1#=(x) = #Vx#V + #-abc#- ^r#a^d #_under#~over#_ x#>2#<3#=y ^12#S ^C^g ^<^=^>");
const char* const label_text = "0.16";
const char* const plain_text =
    "The quick brown fox jumps over the lazy dog 0123456789 THE QUICK BROWN FOX JUMPS";

// One text measured or drawn at a fixed place; throughput in text bytes.
void run_markup(benchmark::State& state, const char* text, int16_t hercules, MarkupMode mode)
{
  bench_open_graphics(hercules);
  set_draw_color(15);
  for (auto _ : state) {
    int16_t x = 20;
    int16_t y = 100;
    render_markup(&x, &y, text, mode);
    benchmark::DoNotOptimize(x);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::strlen(text)));
  state.SetLabel(hercules ? "hercules" : "ega");
}

void BM_measure(benchmark::State& state, const char* text, int16_t hercules)
{
  run_markup(state, text, hercules, MarkupMode::measure);
}
void BM_draw(benchmark::State& state, const char* text, int16_t hercules)
{
  run_markup(state, text, hercules, MarkupMode::draw);
}

}  // namespace

BENCHMARK_CAPTURE(BM_measure, title_ega, title_text.bytes, 0);
BENCHMARK_CAPTURE(BM_draw, title_ega, title_text.bytes, 0);
BENCHMARK_CAPTURE(BM_measure, label_ega, label_text, 0);
BENCHMARK_CAPTURE(BM_draw, label_ega, label_text, 0);
BENCHMARK_CAPTURE(BM_measure, mixed_ega, mixed_text.bytes, 0);
BENCHMARK_CAPTURE(BM_draw, mixed_ega, mixed_text.bytes, 0);
BENCHMARK_CAPTURE(BM_measure, plain_ega, plain_text, 0);
BENCHMARK_CAPTURE(BM_draw, plain_ega, plain_text, 0);
BENCHMARK_CAPTURE(BM_measure, title_hercules, title_text.bytes, 1);
BENCHMARK_CAPTURE(BM_draw, title_hercules, title_text.bytes, 1);
BENCHMARK_CAPTURE(BM_measure, label_hercules, label_text, 1);
BENCHMARK_CAPTURE(BM_draw, label_hercules, label_text, 1);
BENCHMARK_CAPTURE(BM_measure, mixed_hercules, mixed_text.bytes, 1);
BENCHMARK_CAPTURE(BM_draw, mixed_hercules, mixed_text.bytes, 1);
BENCHMARK_CAPTURE(BM_measure, plain_hercules, plain_text, 1);
BENCHMARK_CAPTURE(BM_draw, plain_hercules, plain_text, 1);

BENCHMARK_MAIN();
