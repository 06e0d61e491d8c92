/*
 * Opens the graphics system on a picture screen for each of the two adapters and checks the state
 * left behind, how colour numbers become device colours, and the page switch. The parameterised
 * tests share global state, which the fixture resets before each one and releases afterwards, so a
 * test must open graphics itself before it draws. Failed opens end the process, so they run in a
 * child whose console line and exit code are checked from outside.
 */
#include "graphics/graph.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "frame.h"
#include "graphics/primitives.h"
#include "platform/pc/graphics_kernel.h"
#include "platform/pc/farheap.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_backend.h"
#include "test_graphics.h"
#include "platform/hardware/video.h"
#include "process.h"
#include "runtime/termination.h"

namespace {

// The bool parameter picks the adapter: true for Hercules, false for EGA.
class GraphSetUp : public ::testing::TestWithParam<bool> {
 protected:
  bool herc() const { return GetParam(); }
  void SetUp() override
  {
    png_dir = make_temp_dir();
    use_picture_screen(png_dir.c_str(), herc());
    // These globals outlive a test. Without the reset, graph_ensure_open could find graphics
    // already open from the previous test and leave the old adapter's state in place.
    video = VideoHardware{};
    graph_state = GraphState{};
    graph_opening = GraphOpening{};
  }
  void TearDown() override
  {
    // Closing comes first, while the picture directory still exists; it is removed last.
    graph_close();
    // The run keeps its text row buffers for good; each test's own open gives them back.
    farfree(graph_state.text_rows_mono);
    // One call frees all four planes, since the other three pointers lie inside the block that
    // starts at plane 0.
    farfree(graph_state.text_rows_plane[0]);
    // Opening installs graph_close as the exit hook; clearing it keeps the hook from carrying over
    // to the next test.
    termination_state.exit_hook = nullptr;
    set_detected_adapter(0);
    remove_tree(png_dir);
  }
  std::string png_dir;
};

TEST_P(GraphSetUp, OpenLeavesTheAdaptersState)
{
  // Every bit is set beforehand, so the zero pixels found at the end can only come from the open
  // clearing the display.
  fill_display_memory(0xFF);
  graph_ensure_open();
  const GraphState& g = graph_state;
  EXPECT_EQ(graph_opening.graph_pending, 0);
  EXPECT_TRUE(screen_is_open());
  EXPECT_EQ(g.hercules, herc() ? 1 : 0);
  EXPECT_EQ(g.max_x, herc() ? 719 : 639);
  EXPECT_EQ(g.max_y, herc() ? 347 : 349);
  EXPECT_EQ(g.bytes_per_row, herc() ? 90 : 80);
  EXPECT_EQ(g.device_color, herc() ? 1 : 15);
  EXPECT_EQ(g.logical_color, 15);
  EXPECT_EQ(getcolor(), g.device_color);
  EXPECT_EQ(g.active_page, 0);
  EXPECT_EQ(g.clip_left, 0);
  EXPECT_EQ(g.clip_right, g.max_x);
  EXPECT_EQ(g.clip_top, 0);
  EXPECT_EQ(g.clip_bottom, g.max_y);
  EXPECT_EQ(g.text_left, 0);
  // The text window ends 5 pixels short of the screen: 719 - 5 = 714 and 639 - 5 = 634.
  EXPECT_EQ(g.text_right, herc() ? 714 : 634);
  EXPECT_EQ(g.text_top, 0);
  EXPECT_EQ(g.text_bottom, g.max_y);
  EXPECT_EQ(g.herc_color_mask, 0x3333);
  EXPECT_EQ(g.plane_mask, 15);
  EXPECT_EQ(g.line_step, 13);
  EXPECT_GE(g.graph_result, 0);
  EXPECT_EQ(getx(), 0);
  EXPECT_EQ(gety(), 5);
  int16_t x_aspect = 0, y_aspect = 0, fill_pattern = 0, fill_color = -1;
  getaspectratio(&x_aspect, &y_aspect);
  EXPECT_EQ(x_aspect, herc() ? 6428 : 7142);
  EXPECT_EQ(y_aspect, 10000);
  getfillsettings(&fill_pattern, &fill_color);
  EXPECT_EQ(fill_pattern, 1);
  EXPECT_EQ(fill_color, 0);
  EXPECT_EQ(termination_state.exit_hook, &graph_close);
  ASSERT_NE(g.text_rows_mono, nullptr);
  std::memset(g.text_rows_mono, 0, static_cast<size_t>(TEXT_ROWS * g.bytes_per_row));
  if (herc()) {
    EXPECT_EQ(g.herc_bank[0], 0x0000);
    EXPECT_EQ(g.herc_bank[1], 0x2000);
    EXPECT_EQ(g.herc_bank[2], 0x4000);
    EXPECT_EQ(g.herc_bank[3], 0x6000);
    for (const uint8_t* plane : g.text_rows_plane)
      EXPECT_EQ(plane, nullptr);
  } else {
    EXPECT_EQ(g.ega_page_base, 0x0000);
    ASSERT_NE(g.text_rows_plane[0], nullptr);
    // The planes follow each other 1760 bytes apart, at offsets 0, 1760, 3520 and 5280, in one
    // block of 7040 bytes.
    for (int k = 1; k < 4; ++k)
      EXPECT_EQ(g.text_rows_plane[k], g.text_rows_plane[0] + k * 1760);
    std::memset(g.text_rows_plane[0], 0, 4 * 1760);
  }
  // The strides sample the screen yet miss no bit position or bank: 5 shares no factor with the 8
  // pixels of a byte, nor 7 with the 4 Hercules banks.
  for (int y = 0; y <= g.max_y; y += 7)
    for (int x = 0; x <= g.max_x; x += 5)
      ASSERT_EQ(pixel_at(herc(), x, y), 0) << x << "," << y;

  // The second page finds graphics open and changes nothing.
  graph_state.max_x = 1;
  // The 1 serves as a marker: a second open would put 639 or 719 back.
  graph_ensure_open();
  EXPECT_EQ(graph_state.max_x, 1);
}

TEST_P(GraphSetUp, ColourRuleForDrawingAndFilling)
{
  graph_ensure_open();
  for (int16_t c = 0; c < 16; ++c) {
    set_draw_color(c);
    // The lit colours are those with bit 1 set, the same pattern that the mask 0x3333 holds.
    const bool lit = c == 2 || c == 3 || c == 6 || c == 7 || c == 10 || c == 11 || c == 14 || c == 15;
    const int device = herc() ? (lit ? 1 : 0) : c;
    EXPECT_EQ(graph_state.logical_color, c);
    EXPECT_EQ(graph_state.device_color, device) << c;
    EXPECT_EQ(getcolor(), graph_state.device_color);
    set_fill(4, c);
    int16_t pattern = 0, fill_color = -1;
    getfillsettings(&pattern, &fill_color);
    EXPECT_EQ(pattern, 4);
    EXPECT_EQ(fill_color, device) << c;
  }
}

// A colour number outside 0-15 draws as its low four bits on both adapters, as the EGA's
// four-bit Set/Reset register takes it.
TEST_P(GraphSetUp, ColourNumbersOutOfRangeUseTheirLowFourBits)
{
  graph_ensure_open();
  // Their low four bits are 0, 2, 15, 15, 2, 0 and 15, so negative numbers wrap as two's
  // complement: -14 ends in 0010 and draws as 2.
  const int16_t numbers[] = {16, 18, 31, -1, -14, INT16_MIN, INT16_MAX};
  for (size_t i = 0; i < std::size(numbers); ++i) {
    const int16_t c = numbers[i];
    SCOPED_TRACE(c);
    set_draw_color(c);
    EXPECT_EQ(graph_state.logical_color, c);
    // Each number gets a column of its own, so no dot hides an earlier one.
    const auto x = static_cast<int16_t>(i);
    put_dot(x, 0);
    const int low = c & 15;
    // Colour 0 is the mask's top bit and colour 15 its lowest. For 18, low is 2 and bit 13 of
    // 0x3333 is 1, so the dot is lit; for 16, bit 15 is 0 and it stays dark.
    const bool lit = (0x3333 >> (15 - low)) & 1;
    EXPECT_EQ(pixel_at(herc(), x, 0), herc() ? (lit ? 1 : 0) : low);
  }
}

TEST_P(GraphSetUp, AnyNonZeroPageIsPageOne)
{
  graph_ensure_open();
  // Both pages start full of ink, so clearing one shows which page the kernel works on.
  fill_display_memory(0xFF);
  set_active_page(5);
  EXPECT_EQ(graph_state.active_page, 1);
  if (herc()) {
    for (uint16_t k = 0; k < 4; ++k)
      EXPECT_EQ(graph_state.herc_bank[k], 0x8000 + k * 0x2000);
  } else {
    EXPECT_EQ(graph_state.ega_page_base, 0x8000);
  }
  cleardevice();  // the kernel follows the same page
  EXPECT_EQ(pixel_at(herc(), 0, 0, 1), 0);
  EXPECT_NE(pixel_at(herc(), 0, 0, 0), 0);
  set_active_page(0);
  EXPECT_EQ(graph_state.active_page, 0);
  EXPECT_EQ(herc() ? graph_state.herc_bank[3] : graph_state.ega_page_base, herc() ? 0x6000 : 0);
}

INSTANTIATE_TEST_SUITE_P(Adapters, GraphSetUp, ::testing::Values(false, true),
                         [](const auto& param_info) { return param_info.param ? "Hercules" : "Ega"; });

// Runs graph_open in a child whose standard output goes to `out_path`.
void open_with_output_to(const std::string& out_path)
{
  // Truncating the file leaves only the current case's output in it.
  const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(fd, 1);
  graph_open();
  // Reached only if graph_open returns; the exit code 0 then fails the expected code 1.
  std::exit(0);
}

TEST(GraphOpenFailure, ErrorLineAndExitCodeOne)
{
  const std::string dir = make_temp_dir();
  const std::string out = dir + "/stdout";
  // The console line stays the kernel's; standard error gets the reason, SDL's where SDL failed.
  struct Case {
    std::string name;
    ScreenKind screen;
    const char* png_dir;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"picture directory", ScreenKind::png, "/proc/lsqlab", "the picture directory cannot be written",
       "^lsqlab: cannot start graphics: the picture directory /proc/lsqlab cannot be written: [^\n]+\n$"},
      {"no display", ScreenKind::window, ".", "no display for the graphics window",
       "^lsqlab: cannot start graphics: SDL video: [^\n]+\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The statement runs in a child process, so its environment, screen settings and redirected
    // output never reach the parent. The pattern is matched against the child's standard error,
    // while its standard output is read from the file afterwards.
    EXPECT_EXIT(
        {
          ::unsetenv("DISPLAY");
          ::setenv("SDL_VIDEODRIVER", "x11", 1);  // no fallback to an invisible window
          screen_register(sdl_window_screen);
          ScreenConfig config;
          config.kind = c.screen;
          config.picture_dir = c.png_dir;
          screen_configure(config);
          open_with_output_to(out);
        },
        ::testing::ExitedWithCode(1), c.reason);
    EXPECT_EQ(read_file(out), " Eraro de Grafika Sistemo: " + c.text + "\n");
  }
  remove_tree(dir);
}

}  // namespace
