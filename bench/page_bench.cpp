// One whole plot page of the program, drawn by draw_plot_page (the page without its key
// wait), on each adapter, with the program's own data: page 1 (F alone) and page 2 (G and
// F). Then the drawn page shown headless: written as a PNG file in both forms, and turned into
// palette indices. And the page's PNG encoded in memory in both picture forms: the project's
// encoder against libpng with zlib (as the picture files are written) and libdeflate.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <png.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/variant.h"
#include "chart/page.h"
#include "chart/plot.h"
#include "graphics/graph.h"
#include "graphics_setup.h"
#include "program_page.h"
#include "numeric/least_squares.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/hardware/cp866.h"
#include "platform/picture/png_encoder.h"
#include "platform/picture/page_png.h"
#include "platform/host/settings.h"
#include "platform/hardware/video.h"

namespace {

void BM_plot_page(benchmark::State& state, int16_t hercules, int page)
{
  bench_open_graphics(hercules);
  for (auto _ : state)
    draw_program_page(page);
  state.SetLabel(hercules ? "hercules" : "ega");
}

// The page written as its PNG file in a picture form, as a headless key wait does (encoding,
// temporary file, one write, the exchange of names over the previous round's file).
void BM_page_png(benchmark::State& state, int16_t hercules, int16_t display)
{
  bench_open_graphics(hercules);
  draw_program_page(2);
  const PageForm form = display ? PageForm::display : PageForm::raw;
  for (auto _ : state)
    if (write_page_png(bench_temp_dir(), "lsqlab-bench.png", hercules, form) != 0)
      state.SkipWithError("the page could not be written");
  state.SetLabel(std::string(hercules ? "hercules" : "ega") + (display ? " display" : " raw"));
}

void BM_page_indices(benchmark::State& state, int16_t hercules)
{
  static uint8_t indices[PAGE_PIXELS_MAX];
  bench_open_graphics(hercules);
  draw_program_page(2);
  for (auto _ : state) {
    visible_page_indices(hercules, indices);
    benchmark::DoNotOptimize(indices);
  }
  state.SetLabel(hercules ? "hercules" : "ega");
}

// ---- PNG encoding in memory ----

// The drawn page (page 2, both curves) and its picture in the form asked for.
PngPicture drawn_page(int16_t hercules, int16_t display)
{
  bench_open_graphics(hercules);
  draw_program_page(2);
  return page_form_picture(hercules, display ? PageForm::display : PageForm::raw);
}

// The picture's rows as a PNG decoder sees them: scaled, each led by filter byte 0.
std::vector<uint8_t> filtered_rows(const PngPicture& p)
{
  const uint32_t per_byte = 8 / p.depth;
  const uint32_t width = p.width * p.scale_x;
  const uint32_t row_bytes = 1 + (width * p.depth + 7) / 8;
  std::vector<uint8_t> rows(size_t{row_bytes} * p.height * p.scale_y, 0);
  uint8_t scratch[PNG_SOURCE_ROW_BYTES_MAX];
  for (uint32_t y = 0; y < p.height; ++y) {
    const uint8_t* source = page_png_rows(p.depth == 1)(nullptr, y, scratch);
    for (uint32_t copy = 0; copy < p.scale_y; ++copy) {
      uint8_t* out = rows.data() + size_t{row_bytes} * (y * p.scale_y + copy) + 1;
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t from = x / p.scale_x;
        const uint32_t pixel =
            (source[from / per_byte] >> (8 - p.depth * (from % per_byte + 1))) & ((1u << p.depth) - 1);
        out[x / per_byte] = static_cast<uint8_t>(out[x / per_byte] | pixel << (8 - p.depth * (x % per_byte + 1)));
      }
    }
  }
  return rows;
}

void label_png(benchmark::State& state, int16_t hercules, int16_t display, size_t bytes)
{
  state.SetLabel(std::string(hercules ? "hercules" : "ega") + (display ? " display" : " raw"));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

// The project's encoder, the rows packed from the display memory as it goes.
void BM_png_encoder(benchmark::State& state, int16_t hercules, int16_t display)
{
  const PngPicture picture = drawn_page(hercules, display);
  std::vector<uint8_t> out(png_encoded_size_max(picture));
  size_t length = 0;
  for (auto _ : state) {
    length = png_encode(picture, page_png_rows(hercules), nullptr, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  if (length == 0)
    state.SkipWithError("the page could not be encoded");
  label_png(state, hercules, display, length);
}

struct MemoryFile {
  std::vector<uint8_t> bytes;
};

void append_to_memory(png_structp png, png_bytep data, size_t length)
{
  auto* file = static_cast<MemoryFile*>(png_get_io_ptr(png));
  file->bytes.insert(file->bytes.end(), data, data + length);
}

// libpng and zlib as the picture files are written: level 1, 2 KiB window, memLevel 3,
// no filter; the rows handed over already scaled (not timed).
void BM_png_libpng(benchmark::State& state, int16_t hercules, int16_t display)
{
  const PngPicture p = drawn_page(hercules, display);
  const std::vector<uint8_t> rows = filtered_rows(p);
  const uint32_t width = p.width * p.scale_x, height = p.height * p.scale_y;
  const size_t row_bytes = rows.size() / height;
  png_color palette[16];
  for (uint32_t i = 0; i < p.colours; ++i)
    palette[i] = {static_cast<png_byte>(p.palette_rgb[i] >> 16), static_cast<png_byte>(p.palette_rgb[i] >> 8),
                  static_cast<png_byte>(p.palette_rgb[i])};
  MemoryFile file;
  file.bytes.reserve(rows.size());
  for (auto _ : state) {
    file.bytes.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng failed");
      break;
    }
    png_set_write_fn(png, &file, append_to_memory, nullptr);
    png_set_compression_level(png, 1);
    png_set_compression_window_bits(png, 11);
    png_set_compression_mem_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, static_cast<int>(p.depth), PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, static_cast<int>(p.colours));
    png_set_pHYs(png, info, p.phys_x, p.phys_y, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
      png_write_row(png, rows.data() + y * row_bytes + 1);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    benchmark::DoNotOptimize(file.bytes.data());
  }
  label_png(state, hercules, display, file.bytes.size());
}

// libdeflate at level 1 on the filtered rows (not timed: the scaling; left out: the chunks,
// a few hundred bytes of CRC-32): the zlib stream alone.
void BM_png_libdeflate(benchmark::State& state, int16_t hercules, int16_t display)
{
  const PngPicture p = drawn_page(hercules, display);
  const std::vector<uint8_t> rows = filtered_rows(p);
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, rows.size()));
  size_t length = 0;
  for (auto _ : state) {
    length = libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_compressor(compressor);
  label_png(state, hercules, display, length);
}

}  // namespace

BENCHMARK_CAPTURE(BM_plot_page, page1_ega, 0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_plot_page, page2_ega, 0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_plot_page, page1_hercules, 1, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_plot_page, page2_hercules, 1, 2)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_page_png, ega_raw, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_page_png, ega_display, 0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_page_png, hercules_raw, 1, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_page_png, hercules_display, 1, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_page_indices, ega, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_page_indices, hercules, 1)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_png_encoder, ega_raw, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_png_encoder, ega_display, 0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_png_encoder, hercules_raw, 1, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_png_encoder, hercules_display, 1, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_png_libpng, ega_raw, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_png_libpng, ega_display, 0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_png_libpng, hercules_raw, 1, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_png_libpng, hercules_display, 1, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_png_libdeflate, ega_raw, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_png_libdeflate, ega_display, 0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_png_libdeflate, hercules_raw, 1, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_png_libdeflate, hercules_display, 1, 1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
