// Reads a page picture back as colour numbers: decoded to RGB by libpng, each pixel mapped
// to the adapter's palette entry (EGA 0-15, Hercules 0 dark / 1 lit); -1 for a colour
// outside the palette.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/png_writer.h"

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
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return pic;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    return pic;
  pic.width = static_cast<int>(image.width);
  pic.height = static_cast<int>(image.height);
  const uint32_t* palette = hercules ? herc_palette_rgb : ega_palette_rgb;
  const int entries = hercules ? 2 : 16;
  pic.px.resize(static_cast<size_t>(pic.width * pic.height), -1);
  for (size_t i = 0; i < pic.px.size(); ++i) {
    const uint32_t c = static_cast<uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
    for (int k = 0; k < entries; ++k)
      if (palette[k] == c)
        pic.px[i] = k;
  }
  pic.ok = true;
  return pic;
}
