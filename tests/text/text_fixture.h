// Test set-up for the text engine: graphics opened by graph_open on either adapter, with row
// buffers and the image block guarded by canary bytes, a clean emulated screen, and pictures
// of the row buffers and of the screen as text ('.' blank, hex colour).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/graph.h"
#include "platform/pc/graphics_kernel.h"
#include "pixel_model.h"
#include "platform/hardware/video.h"
#include "runtime/alloc.h"
#include "text/font.h"
#include "text/markup.h"
#include "test_graphics.h"

enum class Adapter { ega, hercules };

constexpr int CANARY_BYTES = 64;
constexpr uint8_t CANARY = 0xA5;

// Glyph 65 'A' as the font must hold it, row 0 first.
constexpr uint16_t GLYPH_A_ROWS[12] = {0x0000, 0x0000, 0x0000, 0x0038, 0x006C, 0x00C6,
                                       0x00C6, 0x00FE, 0x00C6, 0x00C6, 0x0000, 0x0000};

// A grid of pixels: -1 blank, otherwise the colour (Hercules: 1 for ink).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<int> px;
  Picture(int w, int h) : width(w), height(h), px(static_cast<size_t>(w * h), -1) {}
  int& at(int row, int col) { return px[static_cast<size_t>(row * width + col)]; }
  int at(int row, int col) const { return px[static_cast<size_t>(row * width + col)]; }
};

// One row a line, trailing blanks trimmed, so a mismatch reads as a picture in the diff.
inline std::string render(const Picture& p)
{
  std::string out;
  for (int r = 0; r < p.height; ++r) {
    std::string line;
    for (int c = 0; c < p.width; ++c) {
      const int v = p.at(r, c);
      line += v < 0 ? '.' : "0123456789ABCDEF"[v & 15];
    }
    line.erase(line.find_last_not_of('.') + 1);
    out += line + "\n";
  }
  return out;
}

inline int ink_count(const Picture& p)
{
  int n = 0;
  for (int v : p.px)
    n += v >= 0;
  return n;
}

class TextTest : public ::testing::Test {
 public:
  static constexpr int PLANE_BYTES_EGA = TEXT_ROWS * 80;

  uint8_t mono[TEXT_ROWS * 90 + CANARY_BYTES] = {};
  uint8_t planes[4 * PLANE_BYTES_EGA + CANARY_BYTES] = {};
  uint8_t image[SCRATCH_BLOCK_BYTES + CANARY_BYTES] = {};
  uint8_t* program_image = nullptr;

  void SetUp() override { use(Adapter::ega); }
  // The program's image block comes back once the guarded one has stood in for it.
  void TearDown() override { alloc_state.row_image_buf = program_image; }

  // graphics opened for the adapter by the program's own set-up, its row buffers and image
  // block swapped for the canary-guarded ones here; the screen cleared.
  void use(Adapter adapter)
  {
    open_test_graphics(adapter == Adapter::hercules);
    GraphState& g = graph_state;
    g.text_rows_mono = mono;
    for (int k = 0; k < 4; ++k)
      g.text_rows_plane[k] = g.hercules ? nullptr : planes + k * PLANE_BYTES_EGA;
    if (alloc_state.row_image_buf != image)
      program_image = alloc_state.row_image_buf;
    alloc_state.row_image_buf = image;
    std::fill(std::begin(mono), std::end(mono), CANARY);
    std::fill(std::begin(planes), std::end(planes), CANARY);
    std::fill(std::begin(image), std::end(image), CANARY);
    fill_display_memory(0);
  }

  int buffer_bytes() const { return TEXT_ROWS * graph_state.bytes_per_row; }
  int buffer_columns() const { return 8 * graph_state.bytes_per_row; }

  // Nothing was written past the row buffers or the image block.
  void expect_canaries_intact() const
  {
    const int mono_end = buffer_bytes();
    for (int i = mono_end; i < mono_end + CANARY_BYTES; ++i)
      ASSERT_EQ(mono[i], CANARY) << "mono buffer overrun at " << i;
    for (int i = 4 * PLANE_BYTES_EGA; i < 4 * PLANE_BYTES_EGA + CANARY_BYTES; ++i)
      ASSERT_EQ(planes[i], CANARY) << "plane buffers overrun at " << i;
    for (int i = SCRATCH_BLOCK_BYTES; i < SCRATCH_BLOCK_BYTES + CANARY_BYTES; ++i)
      ASSERT_EQ(image[i], CANARY) << "image block overrun at " << i;
  }

  static bool buffer_bit(const uint8_t* buf, int row, int col)
  {
    return (buf[row * graph_state.bytes_per_row + col / 8] >> (7 - col % 8)) & 1;
  }

  // The row buffers as a picture: ink from the mono mask, colour from the planes (8 >> k).
  Picture buffers() const
  {
    Picture p(buffer_columns(), TEXT_ROWS);
    for (int r = 0; r < TEXT_ROWS; ++r)
      for (int c = 0; c < p.width; ++c) {
        if (!buffer_bit(mono, r, c))
          continue;
        int colour = graph_state.hercules ? 1 : 0;
        if (!graph_state.hercules)
          for (int k = 0; k < 4; ++k)
            if (buffer_bit(graph_state.text_rows_plane[k], r, c))
              colour |= 8 >> k;
        p.at(r, c) = colour;
      }
    return p;
  }

  // Colour of a screen pixel of page 0: EGA the four plane bits, Hercules 1 lit / 0 dark.
  static int screen_pixel(int x, int y) { return pixel_at(graph_state.hercules != 0, x, y); }

  static void set_screen_pixel(int x, int y, int colour) { set_pixel(graph_state.hercules != 0, x, y, colour); }

  // A screen rectangle as a picture; background pixels (colour 0) read as blank.
  static Picture screen(int x0, int y0, int w, int h)
  {
    Picture p(w, h);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const int v = screen_pixel(x0 + c, y0 + r);
        if (v != 0)
          p.at(r, c) = v;
      }
    return p;
  }

  static int count_screen_pixels(int colour)
  {
    int n = 0;
    for (int y = 0; y <= graph_state.max_y; ++y)
      for (int x = 0; x <= graph_state.max_x; ++x)
        n += screen_pixel(x, y) == colour;
    return n;
  }
};

// Ink where a glyph or a bar is expected; overlapping ink ORs its colours, as the planes do.
inline void put_ink(Picture& p, int row, int col, int colour)
{
  if (col < 0 || col >= p.width || row < 0 || row >= p.height)
    return;
  int& v = p.at(row, col);
  v = (v < 0 ? 0 : v) | colour;
}

inline void put_glyph(Picture& p, uint16_t g, int x, int row, int colour)
{
  const int w = glyph_width(g);
  for (int16_t r = 0; r < GLYPH_ROWS; ++r) {
    const uint16_t word = glyph_row(g, r);
    for (int k = 0; k < w; ++k)
      if ((word >> (w - 1 - k)) & 1)
        put_ink(p, row + r, x + k, colour);
  }
}

// Bar over the pixels from <= c < to.
inline void put_bar(Picture& p, int row, int from, int to, int colour)
{
  for (int c = from; c < to; ++c)
    put_ink(p, row, c, colour);
}

// Glyphs 65 'A' and 256 (infinity) are fixed bit for bit; the pixel tests lean on them.
constexpr uint16_t GLYPH_INFINITY_ROWS[12] = {0, 0, 0, 0, 0, 0, 0x07BC, 0x0CE6, 0x0CE6, 0x07BC, 0, 0};

inline bool font_has_given_glyphs()
{
  for (int16_t r = 0; r < GLYPH_ROWS; ++r)
    if (glyph_row(65, r) != GLYPH_A_ROWS[r] || glyph_row(256, r) != GLYPH_INFINITY_ROWS[r])
      return false;
  return true;
}
