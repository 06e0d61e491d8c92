// Copies a finished text line onto the screen one pixel row at a time: each used row is read
// with getimage into the one-row image block, its ink pixels are replaced, and putimage
// writes it back, so every pixel outside the ink keeps what was on the screen.
#include "text/row_transfer.h"

#include "graphics/graph.h"
#include "platform/pc/graphics_kernel.h"
#include "runtime/alloc.h"

namespace {

constexpr int IMAGE_HEADER_BYTES = 4;  // words width − 1 and height − 1

bool text_window_usable()
{
  const GraphState& g = graph_state;
  return g.text_left >= 0 && g.text_right <= g.max_x && g.text_left <= g.text_right && g.text_top >= 0 &&
         g.text_bottom <= g.max_y && g.text_top <= g.text_bottom;
}

// Hercules: one plane, ink lit or dark by mono_ink.
void merge_mono_row(uint8_t* image, const uint8_t* mask, int row_bytes, uint8_t mono_ink)
{
  uint8_t* bits = image + IMAGE_HEADER_BYTES;
  for (int j = 0; j < row_bytes; ++j)
    bits[j] = static_cast<uint8_t>((bits[j] & ~mask[j]) | (mono_ink & mask[j]));
}

// EGA: the image's plane blocks and the row buffer's planes both run 8, 4, 2, 1.
void merge_plane_rows(uint8_t* image, const uint8_t* mask, int row_offset, int row_bytes)
{
  for (int k = 0; k < 4; ++k) {
    uint8_t* bits = image + IMAGE_HEADER_BYTES + k * row_bytes;
    const uint8_t* ink = graph_state.text_rows_plane[k] + row_offset;
    for (int j = 0; j < row_bytes; ++j)
      bits[j] = static_cast<uint8_t>((bits[j] & ~mask[j]) | ink[j]);
  }
}

}  // namespace

void flush_text_rows(const int16_t& x, const int16_t& y, int16_t width, uint8_t mono_ink, const uint8_t* used)
{
  const GraphState& g = graph_state;
  // A line of no width has no row to read, and the image block must not be written back stale.
  if (width <= 0)
    return;
  int last = width - 1;
  int x0 = x;
  if (!text_window_usable() || x0 > g.text_right)
    return;
  // A line starting left of the window is moved right to its edge, not cut.
  if (x0 < g.text_left)
    x0 = g.text_left;
  int x1 = x0 + last;
  if (x1 > g.text_right) {
    x1 = g.text_right;
    last = x1 - x0;
  }
  const int row_bytes = last / 8 + 1;
  uint8_t* image = alloc_state.row_image_buf;

  for (int i = 0; i < TEXT_ROWS; ++i) {
    const int sy = y + i;
    if (!used[i] || sy < g.text_top || sy > g.text_bottom)
      continue;
    const auto screen_row = static_cast<int16_t>(sy);
    getimage(static_cast<int16_t>(x0), screen_row, static_cast<int16_t>(x1), screen_row, image);
    const int row_offset = i * g.bytes_per_row;
    const uint8_t* mask = g.text_rows_mono + row_offset;
    if (g.hercules)
      merge_mono_row(image, mask, row_bytes, mono_ink);
    else
      merge_plane_rows(image, mask, row_offset, row_bytes);
    putimage(static_cast<int16_t>(x0), screen_row, image, 0);
  }
}
