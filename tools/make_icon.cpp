// Icon maker of the build: opens graphics headless and draws the program's icon at each of
// its sizes with the program's own primitives, written through the program's own PNG encoder
// as <directory>/NxN/apps/lsqlab.png, the layout of the hicolor theme; with --web, the web
// site's icons instead (icon-192.png, icon-512.png, icon-maskable-512.png, favicon.png).
// Usage: make_icon [--web] <directory>.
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

// One icon file: the icon drawn at `drawn` pixels, each shown scale × scale, inside a black
// margin on every side.
struct IconFile {
  const char* name;  // the path below the directory; nullptr for the hicolor layout
  int16_t drawn;
  uint32_t scale;
  uint32_t margin;
};

// The site's icons. The largest drawing is ICON_SIZE_MAX, shown twice as large at 512 px; the
// maskable icon keeps it inside the central circle of 80 % that every mask shows.
constexpr IconFile WEB_ICONS[] = {
    {"icon-192.png", 192, 1, 0},
    {"icon-512.png", 256, 2, 0},
    {"icon-maskable-512.png", 256, 1, 128},
    {"favicon.png", 32, 1, 0},
};

uint8_t icon_colours[ICON_SIZE_MAX * ICON_SIZE_MAX];

uint32_t file_size(const IconFile& file) { return static_cast<uint32_t>(file.drawn) * file.scale + 2 * file.margin; }

// Row y of the icon file packed two pixels a byte, first in the high nibble.
const uint8_t* icon_row(void* context, uint32_t y, uint8_t* scratch)
{
  const auto& file = *static_cast<const IconFile*>(context);
  const uint32_t size = file_size(file);
  const uint32_t shown = size - 2 * file.margin;
  auto colour = [&](uint32_t x) -> uint8_t {
    if (x < file.margin || y < file.margin || x - file.margin >= shown || y - file.margin >= shown)
      return 0;
    return icon_colours[(y - file.margin) / file.scale * static_cast<uint32_t>(file.drawn) +
                        (x - file.margin) / file.scale];
  };
  for (uint32_t x = 0; x < size; x += 2)
    scratch[x / 2] = static_cast<uint8_t>(colour(x) << 4 | (x + 1 < size ? colour(x + 1) : 0));
  return scratch;
}

int fail(const std::string& what)
{
  std::fprintf(stderr, "make_icon: %s\n", what.c_str());
  return 1;
}

// Draws and writes one icon file to path; "" when done, else what went wrong.
std::string write_icon(const IconFile& file, const std::string& path)
{
  if (!draw_icon(file.drawn, icon_colours))
    return "cannot draw the icon at " + std::to_string(file.drawn);
  PngPicture picture;
  picture.width = picture.height = file_size(file);
  picture.palette_rgb = ega_palette_rgb;
  picture.colours = 16;
  std::vector<uint8_t> png(png_encoded_size_max(picture));
  IconFile context = file;
  const size_t length = png_encode(picture, icon_row, &context, png.data());
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::FILE* out = error ? nullptr : std::fopen(path.c_str(), "wb");
  const bool written = out && length && std::fwrite(png.data(), 1, length, out) == length;
  if (!out || std::fclose(out) != 0 || !written)
    return "cannot write " + path + ": " + std::strerror(errno);
  return "";
}

}  // namespace

int main(int argc, char** argv)
{
  const bool web = argc == 3 && std::strcmp(argv[1], "--web") == 0;
  if (argc != 2 && !web)
    return fail("usage: make_icon [--web] <directory>");
  const std::string dir = argv[argc - 1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error)
    return fail("cannot make " + dir + ": " + error.message());
  ScreenConfig screen;  // EGA, as detected by default
  screen.kind = ScreenKind::png;
  screen.picture_dir = argv[argc - 1];  // nothing is written there: no page is shown
  screen_configure(screen);
  graph_ensure_open();

  std::string problem;
  if (web) {
    for (const IconFile& file : WEB_ICONS)
      if (problem.empty())
        problem = write_icon(file, dir + "/" + file.name);
  } else {
    for (const int16_t size : ICON_SIZES) {
      const std::string path = dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/lsqlab.png";
      if (problem.empty())
        problem = write_icon({nullptr, size, 1, 0}, path);
    }
  }
  return problem.empty() ? 0 : fail(problem);
}
