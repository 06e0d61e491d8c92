// Text on the emulated screen: text_at, text_width and text_printf through the row transfer,
// with its text window, the shift to text_left, the cut at text_right and transparency.
#include <cstdlib>
#include <cstring>
#include <string>

#include "temp_root.h"
#include "text/output.h"
#include "text/row_transfer.h"
#include "text_fixture.h"

namespace {

// Compares what text calls leave on the emulated screen with pictures built glyph by glyph from
// the same font. A test picks an adapter with use(), which reopens graphics and clears the screen,
// then adjusts graph_state, draws, and reads pixels back. Two checks often go together: a
// rectangle compared as a picture, and a pixel count over the whole screen that catches ink
// outside that rectangle. Changes to the text window or colour must come after use() and before
// the draw.
class OutputTest : public TextTest {
 protected:
  void SetUp() override
  {
    TextTest::SetUp();
    // A failed ASSERT in SetUp keeps the test body from running, so a changed font shows up here
    // and not as a puzzling pixel mismatch.
    ASSERT_TRUE(font_has_given_glyphs());
  }

  // The screen as it should be after drawing A's at the given x's of a band at y.
  static Picture a_band(int width, const std::vector<int>& xs, int colour)
  {
    // Glyph rows start 5 rows below the y given to text_at, so the 12 rows of an A fill band rows
    // 5 to 16.
    Picture p(width, TEXT_ROWS);
    for (int x : xs)
      put_glyph(p, 'A', x, 5, colour);
    return p;
  }
};

TEST_F(OutputTest, TextAtDrawsAndLeavesThePenAtTheEnd)
{
  for (Adapter adapter : {Adapter::ega, Adapter::hercules}) {
    use(adapter);
    const int colour = graph_state.hercules ? 1 : 15;
    text_at(100, 50, "AA");
    EXPECT_EQ(render(screen(100, 50, 40, TEXT_ROWS)), render(a_band(40, {0, 8}, colour)));
    EXPECT_EQ(count_screen_pixels(colour), ink_count(a_band(40, {0, 8}, colour))) << "ink outside the text";
    EXPECT_EQ(getx(), 100 + text_width("AA"));
    EXPECT_EQ(gety(), 50);
    expect_canaries_intact();
  }
}

TEST_F(OutputTest, TextWidthAndTextAtAgreeOnTheEnd)
{
  const char* texts[] = {"F#<1#=(x)", "x#>2#<3#=y^7B", "#-ab^20", "^ra\tb#Vc#V", "ab^20"};
  for (const char* t : texts) {
    use(Adapter::ega);
    // x 37 is not a multiple of 8, so the text begins inside a screen byte (37 = 4 * 8 + 5).
    text_at(37, 60, t);
    EXPECT_EQ(getx(), 37 + text_width(t)) << t;
    EXPECT_EQ(gety(), 60) << t;
  }
}

TEST_F(OutputTest, LaterLinesStartAtTextLeftOneLineStepDown)
{
  graph_state.text_left = 20;
  text_at(200, 40, "AA\nA");
  EXPECT_EQ(render(screen(200, 40, 24, TEXT_ROWS)), render(a_band(24, {0, 8}, 15)));
  // The line step is 13 (40 to 53). The two bands share screen rows but not columns, so neither
  // rectangle picks up the other line's ink.
  EXPECT_EQ(render(screen(20, 53, 24, TEXT_ROWS)), render(a_band(24, {0}, 15)));
  EXPECT_EQ(count_screen_pixels(15), ink_count(a_band(24, {0, 8, 16}, 15)));
  EXPECT_EQ(getx(), 28);
  EXPECT_EQ(gety(), 53);
  // The result is where the last line ends, not the widest line: text_left 20 plus one 8-pixel A
  // gives 28, while the first line is only 16 wide.
  EXPECT_EQ(text_width("AA\nA"), 28);
}

TEST_F(OutputTest, EmptyTextChangesNothing)
{
  // A pen position different from the text_at arguments shows that empty text does not even move
  // the pen to its start.
  moveto(5, 6);
  text_at(10, 20, "");
  EXPECT_EQ(getx(), 5);
  EXPECT_EQ(gety(), 6);
  EXPECT_EQ(text_width(""), 0);
  EXPECT_EQ(count_screen_pixels(0), 640 * 350);
}

TEST_F(OutputTest, MeasuringDrawsNothingAndKeepsThePen)
{
  moveto(1, 2);
  EXPECT_EQ(text_width("A#-BC#-"), 24);
  EXPECT_EQ(getx(), 1);
  EXPECT_EQ(count_screen_pixels(0), 640 * 350);
}

TEST_F(OutputTest, TextRightOfTheWindowDrawsNothing)
{
  for (Adapter adapter : {Adapter::ega, Adapter::hercules}) {
    use(adapter);
    // The start is still on the screen, at 637 on EGA. An A has ink in its first two columns, so a
    // cut at the screen edge in place of text_right would leave lit pixels.
    text_at(static_cast<int16_t>(graph_state.max_x - 2), 100, "AAA");
    EXPECT_EQ(count_screen_pixels(0), (graph_state.max_x + 1) * (graph_state.max_y + 1));
  }
}

// A window may take in the screen's first and last columns.
TEST_F(OutputTest, TextWindowOfTheWholeWidthDrawsToBothEdges)
{
  for (Adapter adapter : {Adapter::ega, Adapter::hercules}) {
    use(adapter);
    const int last = graph_state.max_x;
    graph_state.text_left = 0;
    graph_state.text_right = static_cast<int16_t>(last);
    text_at(0, 100, "A");
    // The 8-pixel glyph box ends exactly on the last column, 632 to 639 on EGA.
    text_at(static_cast<int16_t>(last - 7), 100, "A");
    const Picture a = a_band(8, {0}, graph_state.hercules ? 1 : 15);
    EXPECT_EQ(render(screen(0, 100, 8, TEXT_ROWS)), render(a));
    EXPECT_EQ(render(screen(last - 7, 100, 8, TEXT_ROWS)), render(a));
  }
}

TEST_F(OutputTest, TextLeftOfTheWindowIsShiftedNotCut)
{
  graph_state.text_left = 100;
  text_at(60, 50, "AA");
  EXPECT_EQ(render(screen(100, 50, 40, TEXT_ROWS)), render(a_band(40, {0, 8}, 15)));
  EXPECT_EQ(count_screen_pixels(15), ink_count(a_band(40, {0, 8}, 15)));

  use(Adapter::hercules);
  // A negative start is moved to column 0 with both letters whole, not cut to the part that would
  // be on the screen.
  text_at(-20, 50, "AA");
  EXPECT_EQ(render(screen(0, 50, 40, TEXT_ROWS)), render(a_band(40, {0, 8}, 1)));
}

TEST_F(OutputTest, TextWiderThanTheWindowIsCutAtTextRight)
{
  for (Adapter adapter : {Adapter::ega, Adapter::hercules}) {
    use(adapter);
    const std::string text(100, 'A');
    EXPECT_EQ(text_width(text.c_str()), 800);
    text_at(10, 30, text.c_str());
    const int right = graph_state.text_right;
    std::vector<int> xs;
    // Includes a glyph that only begins inside the window. If text_right were 634, the starts
    // would run 10, 18, ... 634, and the last glyph would keep a single column.
    for (int x = 10; x <= right; x += 8)
      xs.push_back(x);
    const int colour = graph_state.hercules ? 1 : 15;
    Picture want(graph_state.max_x + 1, TEXT_ROWS);
    for (int x : xs)
      put_glyph(want, 'A', x, 5, colour);
    // put_glyph clips only at the picture's edge, so the columns beyond text_right are blanked
    // here.
    for (int r = 0; r < TEXT_ROWS; ++r)
      for (int c = right + 1; c < want.width; ++c)
        want.at(r, c) = -1;
    EXPECT_EQ(render(screen(0, 30, graph_state.max_x + 1, TEXT_ROWS)), render(want));
    // The pen moves by the full measured width, although the ink stops at text_right.
    EXPECT_EQ(getx(), 10 + 800);
    expect_canaries_intact();
  }
}

// Only ink pixels change; the rows are read back and written whole.
TEST_F(OutputTest, TextOverColouredLinesChangesOnlyItsInk)
{
  Picture want(60, TEXT_ROWS);
  // Rows 8 to 14 are the ones where an A has ink (glyph rows 3 to 9, shifted by 5), so the lines
  // cross the letters.
  for (int r = 8; r <= 14; r += 2)
    for (int c = 0; c < 60; ++c) {
      set_screen_pixel(20 + c, 70 + r, 3);
      want.at(r, c) = 3;
    }
  graph_state.logical_color = 12;
  text_at(30, 70, "AA");
  // Written directly because put_glyph ORs colours: 12 over 3 would give 15, while the text must
  // replace the line's colour with exactly 12. Columns 10 and 18 are screen x 30 and 38, less the
  // rectangle's left edge 20.
  for (int x : {10, 18})
    for (int16_t r = 0; r < 12; ++r)
      for (int k = 0; k < 8; ++k)
        if ((glyph_row('A', r) >> (7 - k)) & 1)
          want.at(5 + r, x + k) = 12;
  EXPECT_EQ(render(screen(20, 70, 60, TEXT_ROWS)), render(want));
}

TEST_F(OutputTest, EachColourGoesToItsOwnPlane)
{
  text_at(40, 40, "^bA^vA^rA^NA^dA");
  Picture want(48, TEXT_ROWS);
  // The first four colours have one bit each, so exchanged planes would change a letter's colour;
  // 15 needs all four planes.
  const int colours[] = {1, 2, 4, 8, 15};
  for (int i = 0; i < 5; ++i)
    put_glyph(want, 'A', 8 * i, 5, colours[i]);
  EXPECT_EQ(render(screen(40, 40, 48, TEXT_ROWS)), render(want));
}

TEST_F(OutputTest, HerculesInkIsLitOrDarkByTheStartingColour)
{
  use(Adapter::hercules);
  // Dark ink cannot be seen on a cleared screen, so the area is lit first.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x)
      set_screen_pixel(x, y, 1);
  graph_state.logical_color = 12;  // a dark colour
  text_at(10, 5, "A^AA");          // colour commands do nothing on Hercules
  Picture want(80, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x)
      want.at(y, x) = 1;
  // The picture starts at screen row 0, so the glyph's top row is 10: y 5 plus the 5 rows above
  // the glyph.
  for (int x : {10, 18})
    for (int16_t r = 0; r < 12; ++r)
      for (int k = 0; k < 8; ++k)
        if ((glyph_row('A', r) >> (7 - k)) & 1)
          want.at(10 + r, x + k) = -1;
  EXPECT_EQ(render(screen(0, 0, 80, 40)), render(want));
}

// Rows of the band outside text_top..text_bottom are skipped one by one.
TEST_F(OutputTest, RowsOutsideTheTextWindowAreSkipped)
{
  struct Window {
    int top;
    int bottom;
  };
  // With y 100 the ink of the A lies on rows 108 to 114. The windows keep 108 to 110, 112 to 114,
  // 109 to 111, and all of it.
  const Window windows[] = {{0, 110}, {112, 349}, {109, 111}, {0, 349}};
  for (const Window& w : windows) {
    use(Adapter::ega);
    graph_state.text_top = static_cast<int16_t>(w.top);
    graph_state.text_bottom = static_cast<int16_t>(w.bottom);
    text_at(50, 100, "A");
    Picture want = a_band(8, {0}, 15);
    for (int r = 0; r < TEXT_ROWS; ++r)
      if (100 + r < w.top || 100 + r > w.bottom)
        for (int c = 0; c < 8; ++c)
          want.at(r, c) = -1;
    EXPECT_EQ(render(screen(50, 100, 8, TEXT_ROWS)), render(want)) << w.top << ".." << w.bottom;
  }

  // A band at 336 on Hercules keeps its rows 0-11 (down to max_y 347) and loses the rest.
  use(Adapter::hercules);
  text_at(0, 336, "A");
  const Picture band = a_band(8, {0}, 1);
  Picture kept(8, 12);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 8; ++c)
      kept.at(r, c) = band.at(r, c);
  EXPECT_EQ(render(screen(0, 336, 8, 12)), render(kept));
  // Counting the whole screen shows that the rows below max_y did not turn up somewhere else on
  // it.
  EXPECT_EQ(count_screen_pixels(1), ink_count(kept));
  expect_canaries_intact();
}

TEST_F(OutputTest, UnusableTextWindowDrawsNothing)
{
  struct Window {
    int left, right, top, bottom;
  };
  // Each window breaks one rule: left below 0, right past 639, left beyond right, top below 0,
  // bottom past 349, top beyond bottom. The text at (250, 150) is on the screen and, for the
  // crossed windows, between the swapped bounds, so a partial check could still let ink through.
  const Window windows[] = {{-1, 634, 0, 349}, {0, 640, 0, 349}, {300, 200, 0, 349},
                            {0, 634, -1, 349}, {0, 634, 0, 350}, {0, 634, 200, 100}};
  for (const Window& w : windows) {
    use(Adapter::ega);
    graph_state.text_left = static_cast<int16_t>(w.left);
    graph_state.text_right = static_cast<int16_t>(w.right);
    graph_state.text_top = static_cast<int16_t>(w.top);
    graph_state.text_bottom = static_cast<int16_t>(w.bottom);
    text_at(250, 150, "AAAA");
    EXPECT_EQ(count_screen_pixels(0), 640 * 350) << w.left << " " << w.right << " " << w.top << " " << w.bottom;
  }
}

// The transfer takes any width its type allows; a line of no width moves no pixel, even
// with a stale image block left from an earlier line.
TEST_F(OutputTest, FlushOfNoWidthWritesNothing)
{
  // Leaves real ink on the screen and a used image block behind; the count taken next must not
  // change.
  text_at(0, 200, "A");
  const int lit = count_screen_pixels(15);
  // Marks a row as used, so that the flush cannot pass merely because no row is waiting.
  markup_rows.row_used[10] = 1;
  // -32768 is the lowest int16_t: neither its negation nor its value less one fits in 16 bits.
  for (int16_t width : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    const int16_t x = 100;
    const int16_t y = 100;
    // Every mask bit is set, so any column wrongly transferred would be ink. The fill stops at
    // buffer_bytes() to leave the canaries intact.
    std::fill(mono, mono + buffer_bytes(), uint8_t{0xFF});
    flush_text_rows(x, y, width, 0xFF, markup_rows.row_used);
    EXPECT_EQ(count_screen_pixels(15), lit) << "width " << width;
    expect_canaries_intact();
  }
}

TEST_F(OutputTest, TextPrintfFormatsThenDrawsLikeTextAt)
{
  text_printf(10, 20, "%d%s", 4, "A");
  text_at(10, 80, "4A");
  EXPECT_EQ(render(screen(10, 20, 30, TEXT_ROWS)), render(screen(10, 80, 30, TEXT_ROWS)));
  EXPECT_STREQ(text_output.format_buffer, "4A");
  EXPECT_EQ(getx(), 10 + text_width("4A"));

  // The format is processed even without arguments, so the doubled percent sign comes out as one.
  text_printf(0, 0, "100%%");
  EXPECT_STREQ(text_output.format_buffer, "100%");
}

TEST_F(OutputTest, TextPrintfCutsALongTextToItsBuffer)
{
  const std::string long_text(300, 'A');
  text_printf(0, 100, "%s", long_text.c_str());
  // One byte of the buffer is kept for the terminating zero.
  EXPECT_EQ(std::strlen(text_output.format_buffer), static_cast<size_t>(TEXT_FORMAT_BYTES - 1));
  // The pen follows the shortened text; all 300 letters would have taken it to 2400.
  EXPECT_EQ(getx(), 8 * (TEXT_FORMAT_BYTES - 1));
}

}  // namespace

namespace {

// The real set-up: graph_open takes the row buffers and, with the first allocation, the
// image block from the guarded heap. Run in a child process, as graphics opens only once.
void draw_after_graph_open(int16_t hercules, const std::string& dir)
{
  use_picture_screen(dir.c_str(), hercules != 0);
  graph_open();
  text_at(100, 50, "AA");
  Picture want(40, TEXT_ROWS);
  put_glyph(want, 'A', 0, 5, hercules ? 1 : 15);
  put_glyph(want, 'A', 8, 5, hercules ? 1 : 15);
  Picture got(40, TEXT_ROWS);
  for (int r = 0; r < TEXT_ROWS; ++r)
    for (int c = 0; c < 40; ++c) {
      // Background 0 becomes -1, the blank value of Picture, so that both pictures render alike.
      const int v = TextTest::screen_pixel(100 + c, 50 + r);
      got.at(r, c) = v ? v : -1;
    }
  // The child reports only through its exit code. _Exit skips destructors and atexit handlers; the
  // expected pen is 100 + 2 * 8 = 116.
  std::_Exit(render(got) == render(want) && getx() == 116 ? 0 : 1);
}

TEST(TextAfterGraphOpen, DrawsOnBothAdapters)
{
  ASSERT_TRUE(font_has_given_glyphs());
  const std::string dir = make_temp_dir();  // made here: the children end with _Exit
  // Each adapter gets a child process of its own, so the graphics opened for one are not already
  // open for the other.
  EXPECT_EXIT(draw_after_graph_open(0, dir), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(draw_after_graph_open(1, dir), testing::ExitedWithCode(0), "");
}

}  // namespace
