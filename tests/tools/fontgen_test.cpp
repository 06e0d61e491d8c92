// The font generator run on small sources: the tables it writes from well-formed pictures, and
// the message naming file, line and glyph with which it stops on a malformed one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "process.h"

namespace {

std::string fontgen_path() { return FONTGEN_EXE; }

// One glyph picture: a header and its rows, blank unless given.
std::string picture(int number, int width, std::vector<std::string> rows = {})
{
  if (rows.empty())
    rows.assign(12, std::string(static_cast<std::size_t>(width), '.'));
  std::string text =
      std::to_string(number) + " glyph " + std::to_string(number) + " width " + std::to_string(width) + "\n";
  for (const std::string& row : rows)
    text += row + "\n";
  return text + "\n";
}

// Pictures of glyphs 0-357, all 8 wide and blank; each takes 14 lines, so glyph g's header is
// on line 14·g + 1 and its row r on line 14·g + 2 + r.
std::vector<std::string> blank_font()
{
  std::vector<std::string> glyphs;
  for (int g = 0; g < 358; ++g)
    glyphs.push_back(picture(g, 8));
  return glyphs;
}

std::vector<std::string> rows_with(int width, int row, const std::string& text)
{
  std::vector<std::string> rows(12, std::string(static_cast<std::size_t>(width), '.'));
  rows[static_cast<std::size_t>(row)] = text;
  return rows;
}

std::string join(const std::vector<std::string>& glyphs, std::size_t first, std::size_t last)
{
  std::string text;
  for (std::size_t g = first; g < last && g < glyphs.size(); ++g)
    text += glyphs[g];
  return text;
}

class Fontgen : public ::testing::Test {
 protected:
  void SetUp() override { dir = make_temp_dir(); }
  void TearDown() override { remove_tree(dir); }

  RunResult run(const std::vector<std::string>& sources)
  {
    RunOptions options;
    options.args.push_back(output());
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const std::string path = dir + "/font" + std::to_string(i) + ".glyphs";
      std::ofstream(path) << sources[i];
      options.args.push_back(path);
    }
    return run_program(fontgen_path(), options);
  }
  std::string output() const { return dir + "/tables.cpp"; }
  bool output_exists() const
  {
    struct stat info;
    return stat(output().c_str(), &info) == 0;
  }

  std::string dir;
};

TEST_F(Fontgen, WritesRowWordsLittleEndianWithTheLeftmostColumnHighest)
{
  std::vector<std::string> glyphs = blank_font();
  glyphs[7] = picture(7, 8, rows_with(8, 0, "#......#"));
  glyphs[300] = picture(300, 16, rows_with(16, 11, "#.............##"));
  glyphs[357] = picture(357, 13, rows_with(13, 5, "......#......"));
  // Two sources, split in the middle, as the build passes the Latin and Cyrillic files.
  const RunResult result = run({join(glyphs, 0, 200), "# a comment line\n\n" + join(glyphs, 200, 358)});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string tables = read_file(output());
  const std::string blank = " 0x00,0x00,";
  std::string glyph7 = "   0x81,0x00,";
  for (int r = 1; r < 12; ++r)
    glyph7 += blank;
  EXPECT_NE(tables.find(glyph7 + "  // 7\n"), std::string::npos);
  std::string glyph300 = "  ";
  for (int r = 0; r < 11; ++r)
    glyph300 += blank;
  EXPECT_NE(tables.find(glyph300 + " 0x03,0x80,  // 300\n"), std::string::npos);
  EXPECT_NE(tables.find(" 0x40,0x00,"), std::string::npos);  // glyph 357, column 6 of 13
  // Widths: 358 entries from the headers and 10 zeros, then the size checks.
  EXPECT_NE(tables.find(" 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 16, 8, 8, 8,  // 288\n"), std::string::npos);
  EXPECT_NE(tables.find(" 8, 8, 8, 8, 8, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 352\n"), std::string::npos);
  EXPECT_NE(tables.find("sizeof glyph_bitmaps == 8592"), std::string::npos);
  EXPECT_NE(tables.find("sizeof glyph_widths == 368"), std::string::npos);
}

TEST_F(Fontgen, StopsOnAMalformedSourceNamingFileLineAndGlyph)
{
  struct Case {
    const char* fault;
    int glyph;
    std::string replacement;  // the glyph's new picture; empty: the glyph is left out
    std::string message;      // after "<file>:"
  };
  std::vector<std::string> eleven(12, "........");
  eleven.pop_back();
  std::vector<std::string> thirteen(13, "........");
  const Case cases[] = {
      {"too few rows", 5, picture(5, 8, eleven), "71: glyph 5: has 11 rows, needs 12"},
      {"too many rows", 5, picture(5, 8, thirteen), "84: glyph 5: more than 12 rows"},
      {"short row", 6, picture(6, 8, rows_with(8, 3, ".......")), "89: glyph 6: row 3 has 7 characters, width is 8"},
      {"long row", 6, picture(6, 8, rows_with(8, 0, ".........")), "86: glyph 6: row 0 has 9 characters, width is 8"},
      {"foreign character", 7, picture(7, 8, rows_with(8, 11, "...x....")), "111: glyph 7: row 11 holds 'x'"},
      {"width 0", 8, picture(8, 0), "113: glyph 8: width 0 outside 1-16"},
      {"width 17", 8, picture(8, 17), "113: glyph 8: width 17 outside 1-16"},
      {"number out of range", 9, picture(358, 8), "127: glyph 358: glyph number out of range 0-357"},
      {"repeated number", 10, picture(3, 8), "141: glyph 3: repeated (first defined at "},
      {"header without width", 11, "11 glyph eleven\n", "155: glyph 11: header must end in \"width <w>\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> glyphs = blank_font();
    glyphs[static_cast<std::size_t>(c.glyph)] = c.replacement;
    const RunResult result = run({join(glyphs, 0, 358)});
    EXPECT_EQ(result.exit_code, 1) << c.fault;
    EXPECT_NE(result.err.find("font0.glyphs:" + c.message), std::string::npos) << c.fault << ": " << result.err;
    EXPECT_FALSE(output_exists()) << c.fault;
  }
}

TEST_F(Fontgen, StopsOnAMissingOrTwiceDefinedGlyphAcrossSources)
{
  std::vector<std::string> glyphs = blank_font();
  RunResult result = run({join(glyphs, 0, 200), join(glyphs, 201, 358)});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("glyph 200: missing"), std::string::npos) << result.err;
  EXPECT_FALSE(output_exists());

  result = run({join(glyphs, 0, 201), join(glyphs, 200, 358)});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("font1.glyphs:1: glyph 200: repeated (first defined at " + dir + "/font0.glyphs:2801)"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(output_exists());
}

TEST_F(Fontgen, StopsOnASourceThatCannotBeOpened)
{
  RunOptions options;
  options.args = {output(), dir + "/absent.glyphs"};
  const RunResult result = run_program(fontgen_path(), options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, dir + "/absent.glyphs: cannot open\n");
  EXPECT_FALSE(output_exists());
}

// A write that fails part way (here the file size limit of the process) leaves no output file
// behind, neither the table nor a half-written one, so a later build cannot take it for done.
TEST_F(Fontgen, AFailedWriteLeavesNoOutputFile)
{
  const std::string source = dir + "/font.glyphs";
  std::ofstream(source) << join(blank_font(), 0, 358);
  RunOptions options;
  options.args = {"-c", "ulimit -f 4; trap '' XFSZ; exec \"$0\" \"$@\"", fontgen_path(), output(), source};
  const RunResult result = run_program("/bin/sh", options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find(output() + ": cannot write"), std::string::npos) << result.err;
  EXPECT_FALSE(output_exists());
  EXPECT_FALSE(std::filesystem::exists(output() + ".tmp"));
}

}  // namespace
