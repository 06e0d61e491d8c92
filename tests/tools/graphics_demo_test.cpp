// The graphics test card tool, run headless on each adapter: it opens graphics, draws, waits
// and ends normally, and its page shows the frame and the colour bands it draws.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "png_read.h"
#include "process.h"

namespace {

std::string demo_path() { return GRAPHICS_DEMO_EXE; }

// The standard EGA colours 0-15.
constexpr uint32_t EGA_RGB[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

TEST(GraphicsDemo, DrawsItsCardOnEachAdapter)
{
  for (const bool hercules : {false, true}) {
    SCOPED_TRACE(hercules ? "Hercules" : "EGA");
    const std::string dir = make_temp_dir();
    RunOptions options;
    options.env = {{"LSQLAB_SCREEN", "png"},
                   {"LSQLAB_PNG_DIR", dir},
                   {"LSQLAB_PNG_FORM", "raw"},
                   {"LSQLAB_ADAPTER", hercules ? "hercules" : "ega"}};
    const RunResult run = run_program(demo_path(), options);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const PngImage page = read_png(dir + "/lsqlab-page1.png");
    ASSERT_TRUE(page.ok) << page.error;
    ASSERT_EQ(page.width, hercules ? 720 : 640);
    ASSERT_EQ(page.height, hercules ? 348 : 350);
    auto at = [&](int x, int y) { return page.rgb[static_cast<size_t>(y * page.width + x)]; };
    const int max_x = page.width - 1, max_y = page.height - 1;
    for (const auto& [x, y] : {std::pair{max_x, 0}, {0, max_y}, {max_x, max_y}, {300, 0}, {0, 100}})
      EXPECT_EQ(at(x, y), 0xFFFFFFu) << "frame at " << x << ", " << y;
    // The top-left corner lies under a marker in colour 12 (dark on Hercules) cut by both edges.
    EXPECT_EQ(at(0, 0), hercules ? 0x000000u : EGA_RGB[12]);
    // Band c covers columns 20 + 37c to 50 + 37c of rows 20 to 59, with dark gaps between.
    for (int c = 0; c < 16; ++c) {
      const bool lit = (0x3333 >> (15 - c)) & 1;
      const uint32_t want = hercules ? (lit ? 0xFFFFFFu : 0x000000u) : EGA_RGB[c];
      EXPECT_EQ(at(20 + 37 * c, 20), want) << "band " << c;
      EXPECT_EQ(at(50 + 37 * c, 59), want) << "band " << c;
      EXPECT_EQ(at(51 + 37 * c, 40), 0x000000u) << "gap after band " << c;
    }
    remove_tree(dir);
  }
}

}  // namespace
