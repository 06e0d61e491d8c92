// Page 0 of the emulated display memory as palette indices and as a PNG file (libpng).
#include "platform/png_writer.h"

#include "platform/video.h"

#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t EGA_BYTES_PER_ROW = 80;
constexpr uint32_t HERC_BYTES_PER_ROW = 90;
constexpr uint32_t HERC_BANK_BYTES = 0x2000;

// Pixels per unit along x and y that make a page fill a 4:3 screen (unit unknown):
// EGA 640 × 350 → 48:35, Hercules 720 × 348 → 45:29.
constexpr png_uint_32 EGA_ASPECT_X = 48, EGA_ASPECT_Y = 35;
constexpr png_uint_32 HERC_ASPECT_X = 45, HERC_ASPECT_Y = 29;

bool write_png_stream(FILE* file, int16_t hercules, const uint8_t* indices)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  const png_uint_32 width = static_cast<png_uint_32>(page_width(hercules));
  const png_uint_32 height = static_cast<png_uint_32>(page_height(hercules));
  const uint32_t* rgb = hercules ? herc_palette_rgb : ega_palette_rgb;
  const int colours = hercules ? 2 : 16;
  png_color palette[16];
  for (int i = 0; i < colours; ++i) {
    palette[i].red = static_cast<png_byte>(rgb[i] >> 16);
    palette[i].green = static_cast<png_byte>(rgb[i] >> 8);
    palette[i].blue = static_cast<png_byte>(rgb[i]);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, hercules ? 1 : 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colours);
  png_set_pHYs(png, info, hercules ? HERC_ASPECT_X : EGA_ASPECT_X, hercules ? HERC_ASPECT_Y : EGA_ASPECT_Y,
               PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  png_set_packing(png);  // rows are given one index a byte
  for (png_uint_32 y = 0; y < height; ++y)
    png_write_row(png, indices + y * width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void visible_page_indices(int16_t hercules, uint8_t* indices)
{
  const int width = page_width(hercules);
  const int height = page_height(hercules);
  for (int y = 0; y < height; ++y) {
    uint8_t* out = indices + y * width;
    if (hercules) {
      const uint8_t* row = video.herc_memory + (y % 4) * HERC_BANK_BYTES + (y / 4) * HERC_BYTES_PER_ROW;
      for (int x = 0; x < width; ++x)
        out[x] = static_cast<uint8_t>((row[x / 8] >> (7 - x % 8)) & 1);
      continue;
    }
    const uint32_t row = static_cast<uint32_t>(y) * EGA_BYTES_PER_ROW;
    for (int x = 0; x < width; ++x) {
      uint8_t colour = 0;
      for (int p = 0; p < 4; ++p)
        colour = static_cast<uint8_t>(colour | (((video.ega_planes[p][row + x / 8] >> (7 - x % 8)) & 1) << p));
      out[x] = colour;
    }
  }
}

namespace {

// Writes the picture as dir/name through a temporary file in dir, renamed at the end.
bool write_through_temporary(const std::string& dir, const std::string& name, int16_t hercules,
                             const uint8_t* indices)
{
  const std::string final_path = dir + "/" + name;
  std::string temp_path = dir + "/." + name + ".XXXXXX";
  const int fd = mkstemp(temp_path.data());
  if (fd < 0)
    return false;
  const mode_t mask = umask(0);  // mkstemp's 0600 would hide the picture from others
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    unlink(temp_path.c_str());
    return false;
  }
  bool written = write_png_stream(file, hercules, indices);
  written = (std::fflush(file) == 0) && written;
  written = (std::fclose(file) == 0) && written;
  if (written)
    written = std::rename(temp_path.c_str(), final_path.c_str()) == 0;
  if (!written)
    unlink(temp_path.c_str());
  return written;
}

}  // namespace

bool write_page_png(const char* dir, const char* name, int16_t hercules)
{
  static uint8_t indices[PAGE_PIXELS_MAX];
  visible_page_indices(hercules, indices);
  // A terminating signal waits until the temporary file is renamed or removed, so a run
  // ended from outside leaves no temporary file behind.
  sigset_t terminating;
  sigset_t before;
  sigemptyset(&terminating);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    sigaddset(&terminating, s);
  sigprocmask(SIG_BLOCK, &terminating, &before);
  const bool written = write_through_temporary(dir, name, hercules, indices);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return written;
}
