// Font sheet: writes a PNG sheet of all 358 glyphs so that a person can judge the font by eye.
// Usage: font_sheet <sheet.png>. Each cell shows the glyph number, the glyph at one pixel per
// pixel and magnified with its width cell shaded; a few sample lines at the top show running text.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/cp866.h"
#include "text/font.h"

namespace {

constexpr int COLUMNS = 16;          // glyph cells per sheet row
constexpr int ZOOM = 4;              // magnification of the large glyph
constexpr int CELL_WIDTH = 13 * ZOOM + 16;
constexpr int CELL_HEIGHT = 14 + GLYPH_ROWS * ZOOM + 8;
constexpr int SAMPLE_LINES = 6;      // running-text lines above the glyph cells
constexpr int SAMPLE_HEIGHT = 16;    // pixel rows per sample line at 1x; 2x lines take twice
constexpr int SHEET_WIDTH = COLUMNS * CELL_WIDTH;
constexpr int SHEET_TOP = 2 * SAMPLE_HEIGHT * SAMPLE_LINES;
constexpr int SHEET_HEIGHT = SHEET_TOP + (GLYPH_COUNT + COLUMNS - 1) / COLUMNS * CELL_HEIGHT;

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb PAPER = {255, 255, 255};
constexpr Rgb INK = {0, 0, 0};
constexpr Rgb WIDTH_CELL = {255, 244, 200};   // the glyph's advance-width box
constexpr Rgb GAP_COLUMN = {255, 222, 160};   // its rightmost column, the gap between glyphs
constexpr Rgb BAND = {225, 235, 255};         // cap-height rows 3-9 behind the magnified glyph
constexpr Rgb LABEL = {120, 120, 120};

std::vector<Rgb> sheet(static_cast<std::size_t>(SHEET_WIDTH) * SHEET_HEIGHT, PAPER);

void fill(int x, int y, int w, int h, Rgb colour)
{
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx)
      if (xx >= 0 && xx < SHEET_WIDTH && yy >= 0 && yy < SHEET_HEIGHT)
        sheet[static_cast<std::size_t>(yy) * SHEET_WIDTH + xx] = colour;
}

bool ink_at(uint16_t g, int row, int column)
{
  const int w = glyph_width(g);
  return (glyph_row(g, static_cast<int16_t>(row)) >> (w - 1 - column)) & 1;
}

// Draws glyph g with its top-left corner at (x, y), each font pixel a scale × scale square.
void draw_glyph(uint16_t g, int x, int y, int scale, Rgb colour)
{
  for (int r = 0; r < GLYPH_ROWS; ++r)
    for (int k = 0; k < glyph_width(g); ++k)
      if (ink_at(g, r, k))
        fill(x + k * scale, y + r * scale, scale, scale, colour);
}

// Draws a CP866 text as plain glyphs side by side; returns the pen position after it.
int draw_text(const char* text, int x, int y, int scale, Rgb colour)
{
  for (const char* c = text; *c; ++c) {
    const auto g = static_cast<uint8_t>(*c);
    draw_glyph(g, x, y, scale, colour);
    x += glyph_width(g) * scale;
  }
  return x;
}

void draw_cell(uint16_t g)
{
  const int x = (g % COLUMNS) * CELL_WIDTH + 4;
  const int y = SHEET_TOP + (g / COLUMNS) * CELL_HEIGHT + 2;
  char number[8];
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(g));
  const int after = draw_text(number, x, y - 3, 1, LABEL);
  draw_glyph(g, after + 6, y - 3, 1, INK);

  const int w = glyph_width(g);
  const int top = y + 12;
  fill(x, top, w * ZOOM, GLYPH_ROWS * ZOOM, WIDTH_CELL);
  fill(x, top + 3 * ZOOM, w * ZOOM, 7 * ZOOM, BAND);
  fill(x + (w - 1) * ZOOM, top, ZOOM, GLYPH_ROWS * ZOOM, GAP_COLUMN);
  draw_glyph(g, x, top, ZOOM, INK);
}

void draw_samples()
{
  static constexpr auto title = cp866("Вариант 27.  График зависимости  y = F(x)");
  static constexpr auto russian = cp866("Съешь же ещё этих мягких французских булок, да выпей чаю.");
  static constexpr auto pangram_upper = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789";
  static constexpr auto pangram_lower = "The quick brown fox jumps over the lazy dog. (x+1)*[y-2] = {z/3}; 50% & $7 @ #!?";
  const char* lines[SAMPLE_LINES - 1] = {title, russian, pangram_upper, pangram_lower,
                                         "norm(A) = 1.2345e+01   rcond = 0.0123   rank = 2"};
  int y = 2;
  for (const char* line : lines) {
    draw_text(line, 4, y, 1, INK);
    y += SAMPLE_HEIGHT;
  }
  // The Greek, accented and sign glyphs in a row, as a text would set them.
  int x = 4;
  for (uint16_t g = 256; g < GLYPH_COUNT; ++g) {
    draw_glyph(g, x, y, 1, INK);
    x += glyph_width(g);
  }
  y += SAMPLE_HEIGHT;
  draw_text(title, 4, y, 2, INK);
  y += 2 * SAMPLE_HEIGHT;
  draw_text(pangram_lower, 4, y, 2, INK);
}

bool write_png(const char* path)
{
  FILE* file = std::fopen(path, "wb");
  if (!file)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, SHEET_WIDTH, SHEET_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < SHEET_HEIGHT; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(&sheet[static_cast<std::size_t>(y) * SHEET_WIDTH]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: font_sheet <sheet.png>\n");
    return 2;
  }
  draw_samples();
  for (uint16_t g = 0; g < GLYPH_COUNT; ++g)
    draw_cell(g);
  if (!write_png(argv[1])) {
    std::fprintf(stderr, "font_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
