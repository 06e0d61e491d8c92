/*
 * Exercises the graphics calls through the global display memory: tests set pixels or fill bytes
 * there directly, make a call and read the memory back. EGA is checked with four planes and
 * Hercules with one, page 1 starting at 0x8000 on both. The fixture opens no graphics itself; a
 * test chooses its adapter with start() before it draws. Images runs its tests once per adapter
 * and checks the block format that getimage and putimage share. Memory, active page, detected
 * adapter and last result outlive a test, so set-up and tear-down reset them.
 */
#include "platform/pc/graphics_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frame.h"
#include "platform/screen/screen.h"
#include "test_graphics.h"
#include "platform/hardware/video.h"
#include "process.h"

namespace {

class Kernel : public ::testing::Test {
 protected:
  // Reading graphresult at the end discards an error left by an earlier test, since reading clears
  // it.
  void SetUp() override
  {
    png_dir = make_temp_dir();
    use_picture_screen(png_dir.c_str(), false);
    video = VideoHardware{};
    (void)graphresult();
  }
  // Graphics are closed before their picture directory is removed. Page 0 is selected again
  // because a failed ASSERT can end a test while page 1 is active.
  void TearDown() override
  {
    closegraph();
    setactivepage(0);
    set_detected_adapter(0);
    remove_tree(png_dir);
  }
  // Driver and mode need variables because initgraph takes them by pointer. The helper must return
  // void for ASSERT_EQ to be usable in it.
  void start(bool hercules)
  {
    set_detected_adapter(hercules ? 1 : 0);
    int16_t driver = hercules ? HERCMONO : EGA;
    int16_t mode = hercules ? HERCMONOHI : EGAHI;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk);
  }
  std::string png_dir;
};

TEST_F(Kernel, InitgraphRefusesUnknownDriversAndModes)
{
  struct Case {
    int16_t driver, mode, result;
  };
  const std::vector<Case> cases = {
      {5, 0, grInvalidDriver}, {DETECT, 0, grInvalidDriver}, {EGA, 0, grInvalidMode},
      {EGA, 2, grInvalidMode}, {HERCMONO, 1, grInvalidMode},
  };
  // Taken by value: initgraph wants pointers to non-const values, which the const list cannot
  // give.
  for (Case c : cases) {
    SCOPED_TRACE(std::to_string(c.driver) + "/" + std::to_string(c.mode));
    initgraph(&c.driver, &c.mode, "");
    EXPECT_EQ(graphresult(), c.result);
    EXPECT_EQ(graphresult(), grOk) << "reading the result clears it";
    EXPECT_FALSE(screen_is_open());
  }
}

TEST_F(Kernel, InitgraphPassesOnTheScreensError)
{
  use_picture_screen("/proc/lsqlab-pictures", false);  // cannot be created, even by root
  int16_t driver = EGA;
  int16_t mode = EGAHI;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(graphresult(), grPictureDirectory);
  EXPECT_FALSE(screen_is_open());
}

TEST_F(Kernel, ErrorCodesHaveTheirOwnTexts)
{
  // Eight distinct texts for eight codes: the unknown code -99 also has a text that none of the
  // others shares.
  std::set<std::string> texts;
  for (int16_t code : {grOk, grNoInitGraph, grInvalidDriver, grInvalidMode, grNoDisplay, grPictureDirectory,
                       grInvalidTextStyle, int16_t{-99}})
    texts.insert(grapherrormsg(code));
  EXPECT_EQ(texts.size(), 8u);
  EXPECT_STREQ(grapherrormsg(grNoDisplay), "no display for the graphics window");
  EXPECT_STREQ(grapherrormsg(grPictureDirectory), "the picture directory cannot be written");
}

TEST_F(Kernel, StartsEachAdapterWithItsSizeAndPageZeroCleared)
{
  struct Case {
    bool hercules;
    int16_t max_x, max_y;
    // EGA clears just the visible bytes, 640 * 350 / 8 = 28000 per plane. Hercules clears the full
    // 0x8000, although its pixels need only 720 * 348 / 8 = 31320.
    uint32_t page_bytes;
  };
  for (const Case c : {Case{false, 639, 349, 28000}, Case{true, 719, 347, 0x8000}}) {
    SCOPED_TRACE(c.hercules ? "Hercules" : "EGA");
    // Must come before start(), so that the zeros found afterwards can only come from the
    // clearing.
    fill_display_memory(0xFF);
    start(c.hercules);
    EXPECT_TRUE(screen_is_open());
    EXPECT_EQ(getmaxx(), c.max_x);
    EXPECT_EQ(getmaxy(), c.max_y);
    const int planes = c.hercules ? 1 : 4;
    for (int p = 0; p < planes; ++p) {
      const uint8_t* memory = c.hercules ? video.herc_memory : video.ega_planes[p];
      uint32_t zeros = 0;
      for (uint32_t i = 0; i < c.page_bytes; ++i)
        zeros += memory[i] == 0;
      EXPECT_EQ(zeros, c.page_bytes);
      EXPECT_EQ(memory[c.page_bytes], 0xFF) << "cleared past the page";
    }
    closegraph();
    EXPECT_FALSE(screen_is_open());
    closegraph();  // a second close is harmless
  }
}

TEST_F(Kernel, TextStyleOfTheBuiltInFontOnly)
{
  struct Case {
    int16_t font, direction, size, result;
  };
  // The accepted sizes are probed at both ends: 1 and 10 pass, 0 and 11 are refused.
  const std::vector<Case> cases = {
      {0, 0, 1, grOk},
      {0, 1, 10, grOk},
      {1, 0, 1, grInvalidTextStyle},
      {0, 2, 1, grInvalidTextStyle},
      {0, 0, 0, grInvalidTextStyle},
      {0, 0, 11, grInvalidTextStyle},
  };
  for (const Case c : cases) {
    settextstyle(c.font, c.direction, c.size);
    EXPECT_EQ(graphresult(), c.result) << c.font << "," << c.direction << "," << c.size;
  }
}

TEST_F(Kernel, CleardeviceClearsTheActivePageOnly)
{
  for (const bool hercules : {false, true}) {
    SCOPED_TRACE(hercules ? "Hercules" : "EGA");
    start(hercules);
    // Filled after start(), which clears page 0 and would otherwise spoil the check that page 0
    // keeps its 0xFF.
    fill_display_memory(0xFF);
    setactivepage(1);
    cleardevice();
    const uint32_t page_bytes = hercules ? 0x8000 : 28000;
    const int planes = hercules ? 1 : 4;
    for (int p = 0; p < planes; ++p) {
      const uint8_t* memory = hercules ? video.herc_memory : video.ega_planes[p];
      // 0x7FFF is the last byte before page 1. On EGA page 1 ends at 0x8000 + 28000 = 60768, and
      // the byte there must survive; the Hercules page fills its whole 0x8000 bytes.
      EXPECT_EQ(memory[0x7FFF], 0xFF);
      EXPECT_EQ(memory[0x8000], 0);
      EXPECT_EQ(memory[0x8000 + page_bytes - 1], 0);
      if (!hercules) {
        EXPECT_EQ(memory[0x8000 + page_bytes], 0xFF);
      }
    }
    setactivepage(0);
    closegraph();
  }
}

// Reads bit i of a row of block bytes, bit 7 of the first byte being pixel 0.
int block_bit(const uint8_t* bytes, int i) { return (bytes[i / 8] >> (7 - i % 8)) & 1; }

class Images : public Kernel, public ::testing::WithParamInterface<bool> {
 protected:
  bool herc() const { return GetParam(); }
  // On Hercules every third pixel is lit, shifted from row to row: 0, 3, 6 in row 0 and 2, 5, 8 in
  // row 1. On EGA the 16 colours cycle, three further on per row, so a mix-up of rows or planes
  // shows.
  int color_of(int i, int row) const { return herc() ? ((i * 7 + row) % 3 == 0) : (i + 3 * row) % 16; }
  // Counts within the visible area of one page. Compared with an expected number, it reveals
  // pixels changed elsewhere on that page.
  int nonzero_pixels(int page) const
  {
    int count = 0;
    for (int y = 0; y <= getmaxy(); ++y)
      for (int x = 0; x <= getmaxx(); ++x)
        count += pixel_at(herc(), x, y, page) != 0;
    return count;
  }
};

TEST_P(Images, RoundTripInTheBlockFormat)
{
  start(herc());
  // Column 13 is the sixth pixel of its screen byte and the last column, 42, the third of its own,
  // so neither edge falls on a byte boundary and the bits must be shifted into the block.
  constexpr int LEFT = 13, TOP = 3, WIDTH = 30, HEIGHT = 2;
  for (int row = 0; row < HEIGHT; ++row)
    for (int i = 0; i < WIDTH; ++i)
      set_pixel(herc(), LEFT + i, TOP + row, color_of(i, row));

  // Sized for EGA's four planes, 36 bytes; Hercules uses the first 12.
  uint8_t block[4 + 2 * 4 * 4] = {};
  getimage(LEFT, TOP, LEFT + WIDTH - 1, TOP + HEIGHT - 1, block);
  EXPECT_EQ(block[0] | block[1] << 8, WIDTH - 1);
  EXPECT_EQ(block[2] | block[3] << 8, HEIGHT - 1);
  const int planes = herc() ? 1 : 4;
  constexpr int row_bytes = 4;  // ceil(30 / 8) per plane
  for (int row = 0; row < HEIGHT; ++row)
    for (int k = 0; k < planes; ++k) {
      const uint8_t* bytes = block + 4 + (row * planes + k) * row_bytes;
      // The highest colour bit comes first: k = 0, 1, 2, 3 stand for 8, 4, 2, 1.
      const int value = herc() ? 1 : 8 >> k;
      for (int i = 0; i < WIDTH; ++i)
        EXPECT_EQ(block_bit(bytes, i), (color_of(i, row) & value) ? 1 : 0)
            << "row " << row << " plane " << k << " pixel " << i;
      // 30 pixels take three bytes and six bits of the fourth, which leaves its two low bits as
      // padding.
      EXPECT_EQ(bytes[3] & 0x03, 0) << "padding bits past the width";
    }

  // Empties the page so that the pixels counted below can only come from putimage.
  cleardevice();
  putimage(101, 50, block, 0);
  for (int row = 0; row < HEIGHT; ++row)
    for (int i = 0; i < WIDTH; ++i)
      EXPECT_EQ(pixel_at(herc(), 101 + i, 50 + row), color_of(i, row));
  int lit = 0;
  for (int row = 0; row < HEIGHT; ++row)
    for (int i = 0; i < WIDTH; ++i)
      lit += color_of(i, row) != 0;
  EXPECT_EQ(nonzero_pixels(0), lit) << "pixels changed outside the block";
  EXPECT_EQ(nonzero_pixels(1), 0);
}

TEST_P(Images, ReplaceClearsTheBlocksDarkPixels)
{
  start(herc());
  for (int x = 0; x < 16; ++x)
    set_pixel(herc(), x, 0, herc() ? 1 : 15);
  // The header's 15 is the width minus one. Operation 0 must write the zeros too; combining them
  // by OR would leave the line lit.
  const uint8_t dark[4 + 4 * 2] = {15, 0, 0, 0};  // 16 pixels, one row, all 0
  putimage(0, 0, dark, 0);
  EXPECT_EQ(nonzero_pixels(0), 0);
}

TEST_P(Images, WorkOnTheActivePage)
{
  start(herc());
  setactivepage(1);
  set_pixel(herc(), 9, 2, 1, 1);
  uint8_t block[4 + 4] = {};
  getimage(8, 2, 15, 2, block);
  // Pixel 9 is the second one of the rectangle from 8, hence 0x40. Colour 1 is the lowest bit,
  // which EGA stores in the last of the four plane bytes. Put at 16, the same pixel lands on 17.
  EXPECT_EQ(block[4 + (herc() ? 0 : 3)], 0x40);
  putimage(16, 7, block, 0);
  EXPECT_EQ(pixel_at(herc(), 17, 7, 1), 1);
  EXPECT_EQ(nonzero_pixels(0), 0);
}

TEST_P(Images, PartsOutsideTheScreenAreLeftOut)
{
  start(herc());
  const int max_x = getmaxx(), max_y = getmaxy();
  // A block wider than the screen, two rows high, every pixel colour 1, placed at the
  // bottom-left corner and left of it: only the visible part of its first row is written.
  constexpr int WIDTH = 800, NB = 100;
  const int planes = herc() ? 1 : 4;
  std::vector<uint8_t> block(4 + 2 * static_cast<size_t>(planes) * NB, 0);
  // 799 is 0x031F, so this header needs its high byte as well: 0x1F, then 0x03.
  block[0] = (WIDTH - 1) & 0xFF;
  block[1] = (WIDTH - 1) >> 8;
  block[2] = 1;
  // Sets only the last plane row of each pixel row, the one for colour bit 1. On EGA these are
  // plane rows 3 and 7, at bytes 304 and 704.
  for (int row = 0; row < 2; ++row)
    std::memset(&block[4 + static_cast<size_t>(row * planes + planes - 1) * NB], 0xFF, NB);
  // Covers columns -5 to 794, past both edges on either adapter; the second row falls below the
  // screen.
  putimage(-5, static_cast<int16_t>(max_y), block.data(), 0);
  for (int x = 0; x <= max_x; ++x)
    ASSERT_EQ(pixel_at(herc(), x, max_y), 1) << x;
  EXPECT_EQ(nonzero_pixels(0), max_x + 1);
  for (int p = 0; p < 4; ++p)
    for (uint32_t i = 0x8000; i < memory_bytes(video_layout(herc())); ++i) {
      const uint8_t b = herc() ? video.herc_memory[i] : video.ega_planes[p][i];
      ASSERT_EQ(b, 0) << "page 1 touched at " << i;
    }

  // Off-screen pixels read as 0; the header keeps the requested size.
  uint8_t strip[4 + 4] = {};
  // Eight pixels, of which the first four are on the screen and have colour 1, so the lowest
  // plane's byte reads 0xF0.
  getimage(static_cast<int16_t>(max_x - 3), static_cast<int16_t>(max_y), static_cast<int16_t>(max_x + 4),
           static_cast<int16_t>(max_y), strip);
  EXPECT_EQ(strip[0], 7);
  EXPECT_EQ(strip[4 + planes - 1], 0xF0);
}

// Rectangles anywhere in the coordinate range: getimage writes exactly the block its header
// declares (nothing at all for an empty rectangle), and putimage of a block that lies off
// the screen changes no pixel.
TEST_P(Images, RectanglesAnywhereStayInsideTheirBlock)
{
  start(herc());
  struct Case {
    int16_t left, top, right, bottom;
  };
  // Several cases sit at the ends of the int16_t range, where a coordinate one step further no
  // longer fits in 16 bits.
  const std::vector<Case> cases = {
      {10, 0, 9, 0},  // right < left
      {0, 5, 7, 4},   // bottom < top
      {-32768, -32768, -32761, -32768},
      {32760, 32767, 32767, 32767},
      {-32768, 100, -32768 + 15, 101},
      {-4, -1, 3, 0},  // straddles the top-left corner
  };
  const int planes = herc() ? 1 : 4;
  constexpr uint8_t GUARD = 0xA5;
  for (const Case c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + ".." + std::to_string(c.right) + "," +
                 std::to_string(c.bottom));
    const bool empty = c.right < c.left || c.bottom < c.top;
    const int width = c.right - c.left + 1, height = c.bottom - c.top + 1;
    // The corner case is 8 by 2 pixels: 4 + 2 * 4 * 1 = 12 bytes on EGA, 6 on Hercules. For an
    // empty rectangle the size is 0, so even the header bytes must keep the guard value.
    const size_t size = empty ? 0 : 4 + static_cast<size_t>(height * planes * ((width + 7) / 8));
    std::vector<uint8_t> block(size + 16, GUARD);
    getimage(c.left, c.top, c.right, c.bottom, block.data());
    for (size_t i = size; i < block.size(); ++i)
      ASSERT_EQ(block[i], GUARD) << "written past the block at " << i;
    if (empty)
      continue;
    EXPECT_EQ(block[0] | block[1] << 8, width - 1);
    EXPECT_EQ(block[2] | block[3] << 8, height - 1);
    // Turns every pixel of the block to the highest colour, so any part that wrongly reached the
    // screen would be counted below.
    std::fill(block.begin() + 4, block.begin() + static_cast<std::ptrdiff_t>(size), 0xFF);
    putimage(c.left, c.top, block.data(), 0);
  }
  // Only the corner rectangle reaches the screen: its pixels 0..3 of row 0.
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(pixel_at(herc(), x, 0), herc() ? 1 : 15) << x;
  EXPECT_EQ(nonzero_pixels(0), 4);
  EXPECT_EQ(nonzero_pixels(1), 0);
}

INSTANTIATE_TEST_SUITE_P(Adapters, Images, ::testing::Values(false, true),
                         [](const auto& param_info) { return param_info.param ? "Hercules" : "Ega"; });

}  // namespace
