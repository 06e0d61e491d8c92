// Spans, dots and pattern stamps written straight into display memory. EGA bytes go through
// the graphics controller (Set/Reset colour, Bit Mask per byte, latch read before each
// write); Hercules bytes are set or cleared by device_color.
#include "graphics/primitives.h"

#include <algorithm>
#include <cstring>

#include "graphics/graph.h"
#include "platform/hardware/video.h"

namespace {

// One byte of pixels drawn as a picture, leftmost pixel (bit 7) first.
constexpr uint8_t bits(const char (&row)[9])
{
  unsigned value = 0;
  for (int i = 0; i < 8; ++i)
    value = value << 1 | (row[i] == '#' ? 1u : 0u);
  return static_cast<uint8_t>(value);
}

// clang-format off
// Pixel i of a byte.
constexpr uint8_t DOT_MASK[8] = {
  bits("#......."), bits(".#......"), bits("..#....."), bits("...#...."),
  bits("....#..."), bits(".....#.."), bits("......#."), bits(".......#"),
};
// Pixels i..7 of a byte: a span's first byte.
constexpr uint8_t LEFT_EDGE_MASK[8] = {
  bits("########"), bits(".#######"), bits("..######"), bits("...#####"),
  bits("....####"), bits(".....###"), bits("......##"), bits(".......#"),
};
// Pixels 0..i of a byte: a span's last byte.
constexpr uint8_t RIGHT_EDGE_MASK[8] = {
  bits("#......."), bits("##......"), bits("###....."), bits("####...."),
  bits("#####..."), bits("######.."), bits("#######."), bits("########"),
};
// clang-format on

// Inline, so that each caller's register index folds into the controller's register choice.
inline void gc_write(uint8_t index, uint8_t value)
{
  outportb(GC_INDEX_PORT, index);
  outportb(GC_DATA_PORT, value);
}

// Colour and replace function for the whole call, written once.
void ega_begin()
{
  gc_write(GC_SET_RESET, static_cast<uint8_t>(graph_state.device_color));
  gc_write(GC_ENABLE_SET_RESET, static_cast<uint8_t>(graph_state.plane_mask));
  gc_write(GC_FUNCTION_SELECT, 0);
}

// The controller at rest, as the kernel expects it (Function Select is still 0).
void ega_end()
{
  gc_write(GC_SET_RESET, 0);
  gc_write(GC_ENABLE_SET_RESET, 0);
  gc_write(GC_BIT_MASK, 0xFF);
}

// Read loads the latches so that pixels outside the Bit Mask keep their colour.
void ega_touch(uint16_t at)
{
  (void)peekb(EGA_SEGMENT, at);
  pokeb(EGA_SEGMENT, at, 0xFF);
}

void ega_byte(uint16_t at, uint8_t mask)
{
  gc_write(GC_BIT_MASK, mask);
  ega_touch(at);
}

// Hercules: lit colours set the masked pixels, dark ones clear them.
void herc_byte(uint16_t at, uint8_t mask)
{
  const uint8_t old = peekb(HERC_SEGMENT, at);
  const auto changed = graph_state.device_color ? old | mask : old & ~mask;
  pokeb(HERC_SEGMENT, at, static_cast<uint8_t>(changed));
}

// A span's whole bytes: every pixel takes the colour. With a bus log attached the Bit Mask is
// written before each byte, as for the edges; without one, once for the run.
void ega_whole_bytes(uint16_t first, int count)
{
  if (video.bus_log) {
    for (int i = 0; i < count; ++i)
      ega_byte(static_cast<uint16_t>(first + i), 0xFF);
    return;
  }
  if (count <= 0)
    return;
  gc_write(GC_BIT_MASK, 0xFF);
  ega_touch_run(first, 1, count);
}

// Hercules: a span's whole bytes, all lit or all dark; without a bus log in one fill.
void herc_whole_bytes(uint16_t first, int count, uint8_t whole)
{
  if (video.bus_log || first + count > static_cast<int>(sizeof video.herc_memory)) {
    for (int i = 0; i < count; ++i)
      pokeb(HERC_SEGMENT, static_cast<uint16_t>(first + i), whole);
    return;
  }
  if (count > 0)
    std::memset(video.herc_memory + first, whole, static_cast<size_t>(count));
}

uint16_t ega_row(int y) { return static_cast<uint16_t>(graph_state.ega_page_base + row_in_bank(EGA_LAYOUT, y)); }

uint16_t herc_row(int y)
{
  return static_cast<uint16_t>(graph_state.herc_bank[bank_of(HERC_LAYOUT, y)] + row_in_bank(HERC_LAYOUT, y));
}

// A mask for byte column `column` of a row starting at `row`; caller clips.
void draw_byte(uint16_t row, int column, uint8_t mask)
{
  const auto at = static_cast<uint16_t>(row + column);
  if (graph_state.hercules)
    herc_byte(at, mask);
  else
    ega_byte(at, mask);
}

}  // namespace

void hspan(int16_t x1, int16_t x2, int16_t y)
{
  const GraphState& g = graph_state;
  if (y < g.clip_top || y > g.clip_bottom)
    return;
  const int xl = std::max<int>(x1, g.clip_left);
  const int xr = std::min<int>(x2, g.clip_right);
  if (xr < xl)
    return;
  const int bl = xl >> 3;
  const int br = xr >> 3;
  const uint8_t lm = LEFT_EDGE_MASK[xl & 7];
  const uint8_t rm = RIGHT_EDGE_MASK[xr & 7];

  if (g.hercules) {
    const uint16_t row = herc_row(y);
    if (bl == br) {
      herc_byte(static_cast<uint16_t>(row + bl), lm & rm);
      return;
    }
    herc_byte(static_cast<uint16_t>(row + bl), lm);
    const uint8_t whole = g.device_color ? 0xFF : 0x00;
    herc_whole_bytes(static_cast<uint16_t>(row + bl + 1), br - bl - 1, whole);
    herc_byte(static_cast<uint16_t>(row + br), rm);
    return;
  }

  const uint16_t row = ega_row(y);
  ega_begin();
  if (bl == br) {
    ega_byte(static_cast<uint16_t>(row + bl), lm & rm);
  } else {
    ega_byte(static_cast<uint16_t>(row + bl), lm);
    ega_whole_bytes(static_cast<uint16_t>(row + bl + 1), br - bl - 1);
    ega_byte(static_cast<uint16_t>(row + br), rm);
  }
  ega_end();
}

void vspan(int16_t x, int16_t y1, int16_t y2)
{
  const GraphState& g = graph_state;
  if (x < g.clip_left || x > g.clip_right)
    return;
  const int yt = std::max<int>(y1, g.clip_top);
  const int yb = std::min<int>(y2, g.clip_bottom);
  const int b = x >> 3;
  const uint8_t m = DOT_MASK[x & 7];

  if (g.hercules) {
    for (int y = yt; y <= yb; ++y)
      herc_byte(static_cast<uint16_t>(herc_row(y) + b), m);
    return;
  }
  ega_begin();
  gc_write(GC_BIT_MASK, m);
  ega_touch_run(static_cast<uint16_t>(ega_row(yt) + b), EGA_LAYOUT.bytes_per_row, yb - yt + 1);
  ega_end();
}

void put_dot(int16_t x, int16_t y)
{
  const GraphState& g = graph_state;
  if (x < g.clip_left || x > g.clip_right || y < g.clip_top || y > g.clip_bottom)
    return;
  const uint8_t m = DOT_MASK[x & 7];

  if (g.hercules) {
    herc_byte(static_cast<uint16_t>(herc_row(y) + (x >> 3)), m);
    return;
  }
  const auto at = static_cast<uint16_t>(ega_row(y) + (x >> 3));
  (void)peekb(EGA_SEGMENT, at);  // the original reads the byte before programming too
  ega_begin();
  ega_byte(at, m);
  ega_end();
}

void stamp_pattern(int16_t x, int16_t y, const int8_t* dx, const int8_t* dy, const uint8_t* pattern, int16_t n)
{
  const GraphState& g = graph_state;
  if (!g.hercules)
    ega_begin();
  for (int i = 0; i < n; ++i) {
    const int yi = y + dy[i];
    if (yi < g.clip_top || yi > g.clip_bottom)
      continue;
    const int xi = x + dx[i];
    unsigned p = pattern[i];
    // Cut the pixels outside the window, so no bit lands beyond it.
    if (xi < g.clip_left) {
      if (xi < g.clip_left - 7)
        continue;
      p &= 0xFFu >> (g.clip_left - xi);
    }
    if (xi > g.clip_right - 7) {
      if (xi > g.clip_right)
        continue;
      p &= RIGHT_EDGE_MASK[g.clip_right - xi];
    }
    // Floor division and modulo, so a row starting left of x = 0 still splits correctly.
    const int s = xi & 7;
    const int column = xi >> 3;
    const uint16_t row = g.hercules ? herc_row(yi) : ega_row(yi);
    const auto hi = static_cast<uint8_t>(p >> s);
    const auto lo = static_cast<uint8_t>(s ? (p << (8 - s)) & 0xFFu : 0u);
    if (hi)
      draw_byte(row, column, hi);
    if (lo)
      draw_byte(row, column + 1, lo);
  }
  if (!g.hercules)
    ega_end();
}
