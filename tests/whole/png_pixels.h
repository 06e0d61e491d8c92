// Reads a page picture back as colour numbers: each decoded pixel mapped to the adapter's
// palette entry (EGA 0-15, Hercules 0 dark / 1 lit); -1 for a colour outside the palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture/page_png.h"
#include "png_read.h"

struct PagePicture {
  int width = 0;
  int height = 0;
  std::vector<int> px;
  bool ok = false;
  int at(int x, int y) const { return px[static_cast<size_t>(y * width + x)]; }
};

inline PagePicture read_page_png(const std::string& path, bool hercules)
{
  PagePicture pic;
  const PngImage image = read_png(path);
  if (!image.ok)
    return pic;
  pic.width = image.width;
  pic.height = image.height;
  const uint32_t* palette = hercules ? herc_palette_rgb : ega_palette_rgb;
  const int entries = hercules ? 2 : 16;
  pic.px.resize(image.rgb.size(), -1);
  for (size_t i = 0; i < pic.px.size(); ++i)
    for (int k = 0; k < entries; ++k)
      if (palette[k] == image.rgb[i])
        pic.px[i] = k;
  pic.ok = true;
  return pic;
}
