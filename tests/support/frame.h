// Test helpers over the emulated display memory: graphics opened through the program's own
// set-up for one adapter, then a zeroed frame buffer with the graphics controller at rest;
// pixels are read through the shared pixel model.
#pragma once

#include <cstdint>

#include "graphics/graph.h"
#include "pixel_model.h"
#include "platform/hardware/video.h"
#include "test_graphics.h"

// The state graph_open leaves (page 0, whole screen, colour 15) over blank display memory.
inline void use_adapter(bool hercules)
{
  open_test_graphics(hercules);
  video = VideoHardware{};
}
