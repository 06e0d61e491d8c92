// Page 0 of the emulated display memory as palette indices and as a PNG file (libpng).
#include "platform/png_writer.h"

#include "platform/safe_file.h"
#include "platform/video.h"

#include <png.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <bit>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t EGA_BYTES_PER_ROW = 80;
constexpr uint32_t HERC_BYTES_PER_ROW = 90;
constexpr uint32_t HERC_BANK_BYTES = 0x2000;

// Pixels per unit along x and y that make a page fill a 4:3 screen (unit unknown):
// EGA 640 × 350 → 48:35, Hercules 720 × 348 → 45:29.
constexpr png_uint_32 EGA_ASPECT_X = 48, EGA_ASPECT_Y = 35;
constexpr png_uint_32 HERC_ASPECT_X = 45, HERC_ASPECT_Y = 29;
constexpr int PNG_COMPRESSION_LEVEL = 1;  // zlib's fastest
// A 2 KiB window and small hash: a quarter of zlib's default memory for files ~10 % larger.
constexpr int PNG_WINDOW_BITS = 11;
constexpr int PNG_MEM_LEVEL = 3;

// Byte b of a plane (8 pixels, bit 7 first) spread out: pixel i's bit moved to bit 0 of
// byte i of a little-endian word (one index a byte), or to bit 0 of nibble i counted from
// the top (two indices a byte, the first in the high nibble, as PNG packs depth 4).
constexpr std::array<uint64_t, 256> make_byte_spread()
{
  std::array<uint64_t, 256> table{};
  for (uint32_t b = 0; b < 256; ++b)
    for (uint32_t i = 0; i < 8; ++i)
      table[b] |= uint64_t{(b >> (7 - i)) & 1} << (8 * i);
  return table;
}
constexpr std::array<uint32_t, 256> make_nibble_spread()
{
  std::array<uint32_t, 256> table{};
  for (uint32_t b = 0; b < 256; ++b)
    for (uint32_t i = 0; i < 8; ++i)
      table[b] |= ((b >> (7 - i)) & 1) << (28 - 4 * i);
  return table;
}
constexpr std::array<uint64_t, 256> byte_spread = make_byte_spread();
constexpr std::array<uint32_t, 256> nibble_spread = make_nibble_spread();
static_assert(std::endian::native == std::endian::little, "byte_spread is laid out little-endian");

const uint8_t* herc_row(int y)
{
  return video.herc_memory + (y % 4) * HERC_BANK_BYTES + (y / 4) * HERC_BYTES_PER_ROW;
}

// EGA row y of page 0 as a PNG row of depth 4: 8 pixels from the four planes give 4 bytes.
void ega_packed_row(int y, uint8_t* out)
{
  const uint32_t row = static_cast<uint32_t>(y) * EGA_BYTES_PER_ROW;
  for (uint32_t column = 0; column < EGA_BYTES_PER_ROW; ++column, out += 4) {
    const uint32_t at = row + column;
    const uint32_t packed = nibble_spread[video.ega_planes[0][at]] | nibble_spread[video.ega_planes[1][at]] << 1 |
                            nibble_spread[video.ega_planes[2][at]] << 2 | nibble_spread[video.ega_planes[3][at]] << 3;
    const uint32_t first_pixels_first = __builtin_bswap32(packed);  // PNG rows are big-endian
    std::memcpy(out, &first_pixels_first, 4);
  }
}

// Rows go to libpng packed (EGA depth 4, Hercules depth 1: its memory rows already are),
// unfiltered and with zlib's fastest level: the pages are large runs of a few colours,
// where more effort buys a few hundred bytes a page.
bool write_png_stream(FILE* file, int16_t hercules)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  const png_uint_32 width = static_cast<png_uint_32>(page_width(hercules));
  const png_uint_32 height = static_cast<png_uint_32>(page_height(hercules));
  const uint32_t* rgb = hercules ? herc_palette_rgb : ega_palette_rgb;
  const int colours = hercules ? 2 : 16;
  png_color palette[16];
  for (int i = 0; i < colours; ++i) {
    palette[i].red = static_cast<png_byte>(rgb[i] >> 16);
    palette[i].green = static_cast<png_byte>(rgb[i] >> 8);
    palette[i].blue = static_cast<png_byte>(rgb[i]);
  }
  png_init_io(png, file);
  png_set_compression_level(png, PNG_COMPRESSION_LEVEL);
  png_set_compression_window_bits(png, PNG_WINDOW_BITS);
  png_set_compression_mem_level(png, PNG_MEM_LEVEL);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, width, height, hercules ? 1 : 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colours);
  png_set_pHYs(png, info, hercules ? HERC_ASPECT_X : EGA_ASPECT_X, hercules ? HERC_ASPECT_Y : EGA_ASPECT_Y,
               PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  uint8_t packed[EGA_BYTES_PER_ROW * 4];
  for (png_uint_32 y = 0; y < height; ++y) {
    const int row = static_cast<int>(y);
    if (hercules) {
      png_write_row(png, herc_row(row));
      continue;
    }
    ega_packed_row(row, packed);
    png_write_row(png, packed);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void visible_page_indices(int16_t hercules, uint8_t* indices)
{
  const int width = page_width(hercules);
  const int height = page_height(hercules);
  for (int y = 0; y < height; ++y) {
    uint8_t* out = indices + y * width;
    if (hercules) {
      const uint8_t* row = herc_row(y);
      for (uint32_t column = 0; column < HERC_BYTES_PER_ROW; ++column, out += 8)
        std::memcpy(out, &byte_spread[row[column]], 8);
      continue;
    }
    const uint32_t row = static_cast<uint32_t>(y) * EGA_BYTES_PER_ROW;
    for (uint32_t column = 0; column < EGA_BYTES_PER_ROW; ++column, out += 8) {
      const uint32_t at = row + column;
      const uint64_t eight = byte_spread[video.ega_planes[0][at]] | byte_spread[video.ega_planes[1][at]] << 1 |
                             byte_spread[video.ega_planes[2][at]] << 2 | byte_spread[video.ega_planes[3][at]] << 3;
      std::memcpy(out, &eight, 8);
    }
  }
}

namespace {

// The page's content as the picture file holds it; content points to the adapter flag.
bool encode_page(std::FILE* file, const void* content)
{
  return write_png_stream(file, *static_cast<const int16_t*>(content));
}

}  // namespace

int write_page_png(const char* dir, const char* name, int16_t hercules)
{
  return replace_file(dir, name, encode_page, &hercules);
}

// Stand-in until the screenshot writer of the picture forms lands: the first name no file
// holds yet, then the page as write_page_png writes it.
int write_shot_png(const char* dir, int16_t hercules, char* name, size_t name_size)
{
  for (unsigned n = 1; n != 0; ++n) {
    std::snprintf(name, name_size, "lsqlab-shot-%u.png", n);
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%s", dir, name);
    struct stat info {};
    if (lstat(path, &info) == 0)
      continue;
    if (errno != ENOENT)
      return errno;
    return write_page_png(dir, name, hercules);
  }
  return EEXIST;
}
