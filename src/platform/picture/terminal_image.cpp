// The page's place worked out in whole numbers, and the PNG sent as base64 in the escapes of
// the two protocols that take one.
#include "platform/picture/terminal_image.h"

#include <cstdio>

namespace {

constexpr size_t BASE64_GROUP = 3;                                  // bytes in, four characters out
constexpr size_t CHUNK_INPUT = KITTY_CHUNK_MAX / 4 * BASE64_GROUP;  // input bytes of one full chunk

constexpr char BASE64_DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes length bytes (at most CHUNK_INPUT) as base64 into out; returns the characters written.
size_t base64(const uint8_t* bytes, size_t length, char* out)
{
  size_t used = 0;
  for (size_t i = 0; i < length; i += BASE64_GROUP) {
    const size_t left = length - i;
    const uint32_t group = uint32_t{bytes[i]} << 16 | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (left > 2 ? uint32_t{bytes[i + 2]} : 0);
    out[used++] = BASE64_DIGITS[group >> 18];
    out[used++] = BASE64_DIGITS[(group >> 12) & 63];
    out[used++] = left > 1 ? BASE64_DIGITS[(group >> 6) & 63] : '=';
    out[used++] = left > 2 ? BASE64_DIGITS[group & 63] : '=';
  }
  return used;
}

uint32_t rounded_ratio(uint64_t numerator, uint64_t denominator)
{
  return static_cast<uint32_t>((2 * numerator + denominator) / (2 * denominator));
}

void put_text(EscapeSink sink, void* context, const char* text, int length)
{
  if (length > 0)
    sink(context, text, static_cast<size_t>(length));
}

}  // namespace

PagePlace place_page(const TerminalSize& size, uint32_t width_max, uint32_t height_max)
{
  if (size.width == 0 || size.height == 0 || size.columns == 0 || size.rows < 2)
    return {};
  const uint64_t free_height = uint64_t{size.height} * (size.rows - 1) / size.rows;  // less the last row
  uint64_t width = size.width < free_height * 4 / 3 ? size.width : free_height * 4 / 3;
  if (width_max && width > width_max)
    width = width_max;
  if (height_max && width * 3 / 4 > height_max)
    width = uint64_t{height_max} * 4 / 3;
  width -= width % 4;  // exactly 4:3
  PagePlace place;
  place.width = static_cast<uint32_t>(width);
  place.height = static_cast<uint32_t>(width / 4 * 3);
  // Cells: as many rows as are free, the columns giving 4:3 with the cell's own shape
  // (width / columns across, height / rows down); fewer rows where the columns run out.
  place.rows = size.rows - 1;
  const uint64_t across = uint64_t{size.width} * size.rows * 3;  // 3 × cell width, over rows × columns
  const uint64_t down = uint64_t{size.height} * size.columns * 4;
  place.columns = rounded_ratio(uint64_t{place.rows} * down, across);
  if (place.columns > size.columns) {
    place.columns = size.columns;
    place.rows = rounded_ratio(uint64_t{place.columns} * across, down);
  }
  if (place.width == 0 || place.columns == 0 || place.rows == 0)
    return {};
  return place;
}

void send_kitty_png(const uint8_t* png, size_t length, uint32_t columns, uint32_t rows, EscapeSink sink, void* context)
{
  char head[96];
  char chunk[KITTY_CHUNK_MAX];
  size_t at = 0;
  do {
    const size_t part = length - at < CHUNK_INPUT ? length - at : CHUNK_INPUT;
    const int more = at + part < length ? 1 : 0;
    const int head_length = at == 0 ? std::snprintf(head, sizeof head, "\x1b_Ga=T,f=100,i=%u,c=%u,r=%u,q=2,m=%d;",
                                                    KITTY_IMAGE_ID, columns, rows, more)
                                    : std::snprintf(head, sizeof head, "\x1b_Gm=%d;", more);
    put_text(sink, context, head, head_length);
    sink(context, chunk, base64(png + at, part, chunk));
    sink(context, "\x1b\\", 2);
    at += part;
  } while (at < length);
}

void send_inline_png(const uint8_t* png, size_t length, uint32_t columns, uint32_t rows, EscapeSink sink, void* context)
{
  char head[128];
  put_text(sink, context, head,
           std::snprintf(head, sizeof head,
                         "\x1b]1337;File=inline=1;size=%zu;width=%u;height=%u;preserveAspectRatio=0:", length, columns,
                         rows));
  char chunk[KITTY_CHUNK_MAX];
  for (size_t at = 0; at < length; at += CHUNK_INPUT) {
    const size_t part = length - at < CHUNK_INPUT ? length - at : CHUNK_INPUT;
    sink(context, chunk, base64(png + at, part, chunk));
  }
  sink(context, "\x07", 1);
}
