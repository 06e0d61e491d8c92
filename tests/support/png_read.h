// Decodes a PNG file for the tests (libpng): its size, its palette indices when it is a
// palette picture, every pixel as 0xRRGGBB, and its pHYs pixel aspect. Compare pictures by
// these decoded pixels, never by the file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
  bool ok = false;    // false when the file is missing or not a readable PNG
  std::string error;  // why it could not be read
  int width = 0;
  int height = 0;
  bool has_palette = false;       // a palette picture: indices and palette are filled
  std::vector<uint8_t> indices;   // width × height palette indices, row after row
  std::vector<uint32_t> palette;  // 0xRRGGBB per palette entry
  std::vector<uint32_t> rgb;      // width × height pixels as 0xRRGGBB (any colour type)
  bool has_phys = false;          // a pHYs chunk was present
  uint32_t phys_x = 0;            // its pixels per unit along x
  uint32_t phys_y = 0;            // and along y
  int phys_unit = -1;             // 0 unknown, 1 metre
};

PngImage read_png(const std::string& path);

// Writes an RGB picture (width × height 0xRRGGBB) as a PNG, for showing a mismatch to a person.
bool write_png_rgb(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb);
