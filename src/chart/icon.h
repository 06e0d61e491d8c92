// The program's icon: a small chart (its frame, a rising curve and a few sample markers)
// drawn with the frame-buffer primitives at the size it is shown at, so that every size stays
// legible, on the hidden page 1, and read back through the kernel. The window's icon and the
// build's icon files are both this picture.
#pragma once

#include <cstdint>

constexpr int16_t ICON_SIZE_COUNT = 8;
constexpr int16_t ICON_SIZES[ICON_SIZE_COUNT] = {16, 22, 24, 32, 48, 64, 128, 256};  // the hicolor sizes
constexpr int16_t ICON_SIZE_MAX = 256;

// Draws the icon size × size (1 … ICON_SIZE_MAX) and fills colours (size × size, row after
// row) with the colour number of each pixel: EGA 0–15, Hercules 0 dark or 1 lit. Needs
// graphics open; page 0, the active page, the drawing colour and the clip window are left as
// they were. False, drawing nothing, for a size out of range or graphics not yet open.
bool draw_icon(int16_t size, uint8_t* colours);
