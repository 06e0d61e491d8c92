// Test helpers over the emulated display memory: graph_state set up by hand for one adapter
// with a zeroed frame buffer; pixels are read through the shared pixel model.
#pragma once

#include <cstdint>

#include "graphics/graph.h"
#include "pixel_model.h"
#include "platform/video.h"

// The state graph_open leaves, without the kernel: page 0, whole screen, colour 15.
inline void use_adapter(bool hercules) {
  video = VideoHardware{};
  GraphState g;
  g.hercules = hercules ? 1 : 0;
  const VideoLayout& l = video_layout(hercules);
  g.max_x = static_cast<int16_t>(l.width - 1);
  g.max_y = static_cast<int16_t>(l.height - 1);
  g.bytes_per_row = static_cast<int16_t>(l.bytes_per_row);
  g.clip_right = g.max_x;
  g.clip_bottom = g.max_y;
  g.text_right = static_cast<int16_t>(g.max_x - 5);
  g.text_bottom = g.max_y;
  g.herc_color_mask = 0x3333;
  g.plane_mask = 15;
  g.line_step = 13;
  for (uint16_t k = 0; k < 4; ++k) g.herc_bank[k] = static_cast<uint16_t>(k * HERC_LAYOUT.bank_bytes);
  g.logical_color = 15;
  g.device_color = hercules ? 1 : 15;
  graph_state = g;
}
