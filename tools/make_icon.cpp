// Icon maker of the build: opens graphics headless and draws the program's icon at each of
// its sizes with the program's own primitives, written through the program's own PNG encoder
// as <directory>/NxN/apps/lsqlab.png, the layout of the hicolor theme.
// Usage: make_icon <directory>.
#include "chart/icon.h"
#include "graphics/graph.h"
#include "platform/screen/screen.h"
#include "platform/picture/png_encoder.h"
#include "platform/picture/visible_page.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

uint8_t icon_colours[ICON_SIZE_MAX * ICON_SIZE_MAX];

// Row y of the icon packed two pixels a byte, first in the high nibble.
const uint8_t* icon_row(void* context, uint32_t y, uint8_t* scratch)
{
  const auto size = *static_cast<const uint32_t*>(context);
  const uint8_t* row = icon_colours + y * size;
  for (uint32_t x = 0; x < size; x += 2)
    scratch[x / 2] = static_cast<uint8_t>(row[x] << 4 | (x + 1 < size ? row[x + 1] : 0));
  return scratch;
}

int fail(const std::string& what)
{
  std::fprintf(stderr, "make_icon: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
    return fail("usage: make_icon <directory>");
  const std::string dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error)
    return fail("cannot make " + dir + ": " + error.message());
  ScreenConfig screen;  // EGA, as detected by default
  screen.kind = ScreenKind::png;
  screen.picture_dir = argv[1];  // nothing is written there: no page is shown
  screen_configure(screen);
  graph_ensure_open();

  for (const int16_t size : ICON_SIZES) {
    if (!draw_icon(size, icon_colours))
      return fail("cannot draw the icon at " + std::to_string(size));
    PngPicture picture;
    picture.width = picture.height = static_cast<uint32_t>(size);
    picture.palette_rgb = ega_palette_rgb;
    picture.colours = 16;
    std::vector<uint8_t> png(png_encoded_size_max(picture));
    uint32_t width = picture.width;
    const size_t length = png_encode(picture, icon_row, &width, png.data());
    const std::string sized = dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    std::filesystem::create_directories(sized, error);
    const std::string path = sized + "/lsqlab.png";
    std::FILE* file = error ? nullptr : std::fopen(path.c_str(), "wb");
    const bool written = file && length && std::fwrite(png.data(), 1, length, file) == length;
    if (!file || std::fclose(file) != 0 || !written)
      return fail("cannot write " + path + ": " + std::strerror(errno));
  }
  return 0;
}
