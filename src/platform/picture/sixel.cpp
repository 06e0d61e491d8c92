// The sixel encoder: each band of six rows gathered into one six-bit mask per colour and column,
// then written colour by colour with repeats for the runs, through a small output buffer.
#include "platform/picture/sixel.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t BAND_ROWS = 6;
constexpr uint32_t REPEAT_FROM = 4;  // "!4x" is shorter than "xxxx"; shorter runs go out as they are

// Bytes gathered before they go to the sink.
struct SixelOutput {
  SixelSink sink;
  void* context;
  char buffer[4096];
  size_t used = 0;
};

void flush(SixelOutput* out)
{
  if (out->used)
    out->sink(out->context, out->buffer, out->used);
  out->used = 0;
}

void put(SixelOutput* out, const char* bytes, size_t length)
{
  if (out->used + length > sizeof out->buffer)
    flush(out);
  std::memcpy(out->buffer + out->used, bytes, length);
  out->used += length;
}

void put_text(SixelOutput* out, const char* text) { put(out, text, std::strlen(text)); }

// A run of count columns of one sixel character.
void put_run(SixelOutput* out, char sixel, uint32_t count)
{
  if (count >= REPEAT_FROM) {
    char repeat[16];
    const int length = std::snprintf(repeat, sizeof repeat, "!%u%c", count, sixel);
    put(out, repeat, static_cast<size_t>(length));
    return;
  }
  const char same[REPEAT_FROM] = {sixel, sixel, sixel, sixel};
  put(out, same, count);
}

// The colour registers: 0xRRGGBB as per cent of each primary, rounded.
void put_palette(SixelOutput* out, const SixelPicture& picture)
{
  for (uint32_t c = 0; c < picture.colours; ++c) {
    const uint32_t rgb = picture.palette_rgb[c];
    char entry[32];
    const auto percent = [rgb](int shift) { return (((rgb >> shift) & 0xFF) * 100 + 127) / 255; };
    const int length = std::snprintf(entry, sizeof entry, "#%u;2;%u;%u;%u", c, percent(16), percent(8), percent(0));
    put(out, entry, static_cast<size_t>(length));
  }
}

// One band: masks[c][x] holds the rows (bit 0 the top) where colour c lies in column x.
struct Band {
  uint8_t masks[SIXEL_COLOURS_MAX][SIXEL_WIDTH_MAX];
  uint32_t pixels[SIXEL_COLOURS_MAX];  // pixels of each colour in the band
  uint32_t last[SIXEL_COLOURS_MAX];    // one past the last column holding the colour
  uint32_t columns[SIXEL_WIDTH_MAX];   // the source column of each column, the same in every band
};

// Each pixel takes the source pixel under its centre: (2x + 1) · width / (2 · out_width).
uint32_t source_under(uint32_t x, uint32_t width, uint32_t out_width)
{
  return static_cast<uint32_t>((2 * uint64_t{x} + 1) * width / (2 * uint64_t{out_width}));
}

// Gathers the band starting at output row top (rows of them) from the source pixels.
void gather_band(const SixelPicture& picture, uint32_t top, uint32_t rows, Band* band)
{
  std::memset(band->pixels, 0, sizeof band->pixels);
  std::memset(band->last, 0, sizeof band->last);
  for (uint32_t c = 0; c < picture.colours; ++c)
    std::memset(band->masks[c], 0, picture.out_width);
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row =
        picture.indices + size_t{source_under(top + r, picture.height, picture.out_height)} * picture.width;
    const auto bit = static_cast<uint8_t>(1u << r);
    uint32_t row_last[SIXEL_COLOURS_MAX] = {};
    for (uint32_t x = 0; x < picture.out_width; ++x) {
      const uint8_t index = row[band->columns[x]];
      const uint32_t colour = index < picture.colours ? index : 0;
      band->masks[colour][x] |= bit;
      ++band->pixels[colour];
      row_last[colour] = x + 1;
    }
    for (uint32_t c = 0; c < picture.colours; ++c)
      band->last[c] = row_last[c] > band->last[c] ? row_last[c] : band->last[c];
  }
}

// The band written: its commonest colour across every column and row, then each other colour
// over it, only as far as its last column.
void put_band(SixelOutput* out, const SixelPicture& picture, const Band& band, uint32_t rows)
{
  uint32_t base = 0;
  for (uint32_t c = 1; c < picture.colours; ++c)
    if (band.pixels[c] > band.pixels[base])
      base = c;
  char select[8];
  int length = std::snprintf(select, sizeof select, "#%u", base);
  put(out, select, static_cast<size_t>(length));
  put_run(out, static_cast<char>('?' + (1u << rows) - 1), picture.out_width);
  for (uint32_t c = 0; c < picture.colours; ++c) {
    if (c == base || band.last[c] == 0)
      continue;
    length = std::snprintf(select, sizeof select, "$#%u", c);
    put(out, select, static_cast<size_t>(length));
    const uint8_t* masks = band.masks[c];
    for (uint32_t x = 0; x < band.last[c];) {
      uint32_t run = 1;
      while (x + run < band.last[c] && masks[x + run] == masks[x])
        ++run;
      put_run(out, static_cast<char>('?' + masks[x]), run);
      x += run;
    }
  }
}

bool within_limits(const SixelPicture& p)
{
  return p.indices && p.palette_rgb && p.width >= 1 && p.height >= 1 && p.colours >= 1 &&
         p.colours <= SIXEL_COLOURS_MAX && p.out_width >= 1 && p.out_width <= SIXEL_WIDTH_MAX && p.out_height >= 1 &&
         p.out_height <= SIXEL_WIDTH_MAX;
}

}  // namespace

bool sixel_encode(const SixelPicture& picture, SixelSink sink, void* context)
{
  if (!within_limits(picture))
    return false;
  SixelOutput out{sink, context, {}, 0};
  // Pixel aspect 1:1 by the raster attributes; pixels left unpainted keep what was there.
  char start[64];
  const int length =
      std::snprintf(start, sizeof start, "\x1bP0;1;0q\"1;1;%u;%u", picture.out_width, picture.out_height);
  put(&out, start, static_cast<size_t>(length));
  put_palette(&out, picture);
  Band band;
  for (uint32_t x = 0; x < picture.out_width; ++x)
    band.columns[x] = source_under(x, picture.width, picture.out_width);
  for (uint32_t top = 0; top < picture.out_height; top += BAND_ROWS) {
    const uint32_t rows = picture.out_height - top < BAND_ROWS ? picture.out_height - top : BAND_ROWS;
    if (top > 0)
      put_text(&out, "-");
    gather_band(picture, top, rows, &band);
    put_band(&out, picture, band, rows);
  }
  put_text(&out, "\x1b\\");
  flush(&out);
  return true;
}
