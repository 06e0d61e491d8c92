// The page's place in a terminal (4:3, inside the pixel area above the last row, the cells near
// 4:3 too) and the PNG in the kitty graphics escapes (chunks of at most 4096 base64 bytes, the
// first transmitting and placing, the last closing) and the inline-image escape.
#include "platform/picture/terminal_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "terminal_pictures.h"

namespace {

void append(void* context, const char* bytes, size_t length)
{
  static_cast<std::string*>(context)->append(bytes, length);
}

TEST(TerminalImage, ThePageIsTheLargest4To3ThatFitsAboveTheLastRow)
{
  struct Case {
    const char* what;
    TerminalSize size;
    uint32_t width_max, height_max;
    uint32_t width, height;  // worked out by hand: height at most (rows − 1) / rows of the area
  };
  const Case cases[] = {
      {"wide: the height decides", {1600, 1000, 160, 50}, 0, 0, 1304, 978},
      {"tall: the width decides", {800, 1200, 80, 60}, 0, 0, 800, 600},
      {"the sixel limit decides", {2000, 1500, 200, 75}, 1000, 1000, 1000, 750},
      {"a short sixel limit", {2000, 1500, 200, 75}, 4096, 300, 400, 300},
      {"80 × 24 cells of 10 × 20", {800, 480, 80, 24}, 0, 0, 612, 459},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PagePlace place = place_page(c.size, c.width_max, c.height_max);
    EXPECT_EQ(place.width, c.width);
    EXPECT_EQ(place.height, c.height);
    // The cells: inside the free rows and columns, and 4:3 as the cells' own shape gives it.
    const double cell_width = static_cast<double>(c.size.width) / c.size.columns;
    const double cell_height = static_cast<double>(c.size.height) / c.size.rows;
    EXPECT_LE(place.rows, c.size.rows - 1);
    EXPECT_LE(place.columns, c.size.columns);
    EXPECT_NEAR(place.columns * cell_width / (place.rows * cell_height), 4.0 / 3.0, 0.03 * 4 / 3);
  }
  EXPECT_EQ(place_page({800, 20, 80, 1}, 0, 0).width, 0u) << "one row: no room above the status line";
  EXPECT_EQ(place_page({0, 0, 80, 24}, 0, 0).width, 0u);
}

TEST(TerminalImage, KittyChunksCarryThePngWhole)
{
  for (const size_t length : {size_t{1}, size_t{3072}, size_t{3073}, size_t{10000}}) {
    SCOPED_TRACE(length);
    std::string png(length, '\0');
    for (size_t i = 0; i < length; ++i)
      png[i] = static_cast<char>(i * 37 + 11);
    std::string out;
    send_kitty_png(reinterpret_cast<const uint8_t*>(png.data()), png.size(), 40, 15, append, &out);
    const SentPng sent = last_kitty_png(out);
    EXPECT_EQ(sent.png, png);
    EXPECT_EQ(sent.columns, 40);
    EXPECT_EQ(sent.rows, 15);
    ASSERT_EQ(sent.chunk_sizes.size(), (length + 3071) / 3072);
    for (const size_t chunk : sent.chunk_sizes)
      EXPECT_LE(chunk, KITTY_CHUNK_MAX);
    EXPECT_EQ(out.find("\x1b_Ga=T,f=100,i=31,"), 0u);
  }
}

TEST(TerminalImage, InlineImageNamesItsSizeAndCells)
{
  const std::string png = "\x89PNG\r\n\x1a\n and the rest";
  std::string out;
  send_inline_png(reinterpret_cast<const uint8_t*>(png.data()), png.size(), 64, 24, append, &out);
  EXPECT_EQ(out.find("\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) + ";"), 0u);
  const SentPng sent = last_inline_png(out);
  EXPECT_EQ(sent.png, png);
  EXPECT_EQ(sent.columns, 64);
  EXPECT_EQ(sent.rows, 24);
  EXPECT_EQ(out.back(), '\a');
}

}  // namespace
