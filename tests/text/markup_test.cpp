// The mark-up engine at pixel level in the row buffers: layout and commands, bars, levels,
// colours on both adapters, the rasteriser's byte pieces and right-end cut, hostile input.
#include <random>
#include <string>
#include <vector>

#include "text/output.h"
#include "text_fixture.h"

namespace {

// One glyph expected in the row buffers, with x and row naming the top-left pixel of its cell. Row
// 5 is the base level, 0 a raised and 10 a lowered group, so a base glyph of 12 rows fills rows 5
// to 16.
struct Placed {
  uint16_t glyph;
  int x;
  int row;
  // Colour number on EGA; expected() replaces it by 1 on Hercules, so one case serves both
  // adapters.
  int colour = 15;
};

// One bar expected in the buffers. At the base level the over and radical bars lie on row 5, the
// strike bar on 11 and the under bar on 17. A raised group moves them up by 5 and a lowered one
// down by 5: strike 11 - 5 = 6, radical 5 + 5 = 10.
struct BarAt {
  int row;
  int from;  // pixels from <= p < to
  int to;
  int colour = 15;
};

// A text with the pen it must return and the ink it must leave. With a line break in the text,
// width, glyphs and bars describe the last line alone, while lines counts the breaks passed.
struct MarkupCase {
  const char* name;
  std::string text;
  int width;  // returned x
  int lines;  // returned y / 13
  std::vector<Placed> glyphs;
  std::vector<BarAt> bars;
};

class MarkupTest : public TextTest {
 protected:
  // Builds the wanted picture from the lists of the case, as wide as the buffers of the adapter in
  // use, so use() has to come first.
  Picture expected(const MarkupCase& c) const
  {
    Picture p(buffer_columns(), TEXT_ROWS);
    const bool herc = graph_state.hercules != 0;
    for (const Placed& g : c.glyphs)
      put_glyph(p, g.glyph, g.x, g.row, herc ? 1 : g.colour);
    for (const BarAt& b : c.bars)
      put_bar(p, b.row, b.from, b.to, herc ? 1 : b.colour);
    return p;
  }

  // Measures the text from (0, 0); the buffers keep the last line.
  void measure_and_compare(const MarkupCase& c)
  {
    SCOPED_TRACE(c.name);
    int16_t x = 0;
    int16_t y = 0;
    render_markup(&x, &y, c.text.c_str(), MarkupMode::measure);
    EXPECT_EQ(x, c.width);
    EXPECT_EQ(y, 13 * c.lines);
    const Picture want = expected(c);
    // Whole buffers are compared, so ink that no entry lists fails as well. This is how a bar left
    // open, which must not be drawn, is checked.
    EXPECT_EQ(render(buffers()), render(want));
    for (int r = 0; r < TEXT_ROWS; ++r) {
      bool ink = false;
      // A negative value marks a pixel without ink. Colour 0 counts as ink, which the case "^na"
      // needs: it lights no colour plane but still uses its rows.
      for (int col = 0; col < want.width; ++col)
        ink = ink || want.at(r, col) >= 0;
      // Checked in both directions: a row with ink must be flagged, and a blank row must not be.
      EXPECT_EQ(markup_rows.row_used[r] != 0, ink) << "markup_rows.row_used of row " << r;
    }
    expect_canaries_intact();
  }
};

// These are std::string objects because two plain literals cannot be joined with +, as in "#" +
// TAB.
const std::string TAB = "\t";
const std::string LF = "\n";

// The worked examples of the layout rules; widths from the font's width table.
const std::vector<MarkupCase>& layout_cases()
{
  // Built once and shared by the tests of both adapters. Widths are pen sums: in "a^5#<1#=b" the a
  // ends at 8, the advance moves the group to 13, the 1 ends at 21 and b at 29. Groups that follow
  // one another start at the same x: in "x#>2#<3#=y" both digits stand at 8 and y at 16. An
  // advance at the end counts only under an open bar, so "ab^20" gives 16 but "#-ab^20" gives 16 +
  // 20 = 36.
  static const std::vector<MarkupCase> cases = {
      {"empty", "", 0, 0, {}, {}},
      {"two letters", "AB", 16, 0, {{'A', 0, 5}, {'B', 8, 5}}, {}},
      {"numeric advance", "^12A", 20, 0, {{'A', 12, 5}}, {}},
      {"second number replaces the first", "^5^3A", 11, 0, {{'A', 3, 5}}, {}},
      {"tab is 32 pixels and a space", TAB + "A", 48, 0, {{32, 32, 5}, {'A', 40, 5}}, {}},
      {"escaped escape", "##", 9, 0, {{35, 0, 5}}, {}},
      {"escaped caret", "#^", 8, 0, {{94, 0, 5}}, {}},
      {"escaped tab", "#" + TAB, 8, 0, {{9, 0, 5}}, {}},
      {"escaped line feed", "#" + LF, 8, 0, {{10, 0, 5}}, {}},
      {"escape before a digit is dropped", "#5", 8, 0, {{'5', 0, 5}}, {}},
      {"caret before a plain letter is dropped", "^e", 8, 0, {{'e', 0, 5}}, {}},
      {"caret before a bar character is dropped", "^-", 9, 0, {{'-', 0, 5}}, {}},
      {"caret after caret stays", "^^C", 8, 0, {{283, 0, 5}}, {}},
      {"escape after caret replaces it", "^#a", 9, 0, {{289, 0, 5}}, {}},
      {"escape after caret makes a level command", "^#>2#=x", 16, 0, {{'2', 0, 0}, {'x', 8, 5}}, {}},
      {"lowered index, back to base",
       "F#<1#=(x)",
       37,
       0,
       {{'F', 0, 5}, {'1', 7, 10}, {'(', 15, 5}, {'x', 22, 5}, {')', 30, 5}},
       {}},
      {"raised and lowered groups share their start",
       "x#>2#<3#=y",
       24,
       0,
       {{'x', 0, 5}, {'2', 8, 0}, {'3', 8, 10}, {'y', 16, 5}},
       {}},
      {"pending advance placed before a group", "a^5#<1#=b", 29, 0, {{'a', 0, 5}, {'1', 13, 10}, {'b', 21, 5}}, {}},
      {"pending advance dropped between groups", "#>a^5#<b#=", 8, 0, {{'a', 0, 0}, {'b', 0, 10}}, {}},
      {"strike bar", "#-abc#-", 24, 0, {{'a', 0, 5}, {'b', 8, 5}, {'c', 16, 5}}, {{11, 0, 24}}},
      {"under and over bars end together",
       "#_abc#~de#_",
       40,
       0,
       {{'a', 0, 5}, {'b', 8, 5}, {'c', 16, 5}, {'d', 24, 5}, {'e', 32, 5}},
       {{17, 0, 40}, {5, 24, 40}}},
      {"radical with its bar", "#Vx#V", 16, 0, {{278, 0, 5}, {'x', 8, 5}}, {{5, 8, 16}}},
      {"bars lie on the rows of their level",
       "#>#-a#-#<#Vb#V",
       16,
       0,
       {{'a', 0, 0}, {278, 0, 10}, {'b', 8, 10}},
       {{6, 0, 8}, {10, 8, 16}}},
      {"pending advance lengthens a closing bar", "#-a^5#-", 13, 0, {{'a', 0, 5}}, {{11, 0, 13}}},
      {"bar left open at the end", "#_a", 8, 0, {{'a', 0, 5}}, {}},
      {"bar left open at a line break", "#_a" + LF, 0, 1, {}, {}},
      // a bar open at a line break is gone: the same command on the next line opens a new one
      {"strike bar after one left open", "#-a" + LF + "#-b#-", 8, 1, {{'b', 0, 5}}, {{11, 0, 8}}},
      {"under bar after one left open", "#_a" + LF + "#_b#_", 8, 1, {{'b', 0, 5}}, {{17, 0, 8}}},
      {"over bar after one left open", "#~a" + LF + "#~b#~", 8, 1, {{'b', 0, 5}}, {{5, 0, 8}}},
      {"radical after one left open", "#Va" + LF + "#Vb#V", 16, 1, {{278, 0, 5}, {'b', 8, 5}}, {{5, 8, 16}}},
      {"under bar of the lowered level is dropped", "#<#_a#_", 8, 0, {{'a', 0, 10}}, {}},
      {"trailing advance dropped", "ab^20", 16, 0, {{'a', 0, 5}, {'b', 8, 5}}, {}},
      {"trailing advance kept by an open bar", "#-ab^20", 36, 0, {{'a', 0, 5}, {'b', 8, 5}}, {}},
      {"line break restarts the buffers", "ab" + LF + "A", 8, 1, {{'A', 0, 5}}, {}},
      {"Greek capital and infinity", "#G#@", 21, 0, {{263, 0, 5}, {256, 9, 5}}, {}},
      {"caret forms",
       "^o^<^=^>^!^/",
       9 + 10 + 11 + 10 + 8 + 7,
       0,
       {{322, 0, 5}, {324, 9, 5}, {325, 19, 5}, {326, 30, 5}, {327, 40, 5}, {354, 48, 5}},
       {}},
      {"caret Cyrillic forms", "^\x83^\xED", 9 + 8, 0, {{328, 0, 5}, {353, 9, 5}}, {}},
  };
  return cases;
}

TEST_F(MarkupTest, LaysOutTheWorkedExamplesPixelByPixel)
{
  for (const MarkupCase& c : layout_cases()) {
    use(Adapter::ega);
    measure_and_compare(c);
  }
}

TEST_F(MarkupTest, HerculesLaysOutTheSameInk)
{
  for (const MarkupCase& c : layout_cases()) {
    use(Adapter::hercules);
    measure_and_compare(c);
  }
}

TEST_F(MarkupTest, LineBreakMovesDownAndRestartsAtTextLeft)
{
  // A left edge that differs from the starting x of 100 shows which of the two a line break
  // returns to.
  graph_state.text_left = 30;
  int16_t x = 100;
  int16_t y = 40;
  render_markup(&x, &y, "\nA", MarkupMode::measure);
  EXPECT_EQ(x, 30 + 8);
  EXPECT_EQ(y, 40 + 13);

  // Without a line break or text the pen stays where it was; text_left must not be applied at the
  // start of a call.
  x = 100;
  y = 40;
  render_markup(&x, &y, "", MarkupMode::measure);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 40);
}

TEST_F(MarkupTest, RepeatingABarCommandClosesEveryOpenBar)
{
  // The strike bar opens at 0 and the under bar at 8. The second #- comes at 16 and ends both
  // there, so c has no bar.
  measure_and_compare({"closing by the strike command",
                       "#-a#_b#-c",
                       24,
                       0,
                       {{'a', 0, 5}, {'b', 8, 5}, {'c', 16, 5}},
                       {{11, 0, 16}, {17, 8, 16}}});
  // No use() comes between the two calls, so ink of the first text left in the buffers would fail
  // this one. The radical glyph is 8 wide, so its bar and the over bar both run from 8 to 16 on
  // row 5 and the same entry stands twice.
  measure_and_compare({"closing the radical by a bar command",
                       "#V#~x#~y",
                       24,
                       0,
                       {{278, 0, 5}, {'x', 8, 5}, {'y', 16, 5}},
                       {{5, 8, 16}, {5, 8, 16}}});
}

// Colours are the planes of value 8, 4, 2, 1; bars keep the colour they were opened in.
TEST_F(MarkupTest, ColourCommandsOnEga)
{
  // A colour number is the place of its letter in "nbvtrpfaNBVTRPFA", so a capital is its small
  // letter plus 8: t is 3 and T is 11. The letters d and D return to the starting colour, 15 here.
  const std::vector<MarkupCase> cases = {
      {"red then the starting colour", "^ra^db", 16, 0, {{'a', 0, 5, 4}, {'b', 8, 5, 15}}, {}},
      {"one colour per plane",
       "^ba^va^ra^Na",
       32,
       0,
       {{'a', 0, 5, 1}, {'a', 8, 5, 2}, {'a', 16, 5, 4}, {'a', 24, 5, 8}},
       {}},
      {"caret V is colour 10, D the starting colour", "^Va^Db", 16, 0, {{'a', 0, 5, 10}, {'b', 8, 5, 15}}, {}},
      {"colour 0 is ink without planes", "^na", 8, 0, {{'a', 0, 5, 0}}, {}},
      {"an open bar keeps its colour", "#-^ra#-", 8, 0, {{'a', 0, 5, 4}}, {{11, 0, 8, 15}}},
      {"a bar opened in a colour", "^T#_a#_", 8, 0, {{'a', 0, 5, 11}}, {{17, 0, 8, 11}}},
      {"the colour carries over a line break", "^ra\nb", 8, 1, {{'b', 0, 5, 4}}, {}},
  };
  for (const MarkupCase& c : cases) {
    use(Adapter::ega);
    measure_and_compare(c);
  }

  use(Adapter::ega);
  // With a start of 6, a return to a fixed 15 would show up in the b after ^d.
  graph_state.logical_color = 6;
  measure_and_compare({"starting colour from logical_color", "^Aa^db", 16, 0, {{'a', 0, 5, 15}, {'b', 8, 5, 6}}, {}});
}

TEST_F(MarkupTest, ColourCommandsAreConsumedOnHercules)
{
  use(Adapter::hercules);
  // The pen ends at 4 * 8 = 32; a colour letter taken for text would add its own width.
  measure_and_compare(
      {"colours consumed", "^ra^db^Vc^Ad", 32, 0, {{'a', 0, 5}, {'b', 8, 5}, {'c', 16, 5}, {'d', 24, 5}}, {}});
}

// Every sub-byte position, and a 12-pixel glyph that spans three bytes.
TEST_F(MarkupTest, GlyphsLandAtEveryBitOffset)
{
  ASSERT_TRUE(font_has_given_glyphs());
  // Offsets 0 to 16 put both glyphs at each of the eight bit positions, in different bytes. At s =
  // 7 the cell of glyph 256 covers columns 15 to 26 and so touches bytes 1, 2 and 3. The width is
  // s + 8 + 12.
  for (int s = 0; s <= 16; ++s) {
    use(Adapter::ega);
#ifndef __clang__  // g++ 12 -O2 false positive inside std::string's operator+ (GCC bug 105329)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    const std::string text = "^" + std::to_string(s) + "A#@";
#ifndef __clang__
#pragma GCC diagnostic pop
#endif
    measure_and_compare({"offset", text, s + 20, 0, {{'A', s, 5}, {256, s + 8, 5}}, {}});
  }
}

TEST_F(MarkupTest, InkPastTheBufferEndIsCutButCounted)
{
  ASSERT_TRUE(font_has_given_glyphs());
  for (Adapter adapter : {Adapter::ega, Adapter::hercules}) {
    use(adapter);
    const int end = buffer_columns();
    // The range moves the cut through both glyphs. At end - 14 only the A is cut, after two
    // columns; at end - 12 glyph 256 just fits; from end on both lie outside.
    for (int pen = end - 14; pen <= end + 2; ++pen) {
      use(adapter);
#ifndef __clang__  // g++ 12 -O2 false positive inside std::string's operator+ (GCC bug 105329)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
      const std::string text = "^" + std::to_string(pen) + "#@A";
#ifndef __clang__
#pragma GCC diagnostic pop
#endif
      Picture want(end, TEXT_ROWS);
      put_glyph(want, 256, pen, 5, graph_state.hercules ? 1 : 15);
      put_glyph(want, 'A', pen + 12, 5, graph_state.hercules ? 1 : 15);
      int16_t x = 0;
      int16_t y = 0;
      render_markup(&x, &y, text.c_str(), MarkupMode::measure);
      SCOPED_TRACE(text);
      // The returned x includes the cut part, 12 + 8 pixels after the pen, so a caller learns the
      // full width even when the ink does not fit.
      EXPECT_EQ(x, pen + 20);
      EXPECT_EQ(render(buffers()), render(want));
      expect_canaries_intact();
    }
  }
}

TEST_F(MarkupTest, TextBarCoversItsHalfOpenRange)
{
  struct BarCase {
    int from;
    int to;
    int row;
  };
  // The ranges cover bits inside one byte (3..5), a whole byte (0..8), a part, a whole byte and a
  // part (5..21), and ends beyond the buffer. The ranges 10..10 and 12..4 hold no pixel and must
  // draw nothing.
  const BarCase cases[] = {{3, 5, 0},  {0, 8, 4},     {5, 21, 21},   {7, 8, 9},     {8, 16, 1}, {10, 10, 2},
                           {12, 4, 3}, {630, 700, 6}, {639, 640, 7}, {0, 32767, 8}, {2, 9, 22}, {2, 9, 30}};
  // One entry for each plane, in the order 8, 4, 2, 1, so this is 8 + 1 = 9, the colour given to
  // put_bar below.
  const int16_t colour_9[4] = {1, 0, 0, 1};
  for (const BarCase& c : cases) {
    use(Adapter::ega);
    // text_bar is called directly here, not through render_markup, so the test blanks the buffers
    // and the row flags itself before comparing them.
    std::fill(mono, mono + buffer_bytes(), uint8_t{0});
    for (uint8_t* plane : graph_state.text_rows_plane)
      std::fill(plane, plane + buffer_bytes(), uint8_t{0});
    std::fill(std::begin(markup_rows.row_used), std::end(markup_rows.row_used), uint8_t{0});
    text_bar(static_cast<int16_t>(c.from), static_cast<int16_t>(c.to), static_cast<int16_t>(c.row), colour_9,
             markup_rows.row_used);
    Picture want(buffer_columns(), TEXT_ROWS);
    put_bar(want, c.row, c.from, c.to, 9);
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " row " << c.row);
    EXPECT_EQ(render(buffers()), render(want));
    // The row is tested first because row_used must not be indexed with a row outside the buffers.
    // An empty range has no flag to expect.
    if (c.row < TEXT_ROWS && c.to > c.from) {
      EXPECT_TRUE(markup_rows.row_used[c.row]);
    }
    expect_canaries_intact();
  }
}

// Numeric arguments past 16 bits wrap; a pen left of column 0 writes nothing.
TEST_F(MarkupTest, OverflowingAdvancesWrapAndDrawNothingLeftOfColumnZero)
{
  ASSERT_TRUE(font_has_given_glyphs());
  for (Adapter adapter : {Adapter::ega, Adapter::hercules}) {
    use(adapter);
    // 65535 becomes -1 in 16 bits. The A then spans -1 to 7 and is left out whole, even its
    // columns from 0 on, while the pen still moves to -1 + 8 = 7.
    measure_and_compare({"advance wraps to -1", "^65535A", 7, 0, {}, {}});
    // After the A the pen is 32767 + 8, which wraps to -32761. The returned x is 0 and not that
    // negative pen.
    measure_and_compare({"pen wraps past 32767, the line stays empty", "^32767AB", 0, 0, {}, {}});
    // The pen goes from -1 to 7 with the A and to 16 with the advance. The bar was opened at -1
    // but is drawn from 0.
    measure_and_compare({"bar from a wrapped pen starts at column 0", "^65535#-A^9#-", 16, 0, {}, {{11, 0, 16}}});
  }
}

// Bytes of every value, weighted towards the command characters, with numbers and breaks.
std::string hostile_text(std::mt19937& rng, size_t length)
{
  static const char* const pieces[] = {"#",  "^",  "\n", "\t",     "#V",     "#-",     "#_", "#~", "#<",
                                       "#>", "#=", "^9", "^99999", "^32767", "^65535", "##", "^^", "#\n"};
  std::string text;
  std::uniform_int_distribution<int> choice(0, 3);
  // Zero is left out because the text is handed over as a C string and would end there.
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
  while (text.size() < length) {
    if (choice(rng) == 0)
      text += pieces[piece(rng)];
    else
      text += static_cast<char>(byte(rng));
  }
  return text;
}

TEST_F(MarkupTest, HostileTextsStayInsideTheBuffers)
{
  // The fixed seed repeats the same texts from run to run, so a failure can be reproduced.
  std::mt19937 rng(866);
  // The fixed texts push single limits: 6000 line breaks move y by 78000, past 16 bits; 200 digits
  // overflow an integer; 5000 letters W of 10 pixels wrap the pen before the bar opens.
  std::string texts[] = {hostile_text(rng, 20000),      hostile_text(rng, 3000),
                         std::string(6000, '\n') + "A", "^" + std::string(200, '9') + "A#-B",
                         std::string(3000, '#') + "V",  std::string(5000, 'W') + "#-" + std::string(5000, 'W')};
  // The last two starts are the ends of the 16-bit range, where the first step to the right or
  // down can already wrap.
  const int16_t starts[][2] = {{0, 0}, {-700, 10}, {600, 340}, {-32768, 32767}, {32767, -32768}};
  for (Adapter adapter : {Adapter::ega, Adapter::hercules}) {
    for (const std::string& text : texts) {
      for (const auto& start : starts) {
        use(adapter);
        int16_t mx = start[0];
        int16_t my = start[1];
        render_markup(&mx, &my, text.c_str(), MarkupMode::measure);
        int16_t dx = start[0];
        int16_t dy = start[1];
        render_markup(&dx, &dy, text.c_str(), MarkupMode::draw);
        // Measuring and drawing must return the same pen, or a text placed by its measured size
        // would end elsewhere when drawn. Each call gets its own copies because it changes x and y
        // in place.
        EXPECT_EQ(mx, dx);
        EXPECT_EQ(my, dy);
        expect_canaries_intact();
      }
    }
  }
}

}  // namespace
