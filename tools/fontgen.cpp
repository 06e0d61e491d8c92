// Build-time generator of the font tables: reads the glyph pictures of src/text/*.glyphs and
// writes glyph_bitmaps and glyph_widths as a C++ source. Usage: fontgen <output.cpp> <glyphs>...
// A malformed picture stops the build with "file:line: glyph N: what is wrong" and exit code 1;
// the output is written only when every glyph 0-357 is present and well formed, and appears
// whole or not at all.
//
// Source format: a header line "<number> <what it shows> width <w>", then exactly 12 rows of
// w characters, '.' blank and '#' ink, row 0 on top. Lines starting with "# " are comments;
// blank lines separate glyphs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int GLYPHS = 358;         // glyph numbers 0-357
constexpr int WIDTH_ENTRIES = 368;  // the width table runs on to 367 with zeros
constexpr int ROWS = 12;
constexpr int MAX_WIDTH = 16;  // one 16-bit word per row

// One parsed glyph and where it was defined, for the "repeated" message.
struct Glyph {
  bool defined = false;      // a header for this number was read
  int width = 0;             // advance width 1-16
  uint16_t rows[ROWS] = {};  // row words, bit width-1 = leftmost column
  std::string file;          // source file of the header
  int line = 0;              // line of the header in that file
};

Glyph glyphs[GLYPHS];

void fail(const std::string& file, int line, long glyph, const std::string& what)
{
  if (line == 0) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), what.c_str());  // about the file as a whole
  } else if (glyph >= 0) {
    std::fprintf(stderr, "%s:%d: glyph %ld: %s\n", file.c_str(), line, glyph, what.c_str());
  } else {
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, what.c_str());
  }
  std::exit(1);
}

bool is_comment(const std::string& text) { return text.rfind("# ", 0) == 0; }

bool is_header(const std::string& text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

// Header "<number> <anything> width <w>": the number first, the last two words "width" and w.
void parse_header(const std::string& file, int line, const std::string& text, long& number, int& width)
{
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
    ++digits;
  if (digits > 4)
    fail(file, line, -1, "glyph number out of range 0-357: " + text.substr(0, digits));
  number = std::stol(text.substr(0, digits));
  if (number >= GLYPHS)
    fail(file, line, number, "glyph number out of range 0-357");
  if (digits == text.size() || text[digits] != ' ')
    fail(file, line, number, "header must be \"<number> <what> width <w>\"");
  std::istringstream words(text.substr(digits));
  std::vector<std::string> tokens;
  for (std::string word; words >> word;)
    tokens.push_back(word);
  if (tokens.size() < 2 || tokens[tokens.size() - 2] != "width") {
    fail(file, line, number, "header must end in \"width <w>\"");
  }
  const std::string& w = tokens.back();
  if (w.empty() || w.size() > 3 || w.find_first_not_of("0123456789") != std::string::npos) {
    fail(file, line, number, "width is not a number: " + w);
  }
  width = std::stoi(w);
  if (width < 1 || width > MAX_WIDTH)
    fail(file, line, number, "width " + w + " outside 1-16");
}

uint16_t parse_row(const std::string& file, int line, long number, int row, int width, const std::string& text)
{
  if (static_cast<int>(text.size()) != width) {
    fail(file, line, number,
         "row " + std::to_string(row) + " has " + std::to_string(text.size()) + " characters, width is " +
             std::to_string(width));
  }
  unsigned word = 0;
  for (char c : text) {
    if (c != '.' && c != '#') {
      fail(file, line, number,
           "row " + std::to_string(row) + " holds '" + std::string(1, c) + "'; only '.' and '#' are allowed");
    }
    word = (word << 1) | (c == '#' ? 1u : 0u);
  }
  return static_cast<uint16_t>(word);
}

void read_source(const std::string& file)
{
  std::ifstream in(file);
  if (!in)
    fail(file, 0, -1, "cannot open");
  std::vector<std::string> lines;
  for (std::string text; std::getline(in, text);) {
    if (!text.empty() && text.back() == '\r')
      text.pop_back();
    lines.push_back(text);
  }
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string& text = lines[i];
    const int line = static_cast<int>(i) + 1;
    ++i;
    if (text.empty() || is_comment(text))
      continue;
    if (!is_header(text))
      fail(file, line, -1, "expected a glyph header \"<number> <what> width <w>\"");
    long number = 0;
    int width = 0;
    parse_header(file, line, text, number, width);
    Glyph& glyph = glyphs[number];
    if (glyph.defined) {
      fail(file, line, number, "repeated (first defined at " + glyph.file + ":" + std::to_string(glyph.line) + ")");
    }
    glyph.defined = true;
    glyph.width = width;
    glyph.file = file;
    glyph.line = line;
    // The body runs up to a blank line, the next header or the end of the file.
    int row = 0;
    while (i < lines.size() && !lines[i].empty() && !is_header(lines[i]) && !is_comment(lines[i])) {
      const int row_line = static_cast<int>(i) + 1;
      if (row == ROWS)
        fail(file, row_line, number, "more than 12 rows");
      glyph.rows[row] = parse_row(file, row_line, number, row, width, lines[i]);
      ++row;
      ++i;
    }
    if (row != ROWS)
      fail(file, line, number, "has " + std::to_string(row) + " rows, needs 12");
  }
}

std::string generate()
{
  std::ostringstream out;
  out << "// Generated by fontgen from the glyph pictures of src/text/*.glyphs; do not edit.\n"
         "#include \"text/font.h\"\n\n"
         "// clang-format off\n"
         "const uint8_t glyph_bitmaps[GLYPH_COUNT * GLYPH_BYTES] = {\n";
  char buffer[16];
  for (int g = 0; g < GLYPHS; ++g) {
    out << "   ";
    for (int r = 0; r < ROWS; ++r) {
      std::snprintf(buffer, sizeof buffer, " 0x%02X,0x%02X,", glyphs[g].rows[r] & 0xFFu,
                    static_cast<unsigned>(glyphs[g].rows[r]) >> 8);
      out << buffer;
    }
    out << "  // " << g << "\n";
  }
  out << "};\n\nconst uint8_t glyph_widths[368] = {\n";
  for (int g = 0; g < WIDTH_ENTRIES; g += 16) {
    out << "   ";
    for (int k = g; k < g + 16 && k < WIDTH_ENTRIES; ++k) {
      out << ' ' << (k < GLYPHS ? glyphs[k].width : 0) << ',';
    }
    out << "  // " << g << "\n";
  }
  out << "};\n// clang-format on\n\n"
         "static_assert(sizeof glyph_bitmaps == 8592, \"358 glyphs of 12 row words\");\n"
         "static_assert(sizeof glyph_widths == 368, \"widths of glyphs 0-367\");\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::fprintf(stderr, "usage: fontgen <output.cpp> <glyph source>...\n");
    return 2;
  }
  for (int a = 2; a < argc; ++a)
    read_source(argv[a]);
  for (int g = 0; g < GLYPHS; ++g) {
    if (!glyphs[g].defined) {
      std::fprintf(stderr, "fontgen: glyph %d: missing (defined in none of the sources)\n", g);
      return 1;
    }
  }
  // Written beside the output and renamed into place, so a failed write leaves no partial table.
  const std::string text = generate();
  const std::string temporary = std::string(argv[1]) + ".tmp";
  std::ofstream out(temporary, std::ios::binary);
  out << text;
  out.close();
  if (!out || std::rename(temporary.c_str(), argv[1]) != 0) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "%s: cannot write\n", argv[1]);
    return 1;
  }
  return 0;
}
