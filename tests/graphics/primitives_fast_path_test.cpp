// The drawing paths taken without a bus log against the byte-by-byte ones taken with a log
// attached: memory, latches and controller registers must end up the same.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "frame.h"
#include "graphics/graph.h"
#include "graphics/primitives.h"
#include "platform/hardware/video.h"

namespace {

void expect_same_hardware(const VideoHardware& logged, const VideoHardware& direct)
{
  for (int p = 0; p < 4; ++p)
    EXPECT_EQ(std::memcmp(logged.ega_planes[p], direct.ega_planes[p], sizeof direct.ega_planes[p]), 0) << "plane " << p;
  EXPECT_EQ(std::memcmp(logged.herc_memory, direct.herc_memory, sizeof direct.herc_memory), 0);
  EXPECT_EQ(std::memcmp(logged.latches, direct.latches, 4), 0);
  EXPECT_EQ(logged.gc_index, direct.gc_index);
  EXPECT_EQ(logged.gc_set_reset, direct.gc_set_reset);
  EXPECT_EQ(logged.gc_enable_set_reset, direct.gc_enable_set_reset);
  EXPECT_EQ(logged.gc_function_select, direct.gc_function_select);
  EXPECT_EQ(uint8_t{logged.gc_bit_mask}, uint8_t{direct.gc_bit_mask});
}

// Runs `draw` from the current hardware state twice, once with a bus log of no capacity
// (the byte-by-byte path) and once without, and compares the results.
void expect_paths_agree(const std::function<void()>& draw)
{
  static VideoHardware start;
  static VideoHardware logged;
  start = video;
  BusLog log{};
  video.bus_log = &log;
  draw();
  video.bus_log = nullptr;
  logged = video;
  video = start;
  draw();
  expect_same_hardware(logged, video);
}

void fill_random(std::mt19937& rng)
{
  for (auto& plane : video.ega_planes)
    for (auto& byte : plane)
      byte = static_cast<uint8_t>(rng());
  for (auto& byte : video.herc_memory)
    byte = static_cast<uint8_t>(rng());
  for (auto& latch : video.latches)
    latch = static_cast<uint8_t>(rng());
}

TEST(FastPath, TouchRunsMatchByteByByteTouches)
{
  std::mt19937 rng(15);
  constexpr uint32_t END = memory_bytes(EGA_LAYOUT);
  struct Run {
    uint16_t first;
    uint16_t stride;
    int count;
  };
  // Spans, columns, the end of memory, past it, wrapping offsets, a repeated byte, no bytes.
  const Run runs[] = {{0, 1, 80},
                      {0x8000 + 27920, 1, 80},
                      {END - 3, 1, 3},
                      {END - 3, 1, 4},
                      {0xFFFE, 1, 4},
                      {5, 80, 350},
                      {0x8000 + 5, 80, 350},
                      {END - 1 - 80 * 3, 80, 4},
                      {END - 80, 80, 2},
                      {0xFFB0, 80, 3},
                      {100, 0, 3},
                      {100, 7, 1},
                      {100, 1, 0},
                      {100, 1, -2},
                      {3, 65535, 2}};
  for (const Run& run : runs) {
    for (int round = 0; round < 6; ++round) {
      fill_random(rng);
      video.gc_set_reset = static_cast<uint8_t>(rng());
      video.gc_enable_set_reset = static_cast<uint8_t>(rng());
      video.gc_bit_mask = round == 0 ? 0xFF : static_cast<uint8_t>(rng());
      video.gc_function_select = round == 5 ? static_cast<uint8_t>(rng() | 1u) : 0;
      video.gc_index = static_cast<uint8_t>(rng());
      SCOPED_TRACE(testing::Message() << "first " << run.first << " stride " << run.stride << " count " << run.count
                                      << " round " << round);
      expect_paths_agree([&] { ega_touch_run(run.first, run.stride, run.count); });
    }
  }
}

// Spans and columns of every alignment and length, on both pages and under clip windows,
// over random memory in random colours.
TEST(FastPath, SpansMatchTheLoggedPath)
{
  std::mt19937 rng(22);
  for (const bool hercules : {false, true}) {
    use_adapter(hercules);
    for (int round = 0; round < 400; ++round) {
      fill_random(rng);
      set_active_page(static_cast<int16_t>(rng() & 1));
      set_draw_color(static_cast<int16_t>(rng() & 15));
      GraphState& g = graph_state;
      g.clip_left = static_cast<int16_t>(rng() % 40);
      g.clip_right = static_cast<int16_t>(g.max_x - rng() % 40);
      g.clip_top = static_cast<int16_t>(rng() % 20);
      g.clip_bottom = static_cast<int16_t>(g.max_y - rng() % 20);
      const auto a = static_cast<int16_t>(static_cast<int>(rng() % 800) - 40);
      const auto b = static_cast<int16_t>(static_cast<int>(rng() % 800) - 40);
      const auto c = static_cast<int16_t>(static_cast<int>(rng() % 420) - 30);
      const auto d = static_cast<int16_t>(c + static_cast<int>(rng() % 40));
      SCOPED_TRACE(testing::Message() << "hercules " << hercules << " " << a << " " << b << " " << c);
      expect_paths_agree([&] { hspan(a, b, c); });
      expect_paths_agree([&] { hspan(std::min(a, b), std::max(a, b), c); });
      expect_paths_agree([&] { vspan(c, std::min(a, b), std::max(a, b)); });
      expect_paths_agree([&] { vspan(a, c, d); });
    }
  }
}

}  // namespace
