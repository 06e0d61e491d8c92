/*
 * Turns PNG files into plain pixel values and back through libpng. Both functions follow libpng's
 * fixed order: create the structs, set the jump point, attach the file, handle the header, then go
 * row by row. A libpng error after the jump point lands back in the same function, which frees the
 * structs and returns a failure.
 */
#include "png_read.h"

#include <png.h>

#include <cstdio>

namespace {

// Closes the file on every return path, including those reached through a libpng jump; a failed
// open leaves a null pointer, which is skipped.
struct FileCloser {
  FILE* file;
  ~FileCloser()
  {
    if (file)
      std::fclose(file);
  }
};

}  // namespace

PngImage read_png(const std::string& path)
{
  PngImage image;
  FILE* file = std::fopen(path.c_str(), "rb");
  FileCloser closer{file};
  if (!file) {
    image.error = "cannot open " + path;
    return image;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null info covers the failure of either creation call, and the destroy call accepts a png
  // that is still null.
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    image.error = "libpng set-up failed";
    return image;
  }
  std::vector<uint8_t> row;  // before the jump point, so a libpng error skips no constructor
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    // Drops whatever was decoded before the error, so a failed result carries no partial pixels.
    image = PngImage{};
    image.error = "not a readable PNG: " + path;
    return image;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  const int colour_type = png_get_color_type(png, info);
  png_uint_32 res_x = 0, res_y = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &res_x, &res_y, &unit)) {
    image.has_phys = true;
    image.phys_x = res_x;
    image.phys_y = res_y;
    image.phys_unit = unit;
  }
  image.has_palette = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (image.has_palette) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    for (int i = 0; i < count; ++i)
      image.palette.push_back((uint32_t{entries[i].red} << 16) | (uint32_t{entries[i].green} << 8) | entries[i].blue);
    png_set_packing(png);  // one index a byte
  } else {
    // Together these bring every non-palette type to 8-bit RGB without alpha, the three bytes a
    // pixel that the row loop steps by.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
  }
  // Must follow the transformations and precede the row size: a 10-pixel row of 4-bit indices
  // takes 5 bytes in the file but 10 once unpacked.
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  row.resize(row_bytes);
  const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  image.rgb.reserve(pixels);
  for (int y = 0; y < image.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < image.width; ++x) {
      if (image.has_palette) {
        const uint8_t index = row[static_cast<size_t>(x)];
        image.indices.push_back(index);
        // An index past the palette yields a value with a non-zero top byte, which no 0xRRGGBB
        // colour can equal.
        image.rgb.push_back(index < image.palette.size() ? image.palette[index] : 0xFF000000u);
      } else {
        const uint8_t* p = &row[static_cast<size_t>(x) * 3];
        image.rgb.push_back((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
      }
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // Set last, so an error in the chunks after the pixels also counts as a failure.
  image.ok = true;
  return image;
}

// The caller must supply at least width × height entries in rgb, row after row.
bool write_png_rgb(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb)
{
  FILE* file = std::fopen(path.c_str(), "wb");
  FileCloser closer{file};
  if (!file)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      // PNG stores red first: 0x123456 becomes the bytes 0x12, 0x34, 0x56.
      row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(c >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(c >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
