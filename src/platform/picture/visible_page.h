// Folder picture/: the visible page as a picture, its palettes, the PNG encoder of rows and
// the page's PNG file.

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

// The print form's colours, by the same colour numbers: white paper, black ink for the text
// and frame, every other colour in its own hue dark enough for 4.5:1 or more against white
// (WCAG relative luminance), the dark grey of the grid turned a light grey of about 2.3:1.
inline constexpr uint32_t ega_print_palette_rgb[16] = {
  0xFFFFFF,  //  0 black         -> white paper
  0x0000AA,  //  1 blue          13.3:1
  0x007700,  //  2 green          5.8:1
  0x006E6E,  //  3 cyan           6.1:1
  0xAA0000,  //  4 red            7.8:1
  0xAA00AA,  //  5 magenta        6.4:1
  0xAA5500,  //  6 brown          5.2:1
  0x595959,  //  7 light grey     7.0:1
  0xAAAAAA,  //  8 dark grey     -> light grey 2.3:1, the grid
  0x3333CC,  //  9 light blue     8.5:1
  0x117711,  // 10 light green    5.7:1
  0x117070,  // 11 light cyan     5.9:1
  0xCC2222,  // 12 light red      5.5:1
  0xAA22AA,  // 13 light magenta  6.0:1
  0x6E6E00,  // 14 yellow        -> olive 5.4:1
  0x000000,  // 15 white         -> black ink, the text and frame
};
// Hercules in print: dark pixels white, lit ones black.
inline constexpr uint32_t herc_print_palette_rgb[2] = {0xFFFFFF, 0x000000};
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
