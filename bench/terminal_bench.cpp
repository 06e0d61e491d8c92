// The plot pages as the terminal screen sends them: the sixel encoder on the program's own
// pages at the sizes a terminal shows them, its bytes set beside what libsixel's img2sixel
// (libsixel-bin) writes for the same picture in the page's colours, and the kitty graphics
// escapes of the page's PNG.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics_setup.h"
#include "platform/picture/page_png.h"
#include "platform/picture/sixel.h"
#include "platform/picture/terminal_image.h"
#include "platform/picture/visible_page.h"
#include "program_page.h"

namespace {

void count_bytes(void* context, const char* bytes, size_t length)
{
  benchmark::DoNotOptimize(bytes);
  *static_cast<size_t*>(context) += length;
}

std::vector<uint8_t> page_indices(int16_t hercules, int page)
{
  bench_open_graphics(hercules);
  draw_program_page(page);
  std::vector<uint8_t> indices(PAGE_PIXELS_MAX);
  visible_page_indices(hercules, indices.data());
  return indices;
}

SixelPicture sixel_picture(const std::vector<uint8_t>& indices, int16_t hercules, uint32_t width, uint32_t height)
{
  SixelPicture picture;
  picture.indices = indices.data();
  picture.width = static_cast<uint32_t>(page_width(hercules));
  picture.height = static_cast<uint32_t>(page_height(hercules));
  picture.palette_rgb = hercules ? herc_palette_rgb : ega_palette_rgb;
  picture.colours = hercules ? 2 : 16;
  picture.out_width = width;
  picture.out_height = height;
  return picture;
}

// img2sixel's bytes for the picture, scaled as the encoder scales it (each pixel the page pixel
// under its centre) and given as a PPM, reduced to the page's colours; 0 when it cannot run.
size_t libsixel_bytes(const SixelPicture& p)
{
  const std::string dir = bench_temp_dir();
  const std::string ppm = dir + "/page.ppm", sixel = dir + "/page.six";
  std::FILE* f = std::fopen(ppm.c_str(), "wb");
  if (!f)
    return 0;
  std::fprintf(f, "P6\n%u %u\n255\n", p.out_width, p.out_height);
  for (uint32_t y = 0; y < p.out_height; ++y)
    for (uint32_t x = 0; x < p.out_width; ++x) {
      const uint32_t sy = (2 * y + 1) * p.height / (2 * p.out_height);
      const uint32_t sx = (2 * x + 1) * p.width / (2 * p.out_width);
      const uint32_t rgb = p.palette_rgb[p.indices[sy * p.width + sx]];
      const unsigned char pixel[3] = {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                                      static_cast<unsigned char>(rgb)};
      std::fwrite(pixel, 1, 3, f);
    }
  std::fclose(f);
  const std::string command = "img2sixel -p " + std::to_string(p.colours) + " -o " + sixel + " " + ppm + " 2>/dev/null";
  struct stat info {};
  if (std::system(command.c_str()) != 0 || stat(sixel.c_str(), &info) != 0)
    return 0;
  return static_cast<size_t>(info.st_size);
}

void BM_sixel_page(benchmark::State& state, int16_t hercules, int page)
{
  const auto width = static_cast<uint32_t>(state.range(0));
  const uint32_t height = width / 4 * 3;
  const std::vector<uint8_t> indices = page_indices(hercules, page);
  const SixelPicture picture = sixel_picture(indices, hercules, width, height);
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    sixel_encode(picture, count_bytes, &bytes);
  }
  const size_t theirs = libsixel_bytes(picture);
  state.counters["sixel_bytes"] = static_cast<double>(bytes);
  state.counters["img2sixel_bytes"] = static_cast<double>(theirs);
  state.counters["ratio"] = theirs ? static_cast<double>(bytes) / static_cast<double>(theirs) : 0.0;
  state.SetLabel(std::string(hercules ? "hercules" : "ega") + " page " + std::to_string(page));
}

// The page's raw PNG encoded and sent as kitty graphics escapes.
void BM_kitty_page(benchmark::State& state, int16_t hercules)
{
  page_indices(hercules, 2);
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    size_t length = 0;
    const uint8_t* png = encode_page_png(hercules, PageForm::raw, &length);
    send_kitty_png(png, length, 104, 39, count_bytes, &bytes);
  }
  state.counters["escape_bytes"] = static_cast<double>(bytes);
  state.SetLabel(hercules ? "hercules" : "ega");
}

}  // namespace

BENCHMARK_CAPTURE(BM_sixel_page, ega_page1, 0, 1)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_sixel_page, ega_page2, 0, 2)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_sixel_page, hercules_page1, 1, 1)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_sixel_page, hercules_page2, 1, 2)->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_kitty_page, ega, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_kitty_page, hercules, 1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
