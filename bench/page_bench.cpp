// One whole plot page of the program, from cleardevice to just before the key wait, on
// each adapter, with the program's own data: page 1 (F alone) and page 2 (G and F). The
// page is built from the chart operations in the order the plot page calls them. Then the
// drawn page shown headless: written as a PNG file in both forms, and turned into palette indices. And
// the page's PNG encoded in memory in both picture forms: the project's encoder against
// libpng with zlib (as the picture files are written) and libdeflate.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/variant.h"
#include "chart/plot.h"
#include "chart/trace.h"
#include "graphics/graph.h"
#include "graphics/primitives.h"
#include "graphics_setup.h"
#include "numeric/interpolation.h"
#include "numeric/least_squares.h"
#include "numeric/svd.h"
#include "platform/graphics_kernel.h"
#include "platform/cp866.h"
#include "platform/png_encoder.h"
#include "platform/png_writer.h"
#include "platform/settings.h"
#include "platform/video.h"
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

// The page written as its PNG file in a picture form, as a headless key wait does (encoding,
// temporary file, one write, the exchange of names over the previous round's file).
void BM_page_png(benchmark::State& state, int16_t hercules, int16_t display)
{
  const Series& series = program_series();
  bench_open_graphics(hercules);
  draw_page(series.g, series.f);
  const int16_t form_before = platform_settings.png_display;
  platform_settings.png_display = display;
  for (auto _ : state)
    if (write_page_png(platform_settings.png_dir, "lsqlab-bench.png", hercules) != 0)
      state.SkipWithError("the page could not be written");
  platform_settings.png_display = form_before;
  state.SetLabel(std::string(hercules ? "hercules" : "ega") + (display ? " display" : " raw"));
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


// ---- PNG encoding in memory ----

constexpr uint32_t EGA_ROW_BYTES = 80;
constexpr uint32_t HERC_ROW_BYTES = 90;
constexpr uint32_t HERC_BANK_BYTES = 0x2000;

// Byte b of a plane spread to bit 0 of nibble i (counted from the top) for its pixel i.
constexpr std::array<uint32_t, 256> make_nibble_spread()
{
  std::array<uint32_t, 256> table{};
  for (uint32_t b = 0; b < 256; ++b)
    for (uint32_t i = 0; i < 8; ++i)
      table[b] |= ((b >> (7 - i)) & 1) << (28 - 4 * i);
  return table;
}
constexpr std::array<uint32_t, 256> nibble_spread = make_nibble_spread();

// EGA row y packed at depth 4 from the four planes (first pixel in the high nibble), as
// the picture file's writer packs it.
const uint8_t* ega_row(void*, uint32_t y, uint8_t* scratch)
{
  // The plane addresses held in locals: stores into scratch could otherwise alias them.
  const uint32_t row = y * EGA_ROW_BYTES;
  const uint8_t* plane0 = video.ega_planes[0] + row;
  const uint8_t* plane1 = video.ega_planes[1] + row;
  const uint8_t* plane2 = video.ega_planes[2] + row;
  const uint8_t* plane3 = video.ega_planes[3] + row;
  for (uint32_t column = 0; column < EGA_ROW_BYTES; ++column) {
    const uint32_t packed = nibble_spread[plane0[column]] | nibble_spread[plane1[column]] << 1 |
                            nibble_spread[plane2[column]] << 2 | nibble_spread[plane3[column]] << 3;
    const uint32_t first_pixels_first = __builtin_bswap32(packed);
    std::memcpy(scratch + 4 * column, &first_pixels_first, 4);
  }
  return scratch;
}

// Hercules rows are already packed at depth 1, in four interleaved banks.
const uint8_t* herc_row(void*, uint32_t y, uint8_t*)
{
  return video.herc_memory + (y % 4) * HERC_BANK_BYTES + (y / 4) * HERC_ROW_BYTES;
}

PngRowSource page_rows(int16_t hercules) { return hercules ? herc_row : ega_row; }

// The drawn page (page 2, both curves) and its picture in the form asked for.
PngPicture drawn_page(int16_t hercules, int16_t display)
{
  const Series& series = program_series();
  bench_open_graphics(hercules);
  draw_page(series.g, series.f);
  return page_png_picture(hercules, display);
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
    const uint8_t* source = page_rows(p.depth == 1)(nullptr, y, scratch);
    for (uint32_t copy = 0; copy < p.scale_y; ++copy) {
      uint8_t* out = rows.data() + size_t{row_bytes} * (y * p.scale_y + copy) + 1;
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t from = x / p.scale_x;
        const uint32_t pixel = (source[from / per_byte] >> (8 - p.depth * (from % per_byte + 1))) & ((1u << p.depth) - 1);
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
    length = png_encode(picture, page_rows(hercules), nullptr, out.data());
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
