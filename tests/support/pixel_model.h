// The tests' one model of the display memory: where pixel (x, y) of a page lies on either
// adapter and what colour it holds (EGA 0-15 from the four planes, Hercules 1 lit / 0 dark),
// read and written straight in the memory, past the kernel and the primitives.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/hardware/video.h"

// Offset of the byte holding pixel (x, y) of page `page`.
inline uint32_t pixel_byte(bool hercules, int x, int y, int page = 0)
{
  const VideoLayout& l = video_layout(hercules);
  return page_start(l, page) + static_cast<uint32_t>(pixel_offset(l, x, y));
}

// Plane `plane` of the adapter's memory (Hercules has only plane 0).
inline uint8_t* plane_memory(VideoHardware& v, bool hercules, int plane)
{
  return hercules ? v.herc_memory : v.ega_planes[plane];
}
inline const uint8_t* plane_memory(const VideoHardware& v, bool hercules, int plane)
{
  return hercules ? v.herc_memory : v.ega_planes[plane];
}

inline int pixel_at(bool hercules, int x, int y, int page = 0, const VideoHardware& v = video)
{
  const uint32_t at = pixel_byte(hercules, x, y, page);
  int colour = 0;
  for (int p = 0; p < video_layout(hercules).planes; ++p)
    if (plane_memory(v, hercules, p)[at] & pixel_bit(x))
      colour |= 1 << p;
  return colour;
}

inline void set_pixel(bool hercules, int x, int y, int colour, int page = 0, VideoHardware& v = video)
{
  const uint32_t at = pixel_byte(hercules, x, y, page);
  for (int p = 0; p < video_layout(hercules).planes; ++p) {
    uint8_t& b = plane_memory(v, hercules, p)[at];
    b = static_cast<uint8_t>((colour >> p) & 1 ? b | pixel_bit(x) : b & ~pixel_bit(x));
  }
}

// Every byte of both adapters' memory set to `byte`.
inline void fill_display_memory(uint8_t byte, VideoHardware& v = video)
{
  std::memset(v.herc_memory, byte, sizeof v.herc_memory);
  std::memset(v.ega_planes, byte, sizeof v.ega_planes);
}
