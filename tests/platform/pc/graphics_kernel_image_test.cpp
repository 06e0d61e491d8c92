// getimage and putimage at every bit alignment, against a pixel-by-pixel model of the block
// format: blocks that start and end inside screen bytes, reach past either screen edge or
// the bottom row, with each of putimage's operations, on both adapters' memory layouts.
#include "platform/pc/graphics_kernel.h"
#include "platform/hardware/video.h"
#include "pixel_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The screen's shape for the adapter under test. The plane count also sizes a block, since each
// pixel row is stored once per plane.
struct Layout {
  bool hercules;
  int width, height, planes;
};

// Bit `plane` of the colour of pixel (x, y) of page 0.
int pixel_bit(const VideoHardware& v, const Layout& l, int plane, int x, int y)
{
  return (pixel_at(l.hercules, x, y, 0, v) >> plane) & 1;
}
// Rewrites the whole colour with a single bit changed, so the pixel's bits in the other planes
// keep their values.
void set_pixel_bit(VideoHardware& v, const Layout& l, int plane, int x, int y, int bit)
{
  const int colour = pixel_at(l.hercules, x, y, 0, v);
  set_pixel(l.hercules, x, y, bit ? colour | 1 << plane : colour & ~(1 << plane), 0, v);
}
// Bit 7 of a byte is its leftmost pixel: i = 10 reads byte 1, bit 5.
int block_bit(const uint8_t* row, int i) { return (row[i / 8] >> (7 - i % 8)) & 1; }

// Works on single bits, 0 or 1, which is why a logical not is enough for operation 4. Operation 0
// takes the default branch and copies the block's bit.
int put_model(int op, int screen, int block)
{
  switch (op) {
    case 1: return screen ^ block;
    case 2: return screen | block;
    case 3: return screen & block;
    case 4: return !block;
    default: return block;
  }
}

class ImageTransfer : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override
  {
    set_detected_adapter(GetParam() ? 1 : 0);  // graphics closed: the detected adapter
    const VideoLayout& l = video_layout(GetParam());
    layout_ = Layout{GetParam(), l.width, l.height, l.planes};
    // The fixed seed gives the same memory on each run, so a failing placement can be repeated.
    std::mt19937 random(7);
    video = VideoHardware{};
    for (auto& plane : video.ega_planes)
      for (auto& b : plane)
        b = static_cast<uint8_t>(random());
    for (auto& b : video.herc_memory)
      b = static_cast<uint8_t>(random());
  }
  void TearDown() override
  {
    video = VideoHardware{};
    set_detected_adapter(0);
  }

  Layout layout_{};
};

struct Placement {
  int left, top, width, height;
};

std::vector<Placement> placements(const Layout& l)
{
  // With blocks three rows high, -1 leaves rows 0 and 1 visible, and height - 2 puts the third row
  // just below the screen.
  const int tops[3] = {-1, 5, l.height - 2};  // first row above the screen, all on it, last below
  std::vector<Placement> all;
  // The tops rotate with the list's length. Eight widths per left is no multiple of three, so a
  // given width meets another top at the next left: width 1 gets top -1 at left -13 and top height
  // - 2 at left -8.
  for (const int left : {-13, -8, -1, 0, 3, 8, 13, l.width - 21, l.width - 8, l.width - 5})
    for (const int width : {1, 5, 8, 9, 16, 23, 45, 203})  // the last two: long runs of whole bytes
      all.push_back({left, tops[all.size() % 3], width, 3});
  return all;
}

TEST_P(ImageTransfer, GetimageReadsEveryAlignmentAsThePixelsAre)
{
  const Layout& l = layout_;
  for (const Placement& p : placements(l)) {
    SCOPED_TRACE(std::to_string(p.left) + "," + std::to_string(p.top) + " width " + std::to_string(p.width));
    const int row_bytes = (p.width + 7) / 8;
    // The 0xA5 filling exposes bytes that getimage fails to write. Width 9 needs 2 bytes per plane
    // row, so three rows of four planes take 4 + 24 bytes.
    std::vector<uint8_t> block(4 + static_cast<size_t>(p.height * l.planes * row_bytes), 0xA5);
    getimage(static_cast<int16_t>(p.left), static_cast<int16_t>(p.top), static_cast<int16_t>(p.left + p.width - 1),
             static_cast<int16_t>(p.top + p.height - 1), block.data());
    int wrong = 0;
    for (int row = 0; row < p.height; ++row)
      for (int k = 0; k < l.planes; ++k) {
        // Plane rows of one pixel row lie next to each other, highest plane first: k = 0 is plane
        // planes - 1.
        const uint8_t* bits = block.data() + 4 + (row * l.planes + k) * row_bytes;
        // Runs to the end of the last byte, not to the width, so the padding bits are required to
        // be 0 as well.
        for (int i = 0; i < row_bytes * 8; ++i) {
          const int x = p.left + i;
          const int y = p.top + row;
          // Decided before the screen is read, so pixel_bit is never asked for a pixel outside it.
          const bool shown = i < p.width && x >= 0 && x < l.width && y >= 0 && y < l.height;
          wrong += block_bit(bits, i) != (shown ? pixel_bit(video, l, l.planes - 1 - k, x, y) : 0);
        }
      }
    EXPECT_EQ(wrong, 0);
  }
}

// The screen is not reset between placements: each putimage works on what the previous ones left,
// and the model starts from a copy of that same state.
TEST_P(ImageTransfer, PutimageChangesExactlyTheBlocksPixelsByItsOperation)
{
  const Layout& l = layout_;
  std::mt19937 random(11);
  for (int op = 0; op <= 4; ++op)
    for (const Placement& p : placements(l)) {
      SCOPED_TRACE("op " + std::to_string(op) + " at " + std::to_string(p.left) + "," + std::to_string(p.top) +
                   " width " + std::to_string(p.width));
      const int row_bytes = (p.width + 7) / 8;
      std::vector<uint8_t> block(4 + static_cast<size_t>(p.height * l.planes * row_bytes));
      // The header holds width - 1 and height - 1, low byte first. The largest width, 203, gives
      // 202, so the high bytes can stay 0.
      block[0] = static_cast<uint8_t>(p.width - 1);
      block[2] = static_cast<uint8_t>(p.height - 1);
      for (size_t i = 4; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(random());  // padding bits too: they must stay unused
      VideoHardware expected = video;
      for (int row = 0; row < p.height; ++row)
        for (int k = 0; k < l.planes; ++k)
          for (int i = 0; i < p.width; ++i) {
            const int x = p.left + i;
            const int y = p.top + row;
            if (x < 0 || x >= l.width || y < 0 || y >= l.height)
              continue;
            const int plane = l.planes - 1 - k;
            const uint8_t* bits = block.data() + 4 + (row * l.planes + k) * row_bytes;
            // Each plane bit of a pixel is visited once per block, so the bit read from the model
            // is still the one from before the call.
            set_pixel_bit(expected, l, plane, x, y,
                          put_model(op, pixel_bit(expected, l, plane, x, y), block_bit(bits, i)));
          }
      putimage(static_cast<int16_t>(p.left), static_cast<int16_t>(p.top), block.data(), static_cast<int16_t>(op));
      // Both adapters' memories are compared whole, so a stray write to another page or to the
      // other adapter's memory also fails.
      EXPECT_EQ(std::memcmp(expected.ega_planes, video.ega_planes, sizeof video.ega_planes), 0);
      EXPECT_EQ(std::memcmp(expected.herc_memory, video.herc_memory, sizeof video.herc_memory), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, ImageTransfer, ::testing::Values(false, true),
                         [](const auto& param_info) { return param_info.param ? "Hercules" : "Ega"; });

}  // namespace
