// Font sheet: writes a PNG sheet of all 358 glyphs, and a specimen of running text in the
// screen's shape, so that a person can judge the font by eye.
// Usage: font_sheet <sheet.png> [<specimen.png>]; the specimen defaults to <sheet>-specimen.png.
// Each sheet cell shows the glyph number, the glyph at one pixel per pixel and magnified with
// its width cell shaded; a few sample lines at the top show running text. The specimen sets
// Russian, Latin and Greek text as a page shows it on a 4:3 screen: each font pixel 3 wide and
// 4 high at 1x (the EGA pixel's shape), 9 by 12 at 3x.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/hardware/cp866.h"
#include "text/font.h"

namespace {

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb PAPER = {255, 255, 255};
constexpr Rgb INK = {0, 0, 0};
constexpr Rgb WIDTH_CELL = {255, 244, 200};  // the glyph's advance-width box
constexpr Rgb GAP_COLUMN = {255, 222, 160};  // its rightmost column, the gap between glyphs
constexpr Rgb BAND = {225, 235, 255};        // cap-height rows 3-9 behind the magnified glyph
constexpr Rgb LABEL = {120, 120, 120};
constexpr Rgb SCREEN = {0, 0, 0};  // the page's background and its white text
constexpr Rgb SCREEN_TEXT = {255, 255, 255};

struct Image {
  int width, height;
  std::vector<Rgb> pixels;
};

Image blank_image(int width, int height, Rgb colour)
{
  return {width, height, std::vector<Rgb>(static_cast<std::size_t>(width) * height, colour)};
}

void fill(Image& image, int x, int y, int w, int h, Rgb colour)
{
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx)
      if (xx >= 0 && xx < image.width && yy >= 0 && yy < image.height)
        image.pixels[static_cast<std::size_t>(yy) * image.width + xx] = colour;
}

bool ink_at(uint16_t g, int row, int column)
{
  const int w = glyph_width(g);
  return (glyph_row(g, static_cast<int16_t>(row)) >> (w - 1 - column)) & 1;
}

// The size of one font pixel in the picture.
struct Dot {
  int w, h;
};

// Draws glyph g with its top-left corner at (x, y), each font pixel a dot.w × dot.h block.
void draw_glyph(Image& image, uint16_t g, int x, int y, Dot dot, Rgb colour)
{
  for (int r = 0; r < GLYPH_ROWS; ++r)
    for (int k = 0; k < glyph_width(g); ++k)
      if (ink_at(g, r, k))
        fill(image, x + k * dot.w, y + r * dot.h, dot.w, dot.h, colour);
}

// Draws glyphs side by side; returns the pen position after them.
int draw_glyphs(Image& image, const std::vector<uint16_t>& glyphs, int x, int y, Dot dot, Rgb colour)
{
  for (uint16_t g : glyphs) {
    draw_glyph(image, g, x, y, dot, colour);
    x += glyph_width(g) * dot.w;
  }
  return x;
}

// A CP866 text as the plain glyphs of its bytes.
std::vector<uint16_t> plain_glyphs(const char* text)
{
  std::vector<uint16_t> glyphs;
  for (const char* c = text; *c; ++c)
    glyphs.push_back(static_cast<uint8_t>(*c));
  return glyphs;
}

int draw_text(Image& image, const char* text, int x, int y, int scale, Rgb colour)
{
  return draw_glyphs(image, plain_glyphs(text), x, y, {scale, scale}, colour);
}

// The Greek letters and the further Cyrillic forms, which texts reach through mark-up, at
// their glyph numbers; the specimen spells them in UTF-8.
struct Alternate {
  char32_t code;
  uint16_t glyph;
};
// clang-format off
constexpr Alternate alternates[] = {
  {U'Α', 257}, {U'Β', 258}, {U'Χ', 259}, {U'Δ', 260}, {U'Ε', 261}, {U'Φ', 262}, {U'Γ', 263},
  {U'Η', 264}, {U'Ι', 265}, {U'Κ', 267}, {U'Λ', 268}, {U'Μ', 269}, {U'Ν', 270}, {U'Ο', 271},
  {U'Π', 272}, {U'Θ', 273}, {U'Ρ', 274}, {U'Σ', 275}, {U'Τ', 276}, {U'Υ', 277}, {U'Ω', 279},
  {U'Ξ', 280}, {U'Ψ', 281}, {U'Ζ', 282},
  {U'α', 289}, {U'β', 290}, {U'χ', 291}, {U'δ', 292}, {U'ε', 293}, {U'φ', 294}, {U'γ', 295},
  {U'η', 296}, {U'ι', 297}, {U'κ', 299}, {U'λ', 300}, {U'μ', 301}, {U'ν', 302}, {U'ο', 303},
  {U'π', 304}, {U'θ', 305}, {U'ρ', 306}, {U'σ', 307}, {U'ς', 307}, {U'τ', 308}, {U'υ', 309},
  {U'ω', 311}, {U'ξ', 312}, {U'ψ', 313}, {U'ζ', 314},
  {U'Ґ', 328}, {U'І', 330}, {U'Ј', 331}, {U'Қ', 332}, {U'Ң', 333}, {U'Ө', 334}, {U'Ү', 335},
  {U'Һ', 336}, {U'Ә', 340}, {U'ґ', 341}, {U'і', 343}, {U'ј', 344}, {U'қ', 345}, {U'ң', 346},
  {U'ө', 347}, {U'ү', 348}, {U'һ', 349}, {U'ә', 353},
};
// clang-format on

// The glyph of a code point: ASCII and code page 866 at their byte, the rest from the
// alternates; 0 (a blank cell) where the font has none.
uint16_t glyph_of(char32_t code)
{
  const int byte = cp866_from_unicode(code);
  if (byte >= 0)
    return static_cast<uint16_t>(byte);
  for (const Alternate& a : alternates)
    if (a.code == code)
      return a.glyph;
  return 0;
}

// The glyphs of a UTF-8 text (well-formed, as the specimen's literals are).
std::vector<uint16_t> glyphs_of(const std::string& utf8)
{
  std::vector<uint16_t> glyphs;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    glyphs.push_back(glyph_of(code));
    i += 1 + extra;
  }
  return glyphs;
}

// ---- the sheet of all glyphs ----

constexpr int COLUMNS = 16;  // glyph cells per sheet row
constexpr int ZOOM = 4;      // magnification of the large glyph
constexpr int CELL_WIDTH = 13 * ZOOM + 16;
constexpr int CELL_HEIGHT = 14 + GLYPH_ROWS * ZOOM + 8;
constexpr int SAMPLE_LINES = 6;    // running-text lines above the glyph cells
constexpr int SAMPLE_HEIGHT = 16;  // pixel rows per sample line at 1x; 2x lines take twice
constexpr int SHEET_WIDTH = COLUMNS * CELL_WIDTH;
constexpr int SHEET_TOP = 2 * SAMPLE_HEIGHT * SAMPLE_LINES;
constexpr int SHEET_HEIGHT = SHEET_TOP + (GLYPH_COUNT + COLUMNS - 1) / COLUMNS * CELL_HEIGHT;

void draw_cell(Image& sheet, uint16_t g)
{
  const int x = (g % COLUMNS) * CELL_WIDTH + 4;
  const int y = SHEET_TOP + (g / COLUMNS) * CELL_HEIGHT + 2;
  char number[8];
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(g));
  const int after = draw_text(sheet, number, x, y - 3, 1, LABEL);
  draw_glyph(sheet, g, after + 6, y - 3, {1, 1}, INK);

  const int w = glyph_width(g);
  const int top = y + 12;
  fill(sheet, x, top, w * ZOOM, GLYPH_ROWS * ZOOM, WIDTH_CELL);
  fill(sheet, x, top + 3 * ZOOM, w * ZOOM, 7 * ZOOM, BAND);
  fill(sheet, x + (w - 1) * ZOOM, top, ZOOM, GLYPH_ROWS * ZOOM, GAP_COLUMN);
  draw_glyph(sheet, g, x, top, {ZOOM, ZOOM}, INK);
}

void draw_samples(Image& sheet)
{
  static constexpr auto title = cp866("Вариант 27.  График зависимости  y = F(x)");
  static constexpr auto russian = cp866("Съешь же ещё этих мягких французских булок, да выпей чаю.");
  static constexpr auto pangram_upper = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789";
  static constexpr auto pangram_lower =
      "The quick brown fox jumps over the lazy dog. (x+1)*[y-2] = {z/3}; 50% & $7 @ #!?";
  const char* lines[SAMPLE_LINES - 1] = {title, russian, pangram_upper, pangram_lower,
                                         "norm(A) = 1.2345e+01   rcond = 0.0123   rank = 2"};
  int y = 2;
  for (const char* line : lines) {
    draw_text(sheet, line, 4, y, 1, INK);
    y += SAMPLE_HEIGHT;
  }
  // The Greek, accented and sign glyphs in a row, as a text would set them.
  std::vector<uint16_t> upper_glyphs;
  for (uint16_t g = 256; g < GLYPH_COUNT; ++g)
    upper_glyphs.push_back(g);
  draw_glyphs(sheet, upper_glyphs, 4, y, {1, 1}, INK);
  y += SAMPLE_HEIGHT;
  draw_text(sheet, title, 4, y, 2, INK);
  y += 2 * SAMPLE_HEIGHT;
  draw_text(sheet, pangram_lower, 4, y, 2, INK);
}

Image font_sheet()
{
  Image sheet = blank_image(SHEET_WIDTH, SHEET_HEIGHT, PAPER);
  draw_samples(sheet);
  for (uint16_t g = 0; g < GLYPH_COUNT; ++g)
    draw_cell(sheet, g);
  return sheet;
}

// ---- the specimen in the screen's shape ----

constexpr Dot EGA_DOT = {3, 4};  // one EGA pixel on a 4:3 screen, in whole picture pixels
constexpr int LINE_ROWS = 13;    // font rows from one text line to the next, as on the pages
constexpr int SPECIMEN_WIDTH = 640 * EGA_DOT.w;
constexpr int MARGIN = 8 * EGA_DOT.w;

// The lines at 1x fill a page's width; the 3x lines hold what a title or a label would.
const char* const specimen_lines_1x[] = {
    "Вариант 27.  График зависимости  y = F(x)",
    "Съешь же ещё этих мягких французских булок, да выпей чаю.",
    "Эта задача решена за 3 шага: закон зависимости, коэффициенты, их значения.",
    "ЗАВИСИМОСТЬ, ЭКРАН, ЗЕРКАЛО, ЭТАЖ: 3З3Э З3ЭЗ зэ3 эз3; гк кг гкг кгк, г. к.",
    "The quick brown fox jumps over the lazy dog; kick, kink, knack, folk, fit.",
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 (x+1)*[y-2] = {z/3}",
    "θεος σοφια ξενος κοσμος σεισμος κεφαλη: αβγδεζηθικλμνξοπρστυφχψω",
    "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ   ΣΕΙΣΜΟΣ ΘΕΟΣ ΚΟΣΜΟΣ ΞΕΝΟΣ",
    "Қазақ һәм Һөнәр: қаз, һава, қыз, Һ қ һ; Ґ ґ І і Ң ң Ө ө Ү ү Ә ә",
};
const char* const specimen_lines_3x[] = {
    "Зависимость 3З Э3", "зэз 3 экзамен, гк", "kick folk θεος", "σεισμος ξενος κ", "Һ қ һ: қаз, һава",
};

constexpr int line_count_1x = sizeof specimen_lines_1x / sizeof specimen_lines_1x[0];
constexpr int line_count_3x = sizeof specimen_lines_3x / sizeof specimen_lines_3x[0];
constexpr int SPECIMEN_HEIGHT = 2 * MARGIN + (line_count_1x + 1 + 3 * line_count_3x) * LINE_ROWS * EGA_DOT.h;

Image specimen()
{
  Image image = blank_image(SPECIMEN_WIDTH, SPECIMEN_HEIGHT, SCREEN);
  int y = MARGIN;
  for (const char* line : specimen_lines_1x) {
    draw_glyphs(image, glyphs_of(line), MARGIN, y, EGA_DOT, SCREEN_TEXT);
    y += LINE_ROWS * EGA_DOT.h;
  }
  y += LINE_ROWS * EGA_DOT.h;
  const Dot large = {3 * EGA_DOT.w, 3 * EGA_DOT.h};
  for (const char* line : specimen_lines_3x) {
    draw_glyphs(image, glyphs_of(line), MARGIN, y, large, SCREEN_TEXT);
    y += LINE_ROWS * large.h;
  }
  return image;
}

bool write_png(const Image& image, const std::string& path)
{
  FILE* file = std::fopen(path.c_str(), "wb");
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(&image.pixels[static_cast<std::size_t>(y) * image.width]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// <sheet>.png becomes <sheet>-specimen.png.
std::string default_specimen_path(const std::string& sheet_path)
{
  const std::string stem =
      sheet_path.size() > 4 && sheet_path.ends_with(".png") ? sheet_path.substr(0, sheet_path.size() - 4) : sheet_path;
  return stem + "-specimen.png";
}

bool write_or_report(const Image& image, const std::string& path)
{
  if (write_png(image, path))
    return true;
  std::fprintf(stderr, "font_sheet: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: font_sheet <sheet.png> [<specimen.png>]\n");
    return 2;
  }
  const std::string sheet_path = argv[1];
  const std::string specimen_path = argc == 3 ? argv[2] : default_specimen_path(sheet_path);
  const bool written = write_or_report(font_sheet(), sheet_path);
  return written && write_or_report(specimen(), specimen_path) ? 0 : 1;
}
