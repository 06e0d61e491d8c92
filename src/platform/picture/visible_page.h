// Folder picture/: the visible page as a picture, its palettes, the PNG encoder of rows and
// the page's PNG file. It may include hardware/ and host/; screen/ and pc/ may include it,
// nothing of it includes them.

// The visible page (page 0 of the display memory) as a picture: its pixels as palette
// indices and the adapters' palettes, for every screen backend (window, picture files,
// browser canvas).
#pragma once

#include "platform/hardware/video.h"

#include <cstdint>

constexpr uint32_t PAGE_PIXELS_MAX = 720u * 350u;  // room for either adapter's page
static_assert(PAGE_PIXELS_MAX >= 1u * EGA_LAYOUT.width * EGA_LAYOUT.height &&
              PAGE_PIXELS_MAX >= 1u * HERC_LAYOUT.width * HERC_LAYOUT.height);

// clang-format off
// The standard EGA colours as 0xRRGGBB, by colour number.
inline constexpr uint32_t ega_palette_rgb[16] = {
  0x000000,  //  0 black
  0x0000AA,  //  1 blue
  0x00AA00,  //  2 green
  0x00AAAA,  //  3 cyan
  0xAA0000,  //  4 red
  0xAA00AA,  //  5 magenta
  0xAA5500,  //  6 brown
  0xAAAAAA,  //  7 light grey
  0x555555,  //  8 dark grey
  0x5555FF,  //  9 light blue
  0x55FF55,  // 10 light green
  0x55FFFF,  // 11 light cyan
  0xFF5555,  // 12 light red
  0xFF55FF,  // 13 light magenta
  0xFFFF55,  // 14 yellow
  0xFFFFFF,  // 15 white
};
// Hercules: 0 dark, 1 lit.
inline constexpr uint32_t herc_palette_rgb[2] = {0x000000, 0xFFFFFF};
// clang-format on

inline int16_t page_width(int16_t hercules) { return video_layout(hercules).width; }
inline int16_t page_height(int16_t hercules) { return video_layout(hercules).height; }

// The start of row y of page 0 in the adapter's memory (in each plane, on EGA).
inline uint32_t page0_row_start(const VideoLayout& layout, uint32_t y)
{
  return page_start(layout, 0) + static_cast<uint32_t>(pixel_offset(layout, 0, static_cast<int>(y)));
}

// Fills indices (width × height, row after row) with the colour number of each pixel of
// page 0: EGA 0–15 from the four planes, Hercules 0 or 1 from its interleaved banks.
void visible_page_indices(int16_t hercules, uint8_t* indices);
