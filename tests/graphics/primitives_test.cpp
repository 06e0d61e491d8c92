/*
 * Draws into simulated EGA and Hercules display memory and compares the result with hand-worked
 * bytes or pixels. The parameterised tests run once for each adapter, which SetUp selects before
 * the body. Byte checks list the whole memory through nonzero_bytes, so loops that use them select
 * the adapter again before each case to start from blank memory. Pixel checks go through
 * expect_drawn, which paints its own background and leaves the clip window as the test set it. The
 * last two tests are for the EGA alone and look at controller registers and colours across the
 * planes.
 */
#include "graphics/primitives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame.h"
#include "graphics/graph.h"
#include "platform/hardware/video.h"

namespace {

struct Rect {
  int x0, x1, y0, y1;  // inclusive
};

using Draw = std::function<void()>;

// An empty list contains no pixel, so a case with an empty `lit` demands that the whole screen
// keep its background.
bool inside(const std::vector<Rect>& rects, int x, int y)
{
  for (const Rect& r : rects)
    if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1)
      return true;
  return false;
}

// Bytes of the (single-plane view of the) whole display memory that are not zero.
std::map<uint32_t, uint8_t> nonzero_bytes(bool hercules)
{
  std::map<uint32_t, uint8_t> bytes;
  for (uint32_t i = 0; i < memory_bytes(video_layout(hercules)); ++i) {
    // Plane 3 holds only bit 3 of a colour, so on the EGA this view shows pixels of colours 8 to
    // 15; callers need a drawing colour with that bit set.
    const uint8_t b = hercules ? video.herc_memory[i] : video.ega_planes[3][i];
    if (b)
      bytes[i] = b;
  }
  return bytes;
}

class Primitives : public ::testing::TestWithParam<bool> {
 protected:
  bool herc() const { return GetParam(); }
  void SetUp() override { use_adapter(herc()); }

  // Row-0-relative byte map {byte column: mask} of row y, as offsets of the active layout.
  std::map<uint32_t, uint8_t> row_bytes(int y, std::map<int, uint8_t> columns) const
  {
    std::map<uint32_t, uint8_t> out;
    // A byte column starts at pixel column * 8, which pixel_byte turns into the offset for the
    // adapter and row.
    for (auto [column, mask] : columns)
      out[pixel_byte(herc(), column * 8, y)] = mask;
    return out;
  }

  // Draws on a uniform background and checks that exactly the pixels in `lit` (and nothing
  // else of either page) took the drawing colour. EGA: colour 9 over 6, so the latches must
  // keep the unmasked pixels; Hercules: lit over dark, then dark over lit.
  void expect_drawn(const Draw& draw, const std::vector<Rect>& lit)
  {
    const int max_x = graph_state.max_x, max_y = graph_state.max_y;
    struct Pass {
      int background, color;
    };
    // 6 (0110) and 9 (1001) differ in all four bits, so a drawn pixel must change in each plane:
    // planes 0 and 3 go from 0 to 1, planes 1 and 2 from 1 to 0. A plane left out or a lost
    // neighbour shows as a wrong colour.
    const std::vector<Pass> passes = herc() ? std::vector<Pass>{{0, 1}, {1, 0}} : std::vector<Pass>{{6, 9}};
    for (const Pass pass : passes) {
      if (herc()) {
        std::memset(video.herc_memory, pass.background ? 0xFF : 0x00, sizeof video.herc_memory);
      } else {
        // Bit p of the background fills plane p: for 6, planes 1 and 2 become 0xFF and planes 0
        // and 3 become 0. The fill covers both pages, so nothing from an earlier pass remains.
        for (int p = 0; p < 4; ++p)
          std::memset(video.ega_planes[p], ((pass.background >> p) & 1) ? 0xFF : 0x00, sizeof video.ega_planes[p]);
      }
      graph_state.device_color = static_cast<int16_t>(pass.color);
      draw();
      int wrong = 0;
      for (int page = 0; page < 2; ++page)
        for (int y = 0; y <= max_y; ++y)
          for (int x = 0; x <= max_x; ++x) {
            const int want = page == 0 && inside(lit, x, y) ? pass.color : pass.background;
            // The count goes up only on a mismatch and goes on past five, while the messages stop
            // there; a badly wrong screen would otherwise report many thousands of pixels.
            if (pixel_at(herc(), x, y, page) != want && ++wrong <= 5)
              ADD_FAILURE() << "page " << page << " pixel (" << x << ", " << y << ") is "
                            << pixel_at(herc(), x, y, page) << ", want " << want;
          }
      EXPECT_EQ(wrong, 0);
    }
  }
};

TEST_P(Primitives, HspanMasksOfPartialAndWholeBytes)
{
  const int last = graph_state.max_x;
  struct Case {
    int x1, x2, y;
    std::map<int, uint8_t> columns;
  };
  // Bit 7 of a byte is its leftmost pixel. Span 9..12 covers pixels 1 to 4 of byte 1, 01111000 or
  // 0x78; 5..20 takes the last three pixels of byte 0, all of byte 1 and the first five of byte 2.
  // In the last case the span is cut at the screen edge, which ends a byte, leaving four pixels,
  // 0x0F.
  const std::vector<Case> cases = {
      {9, 12, 0, {{1, 0x78}}},
      {5, 20, 0, {{0, 0x07}, {1, 0xFF}, {2, 0xF8}}},
      {0, 7, 1, {{0, 0xFF}}},
      {7, 8, 5, {{0, 0x01}, {1, 0x80}}},
      {8, 31, 6, {{1, 0xFF}, {2, 0xFF}, {3, 0xFF}}},
      {last - 3, last + 100, 7, {{last / 8, 0x0F}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + ".." + std::to_string(c.x2));
    // Without this, bytes drawn by the case before would still be in memory and appear in
    // nonzero_bytes.
    use_adapter(herc());
    hspan(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y));
    EXPECT_EQ(nonzero_bytes(herc()), row_bytes(c.y, c.columns));
  }
}

TEST_P(Primitives, ClipAtEveryEdgeAndDropReversedSpans)
{
  // The bounds are inclusive. 20 and 99 both fall inside a byte (pixel 4 of byte 2, pixel 3 of
  // byte 12), so clipping has to cut masks and not just drop whole bytes.
  graph_state.clip_left = 20;
  graph_state.clip_right = 99;
  graph_state.clip_top = 10;
  graph_state.clip_bottom = 59;
  struct Case {
    std::string name;
    Draw draw;
    std::vector<Rect> lit;
  };
  const std::vector<Case> cases = {
      {"hspan past both sides", [] { hspan(0, 200, 30); }, {{20, 99, 30, 30}}},
      {"hspan past left", [] { hspan(-50, 25, 10); }, {{20, 25, 10, 10}}},
      {"hspan past right", [] { hspan(95, 300, 59); }, {{95, 99, 59, 59}}},
      {"hspan left of window", [] { hspan(0, 19, 30); }, {}},
      {"hspan right of window", [] { hspan(100, 200, 30); }, {}},
      {"hspan above", [] { hspan(30, 40, 9); }, {}},
      {"hspan below", [] { hspan(30, 40, 60); }, {}},
      {"hspan reversed", [] { hspan(40, 30, 30); }, {}},
      {"vspan past both ends", [] { vspan(50, 0, 500); }, {{50, 50, 10, 59}}},
      {"vspan past top", [] { vspan(20, -5, 12); }, {{20, 20, 10, 12}}},
      {"vspan past bottom", [] { vspan(99, 55, 70); }, {{99, 99, 55, 59}}},
      {"vspan left", [] { vspan(19, 20, 30); }, {}},
      {"vspan right", [] { vspan(100, 20, 30); }, {}},
      {"vspan above", [] { vspan(50, 0, 9); }, {}},
      {"vspan reversed", [] { vspan(50, 40, 30); }, {}},
      {"dot top left", [] { put_dot(20, 10); }, {{20, 20, 10, 10}}},
      {"dot bottom right", [] { put_dot(99, 59); }, {{99, 99, 59, 59}}},
      {"dots outside",
       [] {
         // Each dot is one pixel beyond a different edge, with its other coordinate inside the
         // window, so one missing comparison is enough to light a pixel.
         put_dot(19, 10);
         put_dot(100, 10);
         put_dot(20, 9);
         put_dot(20, 60);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_drawn(c.draw, c.lit);
  }
}

TEST_P(Primitives, VspanWalksTheRowsOfTheLayout)
{
  // Pixel 3 of a byte is 0x80 >> 3 = 0x10, the same mask in each row.
  vspan(3, 0, 7);
  std::map<uint32_t, uint8_t> want;
  for (int y = 0; y <= 7; ++y)
    want[pixel_byte(herc(), 3, y)] = 0x10;
  // The expected offsets come from pixel_byte, so they are checked against written-out ones first.
  // Row y lies in bank y % 4 at 90 * (y / 4): row 5 is 0x2000 + 90 = 0x205A.
  if (herc()) {
    // All four banks, two rows in each: row offsets 0 and 90.
    const std::map<uint32_t, uint8_t> banks = {{0x0000, 0x10}, {0x005A, 0x10}, {0x2000, 0x10}, {0x205A, 0x10},
                                               {0x4000, 0x10}, {0x405A, 0x10}, {0x6000, 0x10}, {0x605A, 0x10}};
    EXPECT_EQ(want, banks);
  }
  EXPECT_EQ(nonzero_bytes(herc()), want);
}

TEST_P(Primitives, StampPatternSplitsAndClipsItsRows)
{
  const int8_t zero[1] = {0};
  // One row with zero offsets, so the pattern's leftmost pixel lands exactly on (x, 3).
  auto stamp1 = [&](int x, uint8_t pattern) {
    const uint8_t p[1] = {pattern};
    stamp_pattern(static_cast<int16_t>(x), 3, zero, zero, p, 1);
  };
  struct Case {
    std::string name;
    int clip_left, clip_right, x;
    uint8_t pattern;
    std::map<int, uint8_t> columns;
  };
  const int max_x = graph_state.max_x;
  // The pattern covers x to x + 7. At x = 6, 0xE0 lights pixels 6, 7 and 8: 0x03 in byte 0 and
  // 0x80 in byte 1. With clip_left 16, x = 9 still reaches pixel 16, while x = 8 ends at 15. A
  // window of 10..12 keeps pixels 2 to 4 of byte 1, 0x38.
  const std::vector<Case> cases = {
      {"across a byte boundary", 0, max_x, 6, 0xE0, {{0, 0x03}, {1, 0x80}}},
      {"aligned", 0, max_x, 16, 0xA5, {{2, 0xA5}}},
      {"clip_left - 7 keeps the last pixel", 16, max_x, 9, 0xFF, {{2, 0x80}}},
      {"clip_left - 8 draws nothing", 16, max_x, 8, 0xFF, {}},
      {"left of x = 0 at - 7", 0, max_x, -7, 0xFF, {{0, 0x80}}},
      {"left of x = 0 at - 8", 0, max_x, -8, 0xFF, {}},
      {"left of x = 0, zero bits only in view", 0, max_x, -3, 0xE0, {}},
      {"cut at clip_right", 0, 99, 96, 0xFF, {{12, 0xF0}}},
      {"at clip_right", 0, 99, 99, 0xFF, {{12, 0x10}}},
      {"right of clip_right", 0, 99, 100, 0xFF, {}},
      {"window narrower than the pattern", 10, 12, 8, 0xFF, {{1, 0x38}}},
      {"right screen edge", 0, max_x, max_x - 1, 0xFF, {{max_x / 8, 0x03}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_adapter(herc());
    // Set after the adapter is selected and in each case, so no case inherits the window of
    // another.
    graph_state.clip_left = static_cast<int16_t>(c.clip_left);
    graph_state.clip_right = static_cast<int16_t>(c.clip_right);
    stamp1(c.x, c.pattern);
    EXPECT_EQ(nonzero_bytes(herc()), row_bytes(3, c.columns));
  }
}

TEST_P(Primitives, StampedMarkerPartlyAboveTheScreenKeepsItsLowerRows)
{
  // clang-format off
  constexpr const char* picture[] = {
    "...##...",
    "..####..",
    ".######.",
    "..####..",
    "...##...",
  };
  // clang-format on
  constexpr StampShape diamond = stamp_shape(picture, 0, 2);
  // Picture row 2 is the anchor, so at y = 0 the top two rows fall on -2 and -1. They must be
  // skipped without ending the stamp: .######. (0x7E) lands on row 0, then 0x3C and 0x18.
  stamp_pattern(16, 0, diamond.dx, diamond.dy, diamond.pattern, diamond.rows);
  std::map<uint32_t, uint8_t> want = {
      {pixel_byte(herc(), 16, 0), 0x7E}, {pixel_byte(herc(), 16, 1), 0x3C}, {pixel_byte(herc(), 16, 2), 0x18}};
  EXPECT_EQ(nonzero_bytes(herc()), want);
}

TEST_P(Primitives, StampedZeroBitsLeaveTheScreen)
{
  // Offsets are added per row: 40 - 3 = 37 puts the two ends of 0x81 at 37 and 44, and 40 + 5 = 45
  // puts 0xC0 at 45 and 46. Pixels 38 to 43 lie under zero bits and must keep the background.
  const int8_t dx[2] = {-3, 5};
  const int8_t dy[2] = {0, 1};
  const uint8_t rows[2] = {0x81, 0xC0};  // #......# and ##......
  expect_drawn([&] { stamp_pattern(40, 20, dx, dy, rows, 2); }, {{37, 37, 20, 20}, {44, 44, 20, 20}, {45, 46, 21, 21}});
}

TEST_P(Primitives, DrawOnTheActivePage)
{
  // The EGA base and the Hercules banks are both moved to the second page, so the body serves
  // either adapter. The banks become 0x8000, 0xA000, 0xC000 and 0xE000.
  graph_state.ega_page_base = 0x8000;
  for (uint16_t k = 0; k < 4; ++k)
    graph_state.herc_bank[k] = static_cast<uint16_t>(0x8000 + k * 0x2000);
  hspan(8, 15, 5);
  put_dot(0, 6);
  // The maps must be equal as a whole, so a stray byte on the first page fails too.
  EXPECT_EQ(nonzero_bytes(herc()),
            (std::map<uint32_t, uint8_t>{{pixel_byte(herc(), 8, 5, 1), 0xFF}, {pixel_byte(herc(), 0, 6, 1), 0x80}}));
}

INSTANTIATE_TEST_SUITE_P(Adapters, Primitives, ::testing::Values(false, true),
                         [](const auto& param_info) { return param_info.param ? "Hercules" : "Ega"; });

// The controller is left at rest after every drawing call, whatever was programmed before.
TEST(EgaController, AtRestAfterEveryPrimitive)
{
  const int8_t d[1] = {0};
  const uint8_t p[1] = {0xFF};
  struct Case {
    std::string name;
    Draw draw;
  };
  // Two of these calls light no pixel, yet still have to restore the controller. Calls that return
  // before programming anything, such as a reversed hspan, would leave the registers below as they
  // were and do not belong here.
  const std::vector<Case> cases = {
      {"hspan in one byte", [] { hspan(9, 12, 4); }},
      {"hspan over bytes", [] { hspan(5, 100, 4); }},
      {"vspan", [] { vspan(7, 0, 20); }},
      {"vspan with nothing left", [] { vspan(7, 30, 20); }},
      {"put_dot", [] { put_dot(300, 200); }},
      {"stamp_pattern", [&] { stamp_pattern(13, 2, d, d, p, 1); }},
      {"stamp_pattern off screen", [&] { stamp_pattern(13, -5, d, d, p, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_adapter(false);
    // None of these is a rest value, so a register that a primitive fails to reset is noticed.
    video.gc_set_reset = 0x05;
    video.gc_enable_set_reset = 0x0A;
    video.gc_function_select = 0x1B;
    video.gc_bit_mask = 0x33;
    c.draw();
    EXPECT_EQ(video.gc_set_reset, 0);
    EXPECT_EQ(video.gc_enable_set_reset, 0);
    EXPECT_EQ(video.gc_function_select, 0);
    EXPECT_EQ(video.gc_bit_mask, 0xFF);
  }
}

TEST(EgaController, DrawsTheDeviceColourInEachPlane)
{
  use_adapter(false);
  for (int16_t c = 0; c < 16; ++c) {
    graph_state.device_color = c;
    put_dot(c, 0);
  }
  // Read back only after all the dots are drawn. They share bytes 0 and 1 of the row, so each dot
  // must also have kept the colours of those before it.
  for (int c = 0; c < 16; ++c)
    EXPECT_EQ(pixel_at(false, c, 0), c) << c;
}

}  // namespace
