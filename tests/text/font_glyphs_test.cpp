// The glyph tables as the text engine reads them: the fixed glyphs, the widths, the columns a
// glyph may ink, the vertical system, the accented forms and the joins of the box drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "text/font.h"

namespace {

bool ink(uint16_t g, int row, int column)
{
  const int w = glyph_width(g);
  return (glyph_row(g, static_cast<int16_t>(row)) >> (w - 1 - column)) & 1;
}

bool row_has_ink(uint16_t g, int row) { return glyph_row(g, static_cast<int16_t>(row)) != 0; }

// First and last rows with ink; {12, -1} for a blank glyph.
std::pair<int, int> inked_rows(uint16_t g)
{
  int top = 12, bottom = -1;
  for (int r = 0; r < GLYPH_ROWS; ++r)
    if (row_has_ink(g, r)) {
      top = std::min(top, r);
      bottom = r;
    }
  return {top, bottom};
}

std::vector<uint16_t> range(uint16_t first, uint16_t last)
{
  std::vector<uint16_t> out;
  for (uint16_t g = first; g <= last; ++g)
    out.push_back(g);
  return out;
}

TEST(Glyphs, TheThreeFixedGlyphsAreBitForBit)
{
  struct Fixed {
    uint16_t glyph;
    uint8_t width;
    uint16_t rows[12];
  };
  const Fixed fixed[] = {
      {65, 8, {0x0000, 0x0000, 0x0000, 0x0038, 0x006C, 0x00C6, 0x00C6, 0x00FE, 0x00C6, 0x00C6, 0x0000, 0x0000}},
      {278, 8, {0x0003, 0x0006, 0x0006, 0x00C6, 0x00CE, 0x004C, 0x006C, 0x002C, 0x0038, 0x0018, 0x0000, 0x0000}},
      {256, 12, {0, 0, 0, 0, 0, 0, 0x07BC, 0x0CE6, 0x0CE6, 0x07BC, 0x0000, 0x0000}},
  };
  for (const Fixed& f : fixed) {
    EXPECT_EQ(glyph_width(f.glyph), f.width) << "glyph " << f.glyph;
    for (int16_t r = 0; r < GLYPH_ROWS; ++r)
      EXPECT_EQ(glyph_row(f.glyph, r), f.rows[r]) << "glyph " << f.glyph << " row " << r;
  }
  // The row words are stored little-endian, 24 bytes a glyph.
  EXPECT_EQ(glyph_bitmaps[24 * 65 + 2 * 7], 0xFE);
  EXPECT_EQ(glyph_bitmaps[24 * 256 + 2 * 7 + 1], 0x0C);
}

TEST(Glyphs, WidthsMatchTheWidthTable)
{
  // clang-format off
  const uint8_t expected[368] = {
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  9,  9,  9,  9, 10,  //   0
     8,  8,  8,  8, 10,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  //  16
     8,  7,  8,  9,  9,  9,  9,  6,  7,  7,  8,  9,  6,  9,  6,  9,  //  32
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  6,  6, 10,  9, 10,  8,  //  48
    12,  8,  8,  8,  8,  7,  7,  9,  8,  5,  7,  8,  8, 10,  8,  9,  //  64
     8,  9,  8,  8,  7,  8,  8, 10,  9,  9,  8,  6,  9,  6,  8,  8,  //  80
     6,  8,  8,  8,  8,  8,  7,  8,  7,  5,  6,  8,  5, 11,  8,  8,  //  96
     8,  8,  8,  8,  6,  8,  8, 10,  8,  8,  7,  8,  8,  8,  9,  8,  // 112
     8,  8,  8,  8,  9,  7, 11,  8,  8,  8,  8,  8, 10,  8,  9,  8,  // 128
     8,  8,  7,  8, 11,  9,  9,  8, 11, 12,  9, 10,  8,  8, 10,  8,  // 144
     8,  8,  8,  8,  9,  8,  9,  8,  8,  8,  8,  8,  9,  8,  8,  8,  // 160
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 176
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 192
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  // 208
     8,  8,  7,  8, 11,  8,  9,  8, 11, 12,  9, 10,  8,  8, 10,  8,  // 224
     8,  8,  8,  8,  8,  8,  9,  9,  9,  9,  8,  8, 10,  8,  8,  8,  // 240
    12, 10,  9,  8, 10,  8, 11,  9,  9,  7, 11,  9, 10, 11,  9, 11,  // 256
    11,  9,  9, 10, 11, 11,  8, 10, 10, 11, 10,  8,  9,  8,  7,  8,  // 272
     8,  9,  8,  9,  8,  8, 11,  9, 10,  7,  7,  9, 10,  9,  9,  8,  // 288
    11,  9,  9, 10, 10, 11, 10, 10, 10,  9,  9,  8,  8,  8,  7,  8,  // 304
     8, 11,  9,  8, 10, 11, 10,  8,  9,  8,  5,  7,  9,  9,  9,  8,  // 320
    10,  8,  9,  9,  8,  9,  8,  5,  7,  9,  9,  8,  8,  9,  7,  9,  // 336
     9,  8,  7, 13, 13, 13,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 352
  };
  // clang-format on
  for (uint16_t g = 0; g < 368; ++g)
    EXPECT_EQ(glyph_width(g), expected[g]) << "glyph " << g;
}

TEST(Glyphs, NoInkAtOrBeyondTheWidth)
{
  for (uint16_t g = 0; g < GLYPH_COUNT; ++g)
    for (int16_t r = 0; r < GLYPH_ROWS; ++r)
      EXPECT_EQ(glyph_row(g, r) >> glyph_width(g), 0) << "glyph " << g << " row " << r;
}

TEST(Glyphs, EveryGlyphButTheBlankOnesHasInk)
{
  for (uint16_t g = 0; g < GLYPH_COUNT; ++g) {
    const bool blank = g == 0 || g == 32 || g == 255;
    EXPECT_EQ(inked_rows(g).second < 0, blank) << "glyph " << g;
  }
}

// The letters, digits, Greek and accented forms, with the degree sign that shares their range.
std::vector<uint16_t> letter_glyphs()
{
  std::vector<uint16_t> letters;
  for (auto part : {range(48, 57), range(65, 90), range(97, 122), range(128, 175), range(224, 247), range(257, 277),
                    range(279, 322), range(328, 353)})
    letters.insert(letters.end(), part.begin(), part.end());
  return letters;
}

TEST(Glyphs, LettersDigitsGreekAndAccentedFormsKeepTheRightColumnBlank)
{
  for (uint16_t g : letter_glyphs())
    for (int16_t r = 0; r < GLYPH_ROWS; ++r)
      EXPECT_EQ(glyph_row(g, r) & 1, 0) << "glyph " << g << " row " << r;
}

// A letter that stops short of the column before its gap leaves a hole in running text, since
// the pen always moves by the whole width. Only the centred iotas and the degree sign stand
// clear of that column on purpose.
TEST(Glyphs, LettersInkTheColumnBeforeTheirGap)
{
  const std::vector<uint16_t> centred = {265, 297, 322};  // Ι ι °
  for (uint16_t g : letter_glyphs()) {
    bool inked = false;
    for (int16_t r = 0; r < GLYPH_ROWS; ++r)
      inked = inked || (glyph_row(g, r) & 2);
    const bool is_centred = std::find(centred.begin(), centred.end(), g) != centred.end();
    EXPECT_EQ(inked, !is_centred) << "glyph " << g;
  }
}

// How many pixels tell two glyphs of one width apart.
int pixels_apart(uint16_t a, uint16_t b)
{
  int n = 0;
  for (int16_t r = 0; r < GLYPH_ROWS; ++r)
    n += std::popcount(static_cast<unsigned>(glyph_row(a, r) ^ glyph_row(b, r)));
  return n;
}

// The rightmost inked column of a row, -1 for a blank row.
int right_end(uint16_t g, int row)
{
  for (int k = glyph_width(g) - 1; k >= 0; --k)
    if (ink(g, row, k))
      return k;
  return -1;
}

// 3, З and Э (and з, э) are one shape in many faces; here each pair differs by a few pixels,
// З and з pinch in at a waist between their two bowls, and Э and э carry a bar across the
// whole middle that joins the right stroke.
TEST(Glyphs, ZeAndEAreToldApartFromEachOtherAndFromThree)
{
  const uint16_t three = '3', ze = 135, e = 157, small_ze = 167, small_e = 237;
  const std::pair<uint16_t, uint16_t> pairs[] = {{three, ze}, {three, e}, {ze, e}, {small_ze, small_e}};
  for (const auto& [a, b] : pairs) {
    ASSERT_EQ(glyph_width(a), glyph_width(b));
    EXPECT_GE(pixels_apart(a, b), 3) << a << " against " << b;
  }
  struct Middle {
    uint16_t glyph;
    int row;  // the row between the two bowls
  };
  for (const Middle waist : {Middle{ze, 6}, Middle{small_ze, 7}}) {
    const int above = right_end(waist.glyph, waist.row - 1);
    const int below = right_end(waist.glyph, waist.row + 1);
    EXPECT_LE(right_end(waist.glyph, waist.row), std::min(above, below) - 2) << waist.glyph;
  }
  for (const Middle bar : {Middle{e, 6}, Middle{small_e, 7}})
    for (int k = 1; k <= glyph_width(bar.glyph) - 2; ++k)
      EXPECT_TRUE(ink(bar.glyph, bar.row, k)) << bar.glyph << " column " << k;
}

TEST(Glyphs, RadicalsInkTheirRightColumnOnRowZeroWhereTheBarContinues)
{
  for (uint16_t g : {uint16_t{278}, uint16_t{323}}) {
    EXPECT_TRUE(glyph_row(g, 0) & 1) << "glyph " << g;
    EXPECT_EQ(inked_rows(g).first, 0) << "glyph " << g;
  }
}

// Capitals and digits stand on rows 3-9, lower case on the x-height 5-9, ascenders rise to the
// capitals' top and descenders reach rows 10-11.
TEST(Glyphs, LatinLettersAndDigitsKeepTheVerticalSystem)
{
  struct Band {
    std::string glyphs;
    int top, bottom;
  };
  const Band bands[] = {
      {"0123456789ABCDEFGHIJKLMNOPRSTUVWXYZ", 3, 9},
      {"Q", 3, 10},
      {"acemnorsuvwxz", 5, 9},
      {"bdhkl", 3, 9},
      {"gpqy", 5, 11},
      {"ij", 3, -1},  // dot on row 3; i ends on the baseline, j below it
  };
  for (const Band& band : bands)
    for (char c : band.glyphs) {
      const auto [top, bottom] = inked_rows(static_cast<uint8_t>(c));
      EXPECT_EQ(top, band.top) << c;
      if (band.bottom >= 0) {
        EXPECT_EQ(bottom, band.bottom) << c;
      }
    }
  EXPECT_EQ(inked_rows('i').second, 9);
  EXPECT_EQ(inked_rows('j').second, 11);
  // The stems of i and j start at the x-height, under a gap below the dot.
  for (char c : {'i', 'j'}) {
    EXPECT_FALSE(row_has_ink(static_cast<uint8_t>(c), 4)) << c;
    EXPECT_TRUE(row_has_ink(static_cast<uint8_t>(c), 5)) << c;
  }
}

// An accented capital is its plain letter under an accent on rows 0-2; the small ones keep
// their letter's x-height body under an accent above it.
TEST(Glyphs, AccentedFormsAreTheirLetterUnderAnAccent)
{
  struct Accented {
    uint16_t glyph;
    char base;
    int body_from;  // first row that equals the plain letter
  };
  const Accented forms[] = {
      {283, 'C', 3}, {284, 'G', 3}, {285, 'H', 3}, {286, 'J', 3}, {287, 'S', 3},
      {288, 'U', 3}, {315, 'c', 5}, {316, 'g', 5}, {319, 's', 5}, {320, 'u', 5},
  };
  for (const Accented& f : forms) {
    const auto base = static_cast<uint16_t>(static_cast<uint8_t>(f.base));
    ASSERT_EQ(glyph_width(f.glyph), glyph_width(base)) << f.glyph;
    for (int r = f.body_from; r < GLYPH_ROWS; ++r)
      EXPECT_EQ(glyph_row(f.glyph, static_cast<int16_t>(r)), glyph_row(base, static_cast<int16_t>(r)))
          << f.glyph << " row " << r;
    bool accent = false;
    for (int r = 0; r < f.body_from - 1; ++r)
      accent = accent || row_has_ink(f.glyph, r);
    EXPECT_TRUE(accent) << f.glyph;
    EXPECT_FALSE(row_has_ink(f.glyph, f.body_from - 1)) << f.glyph << ": accent touches the letter";
  }
  // ĥ and ĵ: the accent sits clear above the ascender and the x-height.
  EXPECT_TRUE(row_has_ink(317, 0));
  EXPECT_FALSE(row_has_ink(317, 2));
  EXPECT_EQ(inked_rows(317).second, 9);
  EXPECT_TRUE(row_has_ink(318, 2));
  EXPECT_FALSE(row_has_ink(318, 4));
  EXPECT_EQ(inked_rows(318).second, 11);
}

TEST(Glyphs, MirroredSignsAreMirrorImages)
{
  const auto mirrored = [](uint16_t a, uint16_t b) {
    const int w = glyph_width(a);
    for (int r = 0; r < GLYPH_ROWS; ++r)
      for (int k = 0; k < w - 2; ++k)  // both leave their two right columns as spacing
        if (ink(a, r, k) != ink(b, r, w - 3 - k))
          return false;
    return true;
  };
  EXPECT_TRUE(mirrored('<', '>'));
  EXPECT_TRUE(mirrored(324, 326));  // ≤ ≥
  // ↑ and ↓ are one another upside down.
  for (int r = 0; r < GLYPH_ROWS; ++r)
    EXPECT_EQ(glyph_row(355, static_cast<int16_t>(r)), glyph_row(357, static_cast<int16_t>(11 - r))) << r;
}

// Box drawing, codes 179-218: strokes per side, 0 none, 1 single, 2 double (up, down, left, right).
struct Box {
  uint8_t code;
  const char* name;
  int up, down, left, right;
};
// clang-format off
const Box boxes[] = {
  {179, "│", 1, 1, 0, 0}, {180, "┤", 1, 1, 1, 0}, {181, "╡", 1, 1, 2, 0}, {182, "╢", 2, 2, 1, 0},
  {183, "╖", 0, 2, 1, 0}, {184, "╕", 0, 1, 2, 0}, {185, "╣", 2, 2, 2, 0}, {186, "║", 2, 2, 0, 0},
  {187, "╗", 0, 2, 2, 0}, {188, "╝", 2, 0, 2, 0}, {189, "╜", 2, 0, 1, 0}, {190, "╛", 1, 0, 2, 0},
  {191, "┐", 0, 1, 1, 0}, {192, "└", 1, 0, 0, 1}, {193, "┴", 1, 0, 1, 1}, {194, "┬", 0, 1, 1, 1},
  {195, "├", 1, 1, 0, 1}, {196, "─", 0, 0, 1, 1}, {197, "┼", 1, 1, 1, 1}, {198, "╞", 1, 1, 0, 2},
  {199, "╟", 2, 2, 0, 1}, {200, "╚", 2, 0, 0, 2}, {201, "╔", 0, 2, 0, 2}, {202, "╩", 2, 0, 2, 2},
  {203, "╦", 0, 2, 2, 2}, {204, "╠", 2, 2, 0, 2}, {205, "═", 0, 0, 2, 2}, {206, "╬", 2, 2, 2, 2},
  {207, "╧", 1, 0, 2, 2}, {208, "╨", 2, 0, 1, 1}, {209, "╤", 0, 1, 2, 2}, {210, "╥", 0, 2, 1, 1},
  {211, "╙", 2, 0, 0, 1}, {212, "╘", 1, 0, 0, 2}, {213, "╒", 0, 1, 0, 2}, {214, "╓", 0, 2, 0, 1},
  {215, "╫", 2, 2, 1, 1}, {216, "╪", 1, 1, 2, 2}, {217, "┘", 1, 0, 1, 0}, {218, "┌", 0, 1, 0, 1},
};
// clang-format on

// The ink of one edge: the rows with ink in column 0 or w-1, the columns with ink in row 0 or 11.
std::string edge(uint8_t g, char side)
{
  std::string out;
  const int w = glyph_width(g);
  if (side == 'l' || side == 'r')
    for (int r = 0; r < GLYPH_ROWS; ++r)
      out += ink(g, r, side == 'l' ? 0 : w - 1) ? '#' : '.';
  else
    for (int k = 0; k < w; ++k)
      out += ink(g, side == 'u' ? 0 : 11, k) ? '#' : '.';
  return out;
}

TEST(Glyphs, BoxDrawingStrokesMeetTheCellEdgesAndJoin)
{
  // The edge profile of every stroke weight, from the plain lines ─ │ ═ ║.
  const std::string horizontal[3] = {std::string(12, '.'), edge(196, 'l'), edge(205, 'l')};
  const std::string vertical[3] = {std::string(8, '.'), edge(179, 'u'), edge(186, 'u')};
  ASSERT_NE(horizontal[1], horizontal[0]);
  ASSERT_NE(horizontal[2], horizontal[0]);
  ASSERT_NE(horizontal[2], horizontal[1]);
  ASSERT_NE(vertical[1], vertical[0]);
  ASSERT_NE(vertical[2], vertical[0]);
  ASSERT_NE(vertical[2], vertical[1]);
  for (const Box& box : boxes) {
    EXPECT_EQ(glyph_width(box.code), 8) << box.name;
    EXPECT_EQ(edge(box.code, 'u'), vertical[box.up]) << box.code << " " << box.name << " top edge";
    EXPECT_EQ(edge(box.code, 'd'), vertical[box.down]) << box.code << " " << box.name << " bottom edge";
    EXPECT_EQ(edge(box.code, 'l'), horizontal[box.left]) << box.code << " " << box.name << " left edge";
    EXPECT_EQ(edge(box.code, 'r'), horizontal[box.right]) << box.code << " " << box.name << " right edge";
  }
}

TEST(Glyphs, BlocksAndShadesFillTheirPartOfTheCell)
{
  const auto count = [](uint16_t g, int row0, int row1, int col0, int col1) {
    int n = 0;
    for (int r = row0; r <= row1; ++r)
      for (int k = col0; k <= col1; ++k)
        n += ink(g, r, k);
    return n;
  };
  EXPECT_EQ(count(219, 0, 11, 0, 7), 96);  // █
  EXPECT_EQ(count(220, 6, 11, 0, 7), 48);  // ▄
  EXPECT_EQ(count(220, 0, 5, 0, 7), 0);
  EXPECT_EQ(count(221, 0, 11, 0, 3), 48);  // ▌
  EXPECT_EQ(count(221, 0, 11, 4, 7), 0);
  EXPECT_EQ(count(222, 0, 11, 4, 7), 48);  // ▐
  EXPECT_EQ(count(222, 0, 11, 0, 3), 0);
  EXPECT_EQ(count(223, 0, 5, 0, 7), 48);  // ▀
  EXPECT_EQ(count(223, 6, 11, 0, 7), 0);
  // ░ ▒ ▓ darken in that order, and ▒ is half ink.
  EXPECT_LT(count(176, 0, 11, 0, 7), count(177, 0, 11, 0, 7));
  EXPECT_LT(count(177, 0, 11, 0, 7), count(178, 0, 11, 0, 7));
  EXPECT_EQ(count(177, 0, 11, 0, 7), 48);
}

}  // namespace
