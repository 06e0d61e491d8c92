// Throughput of the mark-up engine, render_markup measuring and drawing, on both adapters:
// the page title, a tick label, a text dense with mark-up commands and a long plain line.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "graphics_setup.h"
#include "platform/hardware/cp866.h"
#include "text/font.h"
#include "text/markup.h"

namespace {

constexpr auto title_text = cp866("Вариант 27.  График зависимости  y = F(x)");
constexpr auto mixed_text = cp866("F#<1#=(x) = #Vx#V + #-abc#- ^r#a^d #_under#~over#_ x#>2#<3#=y ^12#S ^C^g ^<^=^>");
const char* const label_text = "0.16";
const char* const plain_text = "The quick brown fox jumps over the lazy dog 0123456789 THE QUICK BROWN FOX JUMPS";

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

struct MarkupText {
  const char* name;
  const char* text;
};

const MarkupText texts[] = {
    {"title", title_text.bytes},
    {"label", label_text},
    {"mixed", mixed_text.bytes},
    {"plain", plain_text},
};

}  // namespace

// Every text measured and drawn on each adapter, EGA first: measure/title_ega, draw/title_ega …
int main(int argc, char** argv)
{
  for (const int16_t hercules : {int16_t{0}, int16_t{1}})
    for (const MarkupText& t : texts)
      for (const MarkupMode mode : {MarkupMode::measure, MarkupMode::draw}) {
        const std::string name = std::string(mode == MarkupMode::measure ? "BM_measure/" : "BM_draw/") + t.name +
                                 (hercules ? "_hercules" : "_ega");
        benchmark::RegisterBenchmark(name.c_str(), run_markup, t.text, hercules, mode);
      }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
