// Test helpers over the emulated display memory: graph_state set up by hand for one adapter
// with a zeroed frame buffer, and pixel reads in the two layouts.
#pragma once

#include <cstdint>

#include "graphics/graph.h"
#include "platform/video.h"

// The state graph_open leaves, without the kernel: page 0, whole screen, colour 15.
inline void use_adapter(bool hercules) {
  video = VideoHardware{};
  GraphState g;
  g.hercules = hercules ? 1 : 0;
  g.max_x = hercules ? 719 : 639;
  g.max_y = hercules ? 347 : 349;
  g.bytes_per_row = hercules ? 90 : 80;
  g.clip_right = g.max_x;
  g.clip_bottom = g.max_y;
  g.text_right = static_cast<int16_t>(g.max_x - 5);
  g.text_bottom = g.max_y;
  g.herc_color_mask = 0x3333;
  g.plane_mask = 15;
  g.line_step = 13;
  for (uint16_t k = 0; k < 4; ++k) g.herc_bank[k] = static_cast<uint16_t>(k * 0x2000);
  g.logical_color = 15;
  g.device_color = hercules ? 1 : 15;
  graph_state = g;
}

// Offset of the byte holding pixel (x, y) of page `page`.
inline uint32_t pixel_byte(bool hercules, int x, int y, int page = 0) {
  const uint32_t base = static_cast<uint32_t>(page) * 0x8000;
  if (hercules) return base + static_cast<uint32_t>((y % 4) * 0x2000 + (y / 4) * 90 + x / 8);
  return base + static_cast<uint32_t>(y * 80 + x / 8);
}

// Colour number of an EGA pixel (plane p has value 1 << p); 0/1 for Hercules.
inline int pixel_at(bool hercules, int x, int y, int page = 0) {
  const uint32_t at = pixel_byte(hercules, x, y, page);
  const int bit = 7 - x % 8;
  if (hercules) return (video.herc_memory[at] >> bit) & 1;
  int color = 0;
  for (int p = 0; p < 4; ++p) color |= ((video.ega_planes[p][at] >> bit) & 1) << p;
  return color;
}

inline void set_pixel(bool hercules, int x, int y, int color, int page = 0) {
  const uint32_t at = pixel_byte(hercules, x, y, page);
  const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
  if (hercules) {
    video.herc_memory[at] = static_cast<uint8_t>(color ? video.herc_memory[at] | bit
                                                       : video.herc_memory[at] & ~bit);
    return;
  }
  for (int p = 0; p < 4; ++p) {
    uint8_t& b = video.ega_planes[p][at];
    b = static_cast<uint8_t>(((color >> p) & 1) ? b | bit : b & ~bit);
  }
}
