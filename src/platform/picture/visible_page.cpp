// Page 0 of the emulated display memory as one palette index a pixel.
#include "platform/picture/visible_page.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

// Byte b of a plane (8 pixels, bit 7 first) spread out: pixel i's bit moved to bit 0 of
// byte i of a little-endian word, one index a byte.
constexpr std::array<uint64_t, 256> make_byte_spread()
{
  std::array<uint64_t, 256> table{};
  for (uint32_t b = 0; b < 256; ++b)
    for (uint32_t i = 0; i < 8; ++i)
      table[b] |= uint64_t{(b >> (7 - i)) & 1} << (8 * i);
  return table;
}
constexpr std::array<uint64_t, 256> byte_spread = make_byte_spread();
static_assert(std::endian::native == std::endian::little, "byte_spread is laid out little-endian");

}  // namespace

void visible_page_indices(int16_t hercules, uint8_t* indices)
{
  const VideoLayout& layout = video_layout(hercules);
  for (uint32_t y = 0; y < static_cast<uint32_t>(layout.height); ++y) {
    uint8_t* out = indices + y * static_cast<uint32_t>(layout.width);
    const uint32_t row = page0_row_start(layout, y);
    for (uint32_t column = 0; column < layout.bytes_per_row; ++column, out += 8) {
      const uint32_t at = row + column;
      const uint64_t eight =
          hercules ? byte_spread[video.herc_memory[at]]
                   : byte_spread[video.ega_planes[0][at]] | byte_spread[video.ega_planes[1][at]] << 1 |
                         byte_spread[video.ega_planes[2][at]] << 2 | byte_spread[video.ega_planes[3][at]] << 3;
      std::memcpy(out, &eight, 8);
    }
  }
}
