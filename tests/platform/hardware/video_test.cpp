#include "platform/hardware/video.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void gc(uint8_t index, uint8_t value)
{
  outportb(GC_INDEX_PORT, index);
  outportb(GC_DATA_PORT, value);
}

void reset_video() { video = VideoHardware{}; }

constexpr uint16_t AT = 0x1234;
constexpr std::array<uint8_t, 4> BEFORE = {0xFF, 0x00, 0xAA, 0x0F};

std::array<uint8_t, 4> planes_at(uint16_t offset)
{
  return {video.ega_planes[0][offset], video.ega_planes[1][offset], video.ega_planes[2][offset],
          video.ega_planes[3][offset]};
}

TEST(Video, WriteModeZeroThroughTheController)
{
  struct Case {
    std::string name;
    uint8_t set_reset, enable, function, bit_mask, value;
    std::array<uint8_t, 4> after;
  };
  const std::vector<Case> cases = {
      // Set/Reset in every plane, Bit Mask keeps the latch outside 0x3C.
      {"set/reset with bit mask", 0x05, 0x0F, 0x00, 0x3C, 0x00, {0xFF, 0x00, 0xBE, 0x03}},
      // Processor byte 0x81 rotated right by 1 is 0xC0, XORed with the latch.
      {"rotate and XOR", 0x00, 0x00, 0x19, 0xFF, 0x81, {0x3F, 0xC0, 0x6A, 0xCF}},
      // Planes 0 and 1 from Set/Reset (1, 0), planes 2 and 3 the byte 0x3C; AND with the latch.
      {"mixed sources with AND", 0x01, 0x03, 0x08, 0xF0, 0x3C, {0xFF, 0x00, 0x2A, 0x0F}},
      {"OR", 0x00, 0x00, 0x10, 0xFF, 0x11, {0xFF, 0x11, 0xBB, 0x1F}},
      // Planes 0 and 1 from Set/Reset, planes 2 and 3 the byte, replacing under the mask.
      {"mixed sources with replace", 0x01, 0x03, 0x00, 0xF0, 0x3C, {0xFF, 0x00, 0x3A, 0x3F}},
      // No plane from Set/Reset: the processor's byte in every plane.
      {"processor byte", 0x0F, 0x00, 0x00, 0x66, 0x42, {0xDB, 0x42, 0xCA, 0x4B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_video();
    for (int p = 0; p < 4; ++p)
      video.ega_planes[p][AT] = BEFORE[p];
    gc(GC_SET_RESET, c.set_reset);
    gc(GC_ENABLE_SET_RESET, c.enable);
    gc(GC_FUNCTION_SELECT, c.function);
    gc(GC_BIT_MASK, c.bit_mask);
    EXPECT_EQ(peekb(EGA_SEGMENT, AT), BEFORE[0]);
    pokeb(EGA_SEGMENT, AT, c.value);
    EXPECT_EQ(planes_at(AT), c.after);
  }
}

TEST(Video, UnmaskedPixelsComeFromTheLastRead)
{
  reset_video();
  for (int p = 0; p < 4; ++p)
    video.ega_planes[p][10] = BEFORE[p];
  (void)peekb(EGA_SEGMENT, 10);
  gc(GC_BIT_MASK, 0x00);
  pokeb(EGA_SEGMENT, 20, 0x55);
  EXPECT_EQ(planes_at(20), BEFORE);
}

// Past the EGA's second page there is no memory: reads give 0 and load 0 into the latches,
// writes are dropped.
TEST(Video, EgaOffsetsPastTheSecondPageHoldNothing)
{
  reset_video();
  const auto past = static_cast<uint16_t>(memory_bytes(EGA_LAYOUT));
  for (int p = 0; p < 4; ++p)
    video.ega_planes[p][past - 1] = BEFORE[p];
  EXPECT_EQ(peekb(EGA_SEGMENT, static_cast<uint16_t>(past - 1)), BEFORE[0]);
  EXPECT_EQ(peekb(EGA_SEGMENT, past), 0);
  gc(GC_BIT_MASK, 0x00);  // keep the latches everywhere
  pokeb(EGA_SEGMENT, static_cast<uint16_t>(past - 1), 0);
  EXPECT_EQ(planes_at(static_cast<uint16_t>(past - 1)), (std::array<uint8_t, 4>{}));
  // The bytes a write one past a plane would reach: the next plane's first byte, and after
  // the last plane the Hercules memory.
  const auto memory = std::make_unique<VideoHardware>(video);
  for (const uint16_t at : {past, uint16_t{0xFFFF}}) {
    gc(GC_SET_RESET, 0x0F);
    gc(GC_ENABLE_SET_RESET, 0x0F);
    gc(GC_BIT_MASK, 0xFF);
    pokeb(EGA_SEGMENT, at, 0xFF);  // the plain write
    gc(GC_FUNCTION_SELECT, 0x18);
    pokeb(EGA_SEGMENT, at, 0xFF);  // the write through a logical function
    gc(GC_FUNCTION_SELECT, 0x00);
    ega_touch_run(static_cast<uint16_t>(past - 1), 1, 2);  // a run that ends past the memory
    for (int p = 0; p < 4; ++p)
      video.ega_planes[p][past - 1] = 0;  // the one byte of the run within memory
  }
  EXPECT_EQ(video.latches[0], 0);
  EXPECT_EQ(std::memcmp(video.ega_planes, memory->ega_planes, sizeof video.ega_planes), 0);
  EXPECT_EQ(std::memcmp(video.herc_memory, memory->herc_memory, sizeof video.herc_memory), 0);
}

TEST(Video, OnlyTheControllerRegistersInUseAreWritten)
{
  reset_video();
  gc(GC_BIT_MASK, 0x0F);
  gc(5, 0x77);         // mode register: not emulated
  outportb(0x3C4, 2);  // sequencer: not emulated
  outportb(0x3C5, 0x01);
  EXPECT_EQ(video.gc_bit_mask, 0x0F);
  EXPECT_EQ(video.gc_set_reset, 0);
  EXPECT_EQ(video.gc_enable_set_reset, 0);
  EXPECT_EQ(video.gc_function_select, 0);
}

TEST(Video, HerculesIsPlainMemoryAndOtherSegmentsAreEmpty)
{
  reset_video();
  gc(GC_BIT_MASK, 0x00);  // the EGA controller has no say here
  pokeb(HERC_SEGMENT, 0xFFFF, 0x5A);
  EXPECT_EQ(peekb(HERC_SEGMENT, 0xFFFF), 0x5A);
  EXPECT_EQ(video.herc_memory[0xFFFF], 0x5A);
  pokeb(0xC000, 0x0010, 0xFF);
  EXPECT_EQ(peekb(0xC000, 0x0010), 0);
  for (int p = 0; p < 4; ++p)
    EXPECT_EQ(video.ega_planes[p][0x0010], 0);
}

}  // namespace
